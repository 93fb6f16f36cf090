/*
 * Checks the Paradox writer and its encryption by known bytes and by round trips. The encryption
 * tests compare keys and cipher bytes with fixed values, then run each vector code path and the
 * portable one on the same input and require equal output. The table tests write a .DB, with its
 * .MB where there are blob fields, into a temporary directory and read it back through
 * ParadoxTable, or look at the raw bytes. The chosen code path is static state of ParadoxCrypto
 * that outlives a test, so tests that change it set it back to Best when they leave.
 */
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "library/paradox_crypto.h"
#include "library/paradox_table.h"
#include "library/paradox_writer.h"
#include "paradox_fixture.h"

using namespace library;
using namespace paradox_fixture;

namespace {

// GBK text of a given length, double-byte characters where they fit.
QByteArray gbkText(int length, int rngState) {
    // The text depends on the two arguments alone, so a caller can build the same value again.
    // Lead bytes lie in 0xB0 to 0xEF, trail bytes in 0xA1 to 0xFE and single bytes in a to z, so
    // no NUL ever appears, not even at the end, where the writer refuses one in a text field.
    QByteArray text;
    while (text.size() < length) {
        // A pair is added only when two bytes are still missing, so the result has exactly the
        // length asked for. With rngState 1 the text starts with the pair B1 A2; at size 2 the sum
        // 3 is divisible by 3, so the letter d follows.
        if (length - text.size() >= 2 && (text.size() + rngState) % 3 != 0) {
            text.append(char(0xB0 + (text.size() + rngState) % 0x40));
            text.append(char(0xA1 + (text.size() * 7 + rngState) % 0x5E));
        } else {
            text.append(char('a' + (text.size() + rngState) % 26));
        }
    }
    return text;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to fill the rows for its test. The class has no fields, so each test builds its own input.
class TestParadoxWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void derivesKeys_data();
    void derivesKeys();
    void encryptsMemoChunks();
    void choosesCodePath();
    void codePathsAgree_data();
    void codePathsAgree();
    void codePathsAgreeOnAnyLength_data();
    void codePathsAgreeOnAnyLength();
    void roundTrips_data();
    void roundTrips();
    void roundTripsOtherTypes();
    void writesMemoFileLayout();
    void writesEmptyTable();
    void rejectsInput_data();
    void rejectsInput();
};

// These keys are fixed expectations. A changed derivation could still pass every round trip, since
// writer and reader would change together, but would no longer open existing files.
void TestParadoxWriter::derivesKeys_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<quint32>("key");
    QTest::newRow("secret") << QByteArrayLiteral("secret") << 0x6E25449Au;
    QTest::newRow("a") << QByteArrayLiteral("a") << 0x35FFEEABu;
    QTest::newRow("empty means plain") << QByteArray() << 0u;
}

void TestParadoxWriter::derivesKeys() {
    QFETCH(QByteArray, password);
    QFETCH(quint32, key);
    QCOMPARE(ParadoxCrypto::keyForPassword(password), key);
}

void TestParadoxWriter::encryptsMemoChunks() {
    // This is the key that derivesKeys expects for the password "secret".
    const ParadoxCrypto crypto(0x6E25449A);
    const QByteArray zeros(512, '\0');
    QByteArray stored(512, Qt::Uninitialized);
    crypto.encryptMemo(zeros.constData(), stored.data(), stored.size());
    QCOMPARE(stored.left(16).toHex(), QByteArrayLiteral("d0895659fca7b4815582021f647534ac"));
    // The memo variant does not depend on the position.
    QCOMPARE(stored.mid(256, 16), stored.left(16));
    // The fixed bytes above pin the encrypting direction; decrypting them back to zeros ties the
    // other direction to it.
    QByteArray back(512, Qt::Uninitialized);
    crypto.decryptMemo(stored.constData(), back.data(), back.size());
    QCOMPARE(back, zeros);

    // Blocks do depend on their number.
    QByteArray one = zeros;
    // Both copies share the data of zeros until the non-const data() call detaches them, so
    // encrypting in place leaves zeros intact for the last comparison.
    QByteArray two = zeros;
    crypto.encryptBlock(one.data(), one.size(), 1);
    crypto.encryptBlock(two.data(), two.size(), 2);
    QVERIFY(one != two);
    // The block has to be decrypted with the number it was encrypted with, here 2.
    crypto.decryptBlock(two.data(), two.size(), 2);
    QCOMPARE(two, zeros);
}

