/*
 * Checks that the images named by AssetPaths load at fixed pixel sizes, and that the skin style
 * sheet refers to files that exist and applies without a warning. AssetPaths::init() runs once
 * before the tests. The size test is data-driven: its _data function builds rows of path and size,
 * and the body runs once for each row. The skin test first scans the sheet as text, then applies
 * it to real widgets while a message handler gathers warnings in g_warnings.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/asset_paths.h"
#include "app/named_color_box.h"
#include "app/theme_speed_button.h"

using namespace app;

namespace {

// QM_SAMPLE_SOURCE must expand to a string literal, since the compiler joins it to the rest of the
// path.
QString skinPath() {
    return QDir::cleanPath(QStringLiteral(QM_SAMPLE_SOURCE "/images/mxskin.skn"));
}

// Global because a Qt message handler is a plain function pointer and can carry no state of its
// own.
QStringList g_warnings;

// Nothing is passed on to the earlier handler, so while this one is installed a warning is seen
// only through g_warnings.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg) g_warnings.append(message);
}

}  // namespace

class TestAssets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AssetPaths::init(); }

    void assetsLoadWithTheirSizes_data();
    void assetsLoadWithTheirSizes();
    void skinParsesAndFindsItsImages();
};

void TestAssets::assetsLoadWithTheirSizes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("header strip") << QString(AssetPaths::headerStrip) << QSize(1014, 58);
    QTest::newRow("title band") << QString(AssetPaths::titleBand) << QSize(992, 49);
    QTest::newRow("band contents") << QString(AssetPaths::bandContents) << QSize(283, 24);
    QTest::newRow("band title search") << QString(AssetPaths::bandTitleSearch) << QSize(283, 24);
    QTest::newRow("band content search")
        << QString(AssetPaths::bandContentSearch) << QSize(283, 24);
    QTest::newRow("edge line") << QString(AssetPaths::edgeLine) << QSize(7, 600);
    QTest::newRow("about picture") << QString(AssetPaths::aboutPicture) << QSize(580, 383);
    QTest::newRow("icon 32") << QString(AssetPaths::appIcon32) << QSize(32, 32);
    QTest::newRow("icon 16") << QString(AssetPaths::appIcon16) << QSize(16, 16);
    QTest::newRow("search") << QString(AssetPaths::glyphSearch) << QSize(20, 20);
    // `images` is how many square pictures lie side by side in one file; the expected width is
    // multiplied by it, the height is not.
    const struct {
        const char* name;
        QLatin1String large;
        QLatin1String compact;
        int images;
    } glyphs[] = {
        {"contents", AssetPaths::glyphContentsLarge, AssetPaths::glyphContentsCompact, 2},
        {"back", AssetPaths::glyphBackLarge, AssetPaths::glyphBackCompact, 1},
        {"forward", AssetPaths::glyphForwardLarge, AssetPaths::glyphForwardCompact, 1},
        {"preview", AssetPaths::glyphPreviewLarge, AssetPaths::glyphPreviewCompact, 1},
        {"print", AssetPaths::glyphPrintLarge, AssetPaths::glyphPrintCompact, 1},
        {"copy", AssetPaths::glyphCopyLarge, AssetPaths::glyphCopyCompact, 2},
        {"font colour", AssetPaths::glyphFontColourLarge, AssetPaths::glyphFontColourCompact, 1},
        {"help", AssetPaths::glyphHelpLarge, AssetPaths::glyphHelpCompact, 2},
        {"about", AssetPaths::glyphAboutLarge, AssetPaths::glyphAboutCompact, 2},
        {"home page", AssetPaths::glyphHomePageLarge, AssetPaths::glyphHomePageCompact, 2},
        {"exit", AssetPaths::glyphExitLarge, AssetPaths::glyphExitCompact, 1},
    };
    // With 2 images "contents" must be 44x22 large and 32x16 compact; "back", with 1, must be
    // 22x22 and 16x16.
    for (const auto& g : glyphs) {
        QTest::addRow("%s large", g.name) << QString(g.large) << QSize(22 * g.images, 22);
        QTest::addRow("%s compact", g.name) << QString(g.compact) << QSize(16 * g.images, 16);
    }
    for (int i = 0; i < AssetPaths::imageListCount; ++i)
        QTest::addRow("image list %d", i) << AssetPaths::imageListEntry(i) << QSize(16, 16);
}

void TestAssets::assetsLoadWithTheirSizes() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    // A failed load gives a null image. Testing that first makes the failure name the path instead
    // of showing a size mismatch.
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
}

void TestAssets::skinParsesAndFindsItsImages() {
    QFile file(skinPath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(skinPath()));
    const QString sheet = QString::fromLatin1(file.readAll());
    // Style sheets write the C++ "::" as "--", so this is the selector for app::ThemeSpeedButton.
    QVERIFY(sheet.contains(QStringLiteral("app--ThemeSpeedButton")));

    // The capture is everything between the parentheses, quotes included, so the sheet has to
    // write its paths unquoted for the lookup below to find them.
    const QRegularExpression url(QStringLiteral(R"(url\(([^)]+)\))"));
    int urls = 0;
    for (const auto& match : url.globalMatch(sheet)) {
        ++urls;
        QVERIFY2(QFile::exists(match.captured(1)), qPrintable(match.captured(1)));
    }
    // Without this, a sheet with no url() at all would pass the loop unchecked.
    QVERIFY(urls > 0);

    // Qt reports a sheet it cannot parse only as a warning when it applies it.
    QWidget window;
    window.setObjectName(QStringLiteral("Main"));
    // The widgets are children of the window, so the one sheet set on it reaches them, and they
    // are deleted with it.
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("RzPageControl1"));
    tabs->addTab(new QTreeWidget, QStringLiteral("目  录"));
    new ThemeSpeedButton(&window);
    new NamedColorBox(&window);
    new QLineEdit(&window);
    new QProgressBar(&window);
    g_warnings.clear();
    // Installed only after the widgets are built, so that warnings from their construction are not
    // blamed on the sheet.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    window.setStyleSheet(sheet);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The menu has no parent and so inherits nothing from the window: it needs the sheet itself,
    // and ensurePolished() applies it without popping the menu up.
    QMenu menu;
    menu.setStyleSheet(sheet);
    menu.addAction(QStringLiteral("复制"));
    menu.ensurePolished();
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
