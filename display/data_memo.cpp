#include "display/data_memo.h"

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

// Writes the whole of `text` to a new file beside `path` and renames it over
// `path`: a reader of the page (or a failed write) sees the old page or the
// new one, never a part. There is no sync to disk: the page lives in the
// program's private runtime folder, is rewritten at every click and is of no
// use after the run, so waiting for the disk would buy nothing.
bool replaceFile(const QString& path, QByteArrayView text) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const char* data = text.data();
    qsizetype left = text.size();
    bool written = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        data += n;
        left -= n;
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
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
