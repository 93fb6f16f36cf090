#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include "app/asset_paths.h"
#include "app/border_separator.h"
#include "app/clock_status.h"
#include "app/glyph_status.h"
#include "app/marquee_status.h"
#include "app/named_color_box.h"
#include "app/percent_splitter.h"
#include "app/theme_speed_button.h"

using namespace app;

namespace {

// A splitter with two plain panes, placed as a form places them.
struct SplitterFixture {
    PercentSplitter splitter;
    QWidget* left;
    QWidget* right;
    SplitterFixture(int width, int height = 400) {
        left = new QWidget(&splitter);
        right = new QWidget(&splitter);
        splitter.resize(width, height);
        // A hidden window hears of its size only when it is shown.
        splitter.show();
    }
};

QImage render(QWidget& widget, const QColor& background) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Columns [first, last] of the image that hold a pixel other than the background.
std::pair<int, int> inkColumns(const QImage& image, const QColor& background) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

QPixmap twoTone(const QColor& left, const QColor& right, int side) {
    QPixmap pixmap(2 * side, side);
    QPainter p(&pixmap);
    p.fillRect(0, 0, side, side, left);
    p.fillRect(side, 0, side, side, right);
    return pixmap;
}

QString skinPath() {
    return QDir::cleanPath(QStringLiteral(QM_SAMPLE_SOURCE "/images/mxskin.skn"));
}

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg) g_warnings.append(message);
}

}  // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AssetPaths::init(); }

    void splitterAdoptsFormChildrenAsPanes();
    void percentPlacesBar_data();
    void percentPlacesBar();
    void positionKeptOnResizeBeforePercent();
    void percentKeptOnResize_data();
    void percentKeptOnResize();
    void percentZeroCollapses();
    void hotSpotCollapsesAndRestores_data();
    void hotSpotCollapsesAndRestores();
    void dragMovesOnlyOnRelease();
    void dragOutlineStaysInside();
    void escapeCancelsDrag();

    void colorBoxListsExactlyTheNamedColours();
    void colorBoxSystemColoursFollowPalette();
    void colorBoxSetSelectedIsSilent_data();
    void colorBoxSetSelectedIsSilent();
    void colorBoxUserPickEmitsOnce_data();
    void colorBoxUserPickEmitsOnce();

    void marqueeSteps_data();
    void marqueeSteps();
    void marqueePaintsAtOffset();
    void clockShowsLongDate();
    void glyphStatusDrawsGlyphThenCaption();
    void speedButtonSplitsGlyphs_data();
    void speedButtonSplitsGlyphs();
    void speedButtonHintOnlyWhenShown();
    void speedButtonAccessibleName_data();
    void speedButtonAccessibleName();
    void separatorDrawsOnlyRightEdge();

    void assetsLoadWithTheirSizes_data();
    void assetsLoadWithTheirSizes();
    void skinParsesAndFindsItsImages();
};

void TestWidgets::splitterAdoptsFormChildrenAsPanes() {
    SplitterFixture f(800);
    QCOMPARE(f.splitter.pane1(), f.left);
    QCOMPARE(f.splitter.pane2(), f.right);
    QCOMPARE(f.left->geometry(), QRect(0, 0, 217, 400));
    QCOMPARE(f.right->geometry(), QRect(224, 0, 800 - 224, 400));

    // A third child is no pane; a pane given from code replaces the old one.
    auto* extra = new QWidget(&f.splitter);
    QCOMPARE(f.splitter.pane2(), f.right);
    f.splitter.setPane2(extra);
    QCOMPARE(f.splitter.pane2(), extra);
    QCOMPARE(extra->geometry(), QRect(224, 0, 576, 400));
    delete f.left;
    QCOMPARE(f.splitter.pane1(), nullptr);
}

void TestWidgets::percentPlacesBar_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("position");
    // position = round(percent / 100 * (width - 3))
    QTest::newRow("form width, 26 %") << 800 << 26 << 207;   // 207.22
    QTest::newRow("rounds up") << 1000 << 20 << 199;          // 199.4
    QTest::newRow("rounds up at .7") << 333 << 33 << 109;     // 108.9
    QTest::newRow("exact half of 1003") << 1003 << 50 << 500;
    QTest::newRow("all of it") << 640 << 100 << 637;
    QTest::newRow("ten percent") << 1280 << 10 << 128;        // 127.7
    QTest::newRow("over 100 is 100") << 500 << 150 << 497;
}

