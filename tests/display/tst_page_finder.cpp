// Finding a text in the page shown: what counts as an occurrence, checked
// against the document's own positions, and the steps through them.

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "display/page_finder.h"

using display::PageFinder;
using display::PageMatch;

namespace {

// The text at each match, read back from the document.
QStringList textsAt(const QTextDocument& document, const QList<PageMatch>& matches) {
    QStringList texts;
    for (const PageMatch& match : matches) {
        // A cursor can only be made on a non-const document; the cast is harmless here because the
        // cursor only selects and reads.
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(match.start);
        // Moving with the anchor kept selects from the match's start up to, but not including,
        // start + length.
        cursor.setPosition(match.start + match.length, QTextCursor::KeepAnchor);
        // selectedText() keeps a no-break space as U+00A0, which the no-break space row in
        // findAll_data() counts on.
        texts << cursor.selectedText();
    }
    return texts;
}

}  // namespace

class TestPageFinder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findAll_data();
    void findAll();
    void positionsAreTheDocuments();
    void startsAtThePlaceInSight();
    void stepsWrapAtBothEnds();
};

void TestPageFinder::findAll_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("any case by default")
        << QStringLiteral("<p>Alpha alpha ALPHA</p>") << QStringLiteral("alpha") << false
        << QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("ALPHA")};
    QTest::newRow("match case") << QStringLiteral("<p>Alpha alpha ALPHA</p>")
                                << QStringLiteral("alpha") << true
                                << QStringList{QStringLiteral("alpha")};
    // The word is stored as three fragments, da, ta and base, so a search fragment by fragment
    // would miss it.
    QTest::newRow("across pieces of differently formatted text")
        << QStringLiteral("<p>da<b>ta</b>base</p>") << QStringLiteral("database") << false
        << QStringList{QStringLiteral("database")};
    QTest::newRow("not across paragraphs") << QStringLiteral("<p>data</p><p>base</p>")
                                           << QStringLiteral("database") << false << QStringList();
    // The matches are at 0 and 2. The one at 1 overlaps the first and is not reported.
    QTest::newRow("non-overlapping, left to right")
        << QStringLiteral("<p>aaaa</p>") << QStringLiteral("aa") << false
        << QStringList{QStringLiteral("aa"), QStringLiteral("aa")};
    QTest::newRow("Chinese, whole characters")
        << QStringLiteral("<p>数据结构与结构体</p>") << QStringLiteral("结构") << false
        << QStringList{QStringLiteral("结构"), QStringLiteral("结构")};
    QTest::newRow("no-break space found by a space")
        << QStringLiteral("<p>Hello&nbsp;world</p>") << QStringLiteral("hello world") << false
        << QStringList{QStringLiteral("Hello\u00a0world")};
    // Needs Unicode case folding: comparing only ASCII letters without case would find just the
    // middle word.
    QTest::newRow("letters beyond ASCII in any case")
        << QStringLiteral("<p>Über über ÜBER</p>") << QStringLiteral("über") << false
        << QStringList{QStringLiteral("Über"), QStringLiteral("über"), QStringLiteral("ÜBER")};
    QTest::newRow("inside a table's cells")
        << QStringLiteral("<table><tr><td>key one</td><td>two key</td></tr></table>")
        << QStringLiteral("key") << false
        << QStringList{QStringLiteral("key"), QStringLiteral("key")};
    // The search runs over the document's text, where the tags no longer exist.
    QTest::newRow("markup is no text")
        << QStringLiteral("<p><b>bold</b></p>") << QStringLiteral("<b>") << false << QStringList();
    QTest::newRow("empty text finds nothing")
        << QStringLiteral("<p>text</p>") << QStringLiteral("") << false << QStringList();
}

void TestPageFinder::findAll() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(QStringList, found);
    QTextDocument document;
    document.setHtml(html);
    const QList<PageMatch> matches =
        PageFinder::findAll(document, text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(textsAt(document, matches), found);
}

void TestPageFinder::positionsAreTheDocuments() {
    // The oracle: the document's own search, one occurrence after another.
    QTextDocument document;
    QString html;
    // Each paragraph holds the word three times: in italics, capitalised, and split by a tag. In
    // the first they start at 11, 20 and 26, and the next paragraph begins at 31, since the
    // paragraph break takes one position.
    for (int i = 0; i < 50; ++i)
        html += QStringLiteral("<p>line %1 has <i>word</i> and Word, <b>wo</b>rd</p>").arg(i);
    document.setHtml(html);
    QList<PageMatch> expected;
    // Passing the last match back in continues the search after its selection, so the loop moves
    // on and ends with a null cursor. QTextDocument::find() ignores case by default, like the call
    // it is compared with.
    for (QTextCursor at = document.find(QStringLiteral("word")); !at.isNull();
         at = document.find(QStringLiteral("word"), at))
        expected.append({at.selectionStart(), at.selectionEnd() - at.selectionStart()});
    // 50 paragraphs with 3 matches each. Without this check, two equally incomplete lists would
    // pass as equal.
    QCOMPARE(expected.size(), 150);
    QCOMPARE(PageFinder::findAll(document, QStringLiteral("word"), Qt::CaseInsensitive), expected);
}

void TestPageFinder::startsAtThePlaceInSight() {
    QTextDocument document;
    document.setHtml(QStringLiteral("<p>x one</p><p>x two</p><p>x three</p>"));
    const QList<PageMatch> all =
        PageFinder::findAll(document, QStringLiteral("x"), Qt::CaseInsensitive);
    PageFinder finder;
    // The matches start at 0, 6 and 12. Searching from 6 picks the match that starts right there,
    // index 1.
    finder.search(document, QStringLiteral("x"), Qt::CaseInsensitive, all.at(1).start);
    QCOMPARE(finder.current(), 1);
    // From 13 no match is left ahead, so the choice wraps to the first one.
    finder.search(document, QStringLiteral("x"), Qt::CaseInsensitive, all.at(2).start + 1);
    QCOMPARE(finder.current(), 0);
    finder.search(document, QStringLiteral("none"), Qt::CaseInsensitive, 0);
    QCOMPARE(finder.current(), -1);
    QCOMPARE(finder.count(), 0);
    // With nothing found, stepping reports no wrap and leaves the current index at -1.
    QVERIFY(!finder.next());
    QVERIFY(!finder.previous());
    QCOMPARE(finder.current(), -1);
}

void TestPageFinder::stepsWrapAtBothEnds() {
    QTextDocument document;
    document.setHtml(QStringLiteral("<p>a a a</p>"));
    PageFinder finder;
    finder.search(document, QStringLiteral("a"), Qt::CaseInsensitive, 0);
    QCOMPARE(finder.count(), 3);
    QCOMPARE(finder.current(), 0);
    // The return value tells whether the step wrapped, not whether it succeeded. Going 0, 1, 2
    // gives false twice, and the step from 2 back to 0 gives true.
    QVERIFY(!finder.next());
    QVERIFY(!finder.next());
    QCOMPARE(finder.current(), 2);
    QVERIFY(finder.next());
    QCOMPARE(finder.current(), 0);
    // Backwards the wrap is from 0 to 2; the step after it, from 2 to 1, is an ordinary one.
    QVERIFY(finder.previous());
    QCOMPARE(finder.current(), 2);
    QVERIFY(!finder.previous());
    QCOMPARE(finder.current(), 1);
}

// Runs with a QCoreApplication only, so a test that needs a widget cannot be added here without
// changing this macro.
QTEST_GUILESS_MAIN(TestPageFinder)
#include "tst_page_finder.moc"
