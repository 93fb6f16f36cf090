/*
 * Checks that ParadoxTable returns the records the fixtures wrote, and that damaged, mismatched or
 * missing files end in an error whose text helps. initTestCase writes pairs of .DB and .MB files
 * into m_dir once. readsFixture opens them in place, while the other tests copy them, or change
 * their bytes in memory, and work in a temporary directory of their own, so no test depends on
 * what another left behind. Most damage cases are rows of a _data function: a Damage edits both
 * byte arrays, the test writes them out under one base name, and errorOf turns what the read
 * throws into text to compare.
 */
#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "library/paradox_crypto.h"
#include "library/paradox_table.h"
#include "library/paradox_writer.h"
#include "paradox_fixture.h"
#include "paradox_table_fixture.h"

using namespace library;
using namespace paradox_fixture;
using namespace paradox_table_fixture;

namespace {

// A damage done to the plain fixture's files (.DB, .MB).
using Damage = std::function<void(QByteArray& db, QByteArray& mb)>;

}  // namespace

// Lets a Damage travel through a QTest column and QFETCH. The macro specialises a Qt template, so
// it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Damage)

class TestParadoxTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the tests through these private slots. It runs initTestCase first, and fills
    // each table by calling the slot with the test's name plus _data, so the two names must keep
    // matching.
    void initTestCase();
    void readsFixture_data();
    void readsFixture();
    void rejectsDamage_data();
    void rejectsDamage();
    void readsAroundDamagedMemoFile_data();
    void readsAroundDamagedMemoFile();
    void reportsMemoFileThatShrinks_data();
    void reportsMemoFileThatShrinks();
    void reportsMissingMemoFile();
    void refusesForeignKey();
    void followsChainNotPhysicalOrder();
    void findsMemoFileInAnyCase();
    void survivesRandomDamage_data();
    void survivesRandomDamage();

private:
    // Holds the fixtures that all tests share. They are written once, so a test that needs other
    // bytes must change a copy; an edit in place would reach the tests that run after it.
    QTemporaryDir m_dir;
};

// A failed QVERIFY here makes Qt Test skip all the test functions, so none runs without a
// directory to read from.
void TestParadoxTable::initTestCase() {
    QVERIFY(m_dir.isValid());
    writeFixtures(m_dir.path());
}

void TestParadoxTable::readsFixture_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain") << QStringLiteral("PLAIN.DB") << false;
    QTest::newRow("encrypted") << QStringLiteral("SECRET.DB") << true;
}

void TestParadoxTable::readsFixture() {
    QFETCH(QString, file);
    QFETCH(bool, encrypted);
    const ParadoxTable table(QFile::encodeName(m_dir.filePath(file)));
    QCOMPARE(table.isEncrypted(), encrypted);
    // A plain table takes any password, so both calls give true for it. The encrypted one takes
    // "abc" and refuses "abd", which differs in the last letter only.
    QCOMPARE(table.acceptsPassword("abc"), true);
    QCOMPARE(table.acceptsPassword("abd"), !encrypted);
    QCOMPARE(table.recordCount(), kRecords);
    // Names match whatever their case, but only as a whole: "Bod" is the start of a field name and
    // still gives -1.
    QCOMPARE(table.fieldIndex("title"), 1);
    QCOMPARE(table.fieldIndex("BODY"), 2);
    QCOMPARE(table.fieldIndex("Bod"), -1);
    QCOMPARE(table.warnings(), QStringList());
    for (int r = 0; r < kRecords; ++r) {
        QCOMPARE(table.value(r, 0).bytes, idOf(r));
        QCOMPARE(table.value(r, 1).bytes, "Title " + QByteArray::number(r));
        QCOMPARE(table.value(r, 2).bytes, bodyOf(r));
    }
}