using CodePath = ParadoxCrypto::CodePath;

// Best is the fastest path the processor has; a path it lacks is refused.
void TestParadoxWriter::choosesCodePath() {
    // A failing QVERIFY or QCOMPARE returns from the function at once. The guard restores Best on
    // that way out too, so later tests do not run on a path left behind here.
    const auto restore = qScopeGuard([] { ParadoxCrypto::setCodePath(CodePath::Best); });
    QVERIFY(ParadoxCrypto::hasCodePath(CodePath::Portable));
    QVERIFY(ParadoxCrypto::setCodePath(CodePath::Portable));
    QCOMPARE(ParadoxCrypto::codePath(), CodePath::Portable);

    QVERIFY(ParadoxCrypto::setCodePath(CodePath::Best));
    // The order of the questions is the ranking: a processor with both vector paths must get Vbmi,
    // and one with neither gets Portable.
    const CodePath fastest = ParadoxCrypto::hasCodePath(CodePath::Vbmi)   ? CodePath::Vbmi
                             : ParadoxCrypto::hasCodePath(CodePath::Avx2) ? CodePath::Avx2
                                                                          : CodePath::Portable;
    QCOMPARE(ParadoxCrypto::codePath(), fastest);
    for (const CodePath path : {CodePath::Avx2, CodePath::Vbmi}) {
        // The return value must say exactly whether the processor has the path.
        QCOMPARE(ParadoxCrypto::setCodePath(path), ParadoxCrypto::hasCodePath(path));
        if (ParadoxCrypto::hasCodePath(path)) {
            QCOMPARE(ParadoxCrypto::codePath(), path);
            // Going back to Best lets both cases end in the same check. For a path that was
            // refused, that check shows that the refusal left the current path as it was.
            QVERIFY(ParadoxCrypto::setCodePath(CodePath::Best));
        }
        QCOMPARE(ParadoxCrypto::codePath(), fastest);
    }
}

// Portable has no row because it is the reference the others are compared with.
// codePathsAgreeOnAnyLength uses these rows too.
void TestParadoxWriter::codePathsAgree_data() {
    QTest::addColumn<CodePath>("path");
    QTest::newRow("AVX2") << CodePath::Avx2;
    QTest::newRow("AVX-512 VBMI") << CodePath::Vbmi;
}

// Each vector path gives the bytes of the portable one, both ways, for memo
// chunks and for runs of blocks.
void TestParadoxWriter::codePathsAgree() {
    QFETCH(CodePath, path);
    // The skip ends this row only; the other path still gets its turn.
    if (!ParadoxCrypto::hasCodePath(path)) QSKIP("the processor lacks this code path");
    const auto restore = qScopeGuard([] { ParadoxCrypto::setCodePath(CodePath::Best); });
    const QByteArray data = patternBytes(300 * 1024, 77);
    // The keys differ widely in their bits: the third has a single bit set, the last has all 32.
    for (const quint32 key : {0x6E25449Au, 0x0A25E09Au, 0x00010000u, 0xFFFFFFFFu}) {
        const ParadoxCrypto crypto(key);
        // The first index is 0 for the path under test and 1 for the portable one. The second is 0
        // for the decrypted memo, 1 for the run of blocks and 2 for the blocks done one by one.
        QByteArray results[2][3];
        const CodePath paths[2] = {path, CodePath::Portable};
        for (int portable = 0; portable < 2; ++portable) {
            QVERIFY(ParadoxCrypto::setCodePath(paths[portable]));
            QCOMPARE(ParadoxCrypto::codePath(), paths[portable]);
            QByteArray memo(data.size(), Qt::Uninitialized);
            // The pattern was never encrypted, but any bytes will do as input, since encrypting
            // the result must give them back.
            crypto.decryptMemo(data.constData(), memo.data(), memo.size());
            results[portable][0] = memo;
            // The copy in results keeps the decrypted bytes: the non-const data() detaches memo
            // from it before anything is written.
            crypto.encryptMemo(memo.constData(), memo.data(), memo.size());
            QCOMPARE(memo, data);

            // 300 blocks of 1 KiB numbered from 200: more than one round of
            // the 256 block classes.
            QByteArray blocks = data;
            // The numbers run from 200 to 499. Block 56 is the first whose low byte is back at 0,
            // and block 256, numbered 456, has the same low byte as block 0.
            crypto.encryptBlocks(blocks.data(), 1024, 300, 200);
            results[portable][1] = blocks;
            crypto.decryptBlocks(blocks.data(), 1024, 300, 200);
            QCOMPARE(blocks, data);

            // One block at a time gives what a run gives.
            QByteArray single = data.left(300 * 1024);
            // Block b needs the number 200 + b, the one it had in the run; otherwise the results
            // could not match.
            for (int b = 0; b < 300; ++b)
                crypto.encryptBlock(single.data() + b * 1024, 1024, quint32(200 + b));
            results[portable][2] = single;
        }
        QCOMPARE(results[0][0], results[1][0]);
        QCOMPARE(results[0][1], results[1][1]);
        // Both sets of single blocks are held against the portable run, so a path whose single and
        // run versions are wrong in the same way still fails.
        QCOMPARE(results[0][2], results[1][1]);
        QCOMPARE(results[1][2], results[1][1]);
    }
}

