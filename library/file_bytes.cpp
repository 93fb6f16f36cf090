#include "library/file_bytes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>

#include "library/error.h"
#include "library/file_descriptor.h"

namespace library {

namespace {

bool writeAll(int fd, QByteArrayView text) {
    const char* data = text.data();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

// A new file beside `target` in `folder` for the page to be written to,
// named `target` and six random characters; -1 when none can be made.
int createBeside(int folder, const QByteArray& target, QByteArray& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.';
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::function<void(const QByteArray&)> g_beforeOpen;

}  // namespace

void FileBytes::setBeforeOpen(std::function<void(const QByteArray& nativePath)> step) {
    g_beforeOpen = std::move(step);
}

QByteArray FileBytes::read(const QByteArray& nativePath, const QString& displayPath) {
    auto fail = [&displayPath]() {
        return Error(QStringLiteral("Cannot open file ") + displayPath);
    };

    if (g_beforeOpen) g_beforeOpen(nativePath);
    // Opened without waiting, and only then looked at: a pipe without a
    // writer would hold the open for good, and whatever a caller found at
    // the name may have been swapped since. Only a regular file is read; a
    // pipe or a device would never end or wait for a writer.
    int fd;
    do {
        fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    const FileDescriptor file(fd);
    if (file.get() < 0) throw fail();

    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw fail();
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw fail();

    // The size is a hint only: files that report none (or grow) are read to
    // their end all the same.
    QByteArray bytes;
    qsizetype capacity = info.st_size > 0 ? qsizetype(info.st_size) + 1 : 64 * 1024;
    bytes.resize(capacity);
    qsizetype filled = 0;
    for (;;) {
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

// The whole of `text` goes to a file beside `target` in `folder`, which is
// then swapped with `target` in one step: a reader of the file (or a failed
// write) finds the old content or the new one, never a part. The file
// swapped out keeps the old content and takes the next, so a topic page
// written at every click neither makes nor deletes a file. There is no sync
// to disk: that page lives in the program's private runtime folder, is
// rewritten at every click and is of no use after the run.
bool FileBytes::replace(int folder, const QByteArray& target, QByteArrayView text) {
    const QByteArray spare = target + QByteArrayLiteral(".next");
#ifdef RENAME_EXCHANGE
    // Only a page takes part in a swap: never a folder or a link.
    struct stat info {};
    const bool targetIsFile =
        ::fstatat(folder, target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode);
    // The spare is written over and then cut to the page's length: emptying
    // it first would have the file system give back its blocks and take
    // them again at every page.
    const int reused =
        targetIsFile ? ::openat(folder, spare.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (reused >= 0) {
        const bool written = writeAll(reused, text) && ::ftruncate(reused, text.size()) == 0;
        if (::close(reused) == 0 && written &&
            ::renameat2(folder, spare.constData(), folder, target.constData(), RENAME_EXCHANGE) ==
                0)
            return true;
        // The file system cannot swap, or the page is not there yet: the
        // spare becomes the page by an ordinary rename.
        if (written && ::renameat(folder, spare.constData(), folder, target.constData()) == 0)
            return true;
        ::unlinkat(folder, spare.constData(), 0);
    }
#endif
    QByteArray temporary;
    const int fd = createBeside(folder, target, temporary);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text);
    if (::close(fd) != 0 || !written ||
        ::renameat(folder, temporary.constData(), folder, target.constData()) != 0) {
        ::unlinkat(folder, temporary.constData(), 0);
        return false;
    }
#ifdef RENAME_EXCHANGE
    // A spare for the next page, made now that the page is in place.
    const int made = ::openat(folder, spare.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made >= 0) ::close(made);
#endif
    return true;
}

}  // namespace library