// Each row breaks one thing and names a piece of the error it must cause, so a row also fails when
// some other check catches the damage first. The offsets count from the start of the .DB, or from
// a block or record through blockAt and recordAt.
void TestParadoxTable::rejectsDamage_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty file") << Damage([](QByteArray& db, QByteArray&) { db.clear(); })
                                << QStringLiteral("not a Paradox table");
    QTest::newRow("cut inside the header")
        << Damage([](QByteArray& db, QByteArray&) { db.truncate(0x40); })
        << QStringLiteral("not a Paradox table");
    QTest::newRow("cut after the header")
        << Damage([](QByteArray& db, QByteArray&) { db.truncate(kHeaderSize); })
        << QStringLiteral("blocks do not fit");
    // The header is whole here and only the last block is incomplete, so the size of the file has
    // to be compared with the blocks it should hold.
    QTest::newRow("cut inside the last block")
        << Damage([](QByteArray& db, QByteArray&) { db.chop(100); })
        << QStringLiteral("blocks do not fit");
    QTest::newRow("garbage") << Damage([](QByteArray& db, QByteArray&) {
        db = patternBytes(8192, 99);
    }) << QStringLiteral("not a Paradox table");
    QTest::newRow("unknown version") << Damage([](QByteArray& db, QByteArray&) { db[0x39] = 0x20; })
                                     << QStringLiteral("unknown version");
    QTest::newRow("index file") << Damage([](QByteArray& db, QByteArray&) { db[0x04] = 1; })
                                << QStringLiteral("file type 1");
    QTest::newRow("block size 0") << Damage([](QByteArray& db, QByteArray&) { db[0x05] = 0; })
                                  << QStringLiteral("block size");
    QTest::newRow("no fields") << Damage([](QByteArray& db, QByteArray&) { putU16(db, 0x21, 0); })
                               << QStringLiteral("0 fields");
    QTest::newRow("header beyond the file")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, 0x02, 0xFFFF); })
        << QStringLiteral("header is longer");
    // The header length is set to 0x78 + 18 + 265 + 4 = 407 bytes. That is still inside the file,
    // so the check on the header's length passes and the reader gets as far as the field names,
    // which no longer fit.
    QTest::newRow("names beyond the header")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, 0x02, 0x78 + 6 * 3 + 265 + 4); })
        << QStringLiteral("field names run past");
    // Each field has two bytes from 0x78 on, its type and then its length. So 0x78 + 2 is the type
    // of the second field, and 0x78 + 3, used in the next row, is its length.
    QTest::newRow("unknown field type")
        << Damage([](QByteArray& db, QByteArray&) { db[0x78 + 2] = 0x07; })
        << QStringLiteral("unknown field type");
    QTest::newRow("alpha of length 0")
        << Damage([](QByteArray& db, QByteArray&) { db[0x78 + 3] = 0; })
        << QStringLiteral("length 0");
    // The record size in the header must agree with the sum of the fields, so being one byte off
    // is enough to be refused.
    QTest::newRow("record size") << Damage([](QByteArray& db, QByteArray&) {
        putU16(db, 0x00, kRecordSize + 1);
    }) << QStringLiteral("record size");
    QTest::newRow("too many records")
        << Damage([](QByteArray& db, QByteArray&) { putU32(db, 0x06, 100000); })
        << QStringLiteral("do not fit");
    // The blocks hold 150 records and the header now claims 151. The count is small enough to fit
    // in the blocks, so only adding up what the chain really holds shows the difference.
    QTest::newRow("one record more")
        << Damage([](QByteArray& db, QByteArray&) { putU32(db, 0x06, kRecords + 1); })
        << QStringLiteral("holds 150 of 151");
    QTest::newRow("first block beyond")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, 0x0E, 50); })
        << QStringLiteral("beyond");
    QTest::newRow("no first block")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, 0x0E, 0); })
        << QStringLiteral("no first block");
    // A block starts with the number of the next one. Block 2 now leads back to block 1, giving 1
    // -> 2 -> 1, which would be followed without end if visited blocks went unnoticed.
    QTest::newRow("chain loops") << Damage([](QByteArray& db, QByteArray&) {
        putU16(db, blockAt(2), 1);
    }) << QStringLiteral("loops at block 1");
    QTest::newRow("chain loops on itself")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, blockAt(1), 1); })
        << QStringLiteral("loops at block 1");
    QTest::newRow("chain leaves the file")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, blockAt(1), 999); })
        << QStringLiteral("block 999");
    // The word at offset 4 of a block is the offset of its last record, not a count, so it must be
    // a multiple of the record size. 5 is not.
    QTest::newRow("impossible record count in block")
        << Damage([](QByteArray& db, QByteArray&) { putU16(db, blockAt(1) + 4, 5); })
        << QStringLiteral("impossible record count");
    // As an offset, kPerBlock * kRecordSize would be the start of record kPerBlock + 1, one more
    // than a block has room for. A full block stores (kPerBlock - 1) * kRecordSize.
    QTest::newRow("block overfull") << Damage([](QByteArray& db, QByteArray&) {
        putU16(db, blockAt(1) + 4, kPerBlock * kRecordSize);
    }) << QStringLiteral("impossible record count");
    // The pointer's upper 24 bits give the offset of a memo block, and its low byte an entry in
    // that block, or 0xFF when the blob has blocks to itself. 0x7FFF00FF therefore asks for offset
    // 0x7FFF0000, far past the end.
    QTest::newRow("blob pointer into nowhere") << Damage([](QByteArray& db, QByteArray&) {
        putU32(db, recordAt(0) + kBodyTail, 0x7FFF00FF);
    }) << QStringLiteral("outside the memo file");
    // Offset 0 exists in the file but holds the memo header, so a check against the file's size
    // alone would let this pointer through.
    QTest::newRow("blob pointer to the memo header") << Damage([](QByteArray& db, QByteArray&) {
        putU32(db, recordAt(0) + kBodyTail, 0x000000FF);
    }) << QStringLiteral("outside the memo file");
    QTest::newRow("blob pointer between blocks") << Damage([](QByteArray& db, QByteArray&) {
        putU32(db, recordAt(0) + kBodyTail, 0x180000FF);
    }) << QStringLiteral("outside the memo file");
    // Offset 0x1800 is 6144, or 4096 + 2048: inside the file, but halfway into a block, where no
    // block head can stand.
    QTest::newRow("blob pointer inside a block") << Damage([](QByteArray& db, QByteArray&) {
        putU32(db, recordAt(0) + kBodyTail, 0x000018FF);
    }) << QStringLiteral("outside the memo file");
    // Record 1 shares its memo block with other blobs. Clearing the low byte keeps the block and
    // asks for entry 0, which is not in use.
    QTest::newRow("blob pointer to a free entry") << Damage([](QByteArray& db, QByteArray&) {
        const quint32 pointer = u32(db, recordAt(1) + kBodyTail);
        putU32(db, recordAt(1) + kBodyTail, pointer & 0xFFFFFF00u);
    }) << QStringLiteral("does not hold it");
    // The length stands in the record, four bytes after the pointer, and again in the memo block.
    // Only the record's copy changes here, so the two no longer agree.
    QTest::newRow("blob length disagrees") << Damage([](QByteArray& db, QByteArray&) {
        putU32(db, recordAt(0) + kBodyTail + 4, 3001);
    }) << QStringLiteral("length disagrees");
    QTest::newRow("blob length impossible") << Damage([](QByteArray& db, QByteArray&) {
        putU32(db, recordAt(0) + kBodyTail + 4, 0x80000000u);
    }) << QStringLiteral("impossible length");
    // The record and its block agree, but the length runs past the one block
    // the blob has: it would read the next blob's bytes.
    QTest::newRow("blob longer than its blocks") << Damage([](QByteArray& db, QByteArray& mb) {
        // 5000 bytes cannot fit in one block of 4096. The length is written to both places, the
        // second 3 bytes into the memo block, so comparing the two copies is not enough to find
        // this.
        putU32(db, recordAt(0) + kBodyTail + 4, 5000);
        putU32(mb, (u32(db, recordAt(0) + kBodyTail) & 0xFFFFFF00u) + 3, 5000);
    }) << QStringLiteral("length disagrees");
    QTest::newRow("blob block type") << Damage([](QByteArray& db, QByteArray& mb) {
        // The first byte of a memo block is its type. Masking off the low byte of the pointer
        // gives the block's offset.
        mb[u32(db, recordAt(0) + kBodyTail) & 0xFFFFFF00u] = 4;
    }) << QStringLiteral("does not lead to a blob block");
    QTest::newRow("blob block count beyond the file") << Damage([](QByteArray& db, QByteArray& mb) {
        // The word after the type counts the blocks the blob takes. 0x7000 blocks of 4096 bytes
        // come to about 117 million bytes, far more than the file has.
        putU16(mb, (u32(db, recordAt(0) + kBodyTail) & 0xFFFFFF00u) + 1, 0x7000);
    }) << QStringLiteral("does not lead to a blob block");
    QTest::newRow("entry outside its block") << Damage([](QByteArray& db, QByteArray& mb) {
        const quint32 pointer = u32(db, recordAt(1) + kBodyTail);
        // The entries of a shared block start at 0x0C and take 5 bytes each, so entry 2 would be
        // at 0x0C + 10 = 0x16. The first byte says where in the block the blob lies.
        mb[(pointer & 0xFFFFFF00u) + 0x0C + 5 * (pointer & 0xFF)] = char(250);
    }) << QStringLiteral("does not hold it");
    QTest::newRow("memo file cut short")
        << Damage([](QByteArray&, QByteArray& mb) { mb.truncate(100); })
        << QStringLiteral("shorter than one block");
    QTest::newRow("memo header damaged")
        << Damage([](QByteArray&, QByteArray& mb) { mb[0x0C] = 0; })
        << QStringLiteral("not a memo file header");
    // The header block and one more remain, 8192 bytes in all. Everything left is intact, and only
    // a pointer into the lost part can show the damage.
    QTest::newRow("memo file loses its last block")
        << Damage([](QByteArray&, QByteArray& mb) { mb.truncate(4096 * 2); })
        << QStringLiteral("outside the memo file");
}

