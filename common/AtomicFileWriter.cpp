#include "common/AtomicFileWriter.h"

#include "common/Failure.h"
#include "common/MessageText.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace zw {

namespace {

// Whether the last component of path is longer than its folder's file system takes.
bool nameTooLong(const QString &path)
{
    const QFileInfo info(path);
    const long limit = pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    return limit > 0 && QFile::encodeName(info.fileName()).size() > limit;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_file(path)
{
    const auto refuse = [&path] { return Failure("Unable to create file " + quotedPath(path)); };
    // The system would take a name holding a NUL only up to it.
    if (path.isEmpty() || path.contains(QChar(u'\0')) || nameTooLong(path))
        throw refuse();
    struct stat target
    { };
    const bool exists = stat(QFile::encodeName(path).constData(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode))
        throw refuse();
    // Unbuffered: every piece goes straight to the file, so a short write shows at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A file the user may write in a folder that takes no new file: writing it in place
        // could lose it on a failure, so the save is refused, saying why.
        if (exists && access(QFile::encodeName(path).constData(), W_OK) == 0)
            throw Failure("Unable to create file " + quotedPath(path) + ": its folder " +
                          quotedPath(QFileInfo(path).absolutePath()) +
                          " cannot take the temporary file a save writes first");
        throw refuse();
    }
    // QSaveFile gives the new file the old one's permissions; owner and group are kept
    // where the process may set them (as root, or a group it belongs to).
    if (exists && fchown(m_file.handle(), target.st_uid, target.st_gid) != 0 &&
        fchown(m_file.handle(), uid_t(-1), target.st_gid) != 0) {
        // Neither could be set: the new file is the process's own, as any new file is.
    }
}

bool AtomicFileWriter::write(std::string_view bytes)
{
    // A short write reports no error; the next one names the reason. The reason is kept
    // at once: commit() would forget it.
    while (!bytes.empty()) {
        const qint64 n = m_file.write(bytes.data(), qint64(bytes.size()));
        if (n <= 0) {
            m_error = m_file.errorString();
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_file.commit())
        return true;
    m_error = m_file.errorString();
    return false;
}

} // namespace zw
