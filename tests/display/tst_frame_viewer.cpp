/*
 * Checks how FrameViewer decodes pages, reports missing files, reloads, clears and follows links.
 * Each test writes its own files through the fixture, loads one by library path or full file name,
 * and compares what the viewer then reports. The link tests send a real mouse click at a point
 * worked out from the laid-out text, so they use the viewer from shownViewer(). A test that builds
 * its own FrameViewer calls setLibrary() before the first load.
 */
#include <sys/stat.h>

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QTextBrowser>

#include "display/frame_viewer.h"
#include "library/error.h"
#include "viewer_fixture.h"

using display::FrameViewer;
using namespace fixture;

namespace {

// Gives the viewport point at which a click lands on the given text. One past the start of the
// match lies between its first two characters, inside the link and not at its edge. The text has
// to occur in the page and be in view, because cursorRect() works in viewport coordinates.
QPoint pointOf(QTextBrowser* browser, const QString& text) {
    const QTextCursor found = browser->document()->find(text);
    QTextCursor inside(browser->document());
    inside.setPosition(found.selectionStart() + 1);
    return browser->cursorRect(inside).center();
}

}  // namespace

// Takes the place of the desktop's handler and keeps the addresses in the order they arrive.
// QDesktopServices calls the receiver's method by name, so open() has to stay a slot that takes
// one QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// QObject has to stay the first base class, since moc expects it there.
class TestFrameViewer : public QObject, private ViewerFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshStart(); }

    // Each row gives the raw bytes of a page and the text they must decode to. The title is the
    // same in all rows, so decodesPage() can compare it with a constant.
    void decodesPage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        const QString chinese = QStringLiteral("软件介绍：基础知识篇");
        const QString title = QStringLiteral("<title>介绍</title>");
        QTest::newRow("GBK without a declaration")
            << page(QStringLiteral("<p>") + chinese + QStringLiteral("</p>"), title) << chinese;
        QTest::newRow("gb2312 declared")
            << page(
                   QStringLiteral("<p>") + chinese + QStringLiteral("</p>"),
                   QStringLiteral(
                       "<META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">") +
                       title)
            << chinese;
        QTest::newRow("utf-8 in http-equiv")
            << (QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=utf-8\">") +
                title + QStringLiteral("</head><body><p>") + chinese +
                QStringLiteral("</p></body></html>"))
                   .toUtf8()
            << chinese;
        QTest::newRow("utf-8 as meta charset")
            << (QStringLiteral("<html><head><meta charset='UTF-8'>") + title +
                QStringLiteral("</head><body><p>") + chinese +
                QStringLiteral(" \u00e9\u20ac</p></body></html>"))
                   .toUtf8()
            << chinese + QStringLiteral(" \u00e9\u20ac");
        // No charset is declared, so the three bytes EF BB BF alone tell the encoding. The mark
        // must not turn up as a character in the text, since the comparison is exact.
        QTest::newRow("utf-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF") +
                   (QStringLiteral("<html><head>") + title + QStringLiteral("</head><body><p>") +
                    chinese + QStringLiteral("</p></body></html>"))
                       .toUtf8()
            << chinese;
        QTest::newRow("unknown charset reads as GBK")
            << page(QStringLiteral("<p>") + chinese + QStringLiteral("</p>"),
                    QStringLiteral("<meta charset=\"x-no-such-set\">") + title)
            << chinese;
        // A character beyond GBK, as GB18030 writes it.
        QStringEncoder gb18030("GB18030");
        // U+20000 takes two QChars in the string and four bytes in GB18030. The page declares no
        // charset, so the default reading has to cover GB18030 and not just the double bytes of
        // GBK.
        const QString beyond = QStringLiteral("\U00020000") + chinese;
        QTest::newRow("GB18030 beyond GBK")
            << QByteArray(gb18030(QStringLiteral("<html><head>") + title +
                                  QStringLiteral("</head><body><p>") + beyond +
                                  QStringLiteral("</p></body></html>")))
            << beyond;
    }

    void decodesPage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        write(QStringLiteral("book/Web/Page.htm"), bytes);
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Web\\Page.htm"));
        QCOMPARE(viewer.plainText(), expected);
        QCOMPARE(viewer.documentTitle(), QStringLiteral("介绍"));
    }

    // The text grows from 1 by 4 characters a turn and stops at 200001, the first such length not
    // below 200000. In GBK that is one single byte followed by 200000 characters of two bytes.
    // Comparing the whole text shows a character lost or split at a boundary.
    void decodesLongGbkPageAcrossSlices() {
        // An odd number of bytes before the text puts double-byte characters
        // across the boundaries at which a long page is decoded.
        QString text = QStringLiteral("x");
        while (text.size() < 200000) text += QStringLiteral("汉字编码");
        write(QStringLiteral("book/Long.htm"),
              page(QStringLiteral("<p>") + text + QStringLiteral("</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Long.htm"));
        QCOMPARE(viewer.plainText(), text);
    }

    void missingFile_data() {
        QTest::addColumn<bool>("inLibrary");
        QTest::addColumn<QString>(
            "path");  // relative to the program folder, or under the temp folder

        QTest::newRow("library page") << true << QStringLiteral("Web\\缺少.htm");
        QTest::newRow("outside file") << false << QStringLiteral("tmp/Temp.dll");
        // The folder does exist, so a check for existence alone would not refuse it; the load must
        // fail with the same message.
        QTest::newRow("a folder, not a file") << false << QStringLiteral("book");
    }

    // A failed load must throw and leave the page shown before it untouched, so Start.htm is
    // loaded first, and the current file and text are compared again at the end.
    void missingFile() {
        QFETCH(bool, inLibrary);
        QFETCH(QString, path);
        const QString start =
            write(QStringLiteral("book/Web/Start.htm"), page(QStringLiteral("<p>start</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Web\\Start.htm"));

        // The message shows the system's separator, whatever the book wrote.
        const QString expected =
            QStringLiteral("Can't locate file: ") +
            (inLibrary ? book() + QString(path).replace(u'\\', u'/') : root() + path);
        try {
            if (inLibrary)
                viewer.loadFile(paths().path(gbk(path)));
            else
                viewer.loadFile(root() + path);
            QFAIL("the load did not fail");
        } catch (const library::Error& error) {
            QCOMPARE(error.text(), expected);
        }
        QCOMPARE(viewer.currentFile(), start);
        QCOMPARE(viewer.plainText(), QStringLiteral("start"));
    }

    // The name ends in .dll, yet the content must be shown as HTML, so the type must not be taken
    // from the extension. Plain text drops the bold tags and puts a newline between heading and
    // paragraph.
    void showsAnyFileNameAsHtml() {
        const QString file = write(QStringLiteral("tmp/Temp.dll"),
                                   page(QStringLiteral("<h1>标题</h1><p>正文 <b>粗体</b></p>"),
                                        QStringLiteral("<title>主题</title>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(file);
        QVERIFY(viewer.activeViewer());
        QCOMPARE(viewer.plainText(), QStringLiteral("标题\n正文 粗体"));
        QCOMPARE(viewer.documentTitle(), QStringLiteral("主题"));
        QCOMPARE(viewer.currentFile(), file);
    }

    // The request spells the path WEB\page.HTM while the disk has Web/Page.htm. The current file
    // must carry the spelling on disk, not the one asked for.
    void libraryPageFoundIgnoringCase() {
        const QString file =
            write(QStringLiteral("book/Web/Page.htm"), page(QStringLiteral("<p>found</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("WEB\\page.HTM"));
        QCOMPARE(viewer.currentFile(), file);
        QCOMPARE(viewer.plainText(), QStringLiteral("found"));
    }

    // A reload has to read the disk again and keep the reader's place. Both versions have 401
    // paragraphs and differ only in the first, so the page keeps its height and the old scroll
    // value still fits.
    void reloadReadsTheFileAgain() {
        QString body;
        for (int i = 0; i < 400; ++i) body += QStringLiteral("<p>line %1</p>").arg(i);
        const QString file =
            write(QStringLiteral("tmp/Temp.dll"), page(QStringLiteral("<p>first</p>") + body));
        auto viewer = shownViewer();
        viewer->loadFile(file);
        QScrollBar* bar = viewer->activeViewer()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        // With a page that fits the window the place would be 0, and the last comparison would
        // prove nothing.
        QVERIFY(place > 0);

        write(file, page(QStringLiteral("<p>second</p>") + body));
        viewer->reload();
        QVERIFY(viewer->plainText().startsWith(QStringLiteral("second\n")));
        QCOMPARE(viewer->currentFile(), file);
        QCOMPARE(viewer->activeViewer()->verticalScrollBar()->value(), place);
    }

    // QTextDocument can lay out a long page in pieces from the event loop, so that the scroll
    // range grows after the load. An unchanged range after 300 ms of event processing means the
    // layout was finished before loadFile() returned.
    void longPageIsLaidOutWhenTheLoadReturns() {
        QString body;
        for (int i = 0; i < 5000; ++i) body += QStringLiteral("<p>段落 %1 的文字。</p>").arg(i);
        write(QStringLiteral("book/Page.htm"), page(body));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        const int laidOut = viewer->activeViewer()->verticalScrollBar()->maximum();
        QTest::qWait(300);
        QCOMPARE(viewer->activeViewer()->verticalScrollBar()->maximum(), laidOut);
    }

    // Looks at the empty state before the first load and again after clear(), then loads once more
    // to show that the viewer is still usable. Without a document, reload() and selectAll() must
    // do nothing rather than fail.
    void clearDropsTheDocument() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        QCOMPARE(viewer.activeViewer(), nullptr);
        QCOMPARE(viewer.currentFile(), QString());
        viewer.loadFile(paths().path("Page.htm"));
        selectRange(viewer, 0, 3);

        viewer.clear();
        QCOMPARE(viewer.activeViewer(), nullptr);
        QCOMPARE(viewer.currentFile(), QString());
        QCOMPARE(viewer.plainText(), QString());
        QCOMPARE(viewer.selectionLength(), 0);
        QSignalSpy spy(&viewer, &FrameViewer::progress);
        viewer.reload();
        QCOMPARE(spy.count(), 0);
        viewer.selectAll();
        QCOMPARE(viewer.selectionLength(), 0);

        viewer.loadFile(paths().path("Page.htm"));
        QVERIFY(viewer.activeViewer());
        QCOMPARE(viewer.plainText(), QStringLiteral("0123456789"));
    }

    // Relative links are resolved against the folder of Start.htm, book/Web. For example
    // ../web/sub/other.htm goes up to book and down again, and finds Web/Sub/Other.htm because
    // case is ignored in each part.
    void internalLink_data() {
        QTest::addColumn<QString>("href");  // {book}: the program folder
        QTest::addColumn<QString>(
            "expected");  // the file shown after the click, under the temp folder

        const QString start = QStringLiteral("book/Web/Start.htm");
        const QString other = QStringLiteral("book/Web/Sub/Other.htm");
        QTest::newRow("relative, other case") << QStringLiteral("sub/OTHER.htm") << other;
        QTest::newRow("backslash") << QStringLiteral("Sub\\other.htm") << other;
        QTest::newRow("./") << QStringLiteral("./sub/other.htm") << other;
        QTest::newRow("../") << QStringLiteral("../web/sub/other.htm") << other;
        QTest::newRow("absolute") << QStringLiteral("{book}WEB/sub/other.htm") << other;
        QTest::newRow("file address") << QStringLiteral("file://{book}Web/Sub/Other.htm") << other;
        QTest::newRow("with a fragment") << QStringLiteral("sub/other.htm#part") << other;
        // A link to a page that isn't there keeps the current page. Unlike missingFile(), the test
        // has no catch around the click, so no error may come out of it.
        QTest::newRow("missing page") << QStringLiteral("sub/none.htm") << start;
    }

    void internalLink() {
        QFETCH(QString, href);
        QFETCH(QString, expected);
        // Qt Test calls the _data function before init(), so the rows hold a placeholder and the
        // folder is filled in here, once init() has run for the row.
        href.replace(QLatin1String("{book}"), book());
        write(QStringLiteral("book/Web/Start.htm"),
              page(QStringLiteral("<p>start <a href=\"") + href +
                   QStringLiteral("\">go there</a></p>")));
        write(QStringLiteral("book/Web/Sub/Other.htm"),
              page(QStringLiteral("<p>other page</p><p><a name=\"part\">part</a></p>")));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Web\\Start.htm"));

        QTest::mouseClick(viewer->activeViewer()->viewport(), Qt::LeftButton, {},
                          pointOf(viewer->activeViewer(), QStringLiteral("go there")));
        QCOMPARE(viewer->currentFile(), root() + expected);
        QVERIFY(viewer->plainText().startsWith(expected.endsWith(QLatin1String("Other.htm"))
                                                   ? QStringLiteral("other page")
                                                   : QStringLiteral("start")));
    }

    void linkToAPictureShowsThePicture() {
        QImage picture(QSize(37, 23), QImage::Format_RGB32);
        picture.fill(QColor(255, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QString file = write(QStringLiteral("book/images/曲线.png"), bytes);
        write(QStringLiteral("book/Web/Start.htm"),
              page(QStringLiteral("<p>start <a href=\"../images/曲线.png\">the picture</a></p>")));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Web\\Start.htm"));

        QTest::mouseClick(viewer->activeViewer()->viewport(), Qt::LeftButton, {},
                          pointOf(viewer->activeViewer(), QStringLiteral("the picture")));
        QCOMPARE(viewer->currentFile(), file);
        // The picture itself, not its bytes read as text.
        QCOMPARE(viewer->plainText(), QString(QChar::ObjectReplacementCharacter));
        QTextDocument* document = viewer->activeViewer()->document();
        QImage shown(document->size().toSize(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        document->drawContents(&painter);
        painter.end();
        // The picture is one flat colour and PNG keeps it exact, so the drawn document must hold
        // 37 * 23 = 851 pure red pixels. Fewer would mean a picture cut or shrunk, more an
        // enlarged one.
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) red += shown.pixel(x, y) == qRgb(255, 0, 0);
        }
        QCOMPARE(red, 37 * 23);
    }

    // The target lies below 300 lines, so reaching it has to move the scroll bar from 0. The
    // current file stays the plain file name, without #bottom.
    void fragmentLinkScrollsWithinThePage() {
        QString body = QStringLiteral("<p><a href=\"#bottom\">to the bottom</a></p>");
        for (int i = 0; i < 300; ++i) body += QStringLiteral("<p>line %1</p>").arg(i);
        body += QStringLiteral("<p><a name=\"bottom\">bottom</a></p>");
        const QString file = write(QStringLiteral("book/Page.htm"), page(body));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QCOMPARE(viewer->activeViewer()->verticalScrollBar()->value(), 0);

        QTest::mouseClick(viewer->activeViewer()->viewport(), Qt::LeftButton, {},
                          pointOf(viewer->activeViewer(), QStringLiteral("to the bottom")));
        QVERIFY(viewer->activeViewer()->verticalScrollBar()->value() > 0);
        QCOMPARE(viewer->currentFile(), file);
    }

    // Each row pairs a link with the address that must reach the desktop. Web addresses pass as
    // they are; mailto links keep subject and body but lose attach, attachment and from.
    void outsideLink_data() {
        QTest::addColumn<QString>("href");  // {root}: the temp folder
        QTest::addColumn<QString>("sent");  // the address the desktop gets, empty for none

        QTest::newRow("https") << QStringLiteral("https://example.com/page?x=1")
                               << QStringLiteral("https://example.com/page?x=1");
        QTest::newRow("http") << QStringLiteral("http://example.com/")
                              << QStringLiteral("http://example.com/");
        QTest::newRow("mailto") << QStringLiteral("mailto:reader@example.com")
                                << QStringLiteral("mailto:reader@example.com");
        QTest::newRow("mailto with subject and body")
            << QStringLiteral("mailto:reader@example.com?subject=Hi&body=A%20line")
            << QStringLiteral("mailto:reader@example.com?subject=Hi&body=A%20line");
        // Mail programs attach the named file to the message they open.
        QTest::newRow("mailto with an attachment")
            << QStringLiteral("mailto:reader@example.com?subject=Hi&attach=/home/x/.ssh/id_rsa")
            << QStringLiteral("mailto:reader@example.com?subject=Hi");
        // Only the fields of a message pass: a sender is none.
        QTest::newRow("mailto with a sender") << QStringLiteral("mailto:a@b?subject=Hi&from=c@d")
                                              << QStringLiteral("mailto:a@b?subject=Hi");
        // Field names are matched without regard to case. Both fields are dropped here, and the
        // question mark goes with them.
        QTest::newRow("mailto with attachments in any case")
            << QStringLiteral("mailto:reader@example.com?Attachment=a&ATTACH=file:///etc/shadow")
            << QStringLiteral("mailto:reader@example.com");
        QTest::newRow("script") << QStringLiteral("javascript:void(0)") << QString();
        QTest::newRow("device") << QStringLiteral("file:///dev/null") << QString();
        QTest::newRow("pipe") << QStringLiteral("{root}pipe") << QString();
    }

    void outsideLink() {
        QFETCH(QString, href);
        QFETCH(QString, sent);
        href.replace(QLatin1String("{root}"), root());
        // A pipe with no writer: reading it as a page would wait forever.
        if (href.endsWith(QLatin1String("pipe")))
            QCOMPARE(::mkfifo(QFile::encodeName(href).constData(), 0600), 0);
        const QString start = write(QStringLiteral("book/Start.htm"),
                                    page(QStringLiteral("<p>start <a href=\"") + href +
                                         QStringLiteral("\">go there</a></p>")));
        const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto"), QStringLiteral("javascript")};
        UrlCatcher catcher;
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        // The handlers are global to the process and point to catcher. The guard removes them even
        // when a comparison fails and returns early. It is declared after catcher and schemes, so
        // it runs before those are destroyed.
        const auto unset = qScopeGuard([&schemes]() {
            for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
        });
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Start.htm"));

        QTest::mouseClick(viewer->activeViewer()->viewport(), Qt::LeftButton, {},
                          pointOf(viewer->activeViewer(), QStringLiteral("go there")));
        // An empty expectation means an empty list, not a list with an empty QUrl. Comparing whole
        // lists also catches an address sent twice.
        QCOMPARE(catcher.urls, sent.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(sent)});
        QCOMPARE(viewer->currentFile(), start);
    }
};

QTEST_MAIN(TestFrameViewer)
#include "tst_frame_viewer.moc"
