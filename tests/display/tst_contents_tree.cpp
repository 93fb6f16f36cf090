/*
 * Drives a ContentsTree through its calls, through simulated mouse and key events, and through
 * pixels read from its grabbed viewport. Most tests build a Fixture, bring the tree to a starting
 * state with setCurrentNode or setExpanded, then act and compare the current node, the shown rows
 * and the expanded nodes. Node numbers stay fixed while a model keeps its nodes, whereas row
 * numbers shift as branches open and close, so the two must not be mixed up. Where signals are
 * counted, the spy is attached at the point from which they should count. Two tests use 100000
 * nodes to show that depth and size do no harm.
 */
#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "contents_tree_fixture.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "library/contents_file.h"
#include "library/gbk.h"

using display::ContentsModel;
using display::ContentsTree;
using library::ContentsFile;
using library::ContentsNode;

namespace {

using fixture::arrowPoint;
using fixture::chain;
using fixture::expandedNodes;
using fixture::Fixture;
using fixture::flat;
using fixture::inkIn;
using fixture::kBackground;
using fixture::kContents;
using fixture::parsed;
using fixture::viewportImage;
using fixture::visibleRows;

// The data table keeps these as int, so rows cast them with int(): QFETCH needs the very type the
// column was declared with.
enum MouseAction { Click, DoubleClick };

}  // namespace

// QtTest runs the private slots in the order they are declared, calling a _data slot first to fill
// the table for the test of the same name. The tests share no tree or model, so one can be added,
// moved or run alone without upsetting the others.
class TestContentsTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsCollapsed();
    void layout();
    void colours();
    void selectingOpensTheBranch_data();
    void selectingOpensTheBranch();
    void signalOncePerChange();
    void mouse_data();
    void mouse();
    void clickBelowTheRows();
    void collapsingMovesTheSelectionUp();
    void modelResetStartsOver();
    void modelDeleted();
    void invalidGbk();
    void deepChain();
    void manyMixedLines();
    void widthFollowsTheRows();
    void textWidthsFollowFontAndBook();
};

// With nothing expanded the rows are the top-level nodes 0, 6 and 8. Node 6 is therefore in row 1,
// its child 7 has no row and gives -1, and row 3 is the first one past the end.
void TestContentsTree::startsCollapsed() {
    Fixture f(parsed(kContents));
    QCOMPARE(f.tree.contentsModel(), &f.model);
    QCOMPARE(f.tree.currentNode(), -1);
    QCOMPARE(visibleRows(f.tree), (QList<int>{0, 6, 8}));
    QCOMPARE(expandedNodes(f.tree), QList<int>());
    QCOMPARE(f.tree.rowOfNode(6), 1);
    QCOMPARE(f.tree.rowOfNode(7), -1);
    QCOMPARE(f.tree.nodeAtRow(3), -1);
    // A hidden node has an empty rectangle, so a test must open the branch above a node before it
    // can aim the mouse at it.
    QVERIFY(f.tree.nodeRect(1).isEmpty());
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(8)));
    QVERIFY(f.tree.isReadOnly());
    QCOMPARE(f.tree.focusPolicy(), Qt::StrongFocus);
}

// Selecting node 4 opens 3, 1 and 0, which puts nodes 0, 1 and 2 in the first three rows, one
// level apart. Without that, nodes 1 and 2 would have no rectangle to compare.
void TestContentsTree::layout() {
    Fixture f(parsed(kContents));
    f.tree.setCurrentNode(4);
    const QRect top = f.tree.nodeRect(0);
    const QRect child = f.tree.nodeRect(1);
    const QRect grandchild = f.tree.nodeRect(2);
    QCOMPARE(f.tree.indentation(), 19);
    QCOMPARE(child.left() - top.left(), 19);
    QCOMPARE(grandchild.left() - child.left(), 19);
    // QRect::bottom() is the last pixel inside the rectangle, so the next row starts at bottom() +
    // 1 when rows touch without a gap.
    QCOMPARE(child.top(), top.bottom() + 1);
    QCOMPARE(child.height(), top.height());
    // The fixture's node icon is 16 pixels square, and a row may not be lower than that.
    QVERIFY(top.height() >= 16);

    // The rectangles are asked for again here, because the copies taken above still hold the
    // offsets of the old indentation.
    f.tree.setIndentation(30);
    QCOMPARE(f.tree.nodeRect(2).left() - f.tree.nodeRect(1).left(), 30);
    QCOMPARE(f.tree.nodeRect(1).left() - f.tree.nodeRect(0).left(), 30);
}