void TestParadoxTable::rejectsDamage() {
    QFETCH(Damage, damage);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QByteArray db = readAll(m_dir.filePath(QStringLiteral("PLAIN.DB")));
    QByteArray mb = readAll(m_dir.filePath(QStringLiteral("PLAIN.MB")));
    // Without this check a missing fixture would let the rows that expect "not a Paradox table"
    // pass for the wrong reason, and the other rows would write past the end of an empty array.
    QVERIFY(!db.isEmpty() && !mb.isEmpty());
    damage(db, mb);
    const QString path = dir.filePath(QStringLiteral("DAMAGED.DB"));
    QVERIFY(writeAll(path, db));
    // The memo file is found by its name beside the table, so both must share the base name
    // DAMAGED.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("DAMAGED.MB")), mb));

    // Opening alone is not enough: damage to the memo file or to a blob pointer shows only when
    // the values are read, so every value has to be asked for.
    const QString error = errorOf([&] { readEverything(path); });
    QVERIFY2(!error.isNull(), "the damage went unnoticed");
    // The error names the table even when the bad bytes are in the memo file, since the table is
    // what the caller opened.
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(expected), qPrintable(error));
}

void TestParadoxTable::readsAroundDamagedMemoFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<QString>("expected");

    // Records whose body lies in the memo file. Record 2 is left out because its body fits in the
    // record. The smallest number must come first, as the test takes failing[0] for the record at
    // which a whole column fails.
    const QList<int> everyExternal{0, 1, 3, kRecords - 1};
    QTest::newRow("header damaged")
        << QStringLiteral("PLAIN") << Damage([](QByteArray&, QByteArray& mb) { mb[0x0C] = 0; })
        << everyExternal << QStringLiteral("not a memo file header");
    QTest::newRow("cut short") << QStringLiteral("PLAIN")
                               << Damage([](QByteArray&, QByteArray& mb) { mb.truncate(100); })
                               << everyExternal << QStringLiteral("shorter than one block");
    // With its first 256 bytes overwritten, the header no longer decrypts to anything valid, so
    // the error speaks of decrypting and not of a bad header as in the plain row.
    QTest::newRow("encrypted header damaged")
        << QStringLiteral("SECRET")
        << Damage([](QByteArray&, QByteArray& mb) { mb.replace(0, 256, QByteArray(256, 'U')); })
        << everyExternal << QStringLiteral("does not decrypt");
    // Only the block of record 0 is bad, so record 1 must still read. This shows that one bad
    // block does not condemn the whole memo file.
    QTest::newRow("one block damaged")
        << QStringLiteral("PLAIN") << Damage([](QByteArray& db, QByteArray& mb) {
               mb[u32(db, recordAt(0) + kBodyTail) & 0xFFFFFF00u] = 4;
           })
        << QList<int>{0} << QStringLiteral("blob block");
}

