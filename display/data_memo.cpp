#include "display/data_memo.h"

#include <QSaveFile>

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

void DataMemo::saveToFile(const QString& path) const {
    const qsizetype nul = m_bytes.indexOf('\0');
    const QByteArrayView text =
        nul < 0 ? QByteArrayView(m_bytes) : QByteArrayView(m_bytes).first(nul);
    // A save file goes to a temporary name and is renamed on commit, so a
    // failed write never leaves a truncated page behind under the real name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), text.size()) != text.size() ||
        !file.commit()) {
        throw library::Error(QStringLiteral("Cannot create file %1").arg(path));
    }
}

}  // namespace display