void TestWidgets::percentPlacesBar() {
    QFETCH(int, width);
    QFETCH(int, percent);
    QFETCH(int, position);
    SplitterFixture f(width);
    f.splitter.setPercent(percent);
    QCOMPARE(f.splitter.position(), position);
    QCOMPARE(f.splitter.percent(), std::min(percent, 100));
    QVERIFY(f.splitter.usePercent());
    QCOMPARE(f.left->width(), std::min(position, width));
    QCOMPARE(f.right->x(), position + 7);
}

void TestWidgets::positionKeptOnResizeBeforePercent() {
    SplitterFixture f(800);
    f.splitter.setPosition(217);
    f.splitter.setInitialPercent(26);
    for (const int width : {1200, 600, 1920, 300}) {
        f.splitter.resize(width, 400);
        QCOMPARE(f.splitter.position(), 217);
        QCOMPARE(f.left->width(), 217);
        QCOMPARE(f.right->geometry(), QRect(224, 0, std::max(0, width - 224), 400));
    }
    // The stored share is what a reader of percent() sees; it moved nothing.
    QCOMPARE(f.splitter.percent(), 26);
    QVERIFY(!f.splitter.usePercent());
}

void TestWidgets::percentKeptOnResize_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("position");
    QTest::newRow("20 % at 1200") << 20 << 1200 << 239;  // 239.4
    QTest::newRow("26 % at 1920") << 26 << 1920 << 498;  // 498.42
    QTest::newRow("50 % at 603") << 50 << 603 << 300;
    QTest::newRow("0 % at 1000") << 0 << 1000 << 0;
}

void TestWidgets::percentKeptOnResize() {
    QFETCH(int, percent);
    QFETCH(int, newWidth);
    QFETCH(int, position);
    SplitterFixture f(800);
    f.splitter.setPercent(percent);
    f.splitter.resize(newWidth, 400);
    QCOMPARE(f.splitter.position(), position);
    QCOMPARE(f.left->width(), position);
    QCOMPARE(f.splitter.percent(), percent);
}

void TestWidgets::percentZeroCollapses() {
    SplitterFixture f(800);
    f.splitter.setPercent(0);
    QCOMPARE(f.splitter.position(), 0);
    QCOMPARE(f.left->width(), 0);
    QCOMPARE(f.right->geometry(), QRect(7, 0, 793, 400));
    QCOMPARE(f.splitter.percent(), 0);
}

void TestWidgets::hotSpotCollapsesAndRestores_data() {
    QTest::addColumn<bool>("percentMode");
    QTest::addColumn<int>("open");
    QTest::newRow("fixed width") << false << 217;
    QTest::newRow("keeping a share") << true << 207;
}

void TestWidgets::hotSpotCollapsesAndRestores() {
    QFETCH(bool, percentMode);
    QFETCH(int, open);
    SplitterFixture f(800);
    f.splitter.setInitialPercent(26);
    if (percentMode) f.splitter.setPercent(26);
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QCOMPARE(f.splitter.position(), open);

    const QRect spot = f.splitter.hotSpotRect();
    QVERIFY(spot.isValid());
    QCOMPARE(spot.top() + spot.bottom(), f.splitter.height() - 1);  // centred on the bar
    QVERIFY(f.splitter.barRect().contains(spot));

    QTest::mouseClick(&f.splitter, Qt::LeftButton, {}, spot.center());
    QCOMPARE(f.splitter.position(), 0);
    QCOMPARE(f.left->width(), 0);
    QCOMPARE(f.splitter.percent(), 0);  // so the contents button then reopens it

    QTest::mouseClick(&f.splitter, Qt::LeftButton, {}, f.splitter.hotSpotRect().center());
    QCOMPARE(f.splitter.position(), open);
    QCOMPARE(f.left->width(), open);

    // A click on the bar away from the hot spot toggles nothing.
    QTest::mouseClick(&f.splitter, Qt::LeftButton, {}, QPoint(open + 3, 5));
    QCOMPARE(f.splitter.position(), open);
}

