#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>

#include "display/frame_viewer.h"
#include "library/error.h"
#include "library/gbk.h"
#include "library/library_paths.h"

using display::FrameViewer;

namespace {

const QColor kRed(255, 0, 0);
const QSize kPictureSize(37, 23);

QByteArray gbk(const QString& text) {
    bool ok = false;
    QByteArray bytes = library::Gbk::toGbk(text, &ok);
    if (!ok) qFatal("test text has no GBK form");
    return bytes;
}

QByteArray page(const QString& body, const QString& head = {}) {
    return gbk(QStringLiteral("<html><head>") + head + QStringLiteral("</head><body>") + body +
               QStringLiteral("</body></html>"));
}

QByteArray pictureBytes(const QColor& color) {
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int pixelsOf(QTextDocument* document, const QColor& color) {
    QImage image(document->size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document->drawContents(&painter);
    painter.end();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == color.rgb();
    }
    return count;
}

// The format of the last character of the first occurrence of the text.
QTextCharFormat formatOf(QTextDocument* document, const QString& text) {
    const QTextCursor found = document->find(text);
    if (found.isNull()) qFatal("text not in the document");
    return found.charFormat();
}

QPoint pointOf(QTextBrowser* browser, const QString& text) {
    const QTextCursor found = browser->document()->find(text);
    QTextCursor inside(browser->document());
    inside.setPosition(found.selectionStart() + 1);
    return browser->cursorRect(inside).center();
}

void selectRange(FrameViewer& viewer, int anchor, int position) {
    QTextCursor cursor = viewer.activeViewer()->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    viewer.activeViewer()->setTextCursor(cursor);
}

}  // namespace

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

class TestFrameViewer : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString root() const { return m_dir->path() + QLatin1Char('/'); }
    // The program folder of the test library, ending in '/'.
    QString book(const QString& name = QStringLiteral("book")) const {
        return root() + name + QLatin1Char('/');
    }
    library::LibraryPaths paths(const QString& name = QStringLiteral("book")) const {
        return library::LibraryPaths(QFile::encodeName(book(name)));
    }

    QString write(const QString& path, const QByteArray& bytes) const {
        const QString full = QFileInfo(path).isAbsolute() ? path : root() + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        return full;
    }

    // A viewer of the test library, shown so that pages are laid out at a
    // real width.
    std::unique_ptr<FrameViewer> shownViewer(const QString& name = QStringLiteral("book")) const {
        auto viewer = std::make_unique<FrameViewer>();
        viewer->setLibrary(paths(name));
        viewer->resize(640, 480);
        viewer->show();
        if (!QTest::qWaitForWindowExposed(viewer.get())) qFatal("viewer not exposed");
        return viewer;
    }

