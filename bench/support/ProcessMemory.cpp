/*
 * Reads and resets memory figures of a Linux process through /proc, with pid 0 meaning the calling
 * process.
 */
#include "ProcessMemory.h"

#include <QFile>
#include <QString>

namespace zw::bench {

namespace {

QString procFile(qint64 pid, const char *name)
{
    return QStringLiteral("/proc/%1/%2")
        .arg(pid == 0 ? QStringLiteral("self") : QString::number(pid), QLatin1String(name));
}

} // namespace

long long statusBytes(const char *field, qint64 pid)
{
    QFile status(procFile(pid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The name must include the colon, so that the number comes next: "VmHWM: 2048 kB" gives 2048
    // * 1024 = 2097152.
    const QByteArray name(field);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

void resetResidentPeak(qint64 pid)
{
    QFile clear(procFile(pid, "clear_refs"));
    // If the file cannot be opened, the old peak silently remains.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace zw::bench