// The table opens over a damaged memo file: titles and values kept in the
// records read as usual, and only the values in bad blocks fail, each with
// its record and field.
void TestParadoxTable::readsAroundDamagedMemoFile() {
    QFETCH(QString, file);
    QFETCH(Damage, damage);
    QFETCH(QList<int>, failing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QByteArray db = readAll(m_dir.filePath(file + QStringLiteral(".DB")));
    QByteArray mb = readAll(m_dir.filePath(file + QStringLiteral(".MB")));
    damage(db, mb);
    const QString path = dir.filePath(QStringLiteral("DAMAGED.DB"));
    QVERIFY(writeAll(path, db));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("DAMAGED.MB")), mb));

    // The constructor must not throw here, although the memo file is already bad. Its error is
    // kept for the values that need the file.
    const ParadoxTable table(QFile::encodeName(path), path);
    QCOMPARE(table.recordCount(), kRecords);
    for (int r = 0; r < kRecords; ++r)
        QCOMPARE(table.value(r, 1).bytes, "Title " + QByteArray::number(r));
    QCOMPARE(table.value(2, 2).bytes, bodyOf(2));
    for (const int r : failing) {
        const QString error = errorOf([&] { table.value(r, 2); });
        QVERIFY2(error.contains(path), qPrintable(error));
        // Errors count records and fields from 1, while value() counts from 0: value(0, 2) fails
        // as "record 1, field 3".
        QVERIFY2(error.contains(QStringLiteral("record %1, field 3").arg(r + 1)),
                 qPrintable(error));
        QVERIFY2(error.contains(expected), qPrintable(error));
    }
    if (!failing.contains(1)) QCOMPARE(table.value(1, 2).bytes, bodyOf(1));
    // Read at once, the column fails as its first failing value does.
    QCOMPARE(errorOf([&] { table.column(2); }), errorOf([&] { table.value(failing[0], 2); }));
    QCOMPARE(errorOf([&] { table.visitColumn(2, [](int, QByteArrayView) {}); }),
             errorOf([&] { table.value(failing[0], 2); }));
}

