#pragma once

#include <QString>

namespace zw {

// The application title of a program file: its name without the directory (the part after
// the last "/") and cut before its last ".": "/opt/x/Zugwaage" and "Zug.waage.bin" give
// "Zugwaage" and "Zug.waage".
QString applicationTitleFromPath(const QString &programPath);

// The application title of the running program; the window title of the message box and
// of the failure dialog. Renaming the program file changes it.
QString applicationTitle();

} // namespace zw