void TestParadoxWriter::codePathsAgreeOnAnyLength_data() { codePathsAgree_data(); }

// Random data of lengths up to 5000 bytes (all of them up to 600), at any
// alignment, in place and from one buffer into another: each path changes
// the whole chunks as the portable one does and leaves every other byte of
// both buffers alone. The buffers end where the data does, so that a
// sanitizer sees an overrun.
void TestParadoxWriter::codePathsAgreeOnAnyLength() {
    QFETCH(CodePath, path);
    if (!ParadoxCrypto::hasCodePath(path)) QSKIP("the processor lacks this code path");
    const auto restore = qScopeGuard([] { ParadoxCrypto::setCodePath(CodePath::Best); });
    // The fixed seed gives the same lengths, keys and offsets in every run. No draw depends on the
    // path, so both rows see the same data and a reported length can be reproduced.
    QRandomGenerator random(0x51EC);
    // A vector is used because QByteArray keeps a terminating byte behind its data, which could
    // hide an overrun of one byte.
    const auto randomBytes = [&random](qsizetype size) {
        std::vector<char> bytes(size_t(size), '\0');
        for (char& byte : bytes) byte = char(random.bounded(256));
        return bytes;
    };
    enum Operation { DecryptMemo, EncryptMemo, DecryptBlocks, EncryptBlocks };

    // Up to 600 the length grows by 1, after that by 1 to 23 bytes, drawn anew at each step.
    for (int length = 0; length <= 5000; length += length < 600 ? 1 : 1 + random.bounded(23)) {
        const ParadoxCrypto crypto(random.generate());
        // The remainder selects by the order of the enum: length 1001 leaves 1 and encrypts a
        // memo, 1002 leaves 2 and decrypts blocks.
        const auto operation = Operation(length % 4);
        const qsizetype inOffset = random.bounded(64);
        const qsizetype outOffset = random.bounded(64);
        const bool inPlace = random.bounded(3) == 0;
        // A block is 1 to 4 chunks long. When length is shorter than one block, the count passed
        // below is 0 and nothing may change.
        const qsizetype blockSize = ParadoxCrypto::kChunk * (1 + random.bounded(4));
        const quint32 firstNumber = random.generate();
        const std::vector<char> in = randomBytes(inOffset + length);
        const std::vector<char> out = randomBytes(outOffset + length);

        std::vector<char> results[2][2];  // [portable][input, output]
        const CodePath paths[2] = {path, CodePath::Portable};
        for (int portable = 0; portable < 2; ++portable) {
            QVERIFY(ParadoxCrypto::setCodePath(paths[portable]));
            std::vector<char> source = in;
            // In place there is no second buffer. The target stays empty for both paths, so the
            // comparison of outputs holds trivially and the one of the source buffers does the
            // work.
            std::vector<char> target = inPlace ? std::vector<char>() : out;
            char* from = source.data() + inOffset;
            char* to = inPlace ? from : target.data() + outOffset;
            switch (operation) {
                case DecryptMemo:
                    crypto.decryptMemo(from, to, length);
                    break;
                case EncryptMemo:
                    crypto.encryptMemo(from, to, length);
                    break;
                // The block functions take one buffer and work in place whatever inPlace says, so
                // the checks below treat them like an in-place memo.
                case DecryptBlocks:
                    crypto.decryptBlocks(from, blockSize, length / blockSize, firstNumber);
                    break;
                case EncryptBlocks:
                    crypto.encryptBlocks(from, blockSize, length / blockSize, firstNumber);
                    break;
            }
            results[portable][0] = std::move(source);
            results[portable][1] = std::move(target);
        }
        const QByteArray where = "length " + QByteArray::number(length) + ", operation " +
                                 QByteArray::number(int(operation)) +
                                 (inPlace ? ", in place" : ", into another buffer");
        QVERIFY2(results[0][0] == results[1][0], where.constData());
        QVERIFY2(results[0][1] == results[1][1], where.constData());

        // The portable path itself changes the whole chunks and nothing else.
        const bool blocks = operation == DecryptBlocks || operation == EncryptBlocks;
        // Division drops the incomplete tail. If blockSize were 512, length 1003 would hold one
        // block, so 512 bytes change and the last 491 must stay.
        const qsizetype changed = blocks ? length / blockSize * blockSize
                                         : length / ParadoxCrypto::kChunk * ParadoxCrypto::kChunk;
        // These three pick the buffer that was written, its content before the call and where its
        // data starts. For an in-place or block operation that is the source, otherwise the
        // target.
        const std::vector<char>& written = inPlace || blocks ? results[1][0] : results[1][1];
        const std::vector<char>& original = inPlace || blocks ? in : out;
        const qsizetype offset = inPlace || blocks ? inOffset : outOffset;
        // The bytes in front of the data are compared first, then those behind the last whole
        // chunk. Looking at the portable result is enough, since the other path has just been
        // shown equal to it.
        QVERIFY2(std::equal(written.begin(), written.begin() + offset, original.begin()),
                 where.constData());
        QVERIFY2(std::equal(written.begin() + offset + changed, written.end(),
                            original.begin() + offset + changed),
                 where.constData());
        // With separate buffers the input must come out untouched.
        if (!inPlace && !blocks) QVERIFY2(results[1][0] == in, where.constData());
    }
}