// Samples single pixels one step in from a row's corner, where the fill is expected rather than
// text or icon.
void TestContentsTree::colours() {
    Fixture f(parsed(kContents));
    QCOMPARE(f.tree.palette().color(QPalette::Base), kBackground);
    f.tree.setCurrentNode(6);
    const QImage image = viewportImage(f.tree);
    const QRect selected = f.tree.nodeRect(6);
    // The palette has separate highlights for a focused and an unfocused view. Whether the test
    // window really gets the focus depends on the platform, so the expected colour follows
    // hasFocus() instead of assuming it.
    const QPalette::ColorGroup group = f.tree.hasFocus() ? QPalette::Active : QPalette::Inactive;
    QCOMPARE(image.pixelColor(selected.topLeft() + QPoint(1, 1)),
             f.tree.palette().color(group, QPalette::Highlight));
    QCOMPARE(image.pixelColor(f.tree.nodeRect(8).topLeft() + QPoint(1, 1)), kBackground);
    // The corner of the viewport lies below the three rows, so this checks the area that no row
    // paints.
    QCOMPARE(image.pixelColor(image.rect().bottomRight() - QPoint(2, 2)), kBackground);
    // The empty node still has its image; the section has image and text.
    QVERIFY(inkIn(image, f.tree.nodeRect(0)) > 0);
}

// The expanded column lists the ancestors of the selected node and not the node itself: selecting
// shows a node without opening it.
void TestContentsTree::selectingOpensTheBranch_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("expanded");

    // Node 4 sits under 3, 1 and 0. Opening those shows 0 to 5, while 7 stays hidden because 6 is
    // still closed.
    QTest::newRow("three levels down")
        << 4 << QList<int>{0, 1, 2, 3, 4, 5, 6, 8} << QList<int>{0, 1, 3};
    QTest::newRow("under the empty node") << 7 << QList<int>{0, 6, 7, 8} << QList<int>{6};
    // Node 3 appears as a sibling of 2 but stays closed, so its child 4 is missing from the rows.
    QTest::newRow("one level down") << 2 << QList<int>{0, 1, 2, 3, 5, 6, 8} << QList<int>{0, 1};
    QTest::newRow("top level") << 8 << QList<int>{0, 6, 8} << QList<int>();
}

void TestContentsTree::selectingOpensTheBranch() {
    QFETCH(int, node);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, expanded);

    Fixture f(parsed(kContents));
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    f.tree.setCurrentNode(node);
    QCOMPARE(f.tree.currentNode(), node);
    QCOMPARE(visibleRows(f.tree), rows);
    QCOMPARE(expandedNodes(f.tree), expanded);
    // Several branches may open on the way, yet the selection changes once and so does the signal
    // count.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), node);
    // Opening the branch is not enough: the tree must also have scrolled so that the whole row is
    // in view.
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(node)));
}

// The signal tells of a change, not of a call. Asking for the node that is already current, or for
// a number outside the nodes while none is selected, must stay silent.
void TestContentsTree::signalOncePerChange() {
    Fixture f(parsed(kContents));
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    f.tree.setCurrentNode(-1);
    f.tree.setCurrentNode(99);
    QCOMPARE(spy.count(), 0);

    f.tree.setCurrentNode(3);
    f.tree.setCurrentNode(3);
    QCOMPARE(spy.count(), 1);
    f.tree.setCurrentNode(5);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 5);

    // Clearing the selection counts as a change and is reported with -1, so a listener has to be
    // ready for a number that is no node.
    f.tree.setCurrentNode(-1);
    QCOMPARE(f.tree.currentNode(), -1);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toInt(), -1);
    // The nodes run from 0 to 8, which makes 9 the first number past the end; nothing gets
    // selected and the count stays at 3.
    f.tree.setCurrentNode(9);
    QCOMPARE(spy.count(), 3);
}

