/*
 * Tests the toolbar and status bar widgets through their properties and the pixels they paint. The
 * painting tests draw a widget over a known colour with render() and then either sample single
 * pixels or let inkColumns() reduce the picture to the horizontal span that was painted. The clock
 * and speed button tests look at texts, sizes, icons and tooltips instead. Tests build their own
 * widgets and share none; the one piece of global state changed for a test, the default locale, is
 * put back within it.
 */
#include <QApplication>
#include <QDate>
#include <QHelpEvent>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include "app/asset_paths.h"
#include "app/border_separator.h"
#include "app/clock_status.h"
#include "app/glyph_status.h"
#include "app/marquee_status.h"
#include "app/theme_speed_button.h"

using namespace app;

namespace {

// DrawChildren alone leaves out DrawWindowBackground, so pixels the widget does not paint keep
// `background` and can be told from ink.
QImage render(QWidget& widget, const QColor& background) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Columns [first, last] of the image that hold a pixel other than the background.
std::pair<int, int> inkColumns(const QImage& image, const QColor& background) {
    // Both stay -1 when nothing was painted. One differing pixel settles a column, hence the
    // break. Ink in columns 5, 6 and 9 gives {5, 9}; the gap between is not reported.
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

// With side 24 the pixmap is 48x24, red in columns 0 to 23 and blue in 24 to 47 for those colours.
// The two squares cover it fully, which matters because a new QPixmap has undefined content.
QPixmap twoTone(const QColor& left, const QColor& right, int side) {
    QPixmap pixmap(2 * side, side);
    QPainter p(&pixmap);
    p.fillRect(0, 0, side, side, left);
    p.fillRect(side, 0, side, side, right);
    return pixmap;
}

}  // namespace

class TestBarWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AssetPaths::init(); }

    void marqueeSteps_data();
    void marqueeSteps();
    void marqueePaintsAtOffset();
    void clockShowsLongDate();
    void clockPaneShowsTheWholeDate_data();
    void clockPaneShowsTheWholeDate();
    void glyphStatusDrawsGlyphThenCaption();
    void speedButtonSplitsGlyphs_data();
    void speedButtonSplitsGlyphs();
    void speedButtonHintOnlyWhenShown();
    void speedButtonAccessibleName_data();
    void speedButtonAccessibleName();
    void separatorDrawsOnlyRightEdge();
};

void TestBarWidgets::marqueeSteps_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("short text") << 120 << QStringLiteral("abc");
    QTest::newRow("text wider than pane") << 40 << QStringLiteral("a much longer marquee line");
    QTest::newRow("chinese") << 300 << QStringLiteral("欢迎使用 Quillmere");
}

// The offset counts steps from the right edge and wraps after pane width plus text width. A 120
// pane with a text 20 wide would run through 0 to 139 and be at 0 again on step 140. The test
// never enters the event loop, so no timer can add steps between the checks.
void TestBarWidgets::marqueeSteps() {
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
    // A new text restarts the scroll: the offset of 2 reached just before must not carry over.
    marquee.setText(QStringLiteral("new"));
    QCOMPARE(marquee.offset(), 0);
}

void TestBarWidgets::marqueePaintsAtOffset() {
    MarqueeStatus marquee;
    marquee.resize(200, 19);
    marquee.setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"));
    // The steps below depend on this: with more than 40 the period exceeds 240, so 230 steps do
    // not wrap, and a text starting at 170 runs past the right edge at 199.
    QVERIFY(marquee.textWidth() > 40);
    const QColor white(Qt::white);
    QCOMPARE(inkColumns(render(marquee, white), white).first, -1);  // not yet in
    // After 30 steps the text starts at 200 - 30 = 170. Up to 172 is accepted, since a glyph's ink
    // may begin a little right of its origin.
    for (int i = 0; i < 30; ++i) marquee.step();
    const auto entering = inkColumns(render(marquee, white), white);
    QVERIFY2(entering.first >= 170 && entering.first <= 172,
             qPrintable(QString::number(entering.first)));
    QCOMPARE(entering.second, 199);
    // 230 steps in all put the text's start at 200 - 230 = -30, so ink is cut off at column 0 and
    // ends near textWidth - 30.
    for (int i = 0; i < 200; ++i) marquee.step();
    const auto leaving = inkColumns(render(marquee, white), white);
    QCOMPARE(leaving.first, 0);
    QVERIFY(leaving.second < marquee.textWidth() - 30 + 1);
}

