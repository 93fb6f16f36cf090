/*
 * Checks what a page pulls in from outside itself, linked style sheets and pictures, and how the
 * viewer's default look gives way to the page's own rules. The tests write files below a temp
 * folder, point a viewer at the library, load a page and read the result from the text document:
 * character formats for styles, painted pixels for pictures. Files have to be on disk, and the
 * library set, before the page is loaded. Many rows spell a path in another case than the file has
 * on disk, or load a page outside the program folder, to pin down where references are looked up.
 */
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "display/frame_viewer.h"
#include "viewer_fixture.h"

using display::FrameViewer;
using namespace fixture;

namespace {

// Pixels are counted by exact match, which works because PNG is lossless and the picture is filled
// with this one colour.
const QColor kRed(255, 0, 0);
const QSize kPictureSize(37, 23);

// Encodes the picture in memory. The buffer writes straight into the byte array and has to be open
// before the image is saved to it.
QByteArray pictureBytes(const QColor& color) {
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Paints the whole document, not just the part in view, and counts the pixels of exactly this
// colour. A picture shown once at its own size gives 37 * 23 = 851.
int pixelsOf(QTextDocument* document, const QColor& color) {
    QImage image(document->size().toSize(), QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so without the fill stray pixels could be counted.
    image.fill(Qt::white);
    QPainter painter(&image);
    document->drawContents(&painter);
    // Painting is finished before the pixels are read.
    painter.end();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The comparison adds 1 for a match and 0 otherwise. Both sides are opaque values, so the
        // alpha part never makes them differ.
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == color.rgb();
    }
    return count;
}

}  // namespace

class TestFrameViewerResources : public QObject, private ViewerFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshStart(); }

    // The sheet is on disk as book/Web/Styles/Article.css, while the links spell it differently;
    // the rows expected to apply need a lookup that ignores case.
    void styleSheet_data() {
        QTest::addColumn<QString>("pageFile");  // under the temp folder
        QTest::addColumn<QString>("head");      // {book}: the program folder
        QTest::addColumn<bool>("applied");

        const QString inBook = QStringLiteral("book/Page.htm");
        const QString topic = QStringLiteral("tmp/Temp.dll");
        QTest::newRow("untyped link, other case")
            << inBook << QStringLiteral("<link rel=\"stylesheet\" href=\"web/styles/article.css\">")
            << true;
        QTest::newRow("typed link")
            << inBook
            << QStringLiteral(
                   "<link href=\"web/styles/article.css\" rel=\"stylesheet\" type=\"text/css\">")
            << true;
        QTest::newRow("unquoted attributes")
            << inBook << QStringLiteral("<LINK REL=StyleSheet HREF=web/styles/article.css>")
            << true;
        QTest::newRow("backslashes")
            << inBook << QStringLiteral("<link rel='stylesheet' href='web\\styles\\article.css'/>")
            << true;
        QTest::newRow("from a page's folder")
            << QStringLiteral("book/Web/Page.htm")
            << QStringLiteral("<link rel=\"stylesheet\" href=\"Styles/article.css\">") << true;
        // From book/Web/Sub, one step up leads to book/Web, and the rest of the path matches there
        // apart from case.
        QTest::newRow("parent folder")
            << QStringLiteral("book/Web/Sub/Page.htm")
            << QStringLiteral("<link rel=\"stylesheet\" href=\"../styles/ARTICLE.css\">") << true;
        // The topic page lies in tmp, outside the program folder, so only a full path can lead it
        // to the sheet. The program folder's path ends in a slash, which is why nothing stands
        // between {book} and web.
        QTest::newRow("absolute, in the topic page")
            << topic
            << QStringLiteral("<link rel=\"stylesheet\" href=\"{book}web/styles/article.css\">")
            << true;
        QTest::newRow("relative, in the topic page: the temp folder has none")
            << topic << QStringLiteral("<link rel=\"stylesheet\" href=\"web/styles/article.css\">")
            << false;
        QTest::newRow("inside a comment")
            << inBook
            << QStringLiteral("<!-- <link rel=\"stylesheet\" href=\"web/styles/article.css\"> -->")
            << false;
        QTest::newRow("no style sheet link")
            << inBook << QStringLiteral("<link rel=\"icon\" href=\"web/styles/article.css\">")
            << false;
        // The path part of this address names the sheet's place on disk, so a lookup that dropped
        // the host and kept the path would find it and fail the row.
        QTest::newRow("network address")
            << inBook
            << QStringLiteral(
                   "<link rel=\"stylesheet\" "
                   "href=\"http://127.0.0.1:9{book}web/styles/article.css\">")
            << false;
    }

    void styleSheet() {
        QFETCH(QString, pageFile);
        QFETCH(QString, head);
        QFETCH(bool, applied);
        // Written in GBK with a Chinese font name and no @charset line, so the font check below
        // also covers how the sheet is decoded.
        write(QStringLiteral("book/Web/Styles/Article.css"),
              gbk(QStringLiteral(
                  "h1 { color: #123456; font-family: \"宋体\"; }\n.note { color: #00a000; }\n")));
        head.replace(QLatin1String("{book}"), book());
        const QString file = write(
            pageFile,
            page(QStringLiteral("<h1>Heading</h1><p class=\"note\">note</p><p>plain</p>"), head));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(file);

        QTextDocument* document = viewer.activeViewer()->document();
        const QTextCharFormat heading = formatOf(document, QStringLiteral("Heading"));
        // Comparing the match with the expected flag lets one check serve both outcomes: the
        // sheet's colour must be there when it applies and absent when it does not.
        QCOMPARE(heading.foreground().color() == QColor(0x12, 0x34, 0x56), applied);
        QCOMPARE(heading.fontFamilies().toStringList().contains(QStringLiteral("宋体")), applied);
        QCOMPARE(
            formatOf(document, QStringLiteral("note")).foreground().color() == QColor(0, 0xa0, 0),
            applied);
        // No rule in the sheet reaches a paragraph without a class, so it keeps the viewer's
        // default colour whether or not the sheet applies.
        QCOMPARE(formatOf(document, QStringLiteral("plain")).foreground().color(),
                 viewer.defFontColor());
    }

    void styleSheetWithCharsetRule_data() {
        QTest::addColumn<QByteArray>("sheet");

        // The body rule comes first on purpose: it is the one that would be lost if the @charset
        // line were read as part of the rule after it.
        const QString rules = QStringLiteral(
            "/* 页面样式 */\nbody { color: #123456; font-family: \"宋体\"; }\nh1 { color: #00a000; "
            "}\n");
        QTest::newRow("GBK") << QByteArray("@charset \"GBK\";\n" + gbk(rules));
        // The rule's name decides: read as GBK, the UTF-8 bytes of 宋体
        // would name another face.
        QTest::newRow("UTF-8 without a byte order mark")
            << QByteArray("@charset \"utf-8\";\n" + rules.toUtf8());
        // The three escaped bytes are the UTF-8 byte order mark. The last escape ends at the @
        // sign, which is no hex digit; a character from 0 to 9 or a to f there would be read into
        // it.
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF@charset \"utf-8\";\n" + rules.toUtf8());
    }

    void styleSheetWithCharsetRule() {
        // The sheet's first rule applies as the others do, whatever its
        // @charset line before it.
        QFETCH(QByteArray, sheet);
        write(QStringLiteral("book/web/styles/article.css"), sheet);
        write(QStringLiteral("book/Page.htm"),
              page(QStringLiteral("<h1>Heading</h1><p>plain</p>"),
                   QStringLiteral("<link rel=\"stylesheet\" href=\"web/styles/article.css\">")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Page.htm"));

        QTextDocument* document = viewer.activeViewer()->document();
        const QTextCharFormat plain = formatOf(document, QStringLiteral("plain"));
        QCOMPARE(plain.foreground().color(), QColor(0x12, 0x34, 0x56));
        // The list must hold exactly this one name, so a name decoded in the wrong charset fails,
        // as does an extra fallback face.
        QCOMPARE(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
        QCOMPARE(formatOf(document, QStringLiteral("Heading")).foreground().color(),
                 QColor(0, 0xa0, 0));
    }

    void defaults() {
        write(QStringLiteral("book/Page.htm"),
              page(QStringLiteral("<p>text <a href=\"x.htm\">link</a> <a "
                                  "name=\"here\">mark</a></p><pre>code</pre>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        // The default colours are checked before a page is loaded, so they do not depend on one.
        QCOMPARE(viewer.defBackground(), QColor(248, 248, 255));
        QCOMPARE(viewer.defFontColor(), QGuiApplication::palette().color(QPalette::ButtonText));
        viewer.loadFile(paths().path("Page.htm"));

        QTextDocument* document = viewer.activeViewer()->document();
        QCOMPARE(document->defaultFont().family(), QStringLiteral("Times New Roman"));
        // Only asks that the face be among the families, which leaves room for fallbacks.
        QVERIFY(formatOf(document, QStringLiteral("code"))
                    .fontFamilies()
                    .toStringList()
                    .contains(QStringLiteral("Courier New")));
        QCOMPARE(formatOf(document, QStringLiteral("link")).foreground().color(),
                 QColor(0, 0, 0x80));
        // An anchor with a name but no href is a target, not a link, and must not take the link
        // colour.
        QCOMPARE(formatOf(document, QStringLiteral("mark")).foreground().color(),
                 viewer.defFontColor());
        QCOMPARE(formatOf(document, QStringLiteral("text")).foreground().color(),
                 viewer.defFontColor());
        QCOMPARE(viewer.activeViewer()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // The page sets its own rules for a, body and pre, which are the places where defaults() finds
    // the viewer's own look. The families are compared as whole lists, so a default face left
    // beside the page's would fail.
    void pageRulesWinOverDefaults() {
        write(QStringLiteral("book/Page.htm"),
              page(QStringLiteral("<p>text <a href=\"x.htm\">link</a></p><pre>code</pre>"),
                   QStringLiteral(
                       "<style>a { color: #aa0000; } body { color: #006600; font-family: Arial; } "
                       "pre { font-family: Monaco; }</style>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Page.htm"));

        QTextDocument* document = viewer.activeViewer()->document();
        QCOMPARE(formatOf(document, QStringLiteral("link")).foreground().color(),
                 QColor(0xaa, 0, 0));
        QCOMPARE(formatOf(document, QStringLiteral("text")).foreground().color(),
                 QColor(0, 0x66, 0));
        QCOMPARE(formatOf(document, QStringLiteral("text")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Arial")});
        QCOMPARE(formatOf(document, QStringLiteral("code")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Monaco")});
    }

    // The picture is on disk as Images/Red.PNG in the program folder. A page file starting with
    // {book}/ is loaded through the library, and the topic page by its full path.
    void picture_data() {
        QTest::addColumn<QString>("folder");    // name of the program folder
        QTest::addColumn<QString>("pageFile");  // under the temp folder; {book}: the program folder
        QTest::addColumn<QString>(
            "source");  // {book}, {bookEscaped}: the program folder; {root}: the temp folder
        QTest::addColumn<bool>("shown");

        const QString book = QStringLiteral("book");
        const QString inBook = QStringLiteral("{book}/Page.htm");
        const QString inWeb = QStringLiteral("{book}/Web/Page.htm");
        const QString topic = QStringLiteral("tmp/Temp.dll");
        QTest::newRow("relative, other case")
            << book << inBook << QStringLiteral("images/red.png") << true;
        QTest::newRow("./") << book << inBook << QStringLiteral("./images/red.png") << true;
        QTest::newRow(".\\") << book << inBook << QStringLiteral(".\\images\\red.png") << true;
        QTest::newRow("../") << book << inWeb << QStringLiteral("../Images/RED.png") << true;
        QTest::newRow("..\\") << book << inWeb << QStringLiteral("..\\images\\red.png") << true;
        QTest::newRow("absolute") << book << topic << QStringLiteral("{book}images/red.png")
                                  << true;
        QTest::newRow("absolute ./")
            << book << topic << QStringLiteral("{book}./images/red.png") << true;
        QTest::newRow("absolute .\\")
            << book << topic << QStringLiteral("{book}.\\images\\red.png") << true;
        QTest::newRow("file address")
            << book << topic << QStringLiteral("file://{book}images/red.png") << true;
        // The file is Elsewhere/Pic.png, so case is ignored for full paths outside the program
        // folder too.
        QTest::newRow("absolute, outside the library")
            << book << topic << QStringLiteral("{root}elsewhere/PIC.png") << true;
        QTest::newRow("Chinese name") << book << inBook << QStringLiteral("images/红.png") << true;
        // These three bytes are 红 in UTF-8, and the two in the next row are the same character in
        // GBK; both must lead to one file.
        QTest::newRow("escaped UTF-8")
            << book << inBook << QStringLiteral("images/%E7%BA%A2.png") << true;
        QTest::newRow("escaped GBK")
            << book << inBook << QStringLiteral("images/%BA%EC.png") << true;
        QTest::newRow("Chinese program folder")
            << QStringLiteral("书库") << topic << QStringLiteral("{book}images/red.png") << true;
        // GBK has no code for this character, so the path can only be given in escaped form.
        QTest::newRow("program folder beyond GBK, escaped")
            << QStringLiteral("lib\U0001F600") << topic
            << QStringLiteral("{bookEscaped}images/red.png") << true;
        // Unescaped, # would begin a fragment and ? a query, and % would begin an escape. The
        // folder name is written as a%23b%20%25c%3Fd.
        QTest::newRow("program folder with URL characters, escaped")
            << QStringLiteral("a#b %c?d") << topic << QStringLiteral("{bookEscaped}images/red.png")
            << true;
        QTest::newRow("network address, same path on disk")
            << book << inBook << QStringLiteral("http://127.0.0.1:9{book}images/red.png") << false;
        QTest::newRow("missing picture")
            << book << inBook << QStringLiteral("images/none.png") << false;
        // Relative to tmp there is no images folder, and the program folder must not be tried in
        // its place.
        QTest::newRow("relative, in the topic page")
            << book << topic << QStringLiteral("images/red.png") << false;
    }

    void picture() {
        QFETCH(QString, folder);
        QFETCH(QString, pageFile);
        QFETCH(QString, source);
        QFETCH(bool, shown);
        write(folder + QStringLiteral("/Images/Red.PNG"), pictureBytes(kRed));
        write(folder + QStringLiteral("/Images/红.png"), pictureBytes(kRed));
        write(QStringLiteral("Elsewhere/Pic.png"), pictureBytes(kRed));
        // Slashes are left unescaped so that the result is still a path. The escaped text is plain
        // ASCII, so reading it as Latin-1 loses nothing.
        source.replace(QLatin1String("{bookEscaped}"),
                       QString::fromLatin1(QUrl::toPercentEncoding(book(folder), "/")));
        source.replace(QLatin1String("{book}"), book(folder));
        source.replace(QLatin1String("{root}"), root());

        // Has to be worked out before the next line replaces {book}, as the prefix is gone after
        // that.
        const bool inLibrary = pageFile.startsWith(QLatin1String("{book}/"));
        pageFile.replace(QLatin1String("{book}"), folder);
        const QString file = write(pageFile, page(QStringLiteral("<p>picture <img src=\"") +
                                                  source + QStringLiteral("\"></p>")));
        auto viewer = shownViewer(folder);
        // The library takes a path relative to the program folder, in GBK bytes. For
        // book/Web/Page.htm, 4 + 1 characters are cut off, leaving Web/Page.htm.
        if (inLibrary)
            viewer->loadFile(paths(folder).path(gbk(pageFile.mid(folder.size() + 1))));
        else
            viewer->loadFile(file);
        // Both ways of loading must report the same full path that write() returned.
        QCOMPARE(viewer->currentFile(), file);
        // Either the whole picture, 851 pixels, or not one pixel of it: a scaled, clipped or
        // repeated picture fails as well.
        QCOMPARE(pixelsOf(viewer->activeViewer()->document(), kRed),
                 shown ? kPictureSize.width() * kPictureSize.height() : 0);
    }
};

QTEST_MAIN(TestFrameViewerResources)
#include "tst_frame_viewer_resources.moc"