// A start of -1 means that no node is selected beforehand. The expanded column includes the
// branches which selecting the start node opened, and the signals column counts from after that
// selection.
void TestContentsTree::mouse_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("onArrow");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("expanded");
    QTest::addColumn<int>("signals");

    QTest::newRow("click a row") << int(Click) << 8 << false << -1 << 8 << QList<int>() << 1;
    QTest::newRow("click another row") << int(Click) << 0 << false << 8 << 0 << QList<int>() << 1;
    QTest::newRow("click the selected row")
        << int(Click) << 8 << false << 8 << 8 << QList<int>() << 0;
    // The arrow toggles the branch without selecting its node, hence no signal and still no
    // current node.
    QTest::newRow("click the arrow") << int(Click) << 0 << true << -1 << -1 << QList<int>{0} << 0;
    // Starting at 5 opens node 0 alone, so node 1 is shown but closed. Its arrow opens it, and the
    // selection stays on 5.
    QTest::newRow("click a closed arrow in an open branch")
        << int(Click) << 1 << true << 5 << 5 << QList<int>{0, 1} << 0;
    // Starting at 4 opens 0, 1 and 3. Closing 3 hides the selected node, so the selection moves up
    // to 3 and gives the one signal.
    QTest::newRow("click the arrow above the selection")
        << int(Click) << 3 << true << 4 << 3 << QList<int>{0, 1} << 1;
    // A leaf leaves the arrow's place empty, and a click there counts as a click on the row.
    QTest::newRow("click where a leaf has no arrow")
        << int(Click) << 8 << true << -1 << 8 << QList<int>() << 1;
    QTest::newRow("double-click a row")
        << int(DoubleClick) << 6 << false << -1 << 6 << QList<int>{6} << 1;
    // The first click selects 1, which is open since the start at 2; the double-click then closes
    // it and leaves 0 as the one open node.
    QTest::newRow("double-click an open row")
        << int(DoubleClick) << 1 << false << 2 << 1 << QList<int>{0} << 1;
    // The click opens the branch and the double-click closes it again, so two quick clicks on an
    // arrow act as two toggles.
    QTest::newRow("double-click the arrow")
        << int(DoubleClick) << 0 << true << -1 << -1 << QList<int>() << 0;
    QTest::newRow("double-click a leaf")
        << int(DoubleClick) << 8 << false << -1 << 8 << QList<int>() << 1;
}

void TestContentsTree::mouse() {
    QFETCH(int, action);
    QFETCH(int, node);
    QFETCH(bool, onArrow);
    QFETCH(int, start);
    QFETCH(int, current);
    QFETCH(QList<int>, expanded);
    QFETCH(int, signals);

    Fixture f(parsed(kContents));
    // The start is selected before the spy exists, which keeps its signal out of the count. It
    // must also come before the point is worked out, since selecting can open branches and scroll,
    // and that moves the rows.
    f.tree.setCurrentNode(start);
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    const QPoint at = onArrow ? arrowPoint(f.tree, node) : f.tree.nodeRect(node).center();
    // Guards the test itself: a point outside the viewport would hit nothing, and the rows that
    // expect no change would pass for the wrong reason.
    QVERIFY(f.tree.viewport()->rect().contains(at));
    // A real double-click is a click followed by the double-click event.
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, at);
    if (action == DoubleClick) QTest::mouseDClick(f.tree.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(f.tree.currentNode(), current);
    QCOMPARE(expandedNodes(f.tree), expanded);
    QCOMPARE(spy.count(), signals);
    if (signals > 0) QCOMPARE(spy.last().at(0).toInt(), current);
}

