/*
 * Runs Highlighter::highlight on small pages held as double-byte text and compares the whole
 * returned page, byte for byte. Each row of highlight_data() gives a page, the text typed and the
 * page expected, and Qt Test calls highlight() once per row. Expected pages are built with mark(),
 * which wraps text in the highlighter's own tag constants, so the last test pins those constants
 * separately.
 */
#include <QTest>

#include "search/highlighter.h"

using search::Highlighter;

namespace {

// The bytes D0 CE also stand in the middle of 中文 (D6 D0, CE C4), as the second half of one
// character and the first half of the next, so a plain byte search would find 形 where there is
// none.
const QByteArray kXing = QByteArrayLiteral("\xD0\xCE");              // 形
const QByteArray kZhongWen = QByteArrayLiteral("\xD6\xD0\xCE\xC4");  // 中文

// The marked form of `typed`.
QByteArray mark(const QByteArray& typed) {
    return Highlighter::kOpenTag.toByteArray() + typed + Highlighter::kCloseTag.toByteArray();
}

}  // namespace

class TestHighlighter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void highlight_data();
    void highlight();
    void openTagAsTheBookWrites();
};

void TestHighlighter::highlight_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("result");

    const QByteArray tide = mark("Tide");
    QTest::newRow("every case, shown as typed")
        << QByteArray("<p>tide, Tide, TIDE</p>") << QByteArray("Tide")
        << "<p>" + tide + ", " + tide + ", " + tide + "</p>";
    // The page must hold the text exactly as typed before anything is marked. Tide and TIDE would
    // match tide with case ignored, but neither is an exact match, so the page comes back
    // unchanged.
    QTest::newRow("gate: typed form absent, nothing marked")
        << QByteArray("<p>Tide TIDE</p>") << QByteArray("tide") << QByteArray("<p>Tide TIDE</p>");
    QTest::newRow("empty text") << QByteArray("<p>a</p>") << QByteArray() << QByteArray("<p>a</p>");
    QTest::newRow("no overlap, inserted markup not searched again")
        << QByteArray("aaa") << QByteArray("aa") << mark("aa") + "a";
    QTest::newRow("not in tags or attributes")
        << QByteArray("<p style=\"color:red\" class=color>color</p>") << QByteArray("color")
        << "<p style=\"color:red\" class=color>" + mark("color") + "</p>";
    // If the tag ended at the first '>', the color in the attribute value would count as text and
    // be marked.
    QTest::newRow("quoted '>' stays inside the tag")
        << QByteArray("<a title=\"x>color\">color</a>") << QByteArray("color")
        << "<a title=\"x>color\">" + mark("color") + "</a>";
    QTest::newRow("not in comments")
        << QByteArray("<!-- color --><b>color</b>") << QByteArray("color")
        << "<!-- color --><b>" + mark("color") + "</b>";
    QTest::newRow("a '>' inside a comment ends no tag")
        << QByteArray("<!-- a > color -->color") << QByteArray("color")
        << "<!-- a > color -->" + mark("color");
    QTest::newRow("not in a text area")
        << QByteArray("<textarea>color</textarea>color") << QByteArray("color")
        << "<textarea>color</textarea>" + mark("color");
    QTest::newRow("not in style or script")
        << QByteArray("<style>p{color:red}</style><SCRIPT>var color;</SCRIPT>color")
        << QByteArray("color")
        << "<style>p{color:red}</style><SCRIPT>var color;</SCRIPT>" + mark("color");
    QTest::newRow("not in the page title")
        << QByteArray("<head><title>color</title></head><p>color</p>") << QByteArray("color")
        << "<head><title>color</title></head><p>" + mark("color") + "</p>";
    QTest::newRow("a tag whose name starts like style is a tag")
        << QByteArray("<styled>color</styled>") << QByteArray("color")
        << "<styled>" + mark("color") + "</styled>";
    // &#97; is the letter a, so a browser shows another amp there, but entities are not decoded
    // for matching and the mp after this one is no hit.
    QTest::newRow("not in entities")
        << QByteArray("a&amp;b&#97;mp amp") << QByteArray("amp") << "a&amp;b&#97;mp " + mark("amp");
    QTest::newRow("a lone '<' or '&' is text")
        << QByteArray("<p>a < b & c</p>") << QByteArray("a < b & c")
        << "<p>" + mark("a < b & c") + "</p>";
    QTest::newRow("across a tag stays unmarked")
        << QByteArray("<p>co<b>lor</b> color</p>") << QByteArray("color")
        << "<p>co<b>lor</b> " + mark("color") + "</p>";
    // D0 CE occurs at bytes 1 and 4 of the text, and only byte 4 begins a character.
    QTest::newRow("形 only where a character begins")
        << "<p>" + kZhongWen + kXing + "</p>" << kXing << "<p>" + kZhongWen + mark(kXing) + "</p>";
    QTest::newRow("形 only inside 中文: gate fails")
        << "<p>" + kZhongWen + "</p>" << kXing << "<p>" + kZhongWen + "</p>";
    // 81 61 is one character whose second byte equals a. The literal is split because \x takes in
    // all hex digits that follow, and a is one.
    QTest::newRow("trail byte that looks like a letter") << QByteArray(
                                                                "<p>\x81"
                                                                "a a</p>")
                                                         << QByteArray("a")
                                                         << QByteArray(
                                                                "<p>\x81"
                                                                "a ") +
                                                                mark("a") + "</p>";
    // With case ignored, the trail byte 41 would match too, and replacing it with a would change
    // the character.
    QTest::newRow("trail byte that looks like another case") << QByteArray(
                                                                    "<p>\x81"
                                                                    "A a</p>")
                                                             << QByteArray("a")
                                                             << QByteArray(
                                                                    "<p>\x81"
                                                                    "A ") +
                                                                    mark("a") + "</p>";
    QTest::newRow("trail byte that looks like a backslash")
        << QByteArray("\x81\\ \\") << QByteArray("\\") << QByteArray("\x81\\ ") + mark("\\");
    QTest::newRow("double-byte characters compare exactly")
        << "<p>" + kXing + "x" + kXing + "X</p>" << kXing + "x"
        << "<p>" + mark(kXing + "x") + mark(kXing + "x") + "</p>";
    // The one exact Tide is in the attribute. It opens the gate though it is not marked itself,
    // and TIDE is then shown as Tide.
    QTest::newRow("gate counts markup too")
        << QByteArray("<p class=Tide>TIDE</p>") << QByteArray("Tide")
        << "<p class=Tide>" + mark("Tide") + "</p>";
    QTest::newRow("unclosed tag at the end")
        << QByteArray("tide <b class=\"tide") << QByteArray("tide")
        << mark("tide") + " <b class=\"tide";
}

void TestHighlighter::highlight() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, result);
    QCOMPARE(Highlighter::highlight(page, typed), result);
}

// The rows above take their expected tags from these same constants, so a changed tag could leave
// them passing. Here the open tag's length and the close tag's text are held fixed.
void TestHighlighter::openTagAsTheBookWrites() {
    QCOMPARE(Highlighter::kOpenTag.size(), 54);
    QCOMPARE(Highlighter::kCloseTag, QByteArrayView("</span>"));
}

QTEST_APPLESS_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