    QString longText(int length) const {
        QString text;
        text.reserve(length);
        for (int i = 0; i < length; ++i) text += QLatin1Char(char('a' + i % 26));
        return text;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    }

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
        QTest::newRow("a folder, not a file") << false << QStringLiteral("book");
    }

    void missingFile() {
        QFETCH(bool, inLibrary);
        QFETCH(QString, path);
        const QString start =
            write(QStringLiteral("book/Web/Start.htm"), page(QStringLiteral("<p>start</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Web\\Start.htm"));

        const QString expected =
            QStringLiteral("Can't locate file: ") + (inLibrary ? book() : root()) + path;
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

    void libraryPageFoundIgnoringCase() {
        const QString file =
            write(QStringLiteral("book/Web/Page.htm"), page(QStringLiteral("<p>found</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("WEB\\page.HTM"));
        QCOMPARE(viewer.currentFile(), file);
        QCOMPARE(viewer.plainText(), QStringLiteral("found"));
    }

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
        QTest::newRow("parent folder")
            << QStringLiteral("book/Web/Sub/Page.htm")
            << QStringLiteral("<link rel=\"stylesheet\" href=\"../styles/ARTICLE.css\">") << true;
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
        QCOMPARE(heading.foreground().color() == QColor(0x12, 0x34, 0x56), applied);
        QCOMPARE(heading.fontFamilies().toStringList().contains(QStringLiteral("宋体")), applied);
        QCOMPARE(
            formatOf(document, QStringLiteral("note")).foreground().color() == QColor(0, 0xa0, 0),
            applied);
        QCOMPARE(formatOf(document, QStringLiteral("plain")).foreground().color(),
                 viewer.defFontColor());
    }

    void defaults() {
        write(QStringLiteral("book/Page.htm"),
              page(QStringLiteral("<p>text <a href=\"x.htm\">link</a> <a "
                                  "name=\"here\">mark</a></p><pre>code</pre>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        QCOMPARE(viewer.defBackground(), QColor(248, 248, 255));
        QCOMPARE(viewer.defFontColor(), QGuiApplication::palette().color(QPalette::ButtonText));
        viewer.loadFile(paths().path("Page.htm"));

        QTextDocument* document = viewer.activeViewer()->document();
        QCOMPARE(document->defaultFont().family(), QStringLiteral("Times New Roman"));
        QVERIFY(formatOf(document, QStringLiteral("code"))
                    .fontFamilies()
                    .toStringList()
                    .contains(QStringLiteral("Courier New")));
        QCOMPARE(formatOf(document, QStringLiteral("link")).foreground().color(),
                 QColor(0, 0, 0x80));
        QCOMPARE(formatOf(document, QStringLiteral("mark")).foreground().color(),
                 viewer.defFontColor());
        QCOMPARE(formatOf(document, QStringLiteral("text")).foreground().color(),
                 viewer.defFontColor());
        QCOMPARE(viewer.activeViewer()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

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
        QTest::newRow("absolute, outside the library")
            << book << topic << QStringLiteral("{root}elsewhere/PIC.png") << true;
        QTest::newRow("Chinese name") << book << inBook << QStringLiteral("images/红.png") << true;
        QTest::newRow("escaped UTF-8")
            << book << inBook << QStringLiteral("images/%E7%BA%A2.png") << true;
        QTest::newRow("escaped GBK")
            << book << inBook << QStringLiteral("images/%BA%EC.png") << true;
        QTest::newRow("Chinese program folder")
            << QStringLiteral("书库") << topic << QStringLiteral("{book}images/red.png") << true;
        QTest::newRow("program folder beyond GBK, escaped")
            << QStringLiteral("lib\U0001F600") << topic
            << QStringLiteral("{bookEscaped}images/red.png") << true;
        QTest::newRow("program folder with URL characters, escaped")
            << QStringLiteral("a#b %c?d") << topic << QStringLiteral("{bookEscaped}images/red.png")
            << true;
        QTest::newRow("network address, same path on disk")
            << book << inBook << QStringLiteral("http://127.0.0.1:9{book}images/red.png") << false;
        QTest::newRow("missing picture")
            << book << inBook << QStringLiteral("images/none.png") << false;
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
        source.replace(QLatin1String("{bookEscaped}"),
                       QString::fromLatin1(QUrl::toPercentEncoding(book(folder), "/")));
        source.replace(QLatin1String("{book}"), book(folder));
        source.replace(QLatin1String("{root}"), root());

        const bool inLibrary = pageFile.startsWith(QLatin1String("{book}/"));
        pageFile.replace(QLatin1String("{book}"), folder);
        const QString file = write(pageFile, page(QStringLiteral("<p>picture <img src=\"") +
                                                  source + QStringLiteral("\"></p>")));
        auto viewer = shownViewer(folder);
        if (inLibrary)
            viewer->loadFile(paths(folder).path(gbk(pageFile.mid(folder.size() + 1))));
        else
            viewer->loadFile(file);
        QCOMPARE(viewer->currentFile(), file);
        QCOMPARE(pixelsOf(viewer->activeViewer()->document(), kRed),
                 shown ? kPictureSize.width() * kPictureSize.height() : 0);
    }

    void selectionLength_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");

        QTest::newRow("forwards") << 2 << 7 << 5;
        QTest::newRow("backwards") << 7 << 2 << -5;
        QTest::newRow("nothing selected") << 4 << 4 << 0;
    }

    void selectionLength() {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, expected);
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        QCOMPARE(viewer.selectionLength(), 0);
        viewer.loadFile(paths().path("Page.htm"));
        selectRange(viewer, anchor, position);
        QCOMPARE(viewer.selectionLength(), expected);
    }

    void copySelection_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("copied");

        QTest::newRow("1") << 1 << false << true;
        QTest::newRow("31999") << 31999 << false << true;
        QTest::newRow("31999 backwards") << 31999 << true << true;
        QTest::newRow("32000") << 32000 << false << false;
        QTest::newRow("32000 backwards") << 32000 << true << false;
        QTest::newRow("32001") << 32001 << false << false;
    }

    void copySelection() {
        QFETCH(int, length);
        QFETCH(bool, backwards);
        QFETCH(bool, copied);
        const QString text = longText(40000);
        write(QStringLiteral("book/Long.htm"),
              page(QStringLiteral("<p>") + text + QStringLiteral("</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Long.htm"));

        const int start = 100;
        if (backwards)
            selectRange(viewer, start + length, start);
        else
            selectRange(viewer, start, start + length);
        QCOMPARE(std::abs(viewer.selectionLength()), length);
        if (copied) {
            viewer.copySelection();
            QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(start, length));
            return;
        }
        try {
            viewer.copySelection();
            QFAIL("the copy was not refused");
        } catch (const library::Error& error) {
            QCOMPARE(error.text(), QStringLiteral("Selected text exceeds buffer size"));
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    }

    void copyWithoutSelectionDoesNothing() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        viewer.loadFile(paths().path("Page.htm"));
        viewer.copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    }

    void selectAll_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("noSelect");
        QTest::addColumn<bool>("whole");

        QTest::newRow("page with text")
            << QStringLiteral("<p>some</p><p>text</p>") << false << true;
        QTest::newRow("page without text") << QString() << false << false;
        QTest::newRow("selection switched off")
            << QStringLiteral("<p>some text</p>") << true << false;
    }

    void selectAll() {
        QFETCH(QString, body);
        QFETCH(bool, noSelect);
        QFETCH(bool, whole);
        write(QStringLiteral("book/Page.htm"), page(body));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.selectAll();
        QCOMPARE(viewer.selectionLength(), 0);
        viewer.setNoSelect(noSelect);
        viewer.loadFile(paths().path("Page.htm"));
        viewer.selectAll();
        const int characters = viewer.activeViewer()->document()->characterCount() - 1;
        QCOMPARE(viewer.selectionLength(), whole ? characters : 0);
        if (whole) QVERIFY(characters > 0);
    }

    void defBackground() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>x</p>")));
        write(QStringLiteral("book/Other.htm"), page(QStringLiteral("<p>y</p>")));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QSignalSpy repainted(viewer.get(), &FrameViewer::backgroundRepainted);
        auto corner = [&viewer]() {
            QWidget* viewport = viewer->activeViewer()->viewport();
            return viewport->grab().toImage().pixelColor(viewport->width() - 3,
                                                         viewport->height() - 3);
        };
        QCOMPARE(corner(), QColor(248, 248, 255));

        viewer->setDefBackground(QColor(248, 248, 255));
        QCOMPARE(repainted.count(), 0);

        viewer->setDefBackground(QColor(10, 120, 200));
        QCOMPARE(repainted.count(), 1);
        QCOMPARE(viewer->defBackground(), QColor(10, 120, 200));
        QCOMPARE(corner(), QColor(10, 120, 200));

        viewer->loadFile(paths().path("Other.htm"));
        QCOMPARE(corner(), QColor(10, 120, 200));
        QCOMPARE(repainted.count(), 1);
    }

    void defFontColor() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>words</p>")));
        write(QStringLiteral("book/Other.htm"), page(QStringLiteral("<p>other</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Page.htm"));
        auto colourOf = [&viewer](const QString& text) {
            return formatOf(viewer.activeViewer()->document(), text).foreground().color();
        };
        const QColor before = colourOf(QStringLiteral("words"));
        QCOMPARE(before, viewer.defFontColor());

        const QColor red(200, 0, 0);
        viewer.setDefFontColor(red);
        QCOMPARE(viewer.defFontColor(), red);
        QCOMPARE(colourOf(QStringLiteral("words")), before);
        viewer.reload();
        QCOMPARE(colourOf(QStringLiteral("words")), red);
        viewer.loadFile(paths().path("Other.htm"));
        QCOMPARE(colourOf(QStringLiteral("other")), red);
    }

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
        QVERIFY(place > 0);

        write(file, page(QStringLiteral("<p>second</p>") + body));
        viewer->reload();
        QVERIFY(viewer->plainText().startsWith(QStringLiteral("second\n")));
        QCOMPARE(viewer->currentFile(), file);
        QCOMPARE(viewer->activeViewer()->verticalScrollBar()->value(), place);
    }

    void progress_data() {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("intermediate");  // at least this many values between 0 and 100

        QTest::newRow("short page") << 1 << 0;
        QTest::newRow("long page") << 20000 << 10;
    }

    void progress() {
        QFETCH(int, paragraphs);
        QFETCH(int, intermediate);
        QString body;
        for (int i = 0; i < paragraphs; ++i)
            body += QStringLiteral("<p>段落 %1 的文字。</p>").arg(i);
        write(QStringLiteral("book/Page.htm"), page(body));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        QSignalSpy spy(&viewer, &FrameViewer::progress);

        auto check = [&spy, intermediate]() {
            QVERIFY(spy.count() >= 2);
            QCOMPARE(spy.first().at(0).toInt(), int(FrameViewer::LoadStarting));
            QCOMPARE(spy.first().at(1).toInt(), 0);
            QCOMPARE(spy.last().at(0).toInt(), int(FrameViewer::LoadEnding));
            QCOMPARE(spy.last().at(1).toInt(), 100);
            int previous = -1;
            int between = 0;
            for (const QList<QVariant>& report : spy) {
                const int percent = report.at(1).toInt();
                QVERIFY(percent >= previous);
                previous = percent;
                between += percent > 0 && percent < 100;
            }
            QVERIFY2(between >= intermediate, qPrintable(QString::number(between)));
        };
        viewer.loadFile(paths().path("Page.htm"));
        check();
        spy.clear();
        viewer.reload();
        check();
    }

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
        QTest::newRow("missing page") << QStringLiteral("sub/none.htm") << start;
    }

    void internalLink() {
        QFETCH(QString, href);
        QFETCH(QString, expected);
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

    void outsideLink_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");

        QTest::newRow("https") << QStringLiteral("https://example.com/page?x=1") << true;
        QTest::newRow("http") << QStringLiteral("http://example.com/") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:reader@example.com") << true;
        QTest::newRow("script") << QStringLiteral("javascript:void(0)") << false;
    }

    void outsideLink() {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        const QString start = write(QStringLiteral("book/Start.htm"),
                                    page(QStringLiteral("<p>start <a href=\"") + href +
                                         QStringLiteral("\">go there</a></p>")));
        const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto"), QStringLiteral("javascript")};
        UrlCatcher catcher;
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        const auto unset = qScopeGuard([&schemes]() {
            for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
        });
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Start.htm"));

        QTest::mouseClick(viewer->activeViewer()->viewport(), Qt::LeftButton, {},
                          pointOf(viewer->activeViewer(), QStringLiteral("go there")));
        QCOMPARE(catcher.urls, opened ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
        QCOMPARE(viewer->currentFile(), start);
    }

    void windowShortcutsTakeCopyAndSelectAll_data() {
        QTest::addColumn<bool>("windowCommands");
        QTest::newRow("window has the commands") << true;
        QTest::newRow("window without them") << false;
    }

    void windowShortcutsTakeCopyAndSelectAll() {
        QFETCH(bool, windowCommands);
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* viewer = new FrameViewer(&window);
        layout->addWidget(viewer);
        viewer->setLibrary(paths());
        QAction copy(QStringLiteral("copy"), &window);
        copy.setShortcut(QKeySequence::Copy);
        copy.setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QAction all(QStringLiteral("select all"), &window);
        all.setShortcut(QKeySequence::SelectAll);
        all.setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (windowCommands) viewer->addActions({&copy, &all});
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        viewer->loadFile(paths().path("Page.htm"));
        viewer->setFocus();
        QVERIFY(viewer->activeViewer()->hasFocus());
        selectRange(*viewer, 0, 4);

        QSignalSpy copied(&copy, &QAction::triggered);
        QSignalSpy selectedAll(&all, &QAction::triggered);
        QTest::keyClick(viewer->activeViewer(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(viewer->activeViewer(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(copied.count(), windowCommands ? 1 : 0);
        QCOMPARE(selectedAll.count(), windowCommands ? 1 : 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        QCOMPARE(viewer->selectionLength(), 4);
    }

    void focusPassesToThePage() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>text</p>")));
        auto viewer = shownViewer();
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        viewer->setFocus();
        QVERIFY(viewer->hasFocus());

        viewer->loadFile(paths().path("Page.htm"));
        viewer->setFocus();
        QVERIFY(viewer->activeViewer()->hasFocus());
    }

    void contextMenu() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>text</p>")));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QWidget* viewport = viewer->activeViewer()->viewport();
        const QPoint at(20, 20);

        QContextMenuEvent withoutMenu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &withoutMenu);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);

        QMenu menu;
        menu.addAction(QStringLiteral("复制"));
        viewer->setPopupMenu(&menu);
        QContextMenuEvent withMenu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &withMenu);
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
    }
};

QTEST_MAIN(TestFrameViewer)
#include "tst_frame_viewer.moc"