void TestParadoxTable::reportsMemoFileThatShrinks_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("keep");
    QTest::newRow("plain, emptied") << QStringLiteral("PLAIN") << 0;
    // 5096 bytes keep the first block whole and 1000 bytes of the second, so the file still looks
    // like a memo file but ends within the data.
    QTest::newRow("plain, cut inside a blob") << QStringLiteral("PLAIN") << 4096 + 1000;
    QTest::newRow("encrypted, emptied") << QStringLiteral("SECRET") << 0;
    QTest::newRow("encrypted, cut inside a blob") << QStringLiteral("SECRET") << 4096 + 1000;
}

// A memo file that shrinks after the table opened (a book updated under the
// reader): reading its values is an error that names the file, never a crash.
void TestParadoxTable::reportsMemoFileThatShrinks() {
    QFETCH(QString, file);
    QFETCH(int, keep);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SHRINKS.DB"));
    const QString memoPath = dir.filePath(QStringLiteral("SHRINKS.MB"));
    QVERIFY(QFile::copy(m_dir.filePath(file + QStringLiteral(".DB")), path));
    QVERIFY(QFile::copy(m_dir.filePath(file + QStringLiteral(".MB")), memoPath));
    const ParadoxTable table(QFile::encodeName(path), path);
    // The cut must come after the constructor. Done earlier, it would test a file that was already
    // short when opened, which gives other errors.
    QVERIFY(QFile::resize(memoPath, keep));

    // Record 0 has a memo block to itself and record 1 shares one, so both ways of fetching a blob
    // meet the shortened file.
    for (const int r : {0, 1}) {
        const QString error = errorOf([&] { table.value(r, 2); });
        QVERIFY2(error.contains(memoPath), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("shorter than when it was opened")),
                 qPrintable(error));
    }
    const QString error = errorOf([&] { table.column(2); });
    QVERIFY2(error.contains(memoPath), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("shorter than when it was opened")), qPrintable(error));
    QCOMPARE(errorOf([&] { table.visitColumn(2, [](int, QByteArrayView) {}); }), error);
    // Titles and the short body of record 2 come from the .DB, so losing the memo file does not
    // touch them.
    QCOMPARE(table.value(0, 1).bytes, QByteArrayLiteral("Title 0"));
    QCOMPARE(table.value(2, 2).bytes, bodyOf(2));
}

