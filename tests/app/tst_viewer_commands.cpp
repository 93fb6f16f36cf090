// The commands on the page as they reach the reader in the window with the
// product's skin: the colour of the viewer's pixels after a pick in a colour
// box, and the text that copying puts on the clipboard.

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBrowser>
#include <QtTest>

#include "app/named_color_box.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::Window;

namespace {

// A page of the book as its authors write it: GBK, CR LF line ends, no style
// sheet, so the viewer's default background shows.
QByteArray bookPage(const QString& body) {
    QString html = QStringLiteral("<html>\r\n<head><title>页</title></head>\r\n<body>\r\n") + body +
                   QStringLiteral("\r\n</body>\r\n</html>\r\n");
    return library::Gbk::toGbk(html);
}

// True only when the file opened and every byte was written; a file already there is replaced. The
// QFile closes on return, so the page is on disk before the window is made.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Opens the main window on a library and finds the widgets under test by object name. The window
// owns the viewer and the tree, so both pointers are good only as long as the Reader lives.
struct Reader {
    Reader(const Library& library, int screenWidth) : window(library, screenWidth) {
        viewer = window.main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
        tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    }
    bool show() {
        window.main->show();
        // Keyboard focus, which the tests rely on, needs an active window, not just a visible one.
        return QTest::qWaitForWindowActive(window.main.get());
    }
    // The colour on screen near the bottom left of the page, below its text.
    QColor pagePixel() const {
        // activeViewer() is asked afresh on each call, so the pixel comes from the viewer that is
        // active at that moment. grab() renders the widget itself, so other windows on the screen
        // do not matter.
        QWidget* viewport = viewer->activeViewer()->viewport();
        const QImage image = viewport->grab().toImage();
        const QPoint at(8, image.height() - 8);
        return image.pixelColor(at * image.devicePixelRatio());
    }
    // Index of the first node whose text contains the given one, or -1; the caller must check it
    // before use.
    int node(const char* text) const {
        const display::ContentsModel* model = window.main->contentsModel();
        for (int n = 0; n < model->nodeCount(); ++n)
            if (model->node(n).text.contains(text)) return n;
        return -1;
    }
    Window window;
    display::FrameViewer* viewer;
    display::ContentsTree* tree;
};

}  // namespace

class TestViewerCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void backgroundReachesTheScreen_data();
    void backgroundReachesTheScreen();
    void copiedTextIsThePagesText_data();
    void copiedTextIsThePagesText();
};

void TestViewerCommands::backgroundReachesTheScreen_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<QColor>("shown");
    // Typing a name's first letter picks it, as Down picks the next entry.
    QTest::newRow("large layout, Yellow typed")
        << 1024 << QStringLiteral("suiColorBox1") << int(Qt::Key_Y) << QColor(255, 255, 0);
    // Down from a box with nothing picked lands on index 0, Black.
    QTest::newRow("compact layout, Down")
        << 800 << QStringLiteral("suiColorBox2") << int(Qt::Key_Down) << QColor(0, 0, 0);
}

void TestViewerCommands::backgroundReachesTheScreen() {
    QFETCH(int, screenWidth);
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(QColor, shown);
    Library library;
    QVERIFY(writeFile(library.file(QStringLiteral("Web/软件介绍.htm")),
                      bookPage(QStringLiteral("<p>介绍</p>"))));
    QVERIFY(writeFile(library.file(QStringLiteral("Web/基础篇.htm")),
                      bookPage(QStringLiteral("<p>基础</p>"))));
    MessageCapture messages;
    Reader r(library, screenWidth);
    QVERIFY(r.show());
    auto* colorBox = r.window.main->findChild<app::NamedColorBox*>(box);
    QVERIFY(colorBox->isVisible());
    // The page sets no background, so this is the viewer's own start colour, the baseline for the
    // change that the key makes.
    QCOMPARE(r.pagePixel(), QColor(248, 248, 255));

    colorBox->setFocus();
    QTest::keyClick(colorBox, Qt::Key(key));
    // The box and the viewer are checked apart, to tell a key that was not taken from a colour
    // that was not passed on.
    QCOMPARE(colorBox->selected(), shown);
    QCOMPARE(r.pagePixel(), shown);
    // The next page shows on the same background.
    const int section = r.node(library::names::kSectionBasics);
    QVERIFY(section >= 0);
    r.tree->setCurrentNode(section);
    // Makes sure the page really changed; otherwise the pixel below would be read from the old
    // one.
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("基础篇.htm")));
    QCOMPARE(r.pagePixel(), shown);
    QVERIFY(messages.messages.isEmpty());
}

void TestViewerCommands::copiedTextIsThePagesText_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QString x15999(15999, QLatin1Char('x'));
    const QString refusal = QStringLiteral("Selected text exceeds buffer size.");
    // Blocks are joined by one line feed, the line end inside a paragraph becomes a space, and
    // list markers leave no text.
    QTest::newRow("paragraphs, a heading and a list")
        << QStringLiteral(
               "<h1>标题</h1>\r\n<p>第一段</p>\r\n<p>第二段\r\n接着</p>\r\n"
               "<ul>\r\n<li>甲</li>\r\n<li>乙</li>\r\n</ul>")
        << QStringLiteral("标题\n第一段\n第二段 接着\n甲\n乙") << QStringList{};
    // The thresholds count what the page holds, line ends once.
    QTest::newRow("31999 over two paragraphs")
        << QStringLiteral("<p>%1</p>\r\n<p>%1</p>").arg(x15999)
        << x15999 + QLatin1Char('\n') + x15999 << QStringList{};
    // 16000 + 1 + 15999 = 32000 characters are refused, while the row above has 15999 + 1 + 15999
    // = 31999 and is copied.
    QTest::newRow("32000 over two paragraphs")
        << QStringLiteral("<p>%1x</p>\r\n<p>%1</p>").arg(x15999)
        << x15999 + QStringLiteral("x\n") + x15999 << QStringList{refusal};
}

void TestViewerCommands::copiedTextIsThePagesText() {
    QFETCH(QString, body);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    Library library;
    QVERIFY(writeFile(library.file(QStringLiteral("Web/软件介绍.htm")), bookPage(body)));
    MessageCapture messages;
    Reader r(library, 1024);
    QVERIFY(r.show());
    // A known text on the clipboard shows whether a refused copy left it alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    r.viewer->setFocus();
    // The key goes to the widget that really has the focus, which may be one inside the viewer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // With abs() the direction of the selection does not matter.
    QCOMPARE(std::abs(r.viewer->selectionLength()), text.size());
    r.window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedB_Copy"))->click();
    QCOMPARE(messages.texts(), shown);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             shown.isEmpty() ? text : QStringLiteral("before"));
}

QTEST_MAIN(TestViewerCommands)
#include "tst_viewer_commands.moc"