void TestContentsTree::clickBelowTheRows() {
    Fixture f(parsed(kContents));
    f.tree.setCurrentNode(6);
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    // Twenty pixels under the last row there is no node; the check below makes sure the spot is
    // still inside the viewport.
    const QPoint below(f.tree.nodeRect(8).center().x(), f.tree.nodeRect(8).bottom() + 20);
    QVERIFY(f.tree.viewport()->rect().contains(below));
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, below);
    // The right button is tried on a real row, so here it is the button and not the place that
    // leaves the selection alone.
    QTest::mouseClick(f.tree.viewport(), Qt::RightButton, {}, f.tree.nodeRect(0).center());
    QCOMPARE(f.tree.currentNode(), 6);
    QCOMPARE(spy.count(), 0);
}

void TestContentsTree::collapsingMovesTheSelectionUp() {
    Fixture f(parsed(kContents));
    f.tree.setCurrentNode(4);
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    // Closing 1 hides both the selected node 4 and its parent 3. The selection therefore goes two
    // levels up to 1, the nearest ancestor still shown, in one step with one signal.
    f.tree.setExpanded(1, false);
    QCOMPARE(f.tree.currentNode(), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(visibleRows(f.tree), (QList<int>{0, 1, 5, 6, 8}));

    // Closing a branch the selection is not in keeps it.
    f.tree.setExpanded(6, true);
    f.tree.setExpanded(6, false);
    QCOMPARE(f.tree.currentNode(), 1);
    QCOMPARE(spy.count(), 1);

    // Opening again shows the branch as it was left.
    f.tree.setExpanded(1, true);
    // Node 3 kept its open state while it was hidden under 1, which is why 4 is back in the rows
    // without being opened again.
    QCOMPARE(visibleRows(f.tree), (QList<int>{0, 1, 2, 3, 4, 5, 6, 8}));
}

// New nodes make the old node numbers meaningless, so the selection and the open branches are
// dropped instead of being carried over to unrelated entries.
void TestContentsTree::modelResetStartsOver() {
    Fixture f(parsed(kContents));
    f.tree.setCurrentNode(4);
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);
    // One tab puts Y under X, so X is node 0, Y is 1 and Z is 2, and the collapsed rows are 0 and
    // 2.
    f.model.setNodes(parsed(QByteArrayLiteral("X\n\tY\nZ")));
    QCOMPARE(f.tree.currentNode(), -1);
    // The selection is dropped without a signal: code that follows currentNodeChanged does not
    // learn of a new book from it.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(visibleRows(f.tree), (QList<int>{0, 2}));
    QCOMPARE(expandedNodes(f.tree), QList<int>());
    // Grabbing forces a paint, which would reach for nodes that no longer exist if rows of the old
    // model were still held.
    QVERIFY(!f.tree.grab().isNull());

    f.tree.setCurrentNode(1);
    QCOMPARE(visibleRows(f.tree), (QList<int>{0, 1, 2}));
    f.model.setNodes({});
    QCOMPARE(f.tree.visibleRowCount(), 0);
    QCOMPARE(f.tree.currentNode(), -1);
    // With no rows at all, Down has nowhere to go and must leave the current node at -1.
    QTest::keyClick(&f.tree, Qt::Key_Down);
    QCOMPARE(f.tree.currentNode(), -1);
    QVERIFY(!f.tree.grab().isNull());
}

// Does without the Fixture because the model has to die before the tree, while the Fixture
// declares its model first and so destroys it last.
void TestContentsTree::modelDeleted() {
    ContentsTree tree;
    tree.resize(200, 200);
    auto model = std::make_unique<ContentsModel>();
    model->setNodes(parsed(kContents));
    tree.setContentsModel(model.get());
    tree.setCurrentNode(4);
    // The tree does not own its model and is not told by the caller here; it has to notice the
    // deletion itself and forget the pointer, the rows and the selection.
    model.reset();
    QCOMPARE(tree.contentsModel(), nullptr);
    QCOMPARE(tree.visibleRowCount(), 0);
    QCOMPARE(tree.currentNode(), -1);
    QVERIFY(tree.nodeRect(0).isEmpty());
    QVERIFY(!tree.grab().isNull());

    ContentsModel other;
    other.setNodes(parsed(QByteArrayLiteral("X")));
    tree.setContentsModel(&other);
    QCOMPARE(tree.visibleRowCount(), 1);
    tree.setContentsModel(nullptr);
    QCOMPARE(tree.visibleRowCount(), 0);
    // A model that was taken off the tree may still change. If the tree were still connected to
    // it, its rows would come back here.
    other.setNodes(parsed(kContents));
    QCOMPARE(tree.visibleRowCount(), 0);
}