void TestBarWidgets::clockShowsLongDate() {
    const QString before = ClockStatus::todayText();
    ClockStatus clock;
    const QString after = ClockStatus::todayText();
    QVERIFY(clock.text() == before || clock.text() == after);  // midnight may pass in between
    QCOMPARE(before, QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat));
    QCOMPARE(clock.alignment(), Qt::AlignCenter);
    QCOMPARE(clock.interval(), 100);
    // A marker text shows that refresh() really writes the date again; the constructor's text
    // would have matched anyway.
    clock.setText(QStringLiteral("stale"));
    clock.refresh();
    QVERIFY(clock.text() != QStringLiteral("stale"));
}

void TestBarWidgets::clockPaneShowsTheWholeDate_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << 9;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << 9;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << 9;
    QTest::newRow("English, large font") << QLocale(QLocale::English, QLocale::UnitedStates) << 16;
    QTest::newRow("a short date, small font") << QLocale(QLocale::Japanese, QLocale::Japan) << 5;
}

// The pane is 114 wide as the window sets it, and wider only when the date
// in the reader's language would not fit.
void TestBarWidgets::clockPaneShowsTheWholeDate() {
    QFETCH(QLocale, locale);
    QFETCH(int, pointSize);
    // A default-constructed QLocale copies the current default, which makes it the value to
    // restore.
    const QLocale saved;
    // Set before the clock is created and kept until it has been shown, so the date is formatted
    // in this locale throughout.
    QLocale::setDefault(locale);
    QWidget bar;
    auto* clock = new ClockStatus(&bar);
    // The fixed width comes before the font change, so the clock must widen past a maximum already
    // set when the larger font makes the date too long.
    clock->setMinimumWidth(114);
    clock->setMaximumWidth(114);
    QFont font = clock->font();
    font.setPointSize(pointSize);
    clock->setFont(font);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QLocale::setDefault(saved);

    QCOMPARE(clock->text(), locale.toString(QDate::currentDate(), QLocale::LongFormat));
    const int textWidth = clock->fontMetrics().horizontalAdvance(clock->text());
    QVERIFY2(clock->width() >= textWidth,
             qPrintable(QStringLiteral("%1 < %2").arg(clock->width()).arg(textWidth)));
    QVERIFY(clock->width() >= 114);
    // An exact 114 is demanded only when the text leaves 6 pixels to spare: a text of 100 must
    // give 114, while one of 110 may give a wider pane.
    if (textWidth + 6 <= 114) QCOMPARE(clock->width(), 114);
}

void TestBarWidgets::glyphStatusDrawsGlyphThenCaption() {
    GlyphStatus status;
    status.resize(369, 19);
    // Larger than the 16x16 the pane must show, so the glyph has to be scaled down rather than
    // cropped or drawn at full size.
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
    // QRect::right() is the last column inside the rectangle, so right() + 1 is the first one past
    // the glyph.
    QCOMPARE(image.pixelColor(status.glyphRect().right() + 1, 9), white);
    // Caption ink lies right of the glyph only.
    QImage caption = image.copy(status.captionRect());
    QVERIFY(inkColumns(caption, white).first >= 0);
    // The columns strictly between glyph and caption. With the glyph ending at 17 and the caption
    // starting at 21, the width is 21 - 17 - 1 = 3, columns 18 to 20.
    QImage gap =
        image.copy(QRect(status.glyphRect().right() + 1, 0,
                         status.captionRect().left() - status.glyphRect().right() - 1, 19));
    QCOMPARE(inkColumns(gap, white).first, -1);
}

