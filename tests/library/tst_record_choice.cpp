/*
 * Checks which of several records RecordChoice picks for a node, given the text of its parent, and
 * that pageText() returns the page of the record picked. Rows of short texts are turned into
 * records, and each row is run once for the first match and once for the last.
 */
#include <QTest>

#include "library/record_choice.h"

using library::RecordChoice;

namespace {

// Records as "filepath|file" texts.
QList<RecordChoice::Record> records(const QByteArrayList& rows) {
    QList<RecordChoice::Record> list;
    for (const QByteArray& row : rows) {
        const qsizetype bar = row.indexOf('|');
        list.append({row.left(bar), row.mid(bar + 1)});
    }
    return list;
}

}  // namespace

class TestRecordChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chooses_data();
    void chooses();
};

void TestRecordChoice::chooses_data() {
    QTest::addColumn<QByteArrayList>("rows");
    // Tells a node without a parent from one whose parent has an empty text; the rows at the end
    // and in the middle expect different answers for the two.
    QTest::addColumn<bool>("hasParent");
    QTest::addColumn<QByteArray>("parentText");  // the key
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("chosenLast");

    // 基础 in GBK; 第二章 ("chapter 2") in GBK.
    const QByteArray basics = QByteArrayLiteral("\xBB\xF9\xB4\xA1");
    const QByteArray chapter2 = QByteArrayLiteral("\xB5\xDA\xB6\xFE\xD5\xC2");

    QTest::newRow("no record") << QByteArrayList() << true << basics << -1 << -1;
    // A single record is taken even though its filepath does not contain the parent text.
    QTest::newRow("one record, filepath not consulted")
        << QByteArrayList{"x\\y|page"} << true << basics << 0 << 0;
    QTest::newRow("one record, empty parent")
        << QByteArrayList{"x|page"} << true << QByteArray() << 0 << 0;
    // The parent text is in rows 1 and 2, so the first match gives 1 and the last gives 2.
    QTest::newRow("second and third match: second")
        << QByteArrayList{"a\\other|p1", "a\\" + chapter2 + "\\t|p2", "b\\" + chapter2 + "|p3"}
        << true << chapter2 << 1 << 2;
    QTest::newRow("first matches")
        << QByteArrayList{basics + "\\t|p1", basics + "|p2"} << true << basics << 0 << 1;
    QTest::newRow("none matches") << QByteArrayList{"a\\b|p1", "c\\d|p2"} << true << chapter2 << -1
                                  << -1;
    // An empty text is contained in any filepath, but here it must count as no match.
    QTest::newRow("empty parent matches none")
        << QByteArrayList{"a|p1", "b|p2"} << true << QByteArray() << -1 << -1;
    QTest::newRow("case-sensitive") << QByteArrayList{"Intro\\x|p1", "INTRO\\x|p2"} << true
                                    << QByteArrayLiteral("INTRO") << 1 << 1;
    QTest::newRow("parent text with trailing blank")
        << QByteArrayList{"Intro\\x|p1", "Intro \\x|p2"} << true << QByteArrayLiteral("Intro ") << 1
        << 1;
    QTest::newRow("apostrophe") << QByteArrayList{"a\\x|p1", "it's\\x|p2"} << true
                                << QByteArrayLiteral("it's") << 1 << 1;
    // Without a parent there is nothing to match, so the last-match mode also gives 0 and not 1.
    QTest::newRow("top-level node takes the first")
        << QByteArrayList{"a|p1", "b|p2"} << false << QByteArray() << 0 << 0;
}

void TestRecordChoice::chooses() {
    QFETCH(QByteArrayList, rows);
    QFETCH(bool, hasParent);
    QFETCH(QByteArray, parentText);
    QFETCH(int, chosen);
    QFETCH(int, chosenLast);

    const QList<RecordChoice::Record> list = records(rows);
    const std::optional<QByteArray> parent =
        hasParent ? std::optional<QByteArray>(parentText) : std::nullopt;
    QCOMPARE(RecordChoice::choose(list, parent), qsizetype(chosen));
    // Index -1 must not reach list[]; with no choice, the page is empty.
    QCOMPARE(RecordChoice::pageText(list, parent), chosen < 0 ? QByteArray() : list[chosen].file);
    // The content search keeps the last match instead.
    QCOMPARE(RecordChoice::choose(list, parent, RecordChoice::Match::Last), qsizetype(chosenLast));
}

QTEST_APPLESS_MAIN(TestRecordChoice)
#include "tst_record_choice.moc"
