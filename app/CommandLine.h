#pragma once

#include <QString>
#include <QStringList>

namespace zw {

// The program's command line: Zugwaage [-h | --help] [-v | --version] [FILE...].
//
// FILE is a path (relative ones to the working folder) or a "file:" URL, as desktops pass
// it; only the first is opened, the others are ignored. Qt's own options (-platform,
// -stylesheet, …) are taken out of the arguments by the application object; until it has
// done so they count as unknown here.
struct CommandLine
{
    enum class Action {
        Run,     // start the window, and open file when there is one
        Help,    // print the help and end (exit code 0)
        Version, // print the version and end (exit code 0)
        Refuse,  // print the error and the help on stderr and end (exit code 2)
    };

    Action action = Action::Run;
    // The file to open as a clean absolute path; empty when none was given.
    QString file;
    // The files given after the first, as given.
    QStringList ignoredFiles;
    // For Refuse: what is wrong ("Unknown option 'x'.").
    QString error;
};

// Reads the arguments; the first is the program. Help and version win over errors, so that
// they are answered while Qt's own options are still among the arguments.
CommandLine readCommandLine(const QStringList &arguments);

// The help: usage line, options and argument. Needs an application object (it names the
// program as it was started).
QString commandLineHelp();

// The version line: "Zugwaage 0.1.0.1".
QString versionLine();

// The clean absolute path that a FILE argument names: a "file:" URL's local file, anything
// else a path.
QString pathOfFileArgument(const QString &argument);

} // namespace zw