void TestWidgets::dragMovesOnlyOnRelease() {
    SplitterFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QSignalSpy moved(&f.splitter, &PercentSplitter::positionChanged);

    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, QPoint(220, 20));
    QVERIFY(f.splitter.isDragging());
    QTest::mouseMove(&f.splitter, QPoint(400, 30));
    // The grab point keeps its place on the bar: 3 pixels in.
    QCOMPARE(f.splitter.dragOutline(), QRect(397, 0, 7, 400));
    QCOMPARE(f.splitter.position(), 217);
    QCOMPARE(f.left->width(), 217);
    QCOMPARE(moved.count(), 0);

    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, QPoint(400, 30));
    QVERIFY(!f.splitter.isDragging());
    QCOMPARE(f.splitter.position(), 397);
    QCOMPARE(f.left->width(), 397);
    QCOMPARE(f.right->x(), 404);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(f.splitter.percent(), 50);  // 397 of 797

    // In fixed mode the dragged width is then kept on resize.
    f.splitter.resize(1000, 400);
    QCOMPARE(f.splitter.position(), 397);
}

void TestWidgets::dragOutlineStaysInside() {
    SplitterFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, QPoint(218, 20));
    QTest::mouseMove(&f.splitter, QPoint(5000, 30));
    QCOMPARE(f.splitter.dragOutline().x(), 793);
    QTest::mouseMove(&f.splitter, QPoint(-50, 30));
    QCOMPARE(f.splitter.dragOutline().x(), 0);
    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, QPoint(-50, 30));
    QCOMPARE(f.splitter.position(), 0);
}

void TestWidgets::escapeCancelsDrag() {
    SplitterFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, QPoint(220, 20));
    QTest::mouseMove(&f.splitter, QPoint(500, 30));
    QTest::keyClick(&f.splitter, Qt::Key_Escape);
    QVERIFY(!f.splitter.isDragging());
    QVERIFY(f.splitter.dragOutline().isNull());
    QTest::mouseMove(&f.splitter, QPoint(600, 30));
    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, QPoint(600, 30));
    QCOMPARE(f.splitter.position(), 217);
    QCOMPARE(f.left->width(), 217);
}

void TestWidgets::colorBoxListsExactlyTheNamedColours() {
    NamedColorBox box;
    const QStringList expected{
        QStringLiteral("Black"), QStringLiteral("Maroon"), QStringLiteral("Green"),
        QStringLiteral("Olive"), QStringLiteral("Navy"), QStringLiteral("Purple"),
        QStringLiteral("Teal"), QStringLiteral("Gray"), QStringLiteral("Silver"),
        QStringLiteral("Red"), QStringLiteral("Lime"), QStringLiteral("Yellow"),
        QStringLiteral("Blue"), QStringLiteral("Fuchsia"), QStringLiteral("Aqua"),
        QStringLiteral("White"), QStringLiteral("Money Green"), QStringLiteral("Sky Blue"),
        QStringLiteral("Cream"), QStringLiteral("Medium Gray"), QStringLiteral("Scroll Bar"),
        QStringLiteral("Background"), QStringLiteral("Active Caption"),
        QStringLiteral("Inactive Caption"), QStringLiteral("Menu Background"),
        QStringLiteral("Window Background"), QStringLiteral("Window Frame"),
        QStringLiteral("Menu Text"), QStringLiteral("Window Text"), QStringLiteral("Caption Text"),
        QStringLiteral("Active Border"), QStringLiteral("Inactive Border"),
        QStringLiteral("Application Workspace"), QStringLiteral("Highlight Background"),
        QStringLiteral("Highlight Text"), QStringLiteral("Button Face"),
        QStringLiteral("Button Shadow"), QStringLiteral("Gray Text"), QStringLiteral("Button Text"),
        QStringLiteral("Inactive Caption Text"), QStringLiteral("Button Highlight"),
        QStringLiteral("3D Dark Shadow"), QStringLiteral("3D Light"), QStringLiteral("Info Text"),
        QStringLiteral("Info Background"), QStringLiteral("Hot Light"),
        QStringLiteral("Menu Highlight"), QStringLiteral("Menu Bar")};
    QStringList names;
    for (int i = 0; i < box.count(); ++i) {
        names.append(box.itemText(i));
        QVERIFY2(box.colorAt(i).isValid(), qPrintable(box.itemText(i)));
        QVERIFY(!box.itemIcon(i).isNull());
    }
    QCOMPARE(names, expected);
    QVERIFY(!box.isEditable());
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.colorAt(0), QColor(0, 0, 0));
    QCOMPARE(box.colorAt(16), QColor(192, 220, 192));
    QCOMPARE(box.colorAt(19), QColor(160, 160, 164));
}

