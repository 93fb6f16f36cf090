/*
 * Checks how links in a GBK page are pointed at the program folder by inserting its path after the
 * opening quote. The style sheet link is changed wherever its exact text appears, while sources
 * are changed only if the page holds one of three image forms. A separate function prepares the
 * folder for insertion, and the last test joins the two: it rewrites a page, decodes it and lets
 * QUrl read the path back.
 */
#include <QTest>
#include <QUrl>

#include "library/gbk.h"
#include "library/link_rewriter.h"

using library::LinkRewriter;

namespace {

// Program folder "/opt/书/" as it goes into a page.
const QByteArray kFolder = QByteArrayLiteral("/opt/\xCA\xE9/");

}  // namespace

class TestLinkRewriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rewrites_data();
    void rewrites();
    void windowsFolder();
    void folderInsert_data();
    void folderInsert();
    void folderInsertReadsBackThroughUrl_data();
    void folderInsertReadsBackThroughUrl();
};

void TestLinkRewriter::rewrites_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("result");

    // The link exactly as it has to appear, quotes and case included, for the insertion to happen.
    const QByteArray css =
        QByteArrayLiteral("<link href=\"web/styles/article.css\" rel=stylesheet>");
    const QByteArray cssDone =
        "<link href=\"" + kFolder + "web/styles/article.css\" rel=stylesheet>";

    // The two rules are independent: the link gets its folder, while "pics/" is no image form and
    // leaves the source alone.
    QTest::newRow("style sheet only") << QByteArray(css + "<img src=\"pics/a.png\">")
                                      << QByteArray(cssDone + "<img src=\"pics/a.png\">");
    QTest::newRow("style sheet twice") << QByteArray(css + css) << QByteArray(cssDone + cssDone);
    // This row and the next two differ from the expected link in case, quote or path start, and
    // each comes back unchanged.
    QTest::newRow("style sheet other case")
        << QByteArrayLiteral("<link HREF=\"Web/Styles/article.css\">")
        << QByteArrayLiteral("<link HREF=\"Web/Styles/article.css\">");
    QTest::newRow("style sheet single quotes")
        << QByteArrayLiteral("<link href='web/styles/article.css'>")
        << QByteArrayLiteral("<link href='web/styles/article.css'>");
    QTest::newRow("style sheet with leading ./")
        << QByteArrayLiteral("<link href=\"./web/styles/article.css\">")
        << QByteArrayLiteral("<link href=\"./web/styles/article.css\">");

    QTest::newRow("image form 1") << QByteArrayLiteral("<img src=\"images/a.png\">")
                                  << QByteArray("<img src=\"" + kFolder + "images/a.png\">");
    // The folder goes in front of the path as written, giving "/opt/书/./images/a.png"; the "./" is
    // not tidied away.
    QTest::newRow("image form 2") << QByteArrayLiteral("<img src=\"./images/a.png\">")
                                  << QByteArray("<img src=\"" + kFolder + "./images/a.png\">");
    QTest::newRow("image form 3") << QByteArrayLiteral("<img src=\".\\images\\a.png\">")
                                  << QByteArray("<img src=\"" + kFolder + ".\\images\\a.png\">");
    QTest::newRow("style sheet and pictures")
        << QByteArray(css + "<img src=\"images/a.png\"><img src=\"./images/b.gif\">")
        << QByteArray(cssDone + "<img src=\"" + kFolder + "images/a.png\"><img src=\"" + kFolder +
                      "./images/b.gif\">");
    // One image form switches the rule on for the whole page. Each src=" then gets the folder,
    // including the script before it and the source with a full address.
    QTest::newRow("script and absolute sources follow")
        << QByteArrayLiteral(
               "<script src=\"js/x.js\"></script><img src=\"images/a.png\"><img "
               "src=\"http://h/p.png\">")
        << QByteArray("<script src=\"" + kFolder + "js/x.js\"></script><img src=\"" + kFolder +
                      "images/a.png\"><img src=\"" + kFolder + "http://h/p.png\">");
    QTest::newRow("no image form, sources unchanged")
        << QByteArrayLiteral("<img src=\"pics/a.png\"><script src=\"x.js\"></script>")
        << QByteArrayLiteral("<img src=\"pics/a.png\"><script src=\"x.js\"></script>");
    // The second image has the double quotes but not the images folder, so neither source switches
    // the rule on.
    QTest::newRow("image form in single quotes is no trigger")
        << QByteArrayLiteral("<img src='images/a.png'><img src=\"b.png\">")
        << QByteArrayLiteral("<img src='images/a.png'><img src=\"b.png\">");
    QTest::newRow("image form in other case is no trigger")
        << QByteArrayLiteral("<img SRC=\"images/a.png\"><img src=\"Images/b.png\">")
        << QByteArrayLiteral("<img SRC=\"images/a.png\"><img src=\"Images/b.png\">");
    QTest::newRow("empty page") << QByteArray() << QByteArray();

    // 0xB1 0x73 is one character whose trail byte is 's': the bytes after the
    // lead byte spell the image form, but no trigger starts there.
    QTest::newRow("trigger only inside a character")
        << QByteArrayLiteral("<p>\xB1src=\"images/a.png\"</p><img src=\"b.png\">")
        << QByteArrayLiteral("<p>\xB1src=\"images/a.png\"</p><img src=\"b.png\">");
    // The real image switches the rule on, so the second src=" would be changed too if its 's'
    // were not the trail byte of B1 73.
    QTest::newRow("source start inside a character not replaced")
        << QByteArrayLiteral("<img src=\"images/a.png\">\xB1src=\"b\"")
        << QByteArray("<img src=\"" + kFolder + "images/a.png\">\xB1src=\"b\"");
    // 0xB8 0x68 is one character whose trail byte is 'h'.
    QTest::newRow("style sheet link inside a character")
        << QByteArrayLiteral("\xB8href=\"web/styles/article.css\"")
        << QByteArrayLiteral("\xB8href=\"web/styles/article.css\"");
    // Two whole characters, CD BC and C6 AC, come before the tag, so pairing is back in step at
    // '<' and the source is found.
    QTest::newRow("after double-byte text")
        << QByteArrayLiteral("\xCD\xBC\xC6\xAC<img src=\"images/a.png\">")
        << QByteArray("\xCD\xBC\xC6\xAC<img src=\"" + kFolder + "images/a.png\">");
}

