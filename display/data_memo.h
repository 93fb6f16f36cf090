#pragma once

#include <QByteArray>
#include <QPlainTextEdit>

namespace display {

// A hidden memo bound to one field of the current record. It keeps the
// field's bytes exactly, so what is saved is what the table held, and shows
// them decoded only for display.
class DataMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DataMemo(QWidget* parent = nullptr);

    void setBytes(const QByteArray& bytes);
    const QByteArray& bytes() const { return m_bytes; }

    // Writes the memo's bytes to the file, up to a first NUL. The file is
    // replaced as a whole or not at all; failure throws "Cannot create file ".
    void saveToFile(const QString& path) const;
    // What saving writes: the bytes up to a first NUL.
    QByteArrayView savedBytes() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showBytes();

    QByteArray m_bytes;
    bool m_textStale = false;
};

}  // namespace display
