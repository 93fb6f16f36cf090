#include "display/data_memo.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>

#include "library/error.h"
#include "library/gbk.h"

namespace display {

DataMemo::DataMemo(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void DataMemo::setBytes(const QByteArray& bytes) {
    m_bytes = bytes;
    // The memo is hidden in the window; decoding and laying out a long page
    // there on every topic would be work nobody sees, so it waits until shown.
    m_textStale = true;
    if (isVisible()) showBytes();
}

void DataMemo::showEvent(QShowEvent* event) {
    if (m_textStale) showBytes();
    QPlainTextEdit::showEvent(event);
}

void DataMemo::showBytes() {
    m_textStale = false;
    setPlainText(library::Gbk::fromGbk(m_bytes));
}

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

// Writes the whole of `text` to a file beside `target` in `folder` and
// swaps it with `target` in one step: a reader of the page (or a failed
// write) finds the old page or the new one, never a part. The file swapped
// out keeps the old page and takes the next one, so a click neither makes
// nor deletes a file. There is no sync to disk: the page lives in the
// program's private runtime folder, is rewritten at every click and is of no
// use after the run.
bool replaceFileAt(int folder, const QByteArray& target, QByteArrayView text) {
    const QByteArray spare = target + QByteArrayLiteral(".next");
#ifdef RENAME_EXCHANGE
    // Only a page takes part in a swap: never a folder or a link.
    struct stat info {};
    const bool targetIsFile =
        ::fstatat(folder, target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode);
    const int reused = targetIsFile ? ::openat(folder, spare.constData(),
                                               O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW)
                                    : -1;
    if (reused >= 0) {
        const bool written = writeAll(reused, text);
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

}  // namespace

QByteArrayView DataMemo::savedBytes() const {
    const qsizetype nul = m_bytes.indexOf('\0');
    return nul < 0 ? QByteArrayView(m_bytes) : QByteArrayView(m_bytes).first(nul);
}

void DataMemo::saveToFile(const QString& path) const {
    if (!replaceFileAt(AT_FDCWD, QFile::encodeName(path), savedBytes()))
        throw library::Error(QStringLiteral("Cannot create file %1").arg(path));
}

bool DataMemo::replaceFile(int folder, const QByteArray& name, QByteArrayView bytes) {
    return replaceFileAt(folder, name, bytes);
}

}  // namespace display