void TestWidgets::colorBoxSystemColoursFollowPalette() {
    const QPalette saved = QGuiApplication::palette();
    QWidget window;
    NamedColorBox& box = *new NamedColorBox(&window);
    const int face = box.findText(QStringLiteral("Button Face"));
    const int info = box.findText(QStringLiteral("Info Background"));
    QCOMPARE(box.colorAt(face), saved.color(QPalette::Active, QPalette::Button));

    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(1, 2, 3));
    changed.setColor(QPalette::ToolTipBase, QColor(4, 5, 6));
    QApplication::setPalette(changed);
    QCOMPARE(box.colorAt(face), QColor(1, 2, 3));
    QCOMPARE(box.colorAt(info), QColor(4, 5, 6));
    QApplication::setPalette(saved);
    QCOMPARE(box.colorAt(face), saved.color(QPalette::Active, QPalette::Button));
}

void TestWidgets::colorBoxSetSelectedIsSilent_data() {
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("shown");
    QTest::newRow("standard") << QColor(128, 0, 0) << QStringLiteral("Maroon");
    QTest::newRow("extended") << QColor(166, 202, 240) << QStringLiteral("Sky Blue");
    QTest::newRow("first of equal colours") << QColor(255, 255, 255) << QStringLiteral("White");
    QTest::newRow("viewer start colour 16775416") << QColor(248, 248, 255) << QString();
    QTest::newRow("invalid colour") << QColor() << QString();
}

void TestWidgets::colorBoxSetSelectedIsSilent() {
    QFETCH(QColor, color);
    QFETCH(QString, shown);
    NamedColorBox box;
    box.setCurrentIndex(3);
    QSignalSpy changed(&box, &NamedColorBox::colorChanged);
    QSignalSpy index(&box, &QComboBox::currentIndexChanged);
    box.setSelected(color);
    QCOMPARE(box.currentText(), shown);
    if (shown.isEmpty()) {
        QCOMPARE(box.currentIndex(), -1);
        QVERIFY(!box.selected().isValid());
    } else {
        QCOMPARE(box.currentIndex(), box.findText(shown));
        QCOMPARE(box.selected(), color);
    }
    QCOMPARE(changed.count(), 0);
    QCOMPARE(index.count(), 0);
}

void TestWidgets::colorBoxUserPickEmitsOnce_data() {
    QTest::addColumn<bool>("popup");
    QTest::newRow("arrow key") << false;
    QTest::newRow("click in the list") << true;
}

void TestWidgets::colorBoxUserPickEmitsOnce() {
    QFETCH(bool, popup);
    NamedColorBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setSelected(QColor(0, 0, 128));  // Navy, index 4
    QSignalSpy changed(&box, &NamedColorBox::colorChanged);
    if (popup) {
        box.showPopup();
        QAbstractItemView* list = box.view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex red = list->model()->index(9, 0);
        list->scrollTo(red);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(red).center());
        QTRY_VERIFY(!list->window()->isVisible());
        QCOMPARE(box.selected(), QColor(255, 0, 0));
    } else {
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.selected(), QColor(128, 0, 128));  // Purple follows Navy
    }
    QCOMPARE(changed.count(), 1);
}

void TestWidgets::marqueeSteps_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("short text") << 120 << QStringLiteral("abc");
    QTest::newRow("text wider than pane") << 40 << QStringLiteral("a much longer marquee line");
    QTest::newRow("chinese") << 300 << QStringLiteral("欢迎使用 Quillmere");
}

void TestWidgets::marqueeSteps() {
    QFETCH(int, width);
    QFETCH(QString, text);
    MarqueeStatus marquee;
    marquee.resize(width, 19);
    marquee.setText(text);
    QCOMPARE(marquee.scrollDelay(), 50);
    QCOMPARE(marquee.offset(), 0);
    const int period = width + marquee.fontMetrics().horizontalAdvance(text);
    QCOMPARE(marquee.textWidth(), period - width);
    for (int i = 1; i < period; ++i) {
        marquee.step();
        QCOMPARE(marquee.offset(), i);
    }
    marquee.step();  // fully gone: back at the right edge
    QCOMPARE(marquee.offset(), 0);
    marquee.step();
    marquee.step();
    QCOMPARE(marquee.offset(), 2);
    marquee.setText(QStringLiteral("new"));
    QCOMPARE(marquee.offset(), 0);
}

