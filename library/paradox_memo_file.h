#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "library/paradox_crypto.h"
#include "library/paradox_file.h"

namespace library {

// The memo file (.MB) of a table: the blob values too long for their
// records. Every pointer taken from a record is checked against the file
// before a byte is read.
class ParadoxMemoFile {
public:
    // Where one blob's bytes lie in the file.
    struct Extent {
        qint64 offset = 0;
        qint64 length = 0;
    };

    // Takes the opened file; `key` 0 for a plain one. problem() tells
    // whether the file is usable at all.
    ParadoxMemoFile(ParadoxFile file, quint32 key);

    // Empty when the file is usable, else why not.
    const QString& problem() const { return m_problem; }

    // Locates the blob that a record's tail describes. Returns the reason
    // when the pointer does not lead to a matching blob; `modMismatch` is
    // set when only the modification numbers disagree (a warning).
    std::optional<Extent> locate(quint32 pointer, quint32 length, quint16 mod, QString* error,
                                 bool* modMismatch) const;

    QByteArray read(const Extent& extent) const;

private:
    // Copies `length` bytes at `offset`, decrypting as needed; the range
    // must lie inside the file.
    void copyOut(qint64 offset, qint64 length, char* out) const;

    ParadoxFile m_file;
    ParadoxCrypto m_crypto;
    bool m_encrypted;
    QString m_problem;
};

}  // namespace library
