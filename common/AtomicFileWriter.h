#pragma once

#include <QSaveFile>
#include <QString>

#include <string_view>

namespace zw {

// Writes a file in one step, for every save of the program: the bytes go to a temporary
// file beside the target, synced and renamed over it only by commit(), so a failure or a
// kill part-way leaves an earlier file byte for byte as it was and no partial file behind.
//
// Only a regular file (or nothing) is replaced: renaming over a pipe, a device, a socket
// or a folder would destroy it, so such a target is refused. A replaced file keeps its
// mode, and its owner and group where the process may set them; other hard links to it
// keep the earlier content, since the name gets a new file.
class AtomicFileWriter
{
public:
    // Throws Failure "Unable to create file "<path>"" when the target is not a regular
    // file, its name is longer than the file system takes, or no file can be created
    // there (folder missing or not writable, read-only file system). When the target itself
    // is writable but its folder takes no new file, the message goes on with ": its folder
    // "<folder>" cannot take the temporary file a save writes first".
    explicit AtomicFileWriter(const QString &path);

    // Writes all of bytes; false when writing stopped short (disk full, file size limit),
    // with errorString() saying why.
    bool write(std::string_view bytes);

    // Puts the file in place of the target; false when that fails, with errorString().
    bool commit();

    QString errorString() const { return m_error; }

private:
    QSaveFile m_file;
    QString m_error;
};

} // namespace zw