void TestLinkRewriter::rewrites() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, result);
    QCOMPARE(LinkRewriter::rewriteLinks(page, kFolder), result);
}

void TestLinkRewriter::windowsFolder() {
    // A folder with backslashes, and an insert that itself holds the source
    // start: what a replacement inserts is not searched again.
    QCOMPARE(LinkRewriter::rewriteLinks(QByteArrayLiteral("<link href=\"web/styles/article.css\">"),
                                        QByteArrayLiteral("C:\\Book\\")),
             QByteArrayLiteral("<link href=\"C:\\Book\\web/styles/article.css\">"));
    // The insert equals the text being searched for. Searching the result again would find it once
    // more and insert without end.
    QCOMPARE(LinkRewriter::rewriteLinks(QByteArrayLiteral("<img src=\"images/a\">"),
                                        QByteArrayLiteral("src=\"")),
             QByteArrayLiteral("<img src=\"src=\"images/a\">"));
}

void TestLinkRewriter::folderInsert_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("insert");

    QTest::newRow("ascii") << QStringLiteral("/opt/book/") << QByteArrayLiteral("/opt/book/");
    // The blank is kept as it is, which relies on the reader of the link accepting blanks.
    QTest::newRow("blank stays") << QStringLiteral("/opt/my book/")
                                 << QByteArrayLiteral("/opt/my book/");
    // Characters with a GBK form go in as raw GBK bytes, because the page around them is decoded
    // as GBK.
    QTest::newRow("gbk characters as gbk")
        << QStringLiteral(u"/home/读者/") << QByteArrayLiteral("/home/\xB6\xC1\xD5\xDF/");
    // Left alone, '"' would end the attribute, '#' and '?' would cut the path short, '&' could
    // start a character reference, and '%' could start an escape.
    QTest::newRow("url characters escaped")
        << QStringLiteral("/a%b#c?d\"e&f/") << QByteArrayLiteral("/a%25b%23c%3Fd%22e%26f/");
    // With no GBK bytes to insert, the character's four UTF-8 bytes F0 9F 98 80 are written as
    // percent escapes.
    QTest::newRow("no gbk form as utf-8")
        << QStringLiteral(u"/x/\U0001F600/") << QByteArrayLiteral("/x/%F0%9F%98%80/");
    QTest::newRow("control character") << QStringLiteral(u"/a\tb/") << QByteArrayLiteral("/a%09b/");
}

void TestLinkRewriter::folderInsert() {
    QFETCH(QString, folder);
    QFETCH(QByteArray, insert);
    QCOMPARE(LinkRewriter::folderInsert(folder), insert);
}

void TestLinkRewriter::folderInsertReadsBackThroughUrl_data() {
    QTest::addColumn<QString>("folder");

    QTest::newRow("plain") << QStringLiteral("/opt/book/");
    QTest::newRow("blanks") << QStringLiteral("/opt/my  book/");
    QTest::newRow("chinese and blank") << QStringLiteral(u"/home/读者/我的 书/");
    // Holds text that already looks escaped: if '%' were left as it is, "%41" would read back as
    // 'A' and the folder would be wrong.
    QTest::newRow("url characters") << QStringLiteral("/a%41b#c?d\"e&amp;f/");
    // The emoji and the Thai letter both need UTF-8 escapes, with a plain blank between them.
    QTest::newRow("no gbk form") << QStringLiteral(u"/x/\U0001F600 \u0E01/");
}

void TestLinkRewriter::folderInsertReadsBackThroughUrl() {
    // The viewer decodes the page from GBK and resolves the source against
    // the page's own file URL; the path must come out as the folder again.
    QFETCH(QString, folder);
    const QByteArray page = LinkRewriter::rewriteLinks(
        QByteArrayLiteral("<img src=\"images/a b.png\">"), LinkRewriter::folderInsert(folder));
    const QString decoded = library::Gbk::fromGbk(page);
    // Skips the five characters of src=" to reach the path. Its end is the last quote on the page,
    // as quotes inside the folder were written as %22.
    const qsizetype start = decoded.indexOf(QLatin1String("src=\"")) + 5;
    const QString source = decoded.mid(start, decoded.lastIndexOf(QLatin1Char('"')) - start);

    // The page lies in an unrelated folder, so any of "/tmp/reader/" showing up in the result
    // would mean that the source was read as relative.
    const QUrl pageUrl = QUrl::fromLocalFile(QStringLiteral("/tmp/reader/Temp.dll"));
    // Tolerant mode accepts the unescaped blanks in the folder and in the file name.
    const QUrl resolved = pageUrl.resolved(QUrl(source, QUrl::TolerantMode));
    QCOMPARE(resolved.toLocalFile(), folder + QStringLiteral("images/a b.png"));
    // Without the base URL the path must already be complete, which shows that no part of it was
    // taken as a query or fragment.
    QCOMPARE(QUrl(source, QUrl::TolerantMode).path(), folder + QStringLiteral("images/a b.png"));
}

// QUrl and the functions tested here run without an application object.
QTEST_APPLESS_MAIN(TestLinkRewriter)
#include "tst_link_rewriter.moc"