void TestBarWidgets::speedButtonSplitsGlyphs_data() {
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("countFirst");
    QTest::newRow("two images, glyph first") << 2 << false;
    QTest::newRow("two images, count first") << 2 << true;
    QTest::newRow("one image") << 1 << false;
}

// The number of images may be set before or after the glyph, and the split must come out the same.
// One 48x24 pixmap serves as two 24x24 images or as a single 48x24 one.
void TestBarWidgets::speedButtonSplitsGlyphs() {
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
    // Samples near both ends tell whether the pixmap was split. With two images the right sample
    // is at 22, still in the red half; with one it is at 46, in the blue half.
    QCOMPARE(normal.pixelColor(2, 12), QColor(Qt::red));
    QCOMPARE(normal.pixelColor(image.width() - 2, 12),
             images == 2 ? QColor(Qt::red) : QColor(Qt::blue));
    if (images == 2) {
        // The second image serves the disabled state, so both ends must be blue.
        const QImage disabled = button.icon().pixmap(image, QIcon::Disabled).toImage();
        QCOMPARE(disabled.pixelColor(2, 12), QColor(Qt::blue));
        QCOMPARE(disabled.pixelColor(20, 12), QColor(Qt::blue));
    }
}

// The hint is stored as the tooltip in either case; setShowHint() decides only whether a tooltip
// event brings it up.
void TestBarWidgets::speedButtonHintOnlyWhenShown() {
    for (const bool show : {true, false}) {
        ThemeSpeedButton button;
        button.setHint(QStringLiteral("打印预览"));
        button.setShowHint(show);
        QCOMPARE(button.toolTip(), QStringLiteral("打印预览"));
        button.resize(49, 41);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The tooltip is shared by the whole application and may hide with a delay, so wait until
        // it is gone or an old one would count as this button's.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // Sent directly to the button, so the result does not depend on the mouse position or the
        // hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), button.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&button, &help);
        QCOMPARE(QToolTip::isVisible(), show);
        if (show) QCOMPARE(QToolTip::text(), QStringLiteral("打印预览"));
        QToolTip::hideText();
    }
}

void TestBarWidgets::speedButtonAccessibleName_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("name");
    QTest::newRow("caption wins") << QStringLiteral("预 览") << QStringLiteral("打印预览")
                                  << QStringLiteral("预 览");
    QTest::newRow("glyph only: hint") << QString() << QStringLiteral("在目录中搜索(大小写敏感)")
                                      << QStringLiteral("在目录中搜索(大小写敏感)");
    QTest::newRow("no hint") << QStringLiteral("主  页") << QString() << QStringLiteral("主  页");
}

void TestBarWidgets::speedButtonAccessibleName() {
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, name);
    ThemeSpeedButton button;
    button.setHint(hint);
    button.setText(caption);
    // The name is read only after polishing, when caption and hint are both set. The second button
    // sets them in the opposite order.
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

void TestBarWidgets::separatorDrawsOnlyRightEdge() {
    BorderSeparator separator;
    // At 8 wide, columns 0 to 5 must stay untouched, 6 be the dark line and 7 the light one. Rows
    // 0, 20 and 40 are the top, middle and bottom of the 41.
    separator.resize(8, 41);
    const QColor magenta(255, 0, 255);
    const QImage image = render(separator, magenta);
    for (int y : {0, 20, 40}) {
        for (int x = 0; x < 6; ++x) QCOMPARE(image.pixelColor(x, y), magenta);
        QCOMPARE(image.pixelColor(6, y).rgb(), separator.palette().color(QPalette::Dark).rgb());
        QCOMPARE(image.pixelColor(7, y).rgb(), separator.palette().color(QPalette::Light).rgb());
    }
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestBarWidgets)
#include "tst_bar_widgets.moc"
