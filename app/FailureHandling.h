#pragma once

#include <QString>

#include <functional>
#include <string>

namespace zw {

// The failure dialog's text for a failure message: the message (taken as Latin-1 when it
// is not valid UTF-8, with "." appended unless it is empty or already ends with one), an
// empty line, "Press OK to ignore and risk data corruption." and
// "Press Cancel to kill the program." on their own lines.
QString failureDialogText(const std::string &message);

// Receives every failure from the catch point while installed and shows it in the failure
// dialog: OK goes on, Cancel ends the program at once with exit code 0, and a failure
// while the dialog is being prepared or shown ends the program without a second dialog.
// Before the program is initialised and after it has terminated, failures go to stderr.
class FailureHandling
{
public:
    FailureHandling();
    ~FailureHandling(); // uninstalls

    FailureHandling(const FailureHandling &) = delete;
    FailureHandling &operator=(const FailureHandling &) = delete;

    void setInitialised(bool initialised) { m_initialised = initialised; }
    void setTerminated(bool terminated) { m_terminated = terminated; }

    void handle(const std::string &message);

    // Ends the process at once with exit code 0; tests replace it.
    std::function<void()> exitNow;

private:
    bool m_initialised = false;
    bool m_terminated = false;
    bool m_handlingFailure = false;
};

} // namespace zw