void TestWidgets::marqueePaintsAtOffset() {
    MarqueeStatus marquee;
    marquee.resize(200, 19);
    marquee.setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"));
    QVERIFY(marquee.textWidth() > 40);
    const QColor white(Qt::white);
    QCOMPARE(inkColumns(render(marquee, white), white).first, -1);  // not yet in
    for (int i = 0; i < 30; ++i) marquee.step();
    const auto entering = inkColumns(render(marquee, white), white);
    QVERIFY2(entering.first >= 170 && entering.first <= 172, qPrintable(QString::number(entering.first)));
    QCOMPARE(entering.second, 199);
    for (int i = 0; i < 200; ++i) marquee.step();
    const auto leaving = inkColumns(render(marquee, white), white);
    QCOMPARE(leaving.first, 0);
    QVERIFY(leaving.second < marquee.textWidth() - 30 + 1);
}

void TestWidgets::clockShowsLongDate() {
    const QString before = ClockStatus::todayText();
    ClockStatus clock;
    const QString after = ClockStatus::todayText();
    QVERIFY(clock.text() == before || clock.text() == after);  // midnight may pass in between
    QCOMPARE(before, QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat));
    QCOMPARE(clock.alignment(), Qt::AlignCenter);
    QCOMPARE(clock.interval(), 100);
    clock.setText(QStringLiteral("stale"));
    clock.refresh();
    QVERIFY(clock.text() != QStringLiteral("stale"));
}

void TestWidgets::glyphStatusDrawsGlyphThenCaption() {
    GlyphStatus status;
    status.resize(369, 19);
    QPixmap red(32, 32);
    red.fill(Qt::red);
    status.setGlyph(red);
    status.setCaption(QStringLiteral("Varnholt 技术服务"));
    QCOMPARE(status.caption(), QStringLiteral("Varnholt 技术服务"));
    QCOMPARE(status.glyphRect().size(), QSize(16, 16));
    QVERIFY(status.captionRect().left() > status.glyphRect().right());

    const QColor white(Qt::white);
    const QImage image = render(status, white);
    QCOMPARE(image.pixelColor(status.glyphRect().center()), QColor(Qt::red));
    QCOMPARE(image.pixelColor(status.glyphRect().right() + 1, 9), white);
    // Caption ink lies right of the glyph only.
    QImage caption = image.copy(status.captionRect());
    QVERIFY(inkColumns(caption, white).first >= 0);
    QImage gap = image.copy(QRect(status.glyphRect().right() + 1, 0,
                                  status.captionRect().left() - status.glyphRect().right() - 1, 19));
    QCOMPARE(inkColumns(gap, white).first, -1);
}

void TestWidgets::speedButtonSplitsGlyphs_data() {
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("countFirst");
    QTest::newRow("two images, glyph first") << 2 << false;
    QTest::newRow("two images, count first") << 2 << true;
    QTest::newRow("one image") << 1 << false;
}

void TestWidgets::speedButtonSplitsGlyphs() {
    QFETCH(int, images);
    QFETCH(bool, countFirst);
    ThemeSpeedButton button;
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(button.autoRaise());
    const QPixmap glyph = twoTone(Qt::red, Qt::blue, 24);
    if (countFirst) button.setNumGlyphs(images);
    button.setGlyph(glyph);
    if (!countFirst) button.setNumGlyphs(images);

    const QSize image(48 / images, 24);
    QCOMPARE(button.iconSize(), image);
    const QImage normal = button.icon().pixmap(image, QIcon::Normal).toImage();
    QCOMPARE(normal.size(), image);
    QCOMPARE(normal.pixelColor(2, 12), QColor(Qt::red));
    QCOMPARE(normal.pixelColor(image.width() - 2, 12), images == 2 ? QColor(Qt::red) : QColor(Qt::blue));
    if (images == 2) {
        const QImage disabled = button.icon().pixmap(image, QIcon::Disabled).toImage();
        QCOMPARE(disabled.pixelColor(2, 12), QColor(Qt::blue));
        QCOMPARE(disabled.pixelColor(20, 12), QColor(Qt::blue));
    }
}

void TestWidgets::speedButtonHintOnlyWhenShown() {
    for (const bool show : {true, false}) {
        ThemeSpeedButton button;
        button.setHint(QStringLiteral("打印预览"));
        button.setShowHint(show);
        QCOMPARE(button.toolTip(), QStringLiteral("打印预览"));
        button.resize(49, 41);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), button.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&button, &help);
        QCOMPARE(QToolTip::isVisible(), show);
        if (show) QCOMPARE(QToolTip::text(), QStringLiteral("打印预览"));
        QToolTip::hideText();
    }
}

