#include "library/paradox_table.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "library/error.h"
#include "library/paradox_crypto.h"
#include "library/paradox_file.h"
#include "library/paradox_memo_file.h"
#include "library/paradox_table_data.h"
#include "library/work_parts.h"

namespace library {

using paradox_detail::u16At;
using paradox_detail::u32At;
using paradox_detail::withoutTrailingNuls;

namespace {

constexpr quint32 kKeyMarker = 0xFF00FF00u;

// Signed because the size stored in a block is negative when the block holds no records; readChain
// relies on this.
qint16 s16At(const char* p) { return qint16(u16At(p)); }

[[noreturn]] void notATable(const QString& table, const QString& why) {
    throw Error(QStringLiteral("%1 is not a Paradox table (%2)").arg(table, why));
}

[[noreturn]] void damaged(const QString& table, const QString& why) {
    throw Error(QStringLiteral("Table %1 is damaged: %2").arg(table, why));
}

// Expects a byte that readHeader has already limited to 3 to 12, so 5 to 9 give 40, 10 and 11 give
// 50, and only 12 reaches the last line.
int levelOf(int versionByte) {
    if (versionByte == 3) return 30;
    if (versionByte == 4) return 35;
    if (versionByte <= 9) return 40;
    if (versionByte <= 11) return 50;
    return 70;
}

// Tests by opening for reading, so a file that exists but may not be read counts as absent.
bool fileExists(const QByteArray& nativePath) {
    std::FILE* f = std::fopen(nativePath.constData(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The memo file beside a table: same base name, extension .MB in any case.
QByteArray findMemoBeside(const QByteArray& tablePath) {
    // Without a slash this is -1: `dir` stays empty and mid(0) takes the whole path as the file
    // name.
    const qsizetype slash = tablePath.lastIndexOf('/');
    const QByteArray dir = slash >= 0 ? tablePath.left(slash + 1) : QByteArray();
    const QByteArray file = tablePath.mid(slash + 1);
    // Searched in the file name alone, so a dot in a folder name does no harm. Only the last
    // extension goes: "a.b.DB" gives the base "a.b".
    const qsizetype dot = file.lastIndexOf('.');
    const QByteArray base = dot >= 0 ? file.left(dot) : file;

    // Cheap probes with the base name exactly as given come first, and their order decides which
    // file wins when several exist. The folder is listed only if all four fail.
    for (const char* ext : {".MB", ".mb", ".Mb", ".mB"}) {
        const QByteArray candidate = dir + base + ext;
        if (fileExists(candidate)) return candidate;
    }
    // The base name itself in another letter case.
    const QByteArray wanted = base + ".mb";
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : QFile::decodeName(dir));
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The listing is sorted by name, so the same file is picked each time when several differ only
    // in case.
    for (const QString& entry : entries) {
        const QByteArray name = QFile::encodeName(entry);
        if (paradoxNamesEqual(name, wanted)) return dir + name;
    }
    return {};
}

}  // namespace

// Fills the fields of Data from the header, checking each number before anything is computed from
// it. The order of the checks matters: later offsets and divisions rely on the earlier limits.
void ParadoxTable::Data::readHeader(const ParadoxFile& file, const QByteArray& head) {
    const char* p = head.constData();
    const qint64 size = db.size();
    // Must precede the reads through `p`: the fixed part of the shortest header ends at 0x58.
    if (size < 0x58) notATable(display, QStringLiteral("the file is too short"));
    const int versionByte = quint8(p[0x39]);
    if (versionByte < 3 || versionByte > 12)
        notATable(display, QStringLiteral("unknown version %1").arg(versionByte));
    version = levelOf(versionByte);
    const bool extra = versionByte >= 5;
    if (extra && size < 0x78) notATable(display, QStringLiteral("the file is too short"));
    fileType = quint8(p[0x04]);
    if (fileType != 0 && fileType != 2)
        notATable(display, QStringLiteral("file type %1").arg(fileType));

    const int sizeCode = quint8(p[0x05]);
    if (sizeCode < 1 || sizeCode > 32)
        damaged(display, QStringLiteral("block size code %1").arg(sizeCode));
    const int blockSize = sizeCode * 1024;
    const int numFields = u16At(p + 0x21);
    if (numFields < 1 || numFields > 255)
        damaged(display, QStringLiteral("%1 fields").arg(numFields));
    const int keyFields = u16At(p + 0x23);
    if (keyFields > numFields)
        damaged(display, QStringLiteral("%1 key fields of %2").arg(keyFields).arg(numFields));
    // A 16-bit number, so at most 65535. Once it is known not to exceed the file size, the whole
    // header lies within `head`, which holds up to 65536 bytes.
    const int headerSize = u16At(p + 0x02);
    if (headerSize > size) damaged(display, QStringLiteral("the header is longer than the file"));

    const int start = extra ? 0x78 : 0x58;
    const int tableNameLength = versionByte == 12 ? 261 : 79;
    // The two-byte field descriptors come first, then 4 bytes, then 4 bytes per field, then the
    // table name. With version byte 12 and 3 fields: 120 + 6 + 4 + 12 = 142, and the field names
    // start at 142 + 261 = 403. Checking `namesAt` against the header size also covers the
    // descriptors read below.
    const int tableNameAt = start + 2 * numFields + 4 + 4 * numFields;
    const int namesAt = tableNameAt + tableNameLength;
    if (namesAt > headerSize)
        damaged(display, QStringLiteral("the field list runs past the header"));

    // The running sum gives each field its offset in the record: widths of 10, 4 and 8 give
    // offsets 0, 10 and 18 and a sum of 22, which must equal the record size.
    int widthSum = 0;
    for (int i = 0; i < numFields; ++i) {
        const int code = quint8(p[start + 2 * i]);
        const int fieldSize = quint8(p[start + 2 * i + 1]);
        const QString problem = paradoxDescriptorProblem(code, fieldSize);
        if (!problem.isEmpty())
            damaged(display, QStringLiteral("field %1 is %2").arg(i + 1).arg(problem));
        ParadoxFieldSpec field;
        field.type = ParadoxType(code);
        field.length = fieldSize;
        offsets.append(widthSum);
        widthSum += paradoxFieldWidth(field);
        fields.append(field);
    }

    const QByteArrayView nameArea(p + tableNameAt, tableNameLength);
    // A name that fills its area has no closing NUL, and then the whole area is taken.
    const qsizetype nameEnd = nameArea.indexOf('\0');
    tableName = nameArea.first(nameEnd >= 0 ? nameEnd : nameArea.size()).toByteArray();

    qsizetype pos = namesAt;
    const QByteArrayView header(p, headerSize);
    // The names follow one another, each closed by a NUL, so one can be found only by passing
    // those before it. `pos` ends up just past the last name, where the search for the sort order
    // name begins.
    for (ParadoxFieldSpec& field : fields) {
        const qsizetype end = header.indexOf('\0', pos);
        if (end < 0) damaged(display, QStringLiteral("the field names run past the header"));
        field.name = header.sliced(pos, end - pos).toByteArray();
        pos = end + 1;
    }

    recordSize = u16At(p + 0x00);
    // Every block begins with 6 bytes of its own, so this limit leaves room for at least one
    // record. It also keeps the divisions by `recordSize` here and in the later steps from
    // dividing by zero.
    if (recordSize < 1 || recordSize != widthSum || recordSize > blockSize - 6)
        damaged(display, QStringLiteral("record size %1 does not fit its fields").arg(recordSize));

    if (extra) {
        const qsizetype sortOrderAt = pos + 2 * numFields;
        if (sortOrderAt >= headerSize || header.indexOf('\0', sortOrderAt) < 0)
            warnings.append(QStringLiteral("no sort order name in the header"));
        if ((keyFields > 0) != (fileType == 0))
            warnings.append(QStringLiteral("key field count does not match the file type"));
        codePage = u16At(p + 0x6A);
        const quint32 marker = u32At(p + 0x25);
        key = u32At(p + 0x5C);
        // With the usual marker the key is the one at 0x5C. Any other marker that is not 0 is
        // itself taken as the key; a marker of 0 leaves the value from 0x5C in force.
        if (marker != kKeyMarker) {
            warnings.append(QStringLiteral("unusual encryption marker"));
            if (marker != 0) key = marker;
        }
    } else {
        key = u32At(p + 0x25);
    }

    const int fileBlocks = u16At(p + 0x0C);
    // Summed in 64 bits: 65535 blocks of 32768 bytes still fit an int, but adding a long header
    // would overflow it.
    if (qint64(headerSize) + qint64(fileBlocks) * blockSize > size)
        damaged(display, QStringLiteral("%1 blocks do not fit in the file").arg(fileBlocks));
    const int firstBlock = u16At(p + 0x0E);
    const int lastBlock = u16At(p + 0x10);
    const int usedBlocks = u16At(p + 0x0A);
    const quint32 numRecords = u32At(p + 0x06);
    // Blocks are numbered from 1 and 0 means none, so a number equal to `fileBlocks` is valid.
    if (firstBlock > fileBlocks || lastBlock > fileBlocks || usedBlocks > fileBlocks)
        damaged(display,
                QStringLiteral("block numbers beyond the %1 blocks of the file").arg(fileBlocks));
    // Blocks of 2048 bytes with records of 100 hold 2042 / 100 = 20 records. The check below
    // bounds the record count by the room in the file, which also keeps it within an int.
    const qint64 perBlock = (blockSize - 6) / recordSize;
    if (numRecords > quint64(fileBlocks) * quint64(perBlock))
        damaged(display, QStringLiteral("%1 records do not fit in the file").arg(numRecords));
    if (firstBlock == 0 && numRecords != 0)
        damaged(display, QStringLiteral("records but no first block"));

    // The links and counts that readChain follows lie inside the blocks, so they must be decrypted
    // first.
    readBlocks(file, head, headerSize, blockSize, fileBlocks);
    readChain(headerSize, blockSize, fileBlocks, firstBlock, lastBlock, usedBlocks, numRecords);
}

// Needs `fields`, `offsets`, `recordSize` and `key` from readHeader. The parts write to separate
// ranges of `db` and `textLengths`, so they need no lock.
void ParadoxTable::Data::readBlocks(const ParadoxFile& file, const QByteArray& head, int headerSize,
                                    int blockSize, int fileBlocks) {
    // In parts side by side, each reading a run of blocks and decrypting it
    // while it is fresh in the cache: a large table is read at the pace of
    // several cores' copies out of the page cache. The cipher builds each of
    // its transforms once per part instead of once per block. The bytes past
    // the last block are read too, so that a file cut short fails here
    // wherever it was cut.
    const qint64 size = db.size();
    char* const data = db.data();
    const std::optional<ParadoxCrypto> crypto =
        key != 0 ? std::optional<ParadoxCrypto>(key) : std::nullopt;
    const int parts = workPartsFor(size, kBytesPerPart / 2);
    blocksAt = headerSize;
    blockBytes = blockSize;
    placesPerBlock = (blockSize - 6) / recordSize;
    // Each text field gets a run of `places` entries in `textLengths`. With 3 blocks of 20 places,
    // the first text field starts at 0 and the second at 60.
    const qsizetype places = qsizetype(fileBlocks) * placesPerBlock;
    QList<int> textFields;
    for (int f = 0; f < fields.size(); ++f) {
        const bool text = fields[f].type == ParadoxType::Alpha;
        textLengthAt.append(text ? textFields.size() * places : -1);
        if (text) textFields.append(f);
    }
    // Sized before the parts start, because they store into it by index at the same time.
    textLengths.resize(size_t(textFields.size() * places));
    runWorkParts(parts, [&](int part) {
        // Multiplying before dividing makes each part end where the next begins: 10 blocks in 4
        // parts start at 0, 2, 5 and 7. The first part also takes the header and the last one the
        // bytes after the blocks.
        const qint64 first = qint64(fileBlocks) * part / parts;
        const qint64 end = qint64(fileBlocks) * (part + 1) / parts;
        const qint64 from = part == 0 ? 0 : headerSize + first * blockSize;
        const qint64 to = part == parts - 1 ? size : headerSize + end * blockSize;
        // What the header's read already holds is copied, the rest read.
        const qint64 headEnd = qBound(from, qint64(head.size()), to);
        // `headEnd` is held between `from` and `to`, so a part wholly past `head` copies nothing
        // and a part wholly inside it reads nothing.
        if (from < headEnd)
            std::memcpy(data + from, head.constData() + from, size_t(headEnd - from));
        if (to > headEnd) file.readAt(headEnd, data + headEnd, to - headEnd);
        // The cipher is given block numbers that start at 1, hence `first + 1`. This must come
        // before the text lengths are measured, and it leaves the header alone.
        if (crypto)
            crypto->decryptBlocks(data + headerSize + first * blockSize, blockSize, end - first,
                                  quint32(first + 1));
        // The chain has not been walked yet, so every place is measured, even one that holds no
        // record. Lengths of unused places are never looked up, as textLength() starts from a
        // record's address.
        for (qint64 b = first; b < end; ++b) {
            const char* const block = data + headerSize + b * blockSize;
            for (int place = 0; place < placesPerBlock; ++place) {
                const char* const record = block + 6 + place * recordSize;
                const qsizetype at = b * placesPerBlock + place;
                for (const int f : textFields) {
                    const char* const raw = record + offsets[f];
                    // A leading NUL makes the text blank whatever follows it, the same rule
                    // value() uses, so both ways of reading agree.
                    textLengths[size_t(textLengthAt[f] + at)] = quint8(
                        raw[0] == '\0' ? 0
                                       : withoutTrailingNuls(raw, paradoxFieldWidth(fields[f])));
                }
            }
        }
    });
}

// Follows the links from block to block and notes where each record starts. Chain order, not file
// order, becomes the record numbering.
void ParadoxTable::Data::readChain(int headerSize, int blockSize, int fileBlocks, int firstBlock,
                                   int lastBlock, int usedBlocks, quint32 numRecords) {
    const int perBlock = (blockSize - 6) / recordSize;
    const char* blocks = db.constData() + headerSize;
    // One entry more than there are blocks, because it is indexed by block numbers from 1.
    std::vector<bool> visited(size_t(fileBlocks) + 1, false);

    quint32 total = 0;
    int chainLength = 0;
    int previous = 0;
    for (int n = firstBlock; n != 0;) {
        if (n < 1 || n > fileBlocks)
            damaged(
                display,
                QStringLiteral("the block chain leads to block %1 of %2").arg(n).arg(fileBlocks));
        // The record total alone would not stop a loop made of empty blocks, since they add
        // nothing to it.
        if (visited[size_t(n)])
            damaged(display, QStringLiteral("the block chain loops at block %1").arg(n));
        visited[size_t(n)] = true;
        ++chainLength;

        const char* b = blocks + qint64(n - 1) * blockSize;
        const int next = u16At(b);
        // Only the forward links are followed, so a wrong backward link is no more than a warning.
        if (u16At(b + 2) != previous)
            warnings.append(QStringLiteral("block %1 names the wrong previous block").arg(n));
        // The stored number is the offset of the last record from the first. With records of 100
        // bytes and 20 places, -100 means none, 0 means one and 1900 means twenty; anything
        // outside that range or not a multiple of 100 is refused.
        const int addDataSize = s16At(b + 4);
        if (addDataSize < -recordSize || addDataSize > (perBlock - 1) * recordSize ||
            addDataSize % recordSize != 0)
            damaged(display, QStringLiteral("block %1 holds an impossible record count").arg(n));
        const int count = addDataSize / recordSize + 1;
        total += quint32(count);
        // Checked before the records are appended, so `recordAt` never grows beyond the count in
        // the header.
        if (total > numRecords)
            damaged(display,
                    QStringLiteral("the block chain holds more than %1 records").arg(numRecords));
        // These pointers lead into the memory of `db`, which must therefore not be replaced while
        // the table is in use.
        for (int r = 0; r < count; ++r) recordAt.append(b + 6 + r * recordSize);
        previous = n;
        n = next;
    }
    if (total != numRecords)
        damaged(
            display,
            QStringLiteral("the block chain holds %1 of %2 records").arg(total).arg(numRecords));
    if (chainLength != usedBlocks || previous != lastBlock)
        warnings.append(QStringLiteral("the block chain disagrees with the header"));
    recordCount = int(total);
}

void ParadoxTable::Data::openMemo(const QByteArray& tablePath, const QByteArray& memoPath) {
    // The memo file matters only when some value lives in it.
    bool external = false;
    for (int f = 0; f < fields.size() && !external; ++f) {
        if (!isParadoxBlobType(fields[f].type)) continue;
        // A blob field ends in a 10-byte tail: pointer (4), length (4) and mod (2). The bytes
        // before it hold a short value directly. In a field of 20 bytes, a value of 10 bytes stays
        // in the record and one of 11 lies in the memo file.
        const int leader = fields[f].length - 10;
        for (int r = 0; r < recordCount; ++r) {
            const char* tail = recordAt[r] + offsets[f] + leader;
            if (u32At(tail + 4) > quint32(leader)) {
                external = true;
                break;
            }
        }
    }
    if (!external) return;

    const QByteArray path = memoPath.isEmpty() ? findMemoBeside(tablePath) : memoPath;
    ParadoxFile file;
    if (path.isEmpty() || !file.open(path, memoDisplay(path)))
        throw Error(QStringLiteral("The memo file of table %1 is missing").arg(display));
    // The memo file is read with the table's own key.
    memo.emplace(std::move(file), key);
    // A damaged memo file costs only the values that live in it: the
    // contents tree still needs every title.
    if (!memo->problem().isEmpty())
        warnings.append(QStringLiteral("the memo file %1 is unusable: %2")
                            .arg(memo->displayPath(), memo->problem()));
}

// The memo file named the way the table is: the table's folder as the
// reader sees it, then the file's own name.
QString ParadoxTable::Data::memoDisplay(const QByteArray& memoPath) const {
    // For a table shown as "C:\data\a.DB" and a memo file at "/tmp/x/a.mb" this gives
    // "C:\data\a.mb". Either kind of slash ends the folder; with neither, only the file name is
    // left.
    const qsizetype slash = memoPath.lastIndexOf('/');
    const QString name = QFile::decodeName(memoPath.mid(slash + 1));
    const qsizetype folderEnd =
        qMax(display.lastIndexOf(QLatin1Char('/')), display.lastIndexOf(QLatin1Char('\\')));
    return display.left(folderEnd + 1) + name;
}

// Kept apart from the throw so that column() can store the text on a worker thread and throw once
// all pieces are done. Records and fields count from 1 in the message, from 0 in the code.
QString ParadoxTable::Data::valueErrorText(int record, int field, const QString& why) const {
    return QStringLiteral("Table %1 is damaged: record %2, field %3: %4")
        .arg(display)
        .arg(record + 1)
        .arg(field + 1)
        .arg(why);
}

void ParadoxTable::Data::valueError(int record, int field, const QString& why) const {
    throw Error(valueErrorText(record, field, why));
}

ParadoxTable::ParadoxTable(const QByteArray& path, const QString& displayPath,
                           const QByteArray& memoPath)
    : d(std::make_unique<Data>()) {
    // Set first, because every error raised from here on names the table by it.
    d->display = displayPath.isEmpty() ? QFile::decodeName(path) : displayPath;
    ParadoxFile file;
    if (!file.open(path, d->display))
        throw Error(QStringLiteral("Cannot open table %1").arg(d->display));
    // The header first (it is never longer than 64 KB), then, once it has
    // been checked, the blocks it describes. The header goes through a
    // buffer of its own: the block's pages are first touched by the parts,
    // side by side.
    d->db = LargeBlock(qsizetype(file.size()));
    QByteArray head(qMin(file.size(), qint64(64 * 1024)), Qt::Uninitialized);
    file.readAt(0, head.data(), head.size());
    d->readHeader(file, head);
    d->openMemo(path, memoPath);
}

// Defined here, where Data is a complete type, as std::unique_ptr needs in order to delete it.
ParadoxTable::~ParadoxTable() = default;
ParadoxTable::ParadoxTable(ParadoxTable&&) noexcept = default;
ParadoxTable& ParadoxTable::operator=(ParadoxTable&&) noexcept = default;

const QString& ParadoxTable::displayPath() const { return d->display; }
int ParadoxTable::fileVersion() const { return d->version; }
int ParadoxTable::fileType() const { return d->fileType; }
int ParadoxTable::codePage() const { return d->codePage; }
int ParadoxTable::recordSize() const { return d->recordSize; }
const QByteArray& ParadoxTable::tableName() const { return d->tableName; }
const QList<ParadoxFieldSpec>& ParadoxTable::fields() const { return d->fields; }
bool ParadoxTable::isEncrypted() const { return d->key != 0; }
int ParadoxTable::recordCount() const { return d->recordCount; }
const QStringList& ParadoxTable::warnings() const { return d->warnings; }

// Returns the first match when several fields share a name.
int ParadoxTable::fieldIndex(QByteArrayView name) const {
    for (int i = 0; i < d->fields.size(); ++i) {
        if (paradoxNamesEqual(d->fields[i].name, name)) return i;
    }
    return -1;
}

// Compares derived keys, not passwords. Reading does not depend on the answer, since the key comes
// from the header and the blocks are already decrypted.
bool ParadoxTable::acceptsPassword(QByteArrayView password) const {
    return d->key == 0 || ParadoxCrypto::keyForPassword(password) == d->key;
}

QByteArrayView ParadoxTable::alphaText(int record, int field) const {
    Q_ASSERT(record >= 0 && record < d->recordCount);
    Q_ASSERT(field >= 0 && field < d->fields.size());
    Q_ASSERT(d->fields[field].type == ParadoxType::Alpha);
    const char* raw = d->recordAt[record] + d->offsets[field];
    if (raw[0] == '\0') return {};
    return QByteArrayView(raw, withoutTrailingNuls(raw, paradoxFieldWidth(d->fields[field])));
}

ParadoxValue ParadoxTable::value(int record, int field) const {
    Q_ASSERT(record >= 0 && record < d->recordCount);
    Q_ASSERT(field >= 0 && field < d->fields.size());
    const ParadoxFieldSpec& column = d->fields[field];
    const char* raw = d->recordAt[record] + d->offsets[field];
    const int width = paradoxFieldWidth(column);

    if (column.type == ParadoxType::Alpha) {
        const QByteArrayView text = alphaText(record, field);
        if (text.isEmpty()) return {};
        return {text.toByteArray(), false};
    }

    if (!isParadoxBlobType(column.type)) {
        bool blank = true;
        for (int i = 0; i < width && blank; ++i) blank = raw[i] == '\0';
        return {QByteArray(raw, width), blank};
    }

    const int leader = width - 10;
    const char* tail = raw + leader;
    const quint32 pointer = u32At(tail);
    const quint32 length = u32At(tail + 4);
    const quint16 mod = u16At(tail + 8);
    if (length == 0) return {};
    if (length > 0x7FFFFFFFu)
        d->valueError(record, field, QStringLiteral("impossible length %1").arg(length));
    if (length <= quint32(leader)) return {QByteArray(raw, qsizetype(length)), false};
    if (!d->memo) d->valueError(record, field, QStringLiteral("no memo file"));
    QString why;
    bool modMismatch = false;
    std::optional<QByteArray> bytes = d->memo->read(pointer, length, mod, &why, &modMismatch);
    if (!bytes) d->valueError(record, field, why);
    return {std::move(*bytes), false};
}

}  // namespace library
