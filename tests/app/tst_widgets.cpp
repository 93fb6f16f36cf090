/*
 * Tests two widgets by their public calls and by simulated input: a splitter with a 7 pixel bar
 * between two panes, and a combo box of named colours. The splitter either keeps its bar at a
 * fixed position or, once setPercent() is called, at a share of the width; tests read back
 * position, share and pane geometry after resizes, clicks and drags. The colour box tests check
 * the list, the palette colours, and that colorChanged comes from a user's pick and not from
 * setSelected(). Many expected numbers follow from the bar's starting position, 217, and from the
 * order of the colours.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/asset_paths.h"
#include "app/named_color_box.h"
#include "app/percent_splitter.h"

using namespace app;

namespace {

// A splitter with two plain panes, placed as a form places them.
struct SplitterFixture {
    PercentSplitter splitter;
    QWidget* left;
    QWidget* right;
    SplitterFixture(int width, int height = 400) {
        // The order of creation decides the panes: the first child becomes pane1, the second
        // pane2. The splitter deletes them as their parent.
        left = new QWidget(&splitter);
        right = new QWidget(&splitter);
        splitter.resize(width, height);
        // A hidden window hears of its size only when it is shown.
        splitter.show();
    }
};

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
};

void TestWidgets::splitterAdoptsFormChildrenAsPanes() {
    SplitterFixture f(800);
    QCOMPARE(f.splitter.pane1(), f.left);
    QCOMPARE(f.splitter.pane2(), f.right);
    // The bar starts at x 217 and is 7 pixels wide, so the right pane begins at 224 and gets the
    // other 576 of 800.
    QCOMPARE(f.left->geometry(), QRect(0, 0, 217, 400));
    QCOMPARE(f.right->geometry(), QRect(224, 0, 800 - 224, 400));

    // A third child is no pane; a pane given from code replaces the old one.
    auto* extra = new QWidget(&f.splitter);
    QCOMPARE(f.splitter.pane2(), f.right);
    f.splitter.setPane2(extra);
    QCOMPARE(f.splitter.pane2(), extra);
    QCOMPARE(extra->geometry(), QRect(224, 0, 576, 400));
    // Deleting a pane from outside must leave pane1() null, not a pointer to the deleted widget.
    delete f.left;
    QCOMPARE(f.splitter.pane1(), nullptr);
}

void TestWidgets::percentPlacesBar_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("position");
    // position = round(percent / 100 * (width - 3))
    QTest::newRow("form width, 26 %") << 800 << 26 << 207;  // 207.22
    QTest::newRow("rounds up") << 1000 << 20 << 199;        // 199.4
    QTest::newRow("rounds up at .7") << 333 << 33 << 109;   // 108.9
    QTest::newRow("exact half of 1003") << 1003 << 50 << 500;
    // At 100 percent the bar starts 3 pixels before the edge: 640 - 3 = 637. The other 4 of its 7
    // pixels lie outside, and the right pane begins at 644.
    QTest::newRow("all of it") << 640 << 100 << 637;
    QTest::newRow("ten percent") << 1280 << 10 << 128;  // 127.7
    // The share is capped before the position is worked out: 1.00 * 497 = 497, not 1.50 * 497 =
    // 745.5.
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
    // setInitialPercent() stores a share without switching to percent mode, so the bar must stay
    // at 217 through all the resizes.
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
    // The position follows from the new width: 0.20 * (1200 - 3) = 239.4, which gives 239.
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
    // Set at 800 and resized afterwards, so the position has to be worked out again from the kept
    // share.
    f.splitter.setPercent(percent);
    f.splitter.resize(newWidth, 400);
    QCOMPARE(f.splitter.position(), position);
    QCOMPARE(f.left->width(), position);
    // The share itself must not drift through the rounding of the position.
    QCOMPARE(f.splitter.percent(), percent);
}

void TestWidgets::percentZeroCollapses() {
    SplitterFixture f(800);
    f.splitter.setPercent(0);
    QCOMPARE(f.splitter.position(), 0);
    QCOMPARE(f.left->width(), 0);
    // Only the left pane goes; the bar stays at the edge with its 7 pixels, which leaves 800 - 7 =
    // 793.
    QCOMPARE(f.right->geometry(), QRect(7, 0, 793, 400));
    QCOMPARE(f.splitter.percent(), 0);
}

void TestWidgets::hotSpotCollapsesAndRestores_data() {
    QTest::addColumn<bool>("percentMode");
    QTest::addColumn<int>("open");
    // 217 is the starting position, which the stored 26 percent does not move; the next row has
    // 0.26 * 797 = 207.22, so 207.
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
    // A QRect's bottom is top + height - 1, so a centred spot has top + bottom = 399 here; a spot
    // 100 high would run from 150 to 249.
    QCOMPARE(spot.top() + spot.bottom(), f.splitter.height() - 1);  // centred on the bar
    QVERIFY(f.splitter.barRect().contains(spot));

    QTest::mouseClick(&f.splitter, Qt::LeftButton, {}, spot.center());
    QCOMPARE(f.splitter.position(), 0);
    QCOMPARE(f.left->width(), 0);
    QCOMPARE(f.splitter.percent(), 0);  // so the contents button then reopens it

    // The rectangle is asked for again because the hot spot moved with the bar to the left edge.
    QTest::mouseClick(&f.splitter, Qt::LeftButton, {}, f.splitter.hotSpotRect().center());
    QCOMPARE(f.splitter.position(), open);
    QCOMPARE(f.left->width(), open);

    // A click on the bar away from the hot spot toggles nothing.
    QTest::mouseClick(&f.splitter, Qt::LeftButton, {}, QPoint(open + 3, 5));
    // The click hit the bar, 3 pixels in, but far above the centred spot.
    QCOMPARE(f.splitter.position(), open);
}

void TestWidgets::dragMovesOnlyOnRelease() {
    SplitterFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QSignalSpy moved(&f.splitter, &PercentSplitter::positionChanged);

    // x 220 is 3 pixels into the bar at 217, and y 20 is above the hot spot, so the press starts a
    // drag instead of a toggle.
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
    // 397 / 797 is 49.8 percent, read as 50 although the splitter is still in fixed mode.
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
    // The bar was grabbed 1 pixel in; 5000 - 1 is held at 800 - 7 = 793, where the whole bar still
    // fits.
    QCOMPARE(f.splitter.dragOutline().x(), 793);
    QTest::mouseMove(&f.splitter, QPoint(-50, 30));
    // -50 - 1 is held at 0, and releasing there commits the held value.
    QCOMPARE(f.splitter.dragOutline().x(), 0);
    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, QPoint(-50, 30));
    QCOMPARE(f.splitter.position(), 0);
}

void TestWidgets::escapeCancelsDrag() {
    SplitterFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, QPoint(220, 20));
    QTest::mouseMove(&f.splitter, QPoint(500, 30));
    // The button is still down here, so it is Escape that ends the drag, not the release.
    QTest::keyClick(&f.splitter, Qt::Key_Escape);
    QVERIFY(!f.splitter.isDragging());
    QVERIFY(f.splitter.dragOutline().isNull());
    // What is left of the same press must do nothing; a live drag would put the bar at 600 - 3 =
    // 597.
    QTest::mouseMove(&f.splitter, QPoint(600, 30));
    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, QPoint(600, 30));
    QCOMPARE(f.splitter.position(), 217);
    QCOMPARE(f.left->width(), 217);
}

void TestWidgets::colorBoxListsExactlyTheNamedColours() {
    NamedColorBox box;
    // The order matters as well as the names, since the tests address entries by index: Navy is 4,
    // Red 9, Money Green 16, Medium Gray 19. The list has 48 entries in all.
    const QStringList expected{QStringLiteral("Black"),
                               QStringLiteral("Maroon"),
                               QStringLiteral("Green"),
                               QStringLiteral("Olive"),
                               QStringLiteral("Navy"),
                               QStringLiteral("Purple"),
                               QStringLiteral("Teal"),
                               QStringLiteral("Gray"),
                               QStringLiteral("Silver"),
                               QStringLiteral("Red"),
                               QStringLiteral("Lime"),
                               QStringLiteral("Yellow"),
                               QStringLiteral("Blue"),
                               QStringLiteral("Fuchsia"),
                               QStringLiteral("Aqua"),
                               QStringLiteral("White"),
                               QStringLiteral("Money Green"),
                               QStringLiteral("Sky Blue"),
                               QStringLiteral("Cream"),
                               QStringLiteral("Medium Gray"),
                               QStringLiteral("Scroll Bar"),
                               QStringLiteral("Background"),
                               QStringLiteral("Active Caption"),
                               QStringLiteral("Inactive Caption"),
                               QStringLiteral("Menu Background"),
                               QStringLiteral("Window Background"),
                               QStringLiteral("Window Frame"),
                               QStringLiteral("Menu Text"),
                               QStringLiteral("Window Text"),
                               QStringLiteral("Caption Text"),
                               QStringLiteral("Active Border"),
                               QStringLiteral("Inactive Border"),
                               QStringLiteral("Application Workspace"),
                               QStringLiteral("Highlight Background"),
                               QStringLiteral("Highlight Text"),
                               QStringLiteral("Button Face"),
                               QStringLiteral("Button Shadow"),
                               QStringLiteral("Gray Text"),
                               QStringLiteral("Button Text"),
                               QStringLiteral("Inactive Caption Text"),
                               QStringLiteral("Button Highlight"),
                               QStringLiteral("3D Dark Shadow"),
                               QStringLiteral("3D Light"),
                               QStringLiteral("Info Text"),
                               QStringLiteral("Info Background"),
                               QStringLiteral("Hot Light"),
                               QStringLiteral("Menu Highlight"),
                               QStringLiteral("Menu Bar")};
    QStringList names;
    for (int i = 0; i < box.count(); ++i) {
        names.append(box.itemText(i));
        QVERIFY2(box.colorAt(i).isValid(), qPrintable(box.itemText(i)));
        QVERIFY(!box.itemIcon(i).isNull());
    }
    QCOMPARE(names, expected);
    QVERIFY(!box.isEditable());
    // A plain QComboBox picks its first entry when it is filled; this one has to start with
    // nothing picked.
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.colorAt(0), QColor(0, 0, 0));
    QCOMPARE(box.colorAt(16), QColor(192, 220, 192));
    QCOMPARE(box.colorAt(19), QColor(160, 160, 164));
}

void TestWidgets::colorBoxSystemColoursFollowPalette() {
    // The palette belongs to the whole application, so it is saved here and put back at the end
    // for the tests that follow.
    const QPalette saved = QGuiApplication::palette();
    QWidget window;
    NamedColorBox& box = *new NamedColorBox(&window);
    const int face = box.findText(QStringLiteral("Button Face"));
    const int info = box.findText(QStringLiteral("Info Background"));
    QCOMPARE(box.colorAt(face), saved.color(QPalette::Active, QPalette::Button));

    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(1, 2, 3));
    changed.setColor(QPalette::ToolTipBase, QColor(4, 5, 6));
    // The box already exists, so colours fixed at its construction would now be out of date.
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
    // Palette colours further down may be white too; the lowest index wins, so White at 15 is
    // picked.
    QTest::newRow("first of equal colours") << QColor(255, 255, 255) << QStringLiteral("White");
    // 16775416 is 0xFFF8F8 with red in the lowest byte, which gives 248, 248, 255. No entry is
    // expected to match, so nothing is picked.
    QTest::newRow("viewer start colour 16775416") << QColor(248, 248, 255) << QString();
    QTest::newRow("invalid colour") << QColor() << QString();
}

void TestWidgets::colorBoxSetSelectedIsSilent() {
    QFETCH(QColor, color);
    QFETCH(QString, shown);
    NamedColorBox box;
    // Starts on Olive, which no row ends on, so each row really changes the index. The spies come
    // after it and do not count this step.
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
    // QComboBox's own signal has to stay quiet too, not only colorChanged.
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
        // Row 9 is Red. It may lie outside the visible part of the list, so it is scrolled into
        // view before its rectangle is used for the click.
        const QModelIndex red = list->model()->index(9, 0);
        list->scrollTo(red);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(red).center());
        QTRY_VERIFY(!list->window()->isVisible());
        QCOMPARE(box.selected(), QColor(255, 0, 0));
    } else {
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.selected(), QColor(128, 0, 128));  // Purple follows Navy
    }
    // One pick gives one signal, by key and by mouse alike.
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