void TestWidgets::speedButtonAccessibleName_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("name");
    QTest::newRow("caption wins") << QStringLiteral("预 览") << QStringLiteral("打印预览")
                                  << QStringLiteral("预 览");
    QTest::newRow("glyph only: hint") << QString() << QStringLiteral("在目录中搜索(大小写敏感)")
                                      << QStringLiteral("在目录中搜索(大小写敏感)");
    QTest::newRow("no hint") << QStringLiteral("主  页") << QString() << QStringLiteral("主  页");
}

void TestWidgets::speedButtonAccessibleName() {
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, name);
    ThemeSpeedButton button;
    button.setHint(hint);
    button.setText(caption);
    button.ensurePolished();
    QCOMPARE(button.accessibleName(), name);

    // A name set by the form stays.
    ThemeSpeedButton named;
    named.setAccessibleName(QStringLiteral("given"));
    named.setText(caption);
    named.setHint(hint);
    named.ensurePolished();
    QCOMPARE(named.accessibleName(), QStringLiteral("given"));
}

void TestWidgets::separatorDrawsOnlyRightEdge() {
    BorderSeparator separator;
    separator.resize(8, 41);
    const QColor magenta(255, 0, 255);
    const QImage image = render(separator, magenta);
    for (int y : {0, 20, 40}) {
        for (int x = 0; x < 6; ++x) QCOMPARE(image.pixelColor(x, y), magenta);
        QCOMPARE(image.pixelColor(6, y).rgb(), separator.palette().color(QPalette::Dark).rgb());
        QCOMPARE(image.pixelColor(7, y).rgb(), separator.palette().color(QPalette::Light).rgb());
    }
}

void TestWidgets::assetsLoadWithTheirSizes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("header strip") << QString(AssetPaths::headerStrip) << QSize(1014, 58);
    QTest::newRow("title band") << QString(AssetPaths::titleBand) << QSize(992, 49);
    QTest::newRow("band contents") << QString(AssetPaths::bandContents) << QSize(283, 24);
    QTest::newRow("band title search") << QString(AssetPaths::bandTitleSearch) << QSize(283, 24);
    QTest::newRow("band content search") << QString(AssetPaths::bandContentSearch) << QSize(283, 24);
    QTest::newRow("edge line") << QString(AssetPaths::edgeLine) << QSize(7, 600);
    QTest::newRow("about picture") << QString(AssetPaths::aboutPicture) << QSize(580, 383);
    QTest::newRow("icon 32") << QString(AssetPaths::appIcon32) << QSize(32, 32);
    QTest::newRow("icon 16") << QString(AssetPaths::appIcon16) << QSize(16, 16);
    QTest::newRow("search") << QString(AssetPaths::glyphSearch) << QSize(20, 20);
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
    for (const auto& g : glyphs) {
        QTest::addRow("%s large", g.name) << QString(g.large) << QSize(22 * g.images, 22);
        QTest::addRow("%s compact", g.name) << QString(g.compact) << QSize(16 * g.images, 16);
    }
    for (int i = 0; i < AssetPaths::imageListCount; ++i)
        QTest::addRow("image list %d", i) << AssetPaths::imageListEntry(i) << QSize(16, 16);
}

void TestWidgets::assetsLoadWithTheirSizes() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
}

void TestWidgets::skinParsesAndFindsItsImages() {
    QFile file(skinPath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(skinPath()));
    const QString sheet = QString::fromLatin1(file.readAll());
    QVERIFY(sheet.contains(QStringLiteral("app--ThemeSpeedButton")));

    const QRegularExpression url(QStringLiteral(R"(url\(([^)]+)\))"));
    int urls = 0;
    for (const auto& match : url.globalMatch(sheet)) {
        ++urls;
        QVERIFY2(QFile::exists(match.captured(1)), qPrintable(match.captured(1)));
    }
    QVERIFY(urls > 0);

    // Qt reports a sheet it cannot parse only as a warning when it applies it.
    QWidget window;
    window.setObjectName(QStringLiteral("Main"));
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("RzPageControl1"));
    tabs->addTab(new QTreeWidget, QStringLiteral("目  录"));
    new ThemeSpeedButton(&window);
    new NamedColorBox(&window);
    new QLineEdit(&window);
    new QProgressBar(&window);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    window.setStyleSheet(sheet);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenu menu;
    menu.setStyleSheet(sheet);
    menu.addAction(QStringLiteral("复制"));
    menu.ensurePolished();
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