// Text that is not valid GBK must still be measured, drawn and walked over. The literal with the
// byte 80 is split before its B because B is a hex digit and would otherwise be read as part of
// the escape.
void TestContentsTree::invalidGbk() {
    // Lone lead byte, bytes that start no character, a lead byte before an
    // ASCII byte, and a lead byte cut off by the end of the line.
    const QList<QByteArray> texts{QByteArrayLiteral("\x81"), QByteArrayLiteral("\xFF\xFF"),
                                  QByteArrayLiteral("A\x80"
                                                    "B"),
                                  QByteArrayLiteral("\xB0 x"), QByteArrayLiteral("\xD6\xAA\xCA")};
    // Node 0 is the parent of the five broken texts, and its own width shows what a row takes up
    // with no text in it.
    QList<ContentsNode> nodes{ContentsNode{}};  // node 0: empty text
    for (const QByteArray& text : texts) nodes.append(ContentsNode{text, 0, 1});
    Fixture f(nodes);
    f.tree.setExpanded(0, true);
    QCOMPARE(f.tree.visibleRowCount(), int(nodes.size()));

    const QImage image = viewportImage(f.tree);
    const int emptyWidth = f.tree.nodeRect(0).width();
    for (int node = 1; node < nodes.size(); ++node) {
        // U+FFFD is the replacement character that the decoder puts where bytes form no character.
        // Its presence proves that the sample really is broken.
        const QString shown = library::Gbk::fromGbk(nodes[node].text);
        QVERIFY2(shown.contains(QChar(0xFFFD)), qPrintable(shown));
        // The row is as wide as the decoded text, replacement marks and all.
        const QRect rect = f.tree.nodeRect(node);
        // Subtracting the width of the empty row cancels what both rows share, such as the icon,
        // and leaves the width of the text.
        QCOMPARE(rect.width() - emptyWidth, f.tree.fontMetrics().horizontalAdvance(shown));
        // Moving the left edge past the icon makes sure that the ink counted is the text's; the 2
        // gives back two pixels of slack.
        QVERIFY(inkIn(image, rect.adjusted(emptyWidth - 2, 0, 0, 0)) > 0);
    }
    f.tree.setCurrentNode(3);
    QTest::keyClick(&f.tree, Qt::Key_Down);
    QCOMPARE(f.tree.currentNode(), 4);
    QVERIFY(!f.tree.grab().isNull());
}

