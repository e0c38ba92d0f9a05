#include "common/BoundedFileReader.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zw {

namespace {

// A file descriptor that is closed when it goes.
class FileHandle
{
public:
    // AT_FDCWD, which is negative, stands for the working folder and is never closed.
    explicit FileHandle(int fd = -1) : m_fd(fd) { }
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(FileHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Opens path for reading one folder at a time; error is errno of the step that failed.
// Never blocks on a pipe.
FileHandle openForReading(const QByteArray &path, int &error)
{
    const QList<QByteArray> parts = path.split('/');
    FileHandle folder(path.startsWith('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                           : AT_FDCWD);
    for (qsizetype i = 0; i + 1 < parts.size() && folder.fd() != -1; ++i)
        if (!parts[i].isEmpty())
            folder = FileHandle(
                ::openat(folder.fd(), parts[i].constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() == -1) {
        error = errno;
        return FileHandle();
    }
    const QByteArray name = parts.last().isEmpty() ? QByteArrayLiteral(".") : parts.last();
    FileHandle file(
        ::openat(folder.fd(), name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    error = errno;
    return file;
}

} // namespace

BoundedFileReader::BoundedFileReader(const QString &path, std::size_t limit,
                                     const std::atomic_bool *cancel)
{
    // No file name holds a NUL: the system would read the name only up to it, and so
    // "a.xml\0.txt" would open a.xml.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        m_status = Status::Missing;
        return;
    }
    int error = 0;
    const FileHandle file = openForReading(QFile::encodeName(path), error);
    if (file.fd() < 0) {
        m_status = error == ENOENT || error == ENOTDIR ? Status::Missing : Status::Unopenable;
        return;
    }
    struct stat info
    { };
    if (fstat(file.fd(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        m_status = Status::Missing;
        return;
    }
    if (!S_ISREG(info.st_mode))
        return;
    if (std::uint64_t(info.st_size) > limit) {
        m_status = Status::TooLarge;
        return;
    }

    // A file is read no further than one byte past the size it claims, so one that grows
    // while it is read is caught at once. Only a file that claims no size at all is read
    // on, up to one byte over the limit.
    const auto claimed = std::size_t(info.st_size);
    std::string bytes(claimed + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (claimed > 0) {
                m_status = Status::Changed;
                return;
            }
            if (got > limit) {
                m_status = Status::TooLarge;
                return;
            }
            bytes.resize(std::min(std::max(2 * bytes.size(), std::size_t(65536)), limit + 1));
        }
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            m_status = Status::Cancelled;
            return;
        }
        const ssize_t n =
            ::read(file.fd(), bytes.data() + got, std::min(bytes.size() - got, ReadStep));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    m_bytes = std::move(bytes);
    m_status = Status::Read;
}

} // namespace zw
