#include "display/data_memo.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>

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

// Writes the whole of `text` to a file beside `path` and swaps it with
// `path` in one step: a reader of the page (or a failed write) finds the old
// page or the new one, never a part. The file swapped out keeps the old page
// and takes the next one, so a click neither makes nor deletes a file.
// There is no sync to disk: the page lives in the program's private runtime
// folder, is rewritten at every click and is of no use after the run.
bool replaceFile(const QString& path, QByteArrayView text) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray spare = target + QByteArrayLiteral(".next");
#ifdef RENAME_EXCHANGE
    // Only a page takes part in a swap: never a folder or a link.
    struct stat info {};
    const bool targetIsFile = ::lstat(target.constData(), &info) == 0 && S_ISREG(info.st_mode);
    const int reused =
        targetIsFile ? ::open(spare.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (reused >= 0) {
        const bool written = writeAll(reused, text);
        if (::close(reused) == 0 && written &&
            ::renameat2(AT_FDCWD, spare.constData(), AT_FDCWD, target.constData(),
                        RENAME_EXCHANGE) == 0)
            return true;
        // The file system cannot swap, or the page is not there yet: the
        // spare becomes the page by an ordinary rename.
        if (written && ::rename(spare.constData(), target.constData()) == 0) return true;
        ::unlink(spare.constData());
    }
#endif
    QByteArray temporary = target + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written = writeAll(fd, text);
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
#ifdef RENAME_EXCHANGE
    // A spare for the next page, made now that the page is in place.
    const int made =
        ::open(spare.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made >= 0) ::close(made);
#endif
    return true;
}

}  // namespace

void DataMemo::saveToFile(const QString& path) const {
    const qsizetype nul = m_bytes.indexOf('\0');
    const QByteArrayView text =
        nul < 0 ? QByteArrayView(m_bytes) : QByteArrayView(m_bytes).first(nul);
    if (!replaceFile(path, text))
        throw library::Error(QStringLiteral("Cannot create file %1").arg(path));
}

}  // namespace display
