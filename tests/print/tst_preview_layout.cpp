// The preview's arithmetic: zoom by list item, the layout pass, the zoom
// text, click zoom limits and the grid.

#include <QLocale>
#include <QtTest>

#include "print/preview_layout.h"

namespace pv = print::preview;

namespace {

// Builds a sheet with an unprintable edge of a sixth of an inch on each side. At 600 pixels per
// inch the offset is 100 and the printable size is 200 less than the sheet, so A4's 4961 becomes
// 4761.
print::PageGeometry sheet(int width, int height, int dpi) {
    print::PageGeometry g;
    g.resolutionX = g.resolutionY = dpi;
    g.physicalWidth = width;
    g.physicalHeight = height;
    g.offsetX = g.offsetY = dpi / 6;
    g.printableWidth = width - dpi / 3;
    g.printableHeight = height - dpi / 3;
    return g;
}

// A4 and US Letter at 600 pixels per inch.
const print::PageGeometry kA4 = sheet(4961, 7016, 600);
// 8.5 x 11 inches give whole pixels here, and the 8.5 is what puts the grid's rounding on an exact
// half.
const print::PageGeometry kLetter = sheet(5100, 6600, 600);

}  // namespace

// Lets QVariant carry the struct, which addColumn and QFETCH need. The macro has to stand at
// global scope and before the first use as a column.
Q_DECLARE_METATYPE(print::PageGeometry)

class TestPreviewLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoomByItem_data();
    void zoomByItem();
    void layoutPass_data();
    void layoutPass();
    void zoomText_data();
    void zoomText();
    void clickZoom_data();
    void clickZoom();
    void clicksStopAtTheLimits();
    void gridLines_data();
    void gridLines();
};

// Items 0 and 1 fit the page, 2 keeps the current zoom, 3 to 11 are fixed, and an index outside
// the list gives 1.0. Fitting leaves 20 pixels free: for the height, 480 / 96 = 5 inches over
// 11.693 inches of paper is about 0.4276.
void TestPreviewLayout::zoomByItem_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<print::PageGeometry>("geometry");
    QTest::addColumn<double>("expected");
    // A client area of 800 x 500 at 96 pixels per inch, the zoom before 0.33.
    QTest::newRow("fit to page") << 0 << kA4 << 480.0 / 96 / (7016.0 / 600);
    QTest::newRow("fit to width") << 1 << kA4 << 780.0 / 96 / (4961.0 / 600);
    QTest::newRow("custom keeps the zoom") << 2 << kA4 << 0.33;
    const double fixed[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    for (int i = 0; i < 9; ++i) QTest::addRow("item %d", i + 3) << i + 3 << kA4 << fixed[i];
    QTest::newRow("past the list") << 12 << kA4 << 1.0;
    QTest::newRow("no selection") << -1 << kA4 << 1.0;
    // Without pages there is no paper size to divide by, so both fits fall back to 1.0.
    QTest::newRow("fit to page, no pages") << 0 << print::PageGeometry{} << 1.0;
    QTest::newRow("fit to width, no pages") << 1 << print::PageGeometry{} << 1.0;
}

void TestPreviewLayout::zoomByItem() {
    QFETCH(int, index);
    QFETCH(print::PageGeometry, geometry);
    QFETCH(double, expected);
    // The previous zoom of 0.33 equals none of the fixed items or fits, so only a kept zoom can
    // produce it.
    const double zoom = pv::zoomFor(index, 0.33, 96, geometry, QSize(800, 500));
    QVERIFY2(qAbs(zoom - expected) < 1e-9, qPrintable(QString::number(zoom)));
}

// Page sizes are cut to whole pixels: 96 * 0.5 * 4961 / 600 = 396.9 becomes 396. The expected
// positions centre over 799 x 499, one less than the view: (799 - 396) / 2 gives 201. The second
// page starts 20 pixels after the first, at 201 + 396 + 20 = 617, and no page starts closer than
// 10 to the edge.
void TestPreviewLayout::layoutPass_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("twoPages");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<print::PageGeometry>("geometry");
    QTest::addColumn<QRect>("page");
    QTest::addColumn<QPoint>("page2At");
    QTest::addColumn<QSize>("contain");
    QTest::addColumn<bool>("scrollBars");

    // 396 x 561: taller than the view, so it starts 10 down, centred across.
    QTest::newRow("half, taller than the view")
        << 0.5 << false << QSize(800, 500) << kA4 << QRect(201, 10, 396, 561) << QPoint(617, 10)
        << QSize(799, 581) << true;
    QTest::newRow("quarter, centred both ways")
        << 0.25 << false << QSize(800, 500) << kA4 << QRect(300, 109, 198, 280) << QPoint(518, 109)
        << QSize(799, 499) << false;
    QTest::newRow("two pages centred with their gap")
        << 0.25 << true << QSize(800, 500) << kA4 << QRect(191, 109, 198, 280) << QPoint(409, 109)
        << QSize(799, 499) << false;
    // One page and its 20 pixels fit; the two together do not, and still no bars.
    QTest::newRow("two pages wider than the view")
        << 0.25 << true << QSize(420, 500) << kA4 << QRect(10, 109, 198, 280) << QPoint(228, 109)
        << QSize(436, 499) << false;
    QTest::newRow("large, at 10, 10")
        << 2.0 << false << QSize(800, 500) << kA4 << QRect(10, 10, 1587, 2245) << QPoint(1617, 10)
        << QSize(1607, 2265) << true;
    // An empty sheet becomes a zero-sized rectangle in the middle of the view.
    QTest::newRow("no pages") << 1.0 << false << QSize(800, 500) << print::PageGeometry{}
                              << QRect(399, 249, 0, 0) << QPoint(419, 249) << QSize(799, 499)
                              << false;
}

