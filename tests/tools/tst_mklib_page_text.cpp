/*
 * Gives small pieces of HTML and CSS to the conversions of PageText and compares the results as
 * text, with no files or library involved. Each test slot goes with a slot of the same name ending
 * in _data: Qt Test calls that one first and then runs the test once for each row, which the test
 * fetches by column name. Rows meant to stay as they are have the same text in both columns.
 */
#include <QTest>

#include "tools/mklib/page_text.h"

using mklib::PageText;

namespace {

// The literals are UTF-8 bytes in this source, so they must not pass through a conversion that
// assumes another encoding.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// The plain text that the content search scans, and the charset
// declarations of pages that leave UTF-8 behind.
class TestMklibPageText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainText_data();
    void plainText();
    void gbkCharset_data();
    void gbkCharset();
    void styleSheetCharset_data();
    void styleSheetCharset();
};

void TestMklibPageText::plainText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tags go, blocks separate")
        << u("<h1>链表</h1><p>结点</p><p>指针</p>") << u("链表 结点 指针");
    // No blank may appear where these tags stood, or a search for the whole word would fail.
    QTest::newRow("inline markup joins")
        << u("<p>二<b>叉</b>树的<a href=\"x.htm\">遍</a><code>历</code></p>") << u("二叉树的遍历");
    QTest::newRow("line break separates") << u("甲<br>乙<br/>丙") << u("甲 乙 丙");
    QTest::newRow("named entities") << u("a &lt; b &amp;&amp; c &gt; d &quot;e&quot; &apos;f&apos;")
                                    << u("a < b && c > d \"e\" 'f'");
    // The same character three times: 26641 is 0x6811 in decimal, and the x may be of either case.
    QTest::newRow("numeric entities") << u("&#26641;&#x6811;&#X6811;") << u("树树树");
    // 160 is the number of the no-break space. Two in a row still give one blank.
    QTest::newRow("nbsp is a blank") << u("甲&nbsp;&nbsp;乙&#160;丙") << u("甲 乙 丙");
    // One pass only: the &amp; becomes & and the "lt;" behind it is not read again, so no "<"
    // comes out.
    QTest::newRow("decoded once") << u("&amp;lt;") << u("&lt;");
    QTest::newRow("unknown entity stays") << u("x &bogus; y") << u("x &bogus; y");
    // Left as written, since the character itself could not be stored in GBK.
    QTest::newRow("entity without GBK code stays") << u("笑&#x1F600;脸") << u("笑&#x1F600;脸");
    // 0xD800 is half of a surrogate pair and no character by itself; 0 is not accepted either.
    QTest::newRow("invalid code point stays") << u("&#xD800;&#0;") << u("&#xD800;&#0;");
    // The dropped script still separates the words around it, while the title in the head leaves
    // no trace.
    QTest::newRow("head, script, style, comments dropped")
        << u("<html><head><title>标题</title><style>p{}</style></head><body><!-- 注释 -->正文"
             "<script type=\"text/javascript\">var x = 1;</script>结束</body></html>")
        << u("正文 结束");
    QTest::newRow("upper-case tags") << u("<P>甲</P><SCRIPT>x</SCRIPT><B>乙</B>丙") << u("甲 乙丙");
    QTest::newRow("white space collapses") << u("  甲\r\n\t\t乙   丙 \n") << u("甲 乙 丙");
    // A "<" followed by a blank does not open a tag, so the rest of the line survives.
    QTest::newRow("a bare less-than is text")
        << u("<pre>if (a < b) x = 1;</pre>") << u("if (a < b) x = 1;");
    QTest::newRow("attributes with markup characters")
        << u("<img alt=\"图\" src=\"images/a.png\">说明") << u("说明");
    QTest::newRow("doctype") << u("<!DOCTYPE html><p>页</p>") << u("页");
    QTest::newRow("empty") << QString() << QString();
}

void TestMklibPageText::plainText() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(PageText::plainText(html), expected);
}

void TestMklibPageText::gbkCharset_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("meta charset") << u("<meta charset=\"utf-8\"><p>页</p>")
                                  << u("<meta charset=\"GBK\"><p>页</p>");
    // Found in whatever case it is written; only the value changes and the tag keeps its spelling.
    QTest::newRow("http-equiv")
        << u("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">")
        << u("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GBK\">");
    // Both declarations change, each with the quotes it had.
    QTest::newRow("single quotes, no quotes") << u("<meta charset='utf-8'>\n<meta charset=utf-8>")
                                              << u("<meta charset='GBK'>\n<meta charset=GBK>");
    // The old value does not matter; it need not be UTF-8.
    QTest::newRow("other charset")
        << u("<meta charset=\"iso-8859-1\">") << u("<meta charset=\"GBK\">");
    QTest::newRow("meta over lines")
        << u("<meta\r\n  http-equiv=\"Content-Type\"\r\n  content=\"text/html; charset=utf-8\">")
        << u("<meta\r\n  http-equiv=\"Content-Type\"\r\n  content=\"text/html; charset=GBK\">");
    // Only real meta tags count, so a page that explains them keeps its text.
    QTest::newRow("text outside meta untouched")
        << u("<p>charset=utf-8</p><pre>&lt;meta charset=\"utf-8\"&gt;</pre>")
        << u("<p>charset=utf-8</p><pre>&lt;meta charset=\"utf-8\"&gt;</pre>");
    // Nothing is added to a page that declares no charset.
    QTest::newRow("no declaration") << u("<p>页</p>") << u("<p>页</p>");
}

void TestMklibPageText::gbkCharset() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(PageText::withGbkCharset(html), expected);
}

void TestMklibPageText::styleSheetCharset_data() {
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("expected");

    QTest::newRow("double quotes")
        << u("@charset \"utf-8\";\nbody{}") << u("@charset \"GBK\";\nbody{}");
    QTest::newRow("single quotes") << u("@charset 'UTF-8';") << u("@charset 'GBK';");
    // CSS recognises @charset only at the very start of the sheet, so a later one is ordinary
    // text.
    QTest::newRow("not at the start")
        << u("body{}\n/* @charset \"utf-8\"; */") << u("body{}\n/* @charset \"utf-8\"; */");
    QTest::newRow("none") << u("p { color: red; }") << u("p { color: red; }");
}

void TestMklibPageText::styleSheetCharset() {
    QFETCH(QString, css);
    QFETCH(QString, expected);
    QCOMPARE(PageText::styleSheetWithGbkCharset(css), expected);
}

// The class lives in this .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestMklibPageText)
#include "tst_mklib_page_text.moc"