void TestParadoxWriter::roundTrips_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("7.x") << 70 << QByteArray();
    QTest::newRow("7.x encrypted") << 70 << QByteArrayLiteral("qmx");
    QTest::newRow("5.x") << 50 << QByteArray();
    QTest::newRow("4.x encrypted") << 40 << QByteArrayLiteral("a");
    QTest::newRow("3.5") << 35 << QByteArray();
    QTest::newRow("3.0 encrypted") << 30 << QByteArrayLiteral("secret");
}

// Every value comes back byte for byte: memos empty, in the record, at the
// edges of the shared and the own blocks, large, and many of them.
void TestParadoxWriter::roundTrips() {
    QFETCH(int, level);
    QFETCH(QByteArray, password);

    const QList<qsizetype> sizes{0,    1,    49,   50,   51,   239,  240,  241,   2047,
                                 2048, 2049, 3760, 4087, 4088, 4096, 8183, 65537, 200 * 1024};
    QList<QList<QByteArray>> records;
    for (int i = 0; i < sizes.size(); ++i) {
        // The two memo fields walk the sizes in opposite directions.
        QByteArray file = patternBytes(sizes[i], quint32(i));
        // With 18 sizes, record 0 has an empty file and a memo of 200 KiB, and record 17 the
        // reverse, so large and empty values meet in one record.
        QByteArray memo = patternBytes(sizes[sizes.size() - 1 - i], quint32(1000 + i));
        if (!memo.isEmpty()) memo.back() = '\0';  // trailing NULs belong to a memo
        records.append({gbkText(1 + i * 14, i), gbkText(255 - i, i + 1), file, memo});
    }
    // Many small memos: more than 64 per shared block, blocks that run out
    // of paragraphs, and a long record list across many data blocks.
    for (int i = 0; i < 1200; ++i) {
        // The second field is blank in every fifth record and the last memo in every seventh, so
        // blanks are mixed into the run; record 0 of this batch has both. The other sizes run from
        // 51 to 450 and from 241 to 300 bytes.
        records.append({gbkText(1 + i % 255, i),
                        i % 5 == 0 ? QByteArray() : gbkText(i % 200 + 1, i + 7),
                        patternBytes(51 + (i * 131) % 400, quint32(5000 + i)),
                        patternBytes(i % 7 == 0 ? 0 : 241 + (i * 17) % 60, quint32(9000 + i))});
    }

    // The directory is declared before the table below, so the table object is destroyed before
    // the files are removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TOC1.DB"));
    ParadoxWriteOptions options;
    options.password = password;
    options.tableName = "TOC1";
    options.fileVersion = level;
    writeParadoxTable(path, kContentFields, records, options);

    const ParadoxTable table(QFile::encodeName(path));
    QCOMPARE(table.fileVersion(), level);
    QCOMPARE(table.fileType(), 2);
    // options.codePage is not set here, so 936 is what the writer puts in by default. Tables below
    // level 40 report 0.
    QCOMPARE(table.codePage(), level >= 40 ? 936 : 0);
    QCOMPARE(table.isEncrypted(), !password.isEmpty());
    QVERIFY(table.acceptsPassword(password));
    // A wrong password must be refused. This is asked only of encrypted tables.
    QVERIFY(password.isEmpty() || !table.acceptsPassword(password + "x"));
    QCOMPARE(table.tableName(), QByteArrayLiteral("TOC1"));
    // A file that reads correctly but makes the reader complain fails here.
    QCOMPARE(table.warnings(), QStringList());
    QCOMPARE(table.fields().size(), kContentFields.size());
    for (int f = 0; f < kContentFields.size(); ++f) {
        QCOMPARE(table.fields()[f].name, kContentFields[f].name);
        QCOMPARE(table.fields()[f].type, kContentFields[f].type);
        QCOMPARE(table.fields()[f].length, kContentFields[f].length);
    }
    QCOMPARE(table.recordCount(), int(records.size()));
    for (int r = 0; r < records.size(); ++r) {
        for (int f = 0; f < kContentFields.size(); ++f) {
            const ParadoxValue value = table.value(r, f);
            const QByteArray where =
                "record " + QByteArray::number(r) + " field " + QByteArray::number(f);
            QVERIFY2(value.bytes == records[r][f], where.constData());
            // An empty value and a blank one are the same thing once stored: a value written empty
            // reads as null, any other does not.
            QVERIFY2(value.isNull == records[r][f].isEmpty(), where.constData());
        }
    }
}

