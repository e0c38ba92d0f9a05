#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace zw {

class FactorTable;

// Where the table with unsaved changes is kept when the program is told to end by a
// signal, to be offered at the next start: recovery-<process id>.xml in the folder
// zugwaage under $XDG_STATE_HOME (~/.local/state when that is not set), in the analysis
// file format. The folder and the file are the user's alone (0700 and 0600).
class RecoveryFile
{
public:
    static QString folder();

    // Writes the table to this run's recovery file, atomically. Throws the save's failure.
    static void write(const FactorTable &table);

    // The newest recovery file left by an earlier run, if there is one, and when it was
    // written.
    struct Found
    {
        QString path;
        QDateTime written;
    };
    static std::optional<Found> find();
};

} // namespace zw