void TestParadoxTable::reportsMissingMemoFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOMEMO.DB"));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("PLAIN.DB")), path));
    // A missing memo file is refused by the constructor itself, before any value is read, unlike a
    // damaged one, which lets the table open.
    const QString error = errorOf([&] { ParadoxTable(QFile::encodeName(path), path); });
    QVERIFY2(
        error.contains(QStringLiteral("memo file")) && error.contains(QStringLiteral("missing")),
        qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));

    // A table whose blobs all fit in their records needs no memo file.
    const QString inlineOnly = dir.filePath(QStringLiteral("INLINE.DB"));
    // Of the 30 bytes of the field, the last 10 hold the pointer, the length and a counter, which
    // leaves 20 for text. The third value is exactly 20 characters long and so tests the limit.
    writeParadoxTable(inlineOnly, {{"Body", ParadoxType::Memo, 30}},
                      {{"fits"}, {""}, {"twenty bytes exactly"}});
    // The writer makes a .MB even when no blob needs it, so it is removed to leave the table
    // alone. A remove that fails ends the test.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("INLINE.MB"))));
    const ParadoxTable table(QFile::encodeName(inlineOnly));
    QCOMPARE(table.value(0, 0).bytes, QByteArrayLiteral("fits"));
    // An empty text comes back as null, as a blank field does.
    QVERIFY(table.value(1, 0).isNull);
    QCOMPARE(table.value(2, 0).bytes, QByteArrayLiteral("twenty bytes exactly"));
}

// A table paired with a memo file of another key: none of its memos may be read.
void TestParadoxTable::refusesForeignKey() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MIXED.DB"));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("SECRET.DB")), path));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("PLAIN.MB")),
                        dir.filePath(QStringLiteral("MIXED.MB"))));
    const QString error = errorOf([&] { readEverything(path); });
    QVERIFY2(error.contains(QStringLiteral("does not decrypt")), qPrintable(error));

    // The key in the header changed: the blocks no longer decrypt to a chain.
    QByteArray db = readAll(m_dir.filePath(QStringLiteral("SECRET.DB")));
    // XOR with a value other than zero is sure to change the byte, whatever key the fixture was
    // written with.
    db[0x5C] = char(db[0x5C] ^ 0x5A);
    QVERIFY(writeAll(path, db));
    // Blocks decrypted with a wrong key give arbitrary bytes, so which check refuses them is not
    // fixed. The test asks only that there is an error.
    QVERIFY(!errorOf([&] { readEverything(path); }).isNull());
}

void TestParadoxTable::followsChainNotPhysicalOrder() {
    QTemporaryDir dir;
    QByteArray db = readAll(m_dir.filePath(QStringLiteral("PLAIN.DB")));
    // Chain 1 -> 3 -> 2.
    putU16(db, blockAt(1), 3);
    putU16(db, blockAt(3), 2);
    // The word at offset 2 of a block is the number of the one before it. These back links and the
    // last block in the header at 0x10 change along with the forward links, so the table stays
    // consistent and must open without a warning.
    putU16(db, blockAt(3) + 2, 1);
    putU16(db, blockAt(2), 0);
    putU16(db, blockAt(2) + 2, 3);
    putU16(db, 0x10, 2);
    const QString path = dir.filePath(QStringLiteral("ORDER.DB"));
    QVERIFY(writeAll(path, db));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("PLAIN.MB")),
                        dir.filePath(QStringLiteral("ORDER.MB"))));

    const ParadoxTable table(QFile::encodeName(path));
    QCOMPARE(table.warnings(), QStringList());
    QList<int> expected;
    for (int r = 0; r < kPerBlock; ++r) expected.append(r);
    // Block 3 comes second in the chain and holds the last records, from 2 * kPerBlock on. The
    // records of block 2 follow at the end.
    for (int r = 2 * kPerBlock; r < kRecords; ++r) expected.append(r);
    for (int r = kPerBlock; r < 2 * kPerBlock; ++r) expected.append(r);
    QCOMPARE(table.recordCount(), int(expected.size()));
    // The columns, read in one pass, follow the chain too.
    const ParadoxTable::Column titles = table.column(1);
    const ParadoxTable::Column bodies = table.column(2);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(table.value(i, 0).bytes, idOf(expected[i]));
        QCOMPARE(table.value(i, 2).bytes, bodyOf(expected[i]));
        QCOMPARE(titles.at(i), "Title " + QByteArray::number(expected[i]));
        QCOMPARE(bodies.at(i), bodyOf(expected[i]));
    }
}

