#include "display/data_memo.h"

#include <fcntl.h>

#include <QFile>

#include "library/error.h"
#include "library/file_bytes.h"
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

QByteArrayView DataMemo::savedBytes() const {
    const qsizetype nul = m_bytes.indexOf('\0');
    return nul < 0 ? QByteArrayView(m_bytes) : QByteArrayView(m_bytes).first(nul);
}

void DataMemo::saveToFile(const QString& path) const {
    if (!library::FileBytes::replace(AT_FDCWD, QFile::encodeName(path), savedBytes()))
        throw library::Error(QStringLiteral("Cannot create file %1").arg(path));
}

}  // namespace display