// Each node is the child of the one before, so opening, painting, scrolling and key moves are all
// tried at a depth of 100000.
void TestContentsTree::deepChain() {
    // A QTreeView lays out an open branch by recursion and overflows the
    // stack long before this depth.
    const int length = 100000;
    Fixture f(chain(length), QSize(400, 300));
    QCOMPARE(f.tree.visibleRowCount(), 1);
    QSignalSpy spy(&f.tree, &ContentsTree::currentNodeChanged);

    // This opens all 99999 ancestors at once. Every node is then shown, so row and node numbers
    // are the same.
    f.tree.setCurrentNode(length - 1);
    QCOMPARE(f.tree.currentNode(), length - 1);
    QCOMPARE(f.tree.visibleRowCount(), length);
    QCOMPARE(f.tree.rowOfNode(length - 1), length - 1);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(length - 1)));
    QImage image = viewportImage(f.tree);
    const QPalette::ColorGroup group = f.tree.hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor highlight = f.tree.palette().color(group, QPalette::Highlight);
    // At 19 pixels a level the last row is indented by about 1.9 million pixels. Finding the
    // highlight at its corner shows that sideways scrolling and painting agree on such offsets.
    QCOMPARE(image.pixelColor(f.tree.nodeRect(length - 1).topLeft() + QPoint(1, 1)), highlight);

    // A hundred steps up from length - 2 to length - 101, then a hundred down again; with the
    // first selection that makes the 201 signals.
    for (int node = length - 2; node >= length - 101; --node) f.tree.setCurrentNode(node);
    QCOMPARE(f.tree.currentNode(), length - 101);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(length - 101)));
    QVERIFY(!f.tree.grab().isNull());
    for (int node = length - 100; node < length; ++node) f.tree.setCurrentNode(node);
    QCOMPARE(f.tree.currentNode(), length - 1);
    QCOMPARE(spy.count(), 201);
    image = viewportImage(f.tree);
    QCOMPARE(image.pixelColor(f.tree.nodeRect(length - 1).topLeft() + QPoint(1, 1)), highlight);
    // The rows above the selected one are drawn too, each a level less deep.
    QVERIFY(inkIn(image, f.tree.nodeRect(length - 3)) > 0);
    QCOMPARE(f.tree.nodeRect(length - 1).left() - f.tree.nodeRect(length - 2).left(), 19);

    QTest::keyClick(&f.tree, Qt::Key_Up);
    QCOMPARE(f.tree.currentNode(), length - 2);
    // Node length - 2 is open, so Left closes it and keeps it selected. That hides one row, and
    // End below stops at length - 2, now the last row.
    QTest::keyClick(&f.tree, Qt::Key_Left);
    QCOMPARE(f.tree.visibleRowCount(), length - 1);
    QTest::keyClick(&f.tree, Qt::Key_Home);
    QCOMPARE(f.tree.currentNode(), 0);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(0)));
    QTest::keyClick(&f.tree, Qt::Key_End);
    QCOMPARE(f.tree.currentNode(), length - 2);
    QVERIFY(!f.tree.grab().isNull());

    f.tree.setExpanded(0, false);
    QCOMPARE(f.tree.currentNode(), 0);
    QCOMPARE(f.tree.visibleRowCount(), 1);
    // Two branches are closed by now, 0 and length - 2. The rest kept their state while hidden,
    // and selecting the last node has to open just these two.
    f.tree.setCurrentNode(length - 1);
    QCOMPARE(f.tree.visibleRowCount(), length);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(length - 1)));
    QVERIFY(!f.tree.grab().isNull());
}

// A large file in the usual shape, where the deep chain is large in depth. It goes through the
// parser, so parents come from the tabs.
void TestContentsTree::manyMixedLines() {
    // Depths 0 1 2 2 3 1 2 1, over and over: chapters, sections, jumps up.
    const int depths[] = {0, 1, 2, 2, 3, 1, 2, 1};
    const int count = 100000;
    QByteArray file;
    for (int i = 0; i < count; ++i) {
        file += QByteArray(depths[i % 8], '\t');
        file += QByteArrayLiteral("\xB5\xDA") + QByteArray::number(i) +
                QByteArrayLiteral("\xBD\xDA\r\n");  // 第 i 节
    }
    Fixture f(parsed(file));
    QCOMPARE(f.model.nodeCount(), count);
    // One line in eight has depth 0, which gives 100000 / 8 = 12500 rows while all is closed.
    QCOMPARE(f.tree.visibleRowCount(), count / 8);
    QVERIFY(!f.tree.grab().isNull());

    QTest::keyClick(&f.tree, Qt::Key_End);
    // The count divides by 8, so the last group is complete and its top-level line is count - 8.
    QCOMPARE(f.tree.currentNode(), count - 8);
    f.tree.setCurrentNode(count - 4);  // depth 3, under count - 8, -7 and -5
    QCOMPARE(expandedNodes(f.tree), (QList<int>{count - 8, count - 7, count - 5}));
    // Opening count - 8 adds its three children, count - 7 adds two and count - 5 adds one: 12500
    // + 6 = 12506 rows.
    QCOMPARE(f.tree.visibleRowCount(), count / 8 + 3 + 2 + 1);
    QVERIFY(f.tree.viewport()->rect().contains(f.tree.nodeRect(count - 4)));
    QTest::keyClick(&f.tree, Qt::Key_Down);
    // From depth 3 the next row is a depth 1 line, so Down leaves two branches in a single step.
    QCOMPARE(f.tree.currentNode(), count - 3);
    QVERIFY(!f.tree.grab().isNull());
}

