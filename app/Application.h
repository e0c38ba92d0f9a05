#pragma once

namespace zw {

// Starts the program: the application object, the failure handling, the main window
// centred with the page "Daten" in front, and the event loop. Returns the exit code.
int runApplication(int argc, char *argv[]);

} // namespace zw