void TestPreviewLayout::layoutPass() {
    QFETCH(double, zoom);
    QFETCH(bool, twoPages);
    QFETCH(QSize, box);
    QFETCH(print::PageGeometry, geometry);
    QFETCH(QRect, page);
    QFETCH(QPoint, page2At);
    QFETCH(QSize, contain);
    QFETCH(bool, scrollBars);
    // The same box goes in for both size fields, so these rows do not cover a view whose two sizes
    // differ.
    const pv::Layout layout = pv::layOut({zoom, 96, geometry, box, box, twoPages});
    QCOMPARE(layout.page, page);
    // The second page's rectangle is checked even when it is hidden: it is worked out in one-page
    // view too.
    QCOMPARE(layout.page2, QRect(page2At, page.size()));
    QCOMPARE(layout.page2Visible, twoPages);
    QCOMPARE(layout.contain, contain);
    QCOMPARE(layout.scrollBars, scrollBars);
}

// The percentage is rounded to a whole number and always grouped: 11.390625 becomes 1,139%. The C
// locale leaves group separators out by default, so its row checks that they are added.
void TestPreviewLayout::zoomText_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("fifteen") << 15.0 << us << QStringLiteral("1,500%");
    QTest::newRow("fifteen, German") << 15.0 << de << QStringLiteral("1.500%");
    QTest::newRow("C locale groups too") << 11.390625 << QLocale::c() << QStringLiteral("1,139%");
    QTest::newRow("whole") << 1.0 << us << QStringLiteral("100%");
    QTest::newRow("rounded") << 0.42759 << us << QStringLiteral("43%");
    QTest::newRow("small") << 0.0878 << us << QStringLiteral("9%");
}

void TestPreviewLayout::zoomText() {
    QFETCH(double, zoom);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(pv::zoomText(zoom, locale), expected);
}

// A click multiplies or divides by 1.5, and the limit is tested on the zoom before the step. So
// 19.9 may still go to 29.85, while exactly 20 stays. Both buttons or neither leave the zoom
// alone.
void TestPreviewLayout::clickZoom_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::addColumn<double>("expected");
    QTest::newRow("left") << 1.0 << true << false << 1.5;
    QTest::newRow("left below 20") << 19.9 << true << false << 29.85;
    QTest::newRow("left at 20") << 20.0 << true << false << 20.0;
    QTest::newRow("right") << 1.5 << false << true << 1.0;
    QTest::newRow("right above 0.1") << 0.11 << false << true << 0.11 / 1.5;
    QTest::newRow("right at 0.1") << 0.1 << false << true << 0.1;
    QTest::newRow("middle") << 2.0 << false << false << 2.0;
    QTest::newRow("both") << 2.0 << true << true << 2.0;
}

void TestPreviewLayout::clickZoom() {
    QFETCH(double, zoom);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QFETCH(double, expected);
    QVERIFY(qAbs(pv::zoomByClick(zoom, left, right) - expected) < 1e-9);
}

void TestPreviewLayout::clicksStopAtTheLimits() {
    double zoom = 0.43;
    int clicks = 0;
    // At a limit zoomByClick returns its argument unchanged, so the exact comparison of doubles
    // ends the loop. From 0.43, nine clicks give 16.5 and the tenth 24.8, which is past 20.
    for (double next; (next = pv::zoomByClick(zoom, true, false)) != zoom; zoom = next) ++clicks;
    QVERIFY(zoom >= 20 && zoom / 1.5 < 20);
    QCOMPARE(clicks, 10);
    for (double next; (next = pv::zoomByClick(zoom, false, true)) != zoom; zoom = next) {
    }
    // Going down from 24.8, fourteen clicks end near 0.085; one step earlier the zoom was 0.127,
    // still above the limit.
    QVERIFY(zoom <= 0.1 && zoom * 1.5 > 0.1);
}

// Line counts are the sheet's size rounded to whole units: A4 is 8.27 x 11.69 inches, giving 8 and
// 12 lines. The first line lies one unit in, at 600 pixels for an inch and 600 / 2.54 = 236 for a
// centimetre.
void TestPreviewLayout::gridLines_data() {
    QTest::addColumn<print::PageGeometry>("geometry");
    QTest::addColumn<bool>("centimetres");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("firstX");
    QTest::newRow("A4, centimetres") << kA4 << true << 21 << 30 << 236;
    QTest::newRow("A4, inches") << kA4 << false << 8 << 12 << 600;
    // 8.5 inches rounds to the even 8.
    QTest::newRow("Letter, inches") << kLetter << false << 8 << 11 << 600;
    QTest::newRow("Letter, centimetres") << kLetter << true << 22 << 28 << 236;
    QTest::newRow("no pages") << print::PageGeometry{} << true << 0 << 0 << 0;
}

void TestPreviewLayout::gridLines() {
    QFETCH(print::PageGeometry, geometry);
    QFETCH(bool, centimetres);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    QFETCH(int, firstX);
    const pv::Grid grid = pv::gridLines(geometry, centimetres);
    QCOMPARE(grid.vertical.size(), vertical);
    QCOMPARE(grid.horizontal.size(), horizontal);
    // first() and last() need a list that is not empty.
    if (vertical == 0) return;
    QCOMPARE(grid.vertical.first(), QLine(firstX, 0, firstX, geometry.physicalHeight));
    // Both directions use the same spacing, so the first horizontal line lies as far down as the
    // first vertical one lies across.
    QCOMPARE(grid.horizontal.first().y1(), firstX);
    QCOMPARE(grid.horizontal.last().x2(), geometry.physicalWidth);
}

QTEST_MAIN(TestPreviewLayout)
#include "tst_preview_layout.moc"
