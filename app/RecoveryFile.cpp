/*
 * Keeps one recovery file per process in the user's state folder: write() saves the table there
 * and find() looks the newest file up by its name pattern.
 */
#include "app/RecoveryFile.h"

#include "table/core/AnalysisFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zw {

QString RecoveryFile::folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative values are to be ignored, as if the variable were not set.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/zugwaage");
}

void RecoveryFile::write(const FactorTable &table)
{
    const QString where = folder();
    QDir().mkpath(where);
    // Narrowed before the file is created in it, and on each write, so that a folder which already
    // existed is covered too.
    QFile::setPermissions(where, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path =
        where + QStringLiteral("/recovery-%1.xml").arg(QCoreApplication::applicationPid());
    SaveAnalysisFile(table, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

std::optional<RecoveryFile::Found> RecoveryFile::find()
{
    const QFileInfoList files = QDir(folder()).entryInfoList(
        {QStringLiteral("recovery-*.xml")}, QDir::Files, QDir::Time);
    if (files.isEmpty())
        return std::nullopt;
    // QDir::Time sorts newest first, so the first entry is the latest one.
    return Found {files.constFirst().absoluteFilePath(), files.constFirst().lastModified()};
}

} // namespace zw
