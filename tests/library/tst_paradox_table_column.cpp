// One field of every record read in one pass: kept whole, or seen value by
// value without being kept.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

#include "library/paradox_table.h"
#include "paradox_fixture.h"
#include "paradox_table_fixture.h"

using namespace library;
using namespace paradox_fixture;
using namespace paradox_table_fixture;

class TestParadoxTableColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsColumn_data();
    void readsColumn();
    void columnFailsAtFirstBadRecord_data();
    void columnFailsAtFirstBadRecord();
    void columnFailsAtLengthsBeyondTheMemoFile();

private:
    QTemporaryDir m_dir;
};

void TestParadoxTableColumn::initTestCase() {
    QVERIFY(m_dir.isValid());
    writeFixtures(m_dir.path());
}

void TestParadoxTableColumn::readsColumn_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("large");
    QTest::newRow("plain") << QStringLiteral("PLAIN.DB") << false;
    QTest::newRow("encrypted") << QStringLiteral("SECRET.DB") << false;
    QTest::newRow("large, plain") << QStringLiteral("LARGE.DB") << true;
    QTest::newRow("large, encrypted") << QStringLiteral("LARGESECRET.DB") << true;
}

// A column read in one pass (in parts, for the large table) holds what
// value() reads record by record, and a field kept in the records reads too.
void TestParadoxTableColumn::readsColumn() {
    QFETCH(QString, file);
    QFETCH(bool, large);
    const QString path = m_dir.filePath(file);
    if (large && !QFile::exists(path))
        writeLargeTable(path, file.contains(QStringLiteral("SECRET")) ? "abc" : QByteArray());
    const ParadoxTable table(QFile::encodeName(path));
    const int body = table.fieldIndex("Body");
    const int title = table.fieldIndex("Title");
    // Each value is seen once, as it is read, on whichever thread read it.
    std::vector<QByteArray> seen(size_t(table.recordCount()));
    std::vector<int> visits(size_t(table.recordCount()), 0);
    const ParadoxTable::Column column = table.column(body, [&](int r, QByteArrayView value) {
        seen[size_t(r)] = value.toByteArray();
        ++visits[size_t(r)];
    });
    const ParadoxTable::Column titles = table.column(title);
    // Seen without being kept: each value in its thread's buffer, which the
    // next value it reads overwrites.
    std::vector<QByteArray> passed(size_t(table.recordCount()));
    std::vector<int> passes(size_t(table.recordCount()), 0);
    table.visitColumn(body, [&](int r, QByteArrayView value) {
        passed[size_t(r)] = value.toByteArray();
        ++passes[size_t(r)];
    });
    QCOMPARE(qsizetype(column.ends.size()), qsizetype(table.recordCount()));
    for (int r = 0; r < table.recordCount(); ++r) {
        QCOMPARE(column.at(r), large ? largeBodyOf(r) : bodyOf(r));
        QCOMPARE(column.at(r), table.value(r, body).bytes);
        QCOMPARE(seen[size_t(r)], table.value(r, body).bytes);
        QCOMPARE(visits[size_t(r)], 1);
        QCOMPARE(passed[size_t(r)], table.value(r, body).bytes);
        QCOMPARE(passes[size_t(r)], 1);
        QCOMPARE(titles.at(r), "Title " + QByteArray::number(r));
    }
}

void TestParadoxTableColumn::columnFailsAtFirstBadRecord_data() {
    QTest::addColumn<QList<int>>("damaged");
    // Records far apart fall into different parts of the read.
    QTest::newRow("one record") << QList<int>{kLargeRecords - 2};
    QTest::newRow("an early and a late record") << QList<int>{8, kLargeRecords - 2};
    QTest::newRow("a late record first") << QList<int>{kLargeRecords - 2, 8};
}

// A column with bad blocks fails as a record-by-record read would: at the
// first bad record, naming it and its field, whichever part found it.
void TestParadoxTableColumn::columnFailsAtFirstBadRecord() {
    QFETCH(QList<int>, damaged);
    const QString large = m_dir.filePath(QStringLiteral("LARGE.DB"));
    if (!QFile::exists(large)) writeLargeTable(large);
    QByteArray db = readAll(large);
    QByteArray mb = readAll(m_dir.filePath(QStringLiteral("LARGE.MB")));
    const ParadoxTable intact(QFile::encodeName(large));
    const int body = intact.fieldIndex("Body");
    QVERIFY(!intact.column(body).bytes().isEmpty());
    // The blob pointer follows the 10-byte leader of the field at 20.
    const qsizetype recordSize = intact.recordSize();
    const qsizetype perBlock = (4096 - 6) / recordSize;
    const qsizetype header = u16(db, 2);
    for (const int r : damaged) {
        const qsizetype at = header + (r / perBlock) * 4096 + 6 + (r % perBlock) * recordSize;
        mb[u32(db, at + 20 + 10) & 0xFFFFFF00u] = 4;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DAMAGED.DB"));
    QVERIFY(writeAll(path, db));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("DAMAGED.MB")), mb));
    const ParadoxTable table(QFile::encodeName(path), path);
    const int first = *std::min_element(damaged.begin(), damaged.end());
    const QString error = errorOf([&] { table.column(body); });
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("record %1, field 2:").arg(first + 1)),
             qPrintable(error));
    QCOMPARE(error, errorOf([&] { table.value(first, body); }));
    QCOMPARE(errorOf([&] { table.visitColumn(body, [](int, QByteArrayView) {}); }), error);
}

// Lengths beyond the memo file in many records, so that the parts of the
// read, side by side, each meet one at once: each read fails as value()'s
// does, and no part disturbs another's look at the memo file.
void TestParadoxTableColumn::columnFailsAtLengthsBeyondTheMemoFile() {
    const QString large = m_dir.filePath(QStringLiteral("LARGE.DB"));
    if (!QFile::exists(large)) writeLargeTable(large);
    QByteArray db = readAll(large);
    const QByteArray mb = readAll(m_dir.filePath(QStringLiteral("LARGE.MB")));
    const ParadoxTable intact(QFile::encodeName(large));
    const qsizetype recordSize = intact.recordSize();
    const qsizetype perBlock = (4096 - 6) / recordSize;
    const qsizetype header = u16(db, 2);
    // The odd records' short values; the even ones' long values still make
    // the read one of several parts.
    for (int r = 1; r < kLargeRecords; r += 2) {
        const qsizetype at = header + (r / perBlock) * 4096 + 6 + (r % perBlock) * recordSize;
        putU32(db, at + 20 + 10 + 4, 0x7FFFFF00u);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DAMAGED.DB"));
    QVERIFY(writeAll(path, db));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("DAMAGED.MB")), mb));
    for (int round = 0; round < 20; ++round) {
        const ParadoxTable table(QFile::encodeName(path), path);
        const int body = table.fieldIndex("Body");
        const QString error = errorOf([&] { table.column(body); });
        QVERIFY2(error.contains(QStringLiteral("record 2, field 2:")), qPrintable(error));
        QCOMPARE(error, errorOf([&] { table.value(1, body); }));
        QCOMPARE(errorOf([&] { table.visitColumn(body, [](int, QByteArrayView) {}); }), error);
    }
}

QTEST_GUILESS_MAIN(TestParadoxTableColumn)
#include "tst_paradox_table_column.moc"