// The horizontal range is the widest shown row's: opening a deep branch with
// a long text widens it, closing it gives the width back, and a collapse
// inside a closed branch changes nothing.
void TestContentsTree::widthFollowsTheRows() {
    // The chain gives nodes 0 to 5. Node 6 is the long text below 5, and node 7 is a second
    // top-level row.
    QList<ContentsNode> nodes = chain(6);
    nodes.append({QByteArray(300, 'w'), 5, 6});
    nodes.append({"short", -1, 0});
    Fixture f(nodes, QSize(200, 300));
    QScrollBar* horizontal = f.tree.horizontalScrollBar();
    const int closed = horizontal->maximum();

    f.tree.setCurrentNode(6);
    const int open = horizontal->maximum();
    QVERIFY2(open > closed + 1000, qPrintable(QStringLiteral("%1 %2").arg(open).arg(closed)));
    // The selection goes to 7 first, outside the branch, so that the closings below hide no
    // selected node and the range alone changes.
    f.tree.setCurrentNode(7);
    f.tree.setExpanded(5, false);
    const int withoutLongRow = horizontal->maximum();
    // Rows 0 to 5 are still shown and indented, so the range is merely smaller than before and
    // need not be back at its closed value.
    QVERIFY(withoutLongRow < open);
    f.tree.setExpanded(0, false);
    QCOMPARE(horizontal->maximum(), closed);
    // Opening and closing below the closed branch shows nothing.
    f.tree.setExpanded(5, true);
    f.tree.setExpanded(5, false);
    QCOMPARE(horizontal->maximum(), closed);
    // Reopening shows the rows as they were left: branch 5 closed.
    f.tree.setExpanded(0, true);
    QCOMPARE(horizontal->maximum(), withoutLongRow);
    // Nodes 0 to 5 and node 7 make seven rows; the long node 6 stays hidden under 5.
    QCOMPARE(f.tree.visibleRowCount(), 7);
}

void TestContentsTree::textWidthsFollowFontAndBook() {
    // Each text is measured once and kept: a new font or a new book must
    // measure again, or the rows, the hit tests and the highlight would keep
    // the old widths.
    Fixture f(parsed(QByteArrayLiteral("short\nW")));
    viewportImage(f.tree);  // painted once, so the widths are kept
    const int before = f.tree.nodeRect(0).width();
    // Taking the difference of two rows cancels icon and margins, so the test depends on the text
    // widths and not on how a row is laid out.
    QCOMPARE(before - f.tree.nodeRect(1).width(),
             f.tree.fontMetrics().horizontalAdvance(QStringLiteral("short")) -
                 f.tree.fontMetrics().horizontalAdvance(QStringLiteral("W")));

    QFont larger = f.tree.font();
    // Tripling the size makes a stale width impossible to mistake for rounding.
    larger.setPointSizeF(larger.pointSizeF() * 3);
    f.tree.setFont(larger);
    viewportImage(f.tree);
    QVERIFY(f.tree.nodeRect(0).width() > before);
    QCOMPARE(f.tree.nodeRect(0).width() - f.tree.nodeRect(1).width(),
             QFontMetrics(larger).horizontalAdvance(QStringLiteral("short")) -
                 QFontMetrics(larger).horizontalAdvance(QStringLiteral("W")));

    // Node 0 keeps its number and gets another text. Widths stored by node number have to be
    // thrown away here, even though the font and the row count are the same.
    f.model.setNodes(parsed(QByteArrayLiteral("a much longer title than before\nW")));
    viewportImage(f.tree);
    QCOMPARE(
        f.tree.nodeRect(0).width() - f.tree.nodeRect(1).width(),
        QFontMetrics(larger).horizontalAdvance(QStringLiteral("a much longer title than before")) -
            QFontMetrics(larger).horizontalAdvance(QStringLiteral("W")));
}

// Makes a QApplication before running the tests, which widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestContentsTree)
#include "tst_contents_tree.moc"
