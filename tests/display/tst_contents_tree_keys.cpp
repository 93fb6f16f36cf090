// The contents tree from the keyboard: the keys that move and open, and the
// frame that shows where the keyboard is.

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "contents_tree_fixture.h"

using display::ContentsTree;
using fixture::expandedNodes;
using fixture::Fixture;
using fixture::flat;
using fixture::kContents;
using fixture::parsed;
using fixture::viewportImage;
using fixture::visibleRows;

// Sends keys to the tree and the wheel event to its viewport. The starting node is chosen by call,
// so a failure points to the key handling rather than to the mouse.
class TestContentsTreeKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyboard_data();
    void keyboard();
    void pageKeysAndWheel();
    void focusShows_data();
    void focusShows();
};

// With no selection the mark goes on the first row, where the arrow keys would also start.
void TestContentsTreeKeys::focusShows_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("marked");

    QTest::newRow("on the selected node") << 6 << 6;
    QTest::newRow("on the first row while none is selected") << -1 << 0;
}

// The keyboard's place is marked on its row while the tree has the focus,
// and only then; the other rows stay as they are.
void TestContentsTreeKeys::focusShows() {
    QFETCH(int, current);
    QFETCH(int, marked);

    Fixture f(parsed(kContents));
    // A widget can hold the keyboard focus only in the active window, so the focus checks would be
    // unreliable before the window system has activated it.
    QVERIFY(QTest::qWaitForWindowActive(&f.tree));
    if (current >= 0) f.tree.setCurrentNode(current);
    f.tree.setFocus();
    QTRY_VERIFY(f.tree.hasFocus());
    // The two pictures differ in nothing but the focus, so any pixel that changed between them
    // belongs to the focus mark.
    const QImage focused = viewportImage(f.tree);
    f.tree.clearFocus();
    QTRY_VERIFY(!f.tree.hasFocus());
    const QImage unfocused = viewportImage(f.tree);

    // Adds 1 for each pixel that differs. The area must lie inside both pictures, as pixel() is
    // not meant for points outside.
    const auto differing = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += focused.pixel(x, y) != unfocused.pixel(x, y);
        return count;
    };
    // Compares the line just below the row's top edge. More than a quarter of it must change,
    // which leaves room for a dotted frame.
    const QRect row = f.tree.nodeRect(marked);
    // A frame along the row's edges, not a change of its colours.
    QVERIFY(differing(QRect(row.left(), row.top() + 1, row.width(), 1)) > row.width() / 4);
    // Two pixels at mid-height, just inside the left edge, must be the same in both pictures: the
    // fill stays as it is.
    QCOMPARE(differing(QRect(row.left() + 3, row.center().y(), 2, 1)), 0);
    // Picks a top-level row that is not the marked one: 8 when 0 is marked, otherwise 0.
    const int other = marked == 0 ? 8 : 0;
    QCOMPARE(differing(f.tree.nodeRect(other)), 0);
}

// Selecting the start node opens its ancestors, so the expanded column holds those as well as what
// the keys open. Signals are counted from after the start.
void TestContentsTreeKeys::keyboard_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("expanded");
    QTest::addColumn<int>("signals");

    // Key codes are held as int because the column is a QList<int>; the test turns them back into
    // Qt::Key.
    const int up = Qt::Key_Up, down = Qt::Key_Down, left = Qt::Key_Left, right = Qt::Key_Right;
    QTest::newRow("down from none") << -1 << QList<int>{down} << 0 << QList<int>() << 1;
    QTest::newRow("up from none") << -1 << QList<int>{up} << 0 << QList<int>() << 1;
    QTest::newRow("down skips a closed branch") << 0 << QList<int>{down} << 6 << QList<int>() << 1;
    // From 4 the next rows are 5 and then 6, though 5 lies two levels higher than 4.
    QTest::newRow("down walks into open branches")
        << 4 << QList<int>{down, down} << 6 << QList<int>{0, 1, 3} << 2;
    QTest::newRow("up through open branches")
        << 4 << QList<int>{up, up} << 2 << QList<int>{0, 1, 3} << 2;
    QTest::newRow("up at the top") << 0 << QList<int>{up} << 0 << QList<int>() << 0;
    QTest::newRow("down at the bottom") << 8 << QList<int>{down} << 8 << QList<int>() << 0;
    QTest::newRow("right opens") << 0 << QList<int>{right} << 0 << QList<int>{0} << 0;
    // The first Right opens 0 and keeps it selected, so no signal comes; the second moves to its
    // first child.
    QTest::newRow("right twice enters") << 0 << QList<int>{right, right} << 1 << QList<int>{0} << 1;
    QTest::newRow("right on a leaf") << 8 << QList<int>{right} << 8 << QList<int>() << 0;
    QTest::newRow("left goes to the parent") << 1 << QList<int>{left} << 0 << QList<int>{0} << 1;
    // Node 1 is closed, so the first Left goes to its parent 0. That is open, so the second Left
    // closes it without a further signal.
    QTest::newRow("left then left closes") << 1 << QList<int>{left, left} << 0 << QList<int>() << 1;
    QTest::newRow("left on a closed top node") << 6 << QList<int>{left} << 6 << QList<int>() << 0;
    QTest::newRow("left closes an open node")
        << 7 << QList<int>{left, left} << 6 << QList<int>() << 1;
    QTest::newRow("end then home")
        << 6 << QList<int>{int(Qt::Key_End), int(Qt::Key_Home)} << 0 << QList<int>() << 2;
    QTest::newRow("end over open branches")
        << 4 << QList<int>{int(Qt::Key_End)} << 8 << QList<int>{0, 1, 3} << 1;
    QTest::newRow("plus opens, minus closes")
        << 0 << QList<int>{int(Qt::Key_Plus), int(Qt::Key_Minus)} << 0 << QList<int>() << 0;
    const int star = Qt::Key_Asterisk;
    // Nodes 0, 1 and 3 are the ones with children in this branch. The leaves do not count as
    // expanded, and node 6 lies outside.
    QTest::newRow("star opens the whole branch")
        << 0 << QList<int>{star} << 0 << QList<int>{0, 1, 3} << 0;
    QTest::newRow("star opens below the node only")
        << 6 << QList<int>{star} << 6 << QList<int>{6} << 0;
    QTest::newRow("star on a leaf") << 8 << QList<int>{star} << 8 << QList<int>() << 0;
    QTest::newRow("other keys do nothing")
        << 6 << QList<int>{int(Qt::Key_A), int(Qt::Key_Return)} << 6 << QList<int>() << 0;
}

