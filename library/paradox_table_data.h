#pragma once

// What a ParadoxTable holds, shared by the files that implement it; no other
// unit includes this.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstring>
#include <optional>

#include "library/large_block.h"
#include "library/paradox_file.h"
#include "library/paradox_memo_file.h"
#include "library/paradox_table.h"

namespace library {

namespace paradox_detail {

inline quint16 u16At(const char* p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

inline quint32 u32At(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

// Text fields are mostly padding: skip it 32 bytes, then a word, at a time.
inline int withoutTrailingNuls(const char* text, int length) {
    while (length >= 32) {
        quint64 words[4];
        std::memcpy(words, text + length - 32, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
        length -= 32;
    }
    while (length >= 8) {
        quint64 word;
        std::memcpy(&word, text + length - 8, sizeof word);
        if (word != 0) break;
        length -= 8;
    }
    while (length > 0 && text[length - 1] == '\0') --length;
    return length;
}

}  // namespace paradox_detail

struct ParadoxTable::Data {
    QString display;
    int version = 0;
    int fileType = 0;
    int codePage = 0;
    int recordSize = 0;
    QByteArray tableName;
    QList<ParadoxFieldSpec> fields;
    QList<int> offsets;
    quint32 key = 0;
    int recordCount = 0;
    // The .DB file as read at open, its blocks decrypted when the table is
    // encrypted: the records are read many times, and a copy cannot change
    // or fail under the reader.
    LargeBlock db;
    // Where each record starts in `db`, in chain order.
    QList<const char*> recordAt;
    // Where the blocks start in `db`, how long they are and how many record
    // places each has: a record's place from its address.
    int blocksAt = 0;
    int blockBytes = 0;
    int placesPerBlock = 0;
    // For each text field (Alpha), the length without trailing NULs of the
    // field in every record place of every block, the places of block 1
    // first: measured by the parts of the read while their blocks were fresh
    // in the cache, so that a column of the field reads only its text.
    // `textLengthAt` holds each field's first place in it, or -1.
    std::vector<quint8> textLengths;
    QList<qsizetype> textLengthAt;
    int textLength(int record, int field) const {
        const qsizetype at = recordAt[record] - (db.constData() + blocksAt);
        const qsizetype place =
            at / blockBytes * placesPerBlock + (at % blockBytes - 6) / recordSize;
        return textLengths[size_t(textLengthAt[field] + place)];
    }
    std::optional<ParadoxMemoFile> memo;
    QStringList warnings;

    // `head` holds the first bytes of the file, the header among them;
    // the whole file is put into `db`, the rest read from `file`, once the
    // header has been checked.
    void readHeader(const ParadoxFile& file, const QByteArray& head);
    void readBlocks(const ParadoxFile& file, const QByteArray& head, int headerSize, int blockSize,
                    int fileBlocks);
    void readChain(int headerSize, int blockSize, int fileBlocks, int firstBlock, int lastBlock,
                   int usedBlocks, quint32 numRecords);
    void openMemo(const QByteArray& tablePath, const QByteArray& memoPath);
    QString memoDisplay(const QByteArray& memoPath) const;
    [[noreturn]] void valueError(int record, int field, const QString& why) const;
    QString valueErrorText(int record, int field, const QString& why) const;
};

}  // namespace library
