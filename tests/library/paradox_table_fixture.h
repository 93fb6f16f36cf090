#pragma once

// The tables the Paradox table tests read: a small fixture of every kind of
// value, and a large one whose columns are read in parts side by side.

#include <QByteArray>
#include <QList>
#include <QString>

#include "library/paradox_types.h"
#include "library/paradox_writer.h"
#include "paradox_fixture.h"

namespace paradox_table_fixture {

using namespace library;
using paradox_fixture::patternBytes;

// The fixture table: 150 records in three blocks of 63 (ID Long, Title A40,
// Body M20 with a 10-byte leader). Record 0's body has a block of its own,
// record 1's an entry of a shared block, record 2's stays in the record.
constexpr int kRecords = 150;
constexpr int kRecordSize = 4 + 40 + 20;
constexpr int kHeaderSize = 0x800;
constexpr int kBlockSize = 4096;
constexpr int kPerBlock = (kBlockSize - 6) / kRecordSize;
constexpr int kBodyTail = 4 + 40 + 10;

inline QByteArray bodyOf(int record) {
    if (record == 0) return patternBytes(3000, 1);
    if (record == 1) return patternBytes(100, 2);
    if (record == 2) return QByteArrayLiteral("short");
    return patternBytes(11 + (record * 37) % 700, quint32(record));
}

inline QByteArray idOf(int record) {
    QByteArray id(4, '\0');
    id[0] = char(0x80);
    id[2] = char((record + 1) >> 8);
    id[3] = char((record + 1) & 0xFF);
    return id;
}

inline void writeFixture(const QString& dbPath, const QByteArray& password = {}) {
    const QList<ParadoxFieldSpec> fields{{"ID", ParadoxType::Long, 4},
                                         {"Title", ParadoxType::Alpha, 40},
                                         {"Body", ParadoxType::Memo, 20}};
    QList<QList<QByteArray>> records;
    for (int r = 0; r < kRecords; ++r)
        records.append({idOf(r), "Title " + QByteArray::number(r), bodyOf(r)});
    ParadoxWriteOptions options;
    options.password = password;
    writeParadoxTable(dbPath, fields, records, options);
}

// The plain and the encrypted fixture, PLAIN.DB and SECRET.DB, in `folder`.
inline void writeFixtures(const QString& folder) {
    writeFixture(folder + QStringLiteral("/PLAIN.DB"));
    writeFixture(folder + QStringLiteral("/SECRET.DB"), "abc");
}

inline qsizetype blockAt(int block) { return kHeaderSize + qsizetype(block - 1) * kBlockSize; }
inline qsizetype recordAt(int record) {
    return blockAt(record / kPerBlock + 1) + 6 + (record % kPerBlock) * kRecordSize;
}

// A table whose memos are large enough that reading a whole column splits
// into several parts read side by side (Title A20, Body M20).
constexpr int kLargeRecords = 600;
inline QByteArray largeBodyOf(int record) {
    // Shared blocks, own blocks, values in the record, and one blank.
    if (record % 97 == 5) return {};
    if (record % 10 == 3) return patternBytes(1 + record % 9, quint32(record));
    return patternBytes(record % 2 ? 60 + record % 300 : 20000 + (record * 131) % 40000,
                        quint32(record));
}

inline void writeLargeTable(const QString& dbPath, const QByteArray& password = {}) {
    const QList<ParadoxFieldSpec> fields{{"Title", ParadoxType::Alpha, 20},
                                         {"Body", ParadoxType::Memo, 20}};
    QList<QList<QByteArray>> records;
    for (int r = 0; r < kLargeRecords; ++r)
        records.append({"Title " + QByteArray::number(r), largeBodyOf(r)});
    ParadoxWriteOptions options;
    options.password = password;
    writeParadoxTable(dbPath, fields, records, options);
}

}  // namespace paradox_table_fixture
