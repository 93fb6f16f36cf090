#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "library/paradox_crypto.h"
#include "library/paradox_file.h"

namespace library {

// The memo file (.MB) of a table: the blob values too long for their
// records. Blocks are read when a value needs them, never the whole file.
// Every pointer taken from a record is checked against the file before a
// byte is read, so no buffer is ever larger than the file allows.
class ParadoxMemoFile {
public:
    // Takes the opened file; `key` 0 for a plain one. Reads and checks the
    // header block; problem() tells whether the file is usable at all.
    ParadoxMemoFile(ParadoxFile file, quint32 key);

    // Empty when the file is usable, else why not.
    const QString& problem() const { return m_problem; }
    const QString& displayPath() const { return m_file.displayPath(); }
    // The size when opened: no blob is longer.
    qint64 size() const { return m_file.size(); }

    // The blob that a record's tail describes. Returns nothing and sets
    // `error` when the pointer does not lead to a matching blob;
    // `modMismatch` is set when only the modification numbers disagree (a
    // warning). Throws Error naming the file when it cannot be read (it
    // shrank, or the medium failed).
    std::optional<QByteArray> read(quint32 pointer, quint32 length, quint16 mod, QString* error,
                                   bool* modMismatch) const {
        return read(pointer, length, mod, error, modMismatch, m_window);
    }

    // What one reader has read of the file and may read again.
    struct Window {
        QByteArray bytes;
        qint64 start = 0;
    };
    // As read(), through the caller's own window, as readInto() reads.
    std::optional<QByteArray> read(quint32 pointer, quint32 length, quint16 mod, QString* error,
                                   bool* modMismatch, Window& window) const;
    // As read(), into the `length` bytes at `out`, through the caller's own
    // window: readers on several threads, each with a window, may read at
    // once. Returns false and sets `error` when the pointer does not lead to
    // a matching blob.
    bool readInto(quint32 pointer, quint32 length, quint16 mod, char* out, Window& window,
                  QString* error, bool* modMismatch) const;

private:
    // Where the blob's bytes start in the file, checked against its block
    // head; -1 with `error` set when they cannot be found.
    qint64 locate(quint32 pointer, quint32 length, quint16 mod, Window& window, QString* error,
                  bool* modMismatch) const;
    // The raw bytes of [offset, offset + length) from the read window,
    // refilled around offset when they are not in it; nullptr when the range
    // is too long for the window. A scan reads the blobs in file order, so
    // one read of the window serves many values.
    const char* windowed(qint64 offset, qint64 length, Window& window) const;
    // Decrypted (or plain) bytes of the range into `out`.
    void copyOut(qint64 offset, qint64 length, char* out, Window& window) const;
    // Raw bytes `src` of the file range starting at `offset`, decrypted into
    // `out`; offset need not lie on a chunk.
    void decrypt(const char* src, qint64 offset, qint64 length, char* out) const;

    ParadoxFile m_file;
    ParadoxCrypto m_crypto;
    bool m_encrypted;
    QString m_problem;
    // The window of read(): values are read one by one from the GUI thread
    // only.
    mutable Window m_window;
};

}  // namespace library