// Fixed-size values travel as their stored bytes; a graphic keeps its prefix.
void TestParadoxWriter::roundTripsOtherTypes() {
    const QList<ParadoxFieldSpec> fields{
        {"Id", ParadoxType::Long, 4},      {"Amount", ParadoxType::Number, 8},
        {"Day", ParadoxType::Date, 4},     {"Flag", ParadoxType::Logical, 1},
        {"Raw", ParadoxType::Bytes, 6},    {"Price", ParadoxType::Bcd, 2},
        {"Pic", ParadoxType::Graphic, 10}, {"Note", ParadoxType::FmtMemo, 12},
        {"Count", ParadoxType::Short, 2},  {"At", ParadoxType::Timestamp, 8}};
    const QByteArray bcd = QByteArray::fromHex("c2000000000000000000000000000123");
    // The last four bytes of the 8-byte prefix, read as little-endian, are 0x1400 = 5120: the 2
    // bytes of "BM" and the 5118 behind them.
    const QByteArray graphic =
        QByteArray::fromHex("0100000100140000") + "BM" + patternBytes(5118, 3);
    const QList<QList<QByteArray>> records{
        {QByteArray::fromHex("80000001"), QByteArray::fromHex("c174c1b880000000"),
         QByteArray::fromHex("800b1ecf"), QByteArray::fromHex("81"),
         QByteArray::fromHex("0102000004ff"), bcd + QByteArray(1, '\x45'), graphic,
         QByteArrayLiteral("ab"), QByteArray::fromHex("8005"),
         QByteArray::fromHex("c2ccf98acb193400")},
        {QByteArray(), QByteArray(), QByteArray(), QByteArray(), QByteArray(), QByteArray(),
         QByteArray(), QByteArray(), QByteArray(), QByteArray()},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TYPES.DB"));
    ParadoxWriteOptions options;
    options.codePage = 1252;
    writeParadoxTable(path, fields, records, options);

    const ParadoxTable table(QFile::encodeName(path));
    QCOMPARE(table.codePage(), 1252);
    // The Bcd field takes 17 bytes although its length is given as 2. The blob fields count with
    // their size in the record, 10 and 12, however long their values are.
    QCOMPARE(table.recordSize(), 4 + 8 + 4 + 1 + 6 + 17 + 10 + 12 + 2 + 8);
    for (int f = 0; f < fields.size(); ++f) {
        QCOMPARE(table.value(0, f).bytes, records[0][f]);
        QVERIFY(!table.value(0, f).isNull);
        QVERIFY(table.value(1, f).isNull);
        // Blank fixed-size fields read as their zero bytes; blank blobs as nothing.
        const int width = isParadoxBlobType(fields[f].type) ? 0 : paradoxFieldWidth(fields[f]);
        // A blank Day reads as four zero bytes, a blank Pic as an empty array.
        QCOMPARE(table.value(1, f).bytes, QByteArray(width, '\0'));
    }
}

void TestParadoxWriter::writesMemoFileLayout() {
    QTemporaryDir dir;
    // Every memo fits in its record: the memo file is its header block alone.
    const QString small = dir.filePath(QStringLiteral("SMALL.DB"));
    writeParadoxTable(small, kContentFields, {{"t", "p", "in the record", ""}});
    const QByteArray smallMemo = readAll(dir.filePath(QStringLiteral("SMALL.MB")));
    QCOMPARE(smallMemo.size(), 4096);
    QCOMPARE(smallMemo.left(3), QByteArray::fromHex("000100"));

    // One own block for 5000 bytes, one shared block for two short memos.
    const QString mixed = dir.filePath(QStringLiteral("MIXED.DB"));
    writeParadoxTable(mixed, kContentFields,
                      {{"a", "b", patternBytes(5000, 1), patternBytes(300, 2)},
                       {"c", "d", patternBytes(61, 3), QByteArray()}});
    const QByteArray memo = readAll(dir.filePath(QStringLiteral("MIXED.MB")));
    // One header block, two blocks for the 5000 bytes, which do not fit in 4096, and one shared
    // block. The empty memo takes no space.
    QCOMPARE(memo.size(), 4096 * 4);
    QCOMPARE(int(u16(memo, 3)), 3);  // the last modification number handed out
    // The first byte tells the kinds of block apart: 2 for a memo with blocks of its own, 3 for
    // the shared block checked below. The block count and the memo's length follow.
    QCOMPARE(int(memo[4096]), 2);
    QCOMPARE(int(u16(memo, 4096 + 1)), 2);
    QCOMPARE(u32(memo, 4096 + 3), 5000u);
    QCOMPARE(int(memo[3 * 4096]), 3);
    // Entries from 63 down, data from paragraph 21 up, back to back.
    const qsizetype entry63 = 3 * 4096 + 0x0C + 5 * 63;
    // Offset 0x15 = 21 and length 0x13 = 19, both in paragraphs of 16 bytes, modification number
    // 2, and 0x0C = 12 bytes used in the last paragraph: 18 * 16 + 12 = 300. The entry ends at
    // byte 332 of the block, just before paragraph 21 at byte 336.
    QCOMPARE(QByteArray(memo.mid(entry63, 5)).toHex(), QByteArrayLiteral("151302000c"));
    // The second memo starts at paragraph 0x28 = 40, which is 21 + 19, and takes 4 paragraphs: 3 *
    // 16 + 13 = 61 bytes.
    QCOMPARE(QByteArray(memo.mid(entry63 - 5, 5)).toHex(), QByteArrayLiteral("280403000d"));
    QCOMPARE(memo.mid(3 * 4096 + 21 * 16, 300), patternBytes(300, 2));
    // The free-space list names the shared block and its free paragraphs.
    QCOMPARE(u32(memo, 0x38), quint32(3 * 4096 + 2));
    // A block has 4096 / 16 = 256 paragraphs. Less the 21 in front of the data and the 19 and 4 in
    // use, 212 are free.
    QCOMPARE(int(u16(memo, 0x3C)), 256 - 21 - 19 - 4);
    // The next place in the list is zero: the memo with its own blocks is not listed.
    QCOMPARE(u32(memo, 0x3E), 0u);

    // No blob field, no memo file.
    const QString plain = dir.filePath(QStringLiteral("NOBLOB.DB"));
    writeParadoxTable(plain, {{"Title", ParadoxType::Alpha, 10}}, {{"x"}});
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("NOBLOB.MB"))));
}