void TestParadoxTable::findsMemoFileInAnyCase() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mixed.db"));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("SECRET.DB")), path));
    // Neither the base name nor the extension agrees in case with Mixed.db. On a file system that
    // tells case apart, the file is found only by comparing the names in the directory.
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("SECRET.MB")),
                        dir.filePath(QStringLiteral("mIXED.mB"))));
    const ParadoxTable table(QFile::encodeName(path));
    QCOMPARE(table.value(0, 2).bytes, bodyOf(0));

    // A memo file named by the caller wins over the search.
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("SECRET.MB")),
                        dir.filePath(QStringLiteral("elsewhere"))));
    // With the memo file beside the table gone, the name passed as third argument is the only way
    // to the memos, and "elsewhere" does not even have the usual extension.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("mIXED.mB"))));
    const ParadoxTable named(QFile::encodeName(path), QString(),
                             QFile::encodeName(dir.filePath(QStringLiteral("elsewhere"))));
    QCOMPARE(named.value(1, 2).bytes, bodyOf(1));
}

void TestParadoxTable::survivesRandomDamage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("damageMemo");
    QTest::newRow("plain table") << QStringLiteral("PLAIN") << false;
    QTest::newRow("plain memo file") << QStringLiteral("PLAIN") << true;
    QTest::newRow("encrypted table") << QStringLiteral("SECRET") << false;
    QTest::newRow("encrypted memo file") << QStringLiteral("SECRET") << true;
}

// Random byte changes and cuts: each ends in a readable table or an Error,
// never in a crash, a hang or another kind of exception.
void TestParadoxTable::survivesRandomDamage() {
    QFETCH(QString, file);
    QFETCH(bool, damageMemo);
    const QByteArray db = readAll(m_dir.filePath(file + QStringLiteral(".DB")));
    const QByteArray mb = readAll(m_dir.filePath(file + QStringLiteral(".MB")));
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("FUZZ.DB"));
    const QString mbPath = dir.filePath(QStringLiteral("FUZZ.MB"));
    // Fixed seeds give the same changes in each run, so a round that fails can be repeated.
    QRandomGenerator random(damageMemo ? 4711 : 815);
    int errors = 0;
    constexpr int kRounds = 600;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts from the intact bytes. If damage piled up, nearly all later rounds
        // would stop at the same early check.
        QByteArray target = damageMemo ? mb : db;
        const int changes = 1 + int(random.bounded(6));
        for (int c = 0; c < changes; ++c) {
            // Half the changes hit the header or the first block head, where
            // they matter most.
            const qsizetype limit = random.bounded(2)
                                        ? qMin<qsizetype>(target.size(), kHeaderSize + 16)
                                        : target.size();
            // bounded() excludes its limit, so the index stays inside the array. The new byte may
            // equal the old one, and then this change does nothing.
            target[qsizetype(random.bounded(quint32(limit)))] = char(random.bounded(256));
        }
        // One round in eight also loses its end. The new size is 0 to size - 1, so an empty file
        // can come up too.
        if (random.bounded(8) == 0)
            target.truncate(qsizetype(random.bounded(quint32(target.size()))));
        // Both files are written in each round, the undamaged one included, so the pair on disk
        // belongs to this round alone.
        QVERIFY(writeAll(dbPath, damageMemo ? db : target));
        QVERIFY(writeAll(mbPath, damageMemo ? target : mb));
        // Only Error is caught. Any other exception leaves the function and fails the test, which
        // is the point of the loop. A round that reads without an error is also a good result.
        try {
            readEverything(dbPath);
        } catch (const Error& error) {
            QVERIFY2(error.text().contains(dbPath), qPrintable(error.text()));
            ++errors;
        }
    }
    // Damage to a memo file's data area reads on; the header area alone
    // refuses often enough that some errors must show.
    QVERIFY(errors > 0);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file, and it must come after the
// class.
QTEST_GUILESS_MAIN(TestParadoxTable)
#include "tst_paradox_table.moc"