void TestContentsTreeKeys::keyboard() {
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(int, current);
    QFETCH(QList<int>, expanded);
    QFETCH(int, signals);

    Fixture f(parsed(kContents));
    f.tree.setCurrentNode(start);
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    // The keys go in one after another, each acting on the state the last one left. as_const keeps
    // the loop from detaching the shared list.
    for (const int key : std::as_const(keys)) QTest::keyClick(&f.tree, Qt::Key(key));
    QCOMPARE(f.tree.currentNode(), current);
    QCOMPARE(expandedNodes(f.tree), expanded);
    QCOMPARE(spy.count(), signals);
}

// A flat list makes node and row numbers equal, so the expected nodes can be worked out as plain
// row sums.
void TestContentsTreeKeys::pageKeysAndWheel() {
    const int count = 200;
    Fixture f(flat(count), QSize(240, 200));
    const int rowHeight = f.tree.nodeRect(0).height();
    // A page is one row less than fits, so a row of the old view stays in sight. With rows of 20
    // pixels in a viewport of 200 this would be 200 / 20 - 1 = 9.
    const int page = std::max(1, f.tree.viewport()->height() / rowHeight - 1);
    // Two pages down must stay clear of the end of the list, or the moves below would be cut
    // short.
    QVERIFY(page < count / 4);

    f.tree.setCurrentNode(0);
    QTest::keyClick(&f.tree, Qt::Key_PageDown);
    QCOMPARE(f.tree.currentNode(), page);
    QTest::keyClick(&f.tree, Qt::Key_PageDown);
    QCOMPARE(f.tree.currentNode(), 2 * page);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(2 * page)));
    QTest::keyClick(&f.tree, Qt::Key_PageUp);
    QCOMPARE(f.tree.currentNode(), page);
    QTest::keyClick(&f.tree, Qt::Key_End);
    QCOMPARE(f.tree.currentNode(), count - 1);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(count - 1)));
    // On the last row there is nothing further down, so the key stops there instead of wrapping
    // round.
    QTest::keyClick(&f.tree, Qt::Key_PageDown);
    QCOMPARE(f.tree.currentNode(), count - 1);
    QTest::keyClick(&f.tree, Qt::Key_Home);
    QCOMPARE(f.tree.currentNode(), 0);
    QCOMPARE(f.tree.nodeRect(0).top(), 0);

    // The wheel scrolls and leaves the selection alone.
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    const QPoint at = f.tree.viewport()->rect().center();
    // An angle of -120 is one notch of a common wheel, turned towards the user. The pixel delta is
    // left empty, as with a plain mouse.
    QWheelEvent wheel(at, f.tree.viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.tree.viewport(), &wheel);
    QVERIFY(f.tree.verticalScrollBar()->value() > 0);
    // The scroll bar counts rows, not pixels: at value 3 with rows of 20 pixels, node 0 starts at
    // -60.
    QCOMPARE(f.tree.nodeRect(0).top(), -f.tree.verticalScrollBar()->value() * rowHeight);
    QCOMPARE(f.tree.currentNode(), 0);
    QCOMPARE(spy.count(), 0);
    // A click lands on the row under the mouse after scrolling.
    const int under = f.tree.verticalScrollBar()->value() + 2;
    // This is the third row in view. A hit test that forgot the scrolling would select node 2
    // instead.
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, f.tree.nodeRect(under).center());
    QCOMPARE(f.tree.currentNode(), under);
}

QTEST_MAIN(TestContentsTreeKeys)
#include "tst_contents_tree_keys.moc"
