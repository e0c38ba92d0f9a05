#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <string>

namespace zw {

// Reads a file whole for every load of the program, the reading twin of AtomicFileWriter:
// only a regular file is read (a pipe or a device may block or never end), its size is
// asked before a byte is read, and no more than limit + 1 bytes are ever read. The caller
// words the messages from status().
//
// A path longer than the system takes in one call (PATH_MAX) is opened one folder at a
// time, like any other. Memory for the bytes that runs out throws std::bad_alloc.
class BoundedFileReader
{
public:
    enum class Status {
        Read,       // bytes() holds the whole file
        Missing,    // no such file, a folder on the way is missing, the path is a folder,
                    // or it holds a NUL, which no file name does
        Unopenable, // not a regular file, no permission, or reading failed
        TooLarge,   // its size is over limit, or (claiming no size) more than limit was read
        Changed,    // it held more than its size claimed: it grew while it was read
        Cancelled,  // cancel was set before the whole file was read
    };

    // Reads the file at path at once. A file that claims no size, as the kernel's files
    // under /proc do, is read to its end, up to limit. When cancel is given, it is looked
    // at between reads of ReadStep bytes, and once set the reading stops.
    BoundedFileReader(const QString &path, std::size_t limit,
                      const std::atomic_bool *cancel = nullptr);

    static constexpr std::size_t ReadStep = std::size_t(16) << 20;

    Status status() const { return m_status; }
    // The file's bytes when status() is Read, empty otherwise.
    std::string takeBytes() { return std::move(m_bytes); }

private:
    Status m_status = Status::Unopenable;
    std::string m_bytes;
};

} // namespace zw