void TestParadoxWriter::writesEmptyTable() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EMPTY.DB"));
    ParadoxWriteOptions options;
    options.password = "abc";
    writeParadoxTable(path, kContentFields, {}, options);
    const QByteArray db = readAll(path);
    // With no records the file has no data block and ends at 0x800.
    QCOMPARE(db.size(), 0x800);
    QCOMPARE(int(u16(db, 0x0E)), 0);
    const ParadoxTable table(QFile::encodeName(path));
    QCOMPARE(table.recordCount(), 0);
    // The password can be checked although there is no record to decrypt.
    QVERIFY(table.acceptsPassword("abc"));
}

// The third column is a part of the error text, which shows that the input was refused for the
// intended reason and not for another.
void TestParadoxWriter::rejectsInput_data() {
    QTest::addColumn<QList<ParadoxFieldSpec>>("fields");
    QTest::addColumn<QList<QList<QByteArray>>>("records");
    QTest::addColumn<QString>("expected");
    const QList<ParadoxFieldSpec> one{{"Title", ParadoxType::Alpha, 4}};

    QTest::newRow("no fields") << QList<ParadoxFieldSpec>() << QList<QList<QByteArray>>()
                               << QStringLiteral("1 to 255");
    QTest::newRow("unnamed field") << QList<ParadoxFieldSpec>{{"", ParadoxType::Alpha, 4}}
                                   << QList<QList<QByteArray>>() << QStringLiteral("name");
    QTest::newRow("long name") << QList<ParadoxFieldSpec>{{QByteArray(26, 'n'), ParadoxType::Alpha,
                                                           4}}
                               << QList<QList<QByteArray>>() << QStringLiteral("name");
    // The smallest size depends on the type: roundTripsOtherTypes writes a Graphic field of size
    // 10.
    QTest::newRow("memo too small")
        << QList<ParadoxFieldSpec>{{"m", ParadoxType::Memo, 10}} << QList<QList<QByteArray>>()
        << QStringLiteral("memo field of size 10");
    QTest::newRow("wrong long size") << QList<ParadoxFieldSpec>{{"n", ParadoxType::Long, 8}}
                                     << QList<QList<QByteArray>>() << QStringLiteral("size 8");
    QTest::newRow("alpha too long")
        << one << QList<QList<QByteArray>>{{"abcde"}} << QStringLiteral("do not fit");
    // The explicit length 3 keeps the NUL in the value. A memo may end with NULs, as roundTrips
    // shows, but a text field may not.
    QTest::newRow("alpha ends with NUL")
        << one << QList<QList<QByteArray>>{{QByteArray("ab\0", 3)}} << QStringLiteral("NUL");
    // The inner braces make one record without values, not an empty list of records.
    QTest::newRow("value missing")
        << one << QList<QList<QByteArray>>{{}} << QStringLiteral("0 values for 1 fields");
    QTest::newRow("number of wrong width")
        << QList<ParadoxFieldSpec>{{"n", ParadoxType::Number, 8}}
        << QList<QList<QByteArray>>{{"1234"}} << QStringLiteral("4 bytes");
    // Field names that differ only in case count as the same name.
    QTest::newRow("duplicate names")
        << QList<ParadoxFieldSpec>{{"Name", ParadoxType::Alpha, 4}, {"NAME", ParadoxType::Alpha, 4}}
        << QList<QList<QByteArray>>() << QStringLiteral("twice");
    // 200 fields stay within the limit of 255, so only the record width of 200 * 255 = 51000 bytes
    // is at fault.
    QList<ParadoxFieldSpec> wide;
    for (int i = 0; i < 200; ++i)
        wide.append({"f" + QByteArray::number(i), ParadoxType::Alpha, 255});
    QTest::newRow("record too wide")
        << wide << QList<QList<QByteArray>>() << QStringLiteral("do not fit in a table");
}

void TestParadoxWriter::rejectsInput() {
    QFETCH(QList<ParadoxFieldSpec>, fields);
    QFETCH(QList<QList<QByteArray>>, records);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BAD.DB"));
    const QString error = errorOf([&] { writeParadoxTable(path, fields, records); });
    QVERIFY2(error.contains(expected), qPrintable(error));
    // Refused input must leave no table behind. The directory is new for each row, so a file found
    // here can only come from this call.
    QVERIFY(!QFile::exists(path));
}

// The main function needs no GUI. The .moc include has to come after the class, because Q_OBJECT
// is used in a source file and the generated code needs the full class definition.
QTEST_GUILESS_MAIN(TestParadoxWriter)
#include "tst_paradox_writer.moc"
