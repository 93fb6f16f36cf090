/*
 * Checks the label made from a content file's path and the byte search for the last occurrence of
 * a part. Both work on bytes, not characters, so a backslash that is a trail byte counts as a
 * separator. Positions are counted from 1, which leaves 0 to mean not found.
 */
#include <QTest>

#include "search/location_label.h"

using search::LocationLabel;

class TestLocationLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void label_data();
    void label();
    void lastOccurrence_data();
    void lastOccurrence();
};

namespace {
// 首页 in GBK.
const QByteArray kHome = QByteArrayLiteral("\xCA\xD7\xD2\xB3");
}  // namespace

void TestLocationLabel::label_data() {
    QTest::addColumn<QByteArray>("filepath");
    QTest::addColumn<QByteArray>("label");

    QTest::newRow("htm") << QByteArray("Part1\\Chapter 3\\Tide table.htm")
                         << QByteArray("Part1\\Chapter 3\\Tide table");
    // Two cuts: the last four bytes go, in either case, then a path ending in 首页 loses that name
    // and the backslash before it.
    QTest::newRow("HTM, home page cut at last backslash")
        << "Part1\\Chapter 3\\" + kHome + ".HTM" << QByteArray("Part1\\Chapter 3");
    // The last three bytes are tml, so this is not taken as htm and the label stays empty.
    QTest::newRow("html") << QByteArray("Part1\\Chapter 3\\Tide table.html") << QByteArray();
    QTest::newRow("home page without backslash") << kHome + ".htm" << QByteArray();
    // Four bytes are dropped whatever the first of them is: cHtM goes and ab is left.
    QTest::newRow("mixed case, no dot looked for") << QByteArray("abcHtM") << QByteArray("ab");
    QTest::newRow("four bytes") << QByteArray(".htm") << QByteArray();
    // Ends in htm but is shorter than the four bytes to cut, so the result must be empty and not a
    // negative length.
    QTest::newRow("three bytes") << QByteArray("htm") << QByteArray();
    QTest::newRow("neither") << QByteArray("Part1\\Tide.txt") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The 首页 cut does not depend on an extension having been removed first.
    QTest::newRow("home page without htm") << "a\\b\\" + kHome << QByteArray("a\\b");
    // A backslash that is the trail byte of a character still counts.
    QTest::newRow("trail-byte backslash")
        << "a\\b\x81\\" + kHome + ".htm" << QByteArray("a\\b\x81");
}

void TestLocationLabel::label() {
    QFETCH(QByteArray, filepath);
    QFETCH(QByteArray, label);
    QCOMPARE(LocationLabel::of(filepath), label);
}

void TestLocationLabel::lastOccurrence_data() {
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");

    // The bytes are a, \, b, \, c, so the last backslash is the fourth.
    QTest::newRow("last of several") << QByteArray("\\") << QByteArray("a\\b\\c") << 4;
    QTest::newRow("at the start") << QByteArray("a") << QByteArray("abc") << 1;
    // The part starts at 1 and at 2. The later start wins although the two overlap.
    QTest::newRow("overlapping, the last start") << QByteArray("aa") << QByteArray("aaa") << 2;
    QTest::newRow("absent") << QByteArray("zz") << QByteArray("abc") << 0;
    // An empty part counts as not found, unlike QByteArray::lastIndexOf, which finds it at the
    // end.
    QTest::newRow("empty part") << QByteArray() << QByteArray("abc") << 0;
    QTest::newRow("empty text") << QByteArray("a") << QByteArray() << 0;
    QTest::newRow("trail byte") << QByteArray("\\") << QByteArray("x\x81\\y") << 3;
}

void TestLocationLabel::lastOccurrence() {
    QFETCH(QByteArray, part);
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    // QCOMPARE wants both sides of one type, so the int from the table is converted.
    QCOMPARE(LocationLabel::lastOccurrence(part, text), qsizetype(position));
}

QTEST_APPLESS_MAIN(TestLocationLabel)
#include "tst_location_label.moc"
