/*
 * Builds a complete table in one zero-filled buffer, header first and then equal-sized blocks of
 * records, and writes it out in one go. The fields are checked before any size is computed from
 * them, since the layout relies on their limits. Encoding the records also feeds the memo writer,
 * which hands back the pointers stored in them, so the memo file can be finished only after the
 * last record. Encryption comes after the blocks are filled and leaves the header as it is.
 */
#include "library/paradox_writer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

#include "library/error.h"
#include "library/paradox_crypto.h"
#include "library/paradox_memo_writer.h"

namespace library {

namespace {

// What differs between table levels. tableNameLength counts the closing NUL, maxBlockCode is the
// largest block size in units of 1024 bytes, and extraHeader moves the field descriptors from 0x58
// to 0x78 to make room for more header values.
struct Level {
    quint8 versionByte;
    bool extraHeader;
    int tableNameLength;
    int maxBlockCode;
};

Level levelFor(int fileVersion) {
    switch (fileVersion) {
        case 30:
            return {0x03, false, 79, 4};
        case 35:
            return {0x04, false, 79, 4};
        case 40:
            return {0x09, true, 79, 4};
        case 50:
            return {0x0B, true, 79, 4};
        case 70:
            return {0x0C, true, 261, 32};
        default:
            throw Error(
                QStringLiteral("Paradox table level %1 cannot be written").arg(fileVersion));
    }
}

// The id goes into the header at every level, the name only at levels with the extra header.
struct SortOrder {
    quint8 id;
    QByteArray name;
};

// The language driver that goes with a code page.
SortOrder sortOrderFor(int codePage) {
    switch (codePage) {
        case 936:
            return {0x03, QByteArrayLiteral("china")};
        case 1252:
            return {0x40, QByteArrayLiteral("DBWINWE0")};
        case 865:
            return {0xE6, QByteArrayLiteral("nordan40")};
        default:
            return {0x00, QByteArrayLiteral("ascii")};
    }
}

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. Higher bits are dropped,
// so callers must keep the value within 16 bits.
void putU16(char* p, quint32 v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

void putU32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void badInput(const QString& why) {
    throw Error(QStringLiteral("Cannot write the table: %1").arg(why));
}

// Guarantees what the layout depends on: at least one field, each at least one byte wide, so the
// record size is never 0, and lengths that fit the one-byte size in the descriptor.
void checkFields(const QList<ParadoxFieldSpec>& fields) {
    if (fields.isEmpty() || fields.size() > 255)
        badInput(QStringLiteral("a table has 1 to 255 fields, not %1").arg(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const ParadoxFieldSpec& field = fields[i];
        if (field.name.isEmpty() || field.name.size() > 25 || field.name.contains('\0'))
            badInput(
                QStringLiteral("field %1 needs a name of 1 to 25 bytes without NUL").arg(i + 1));
        // The byte range is tested first because the descriptor check sets no upper limit for
        // text: a length of 300 would pass it and be stored as 44.
        const QString problem = field.length < 0 || field.length > 255
                                    ? QStringLiteral("a field of size %1").arg(field.length)
                                    : paradoxDescriptorProblem(int(field.type), field.length);
        if (!problem.isEmpty()) badInput(QStringLiteral("field %1 is %2").arg(i + 1).arg(problem));
        // Comparing with the earlier fields only covers each pair once and reports the later
        // field.
        for (int j = 0; j < i; ++j) {
            if (paradoxNamesEqual(fields[j].name, field.name))
                badInput(QStringLiteral("field %1 has the name of field %2 twice")
                             .arg(i + 1)
                             .arg(j + 1));
        }
    }
}

// Lays one record out; blob values too long for their record go to `memo`.
void encodeRecord(const QList<ParadoxFieldSpec>& fields, const QList<QByteArray>& values,
                  int recordNumber, ParadoxMemoWriter* memo, char* out) {
    if (values.size() != fields.size())
        badInput(QStringLiteral("record %1 has %2 values for %3 fields")
                     .arg(recordNumber + 1)
                     .arg(values.size())
                     .arg(fields.size()));
    // Always throws, so the code after a failed check is never reached. Records and fields are
    // numbered from 0 here and from 1 in the message.
    const auto valueProblem = [recordNumber](int field, const QString& why) {
        badInput(QStringLiteral("record %1, field %2: %3")
                     .arg(recordNumber + 1)
                     .arg(field + 1)
                     .arg(why));
    };
    for (int f = 0; f < fields.size(); ++f) {
        const ParadoxFieldSpec& field = fields[f];
        const QByteArray& v = values[f];
        const int width = paradoxFieldWidth(field);
        // A short value is padded by the zeros already in the buffer, and an empty one leaves the
        // whole field NUL, so `out` must point to zeroed memory.
        if (field.type == ParadoxType::Alpha || field.type == ParadoxType::Bytes) {
            if (v.size() > width)
                valueProblem(f,
                             QStringLiteral("%1 bytes do not fit in %2").arg(v.size()).arg(width));
            // Blank padding is NULs, so a text cannot start or end with one.
            if (field.type == ParadoxType::Alpha && !v.isEmpty() &&
                (v.front() == '\0' || v.back() == '\0'))
                valueProblem(f, QStringLiteral("a text that starts or ends with NUL"));
            std::memcpy(out, v.constData(), size_t(v.size()));
        } else if (isParadoxBlobType(field.type)) {
            // The last 10 bytes hold the memo pointer (4), the value's length (4) and the
            // placement's mod (2). A field of size 10 has no leader, so each nonempty value goes
            // to the memo file.
            const int leader = width - 10;
            char* tail = out + leader;
            if (v.size() > 0x7FFFFFFF)
                valueProblem(f, QStringLiteral("a blob of %1 bytes").arg(v.size()));
            // A value that fits stays in the record, with pointer and mod left 0. With a field of
            // size 30, 20 bytes stay and 21 go to the memo file.
            if (v.size() <= leader) {
                std::memcpy(out, v.constData(), size_t(v.size()));
            } else {
                const ParadoxMemoWriter::Placement placement = memo->add(v);
                // The leader previews the value; a graphic or OLE object's
                // preview starts after its 8-byte prefix.
                const bool prefixed =
                    field.type == ParadoxType::Graphic || field.type == ParadoxType::Ole;
                // The minimum keeps the slice inside values shorter than the prefix: a 5-byte
                // graphic gets an empty preview.
                const QByteArrayView preview =
                    QByteArrayView(v).sliced(prefixed ? qMin<qsizetype>(8, v.size()) : 0);
                std::memcpy(out, preview.data(), size_t(qMin<qsizetype>(leader, preview.size())));
                putU32(tail, placement.pointer);
                putU16(tail + 8, placement.mod);
            }
            putU32(tail + 4, quint32(v.size()));
        } else {
            // Fixed-size and BCD values must fill the field exactly, 17 bytes for BCD whatever its
            // decimals; an empty value leaves it zero.
            if (!v.isEmpty() && v.size() != width)
                valueProblem(f,
                             QStringLiteral("%1 bytes for a field of %2").arg(v.size()).arg(width));
            std::memcpy(out, v.constData(), size_t(v.size()));
        }
        out += width;
    }
}

// QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
// was.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot create file %1").arg(path));
}

// Looks for the dot in the file name alone, so one in a folder name is not taken for an extension:
// data.v1/TOC1.DB gives data.v1/TOC1.MB.
QString memoPathFor(const QString& dbPath) {
    const QFileInfo info(dbPath);
    const QString file = info.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? file.left(dot) : file;
    return dbPath.left(dbPath.size() - file.size()) + base + QStringLiteral(".MB");
}

}  // namespace

void writeParadoxTable(const QString& dbPath, const QList<ParadoxFieldSpec>& fields,
                       const QList<QList<QByteArray>>& records,
                       const ParadoxWriteOptions& options) {
    const Level level = levelFor(options.fileVersion);
    checkFields(fields);

    int recordSize = 0;
    bool hasBlob = false;
    for (const ParadoxFieldSpec& field : fields) {
        recordSize += paradoxFieldWidth(field);
        hasBlob = hasBlob || isParadoxBlobType(field.type);
    }

    // The smallest block that holds a record and keeps the block count
    // within its 16 bits.
    int blockCode = 0;
    // Each block loses 6 bytes to its own header. Records of 100 bytes fit 40 to a 4 KB block,
    // which serves up to 65535 * 40 = 2621400 records; beyond that the 8 KB size is tried, with 81
    // per block. The values of the accepted size stay in perBlock and blockCount for the layout
    // below.
    qint64 perBlock = 0;
    qint64 blockCount = 0;
    for (int code = 4; code <= level.maxBlockCode; code *= 2) {
        perBlock = (code * 1024 - 6) / recordSize;
        if (perBlock < 1) continue;
        blockCount = (records.size() + perBlock - 1) / perBlock;
        if (blockCount <= 0xFFFF) {
            blockCode = code;
            break;
        }
    }
    if (blockCode == 0)
        badInput(QStringLiteral("%1 records of %2 bytes do not fit in a table")
                     .arg(records.size())
                     .arg(recordSize));
    const int blockSize = blockCode * 1024;

    const quint32 key = ParadoxCrypto::keyForPassword(options.password);
    const SortOrder sortOrder = sortOrderFor(options.codePage);
    const int nf = int(fields.size());
    QByteArray tableName = options.tableName;
    if (tableName.isEmpty()) tableName = QFileInfo(dbPath).fileName().toLocal8Bit();
    // Leaves room for the closing NUL: at most 260 bytes at level 70, 78 at the others.
    tableName.truncate(level.tableNameLength - 1);

    // Variable part of the header: descriptors, pointers, table name, names.
    const int start = level.extraHeader ? 0x78 : 0x58;
    // Two descriptor bytes per field, then 4 + 4 * nf pointer bytes that stay zero. At level 70
    // with 3 fields the name starts at 120 + 6 + 16 = 142.
    const int tableNameAt = start + 2 * nf + 4 + 4 * nf;
    int namesLength = 0;
    for (const ParadoxFieldSpec& field : fields) namesLength += int(field.name.size()) + 1;
    const int namesAt = tableNameAt + level.tableNameLength;
    const int namesEnd = namesAt + namesLength;
    const int used =
        level.extraHeader ? namesEnd + 2 * nf + int(sortOrder.name.size()) + 1 : namesEnd;
    // Rounded up to a multiple of 2048: 2048 stays, 2049 becomes 4096.
    const int headerSize = level.extraHeader ? (used + 0x7FF) / 0x800 * 0x800 : used;

    // The zero fill is relied on throughout: it supplies the NULs after names, the blank fields
    // and the unused end of each block.
    QByteArray db(headerSize + blockCount * blockSize, '\0');
    char* h = db.data();
    putU16(h + 0x00, quint32(recordSize));
    putU16(h + 0x02, quint32(headerSize));
    h[0x04] = 2;
    h[0x05] = char(blockCode);
    putU32(h + 0x06, quint32(records.size()));
    putU16(h + 0x0A, quint32(blockCount));
    putU16(h + 0x0C, quint32(blockCount));
    putU16(h + 0x0E, blockCount > 0 ? 1 : 0);
    putU16(h + 0x10, quint32(blockCount));
    putU16(h + 0x21, quint32(nf));
    // With the extra header the key is stored at 0x5C instead, and this place takes a fixed value.
    putU32(h + 0x25, level.extraHeader ? 0xFF00FF00u : key);
    h[0x29] = char(sortOrder.id);
    h[0x2D] = 1;
    h[0x2E] = 1;
    putU32(h + 0x30, quint32(start + 2 * nf));
    putU32(h + 0x34, quint32(start));
    h[0x39] = char(level.versionByte);
    putU16(h + 0x3A, quint32(blockCount));
    if (key == 0) {
        h[0x3E] = 0x1F;
        h[0x3F] = 0x0F;
    }
    const int usedHeaderSize =
        level.extraHeader ? used : (level.versionByte == 0x04 ? namesEnd + 6 : 0);
    putU16(h + 0x51, quint32(usedHeaderSize));
    if (level.extraHeader) {
        h[0x56] = 0x20;
        putU16(h + 0x58, 0x0100u + level.versionByte);
        putU16(h + 0x5A, 0x0100u + level.versionByte);
        putU32(h + 0x5C, key);
        putU32(h + 0x60, quint32(QDateTime::currentSecsSinceEpoch()));
        putU16(h + 0x64, quint32(nf + 1));
        // Equals namesEnd - 0x58, the end of the field names counted from 0x58. It must change
        // together with the layout above.
        putU16(h + 0x66, quint32(0x20 + 6 * nf + 4 + level.tableNameLength + namesLength));
        putU16(h + 0x6A, quint32(options.codePage));
        h[0x6C] = 1;
        h[0x6D] = 1;
        // Equals namesEnd + 2 * nf - 0x58, where the sort order's name begins, counted from the
        // same place.
        putU16(h + 0x6E, quint32(0x18 + 8 * nf + 4 + level.tableNameLength + namesLength + 8));
        putU16(h + 0x70, 1);
    }
    for (int i = 0; i < nf; ++i) {
        h[start + 2 * i] = char(fields[i].type);
        h[start + 2 * i + 1] = char(fields[i].length);
    }
    std::memcpy(h + tableNameAt, tableName.constData(), size_t(tableName.size()));
    char* name = h + namesAt;
    for (const ParadoxFieldSpec& field : fields) {
        std::memcpy(name, field.name.constData(), size_t(field.name.size()));
        // The extra byte steps over the NUL that closes the name.
        name += field.name.size() + 1;
    }
    if (level.extraHeader) {
        for (int i = 0; i < nf; ++i) putU16(h + namesEnd + 2 * i, quint32(i + 1));
        std::memcpy(h + namesEnd + 2 * nf, sortOrder.name.constData(),
                    size_t(sortOrder.name.size()));
    }

    ParadoxMemoWriter memo;
    for (qint64 b = 0; b < blockCount; ++b) {
        char* block = h + headerSize + b * blockSize;
        const qint64 first = b * perBlock;
        const qint64 count = qMin<qint64>(perBlock, records.size() - first);
        // Blocks are numbered from 1, so b + 2 is the following block and b the preceding one; 0
        // marks either end of the chain.
        putU16(block + 0, b + 1 < blockCount ? quint32(b + 2) : 0);
        putU16(block + 2, quint32(b));
        // The offset of the last record, not the bytes in use: 20 records of 100 bytes give 1900,
        // a single one gives 0. The count is at least 1, because blockCount is rounded up from the
        // number of records.
        putU16(block + 4, quint32((count - 1) * recordSize));
        for (qint64 r = 0; r < count; ++r)
            encodeRecord(fields, records[first + r], int(first + r), &memo,
                         block + 6 + r * recordSize);
    }
    if (key != 0) ParadoxCrypto(key).encryptBlocks(h + headerSize, blockSize, blockCount, 1);

    writeFile(dbPath, db);
    // Depends on the field types, not the values: a blob field brings a memo file even when every
    // value stayed in its record.
    if (hasBlob) writeFile(memoPathFor(dbPath), memo.finish(key));
}

}  // namespace library
