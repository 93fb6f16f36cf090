/*
 * Reads a whole file into one byte array that grows as needed; a failed open, stat or read ends in
 * the same Error, and the descriptor is closed on every way out.
 */
#include "library/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "library/error.h"

namespace library {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

QByteArray FileBytes::read(const QByteArray& nativePath, const QString& displayPath) {
    auto fail = [&displayPath]() {
        return Error(QStringLiteral("Cannot open file ") + displayPath);
    };

    int fd;
    do {
        fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const FileDescriptor file(fd);
    if (file.get() < 0) throw fail();

    struct stat info;
    // Opening a directory read-only succeeds, so it is turned away here.
    if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) throw fail();

    // The size is a hint only: files that report none (or grow) are read to
    // their end all the same.
    QByteArray bytes;
    // The spare byte leaves room for the read that reports the end: 100 bytes get 101, and nothing
    // is doubled.
    qsizetype capacity = info.st_size > 0 ? qsizetype(info.st_size) + 1 : 64 * 1024;
    bytes.resize(capacity);
    qsizetype filled = 0;
    for (;;) {
        // With no room left, read would be asked for 0 bytes and its 0 taken for the end.
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got =
            ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw fail();
        }
        if (got == 0) break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

}  // namespace library
