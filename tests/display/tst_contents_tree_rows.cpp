/*
 * Checks the bookkeeping that turns a list of parents and a set of open nodes into rows, without
 * any widget. A test calls reset with the parents, opens and closes nodes, and compares the rows
 * both ways, from row to node and from node to row. Fixed cases use the small tree kParents; a
 * generated tree is compared with naiveRows, which works the rows out anew from the definition.
 * Parents come before their children in the numbering, and a branch is an unbroken range of
 * numbers.
 */
#include <QTest>

#include "display/contents_tree_rows.h"

using display::ContentsTreeRows;

namespace {

// 0 S / 1 A / 2 A1 / 3 A2 / 4 A2a / 5 B / 6 (empty) / 7 C / 8 D, as the
// contents model gives a file with chapters, an empty top-level node and
// jumps up.
const QList<int> kParents{-1, 0, 1, 1, 3, 0, -1, 6, -1};

// The rows as the definition gives them: a node shows when every ancestor
// is expanded.
QList<int> naiveRows(const ContentsTreeRows& rows) {
    // Nodes are visited in rising order, and that is also the order of the rows. The walk up ends
    // at the first closed ancestor, so its cost can grow with depth, which suits small trees.
    QList<int> visible;
    for (int node = 0; node < rows.nodeCount(); ++node) {
        bool shown = true;
        for (int p = rows.parent(node); p >= 0 && shown; p = rows.parent(p))
            shown = rows.isExpanded(p);
        if (shown) visible.append(node);
    }
    return visible;
}

// Reads the rows through nodeAt, so it checks one direction; the opposite one, rowOf, has to be
// compared separately.
QList<int> rowList(const ContentsTreeRows& rows) {
    QList<int> list;
    for (int row = 0; row < rows.rowCount(); ++row) list.append(rows.nodeAt(row));
    return list;
}

// Node 0 gets -1 and so is the top: chain(3) gives -1, 0, 1.
QList<int> chain(int length) {
    QList<int> parents(length);
    for (int i = 0; i < length; ++i) parents[i] = i - 1;
    return parents;
}

}  // namespace

// No ContentsTreeRows object is shared between the tests: they fill their own with reset, so the
// open nodes of one test cannot leak into the next.
class TestContentsTreeRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void structure_data();
    void structure();
    void startsCollapsed();
    void parentsOffTheChainAreNone_data();
    void parentsOffTheChainAreNone();
    void leavesNeverExpand();
    void hiddenNodeKeepsItsState();
    void matchesDefinition();
    void expandBranch_data();
    void expandBranch();
    void deepChain();
    void empty();
};

// subtreeEnd is the number just past the last node of the branch, and nextSibling is -1 when the
// parent has no later child.
void TestContentsTreeRows::structure_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("subtreeEnd");
    QTest::addColumn<int>("nextSibling");

    QTest::newRow("section") << 0 << 0 << 6 << 6;
    // The branch of node 1 covers 1 to 4 and ends at 5, and 5 is also a child of 0, so it is the
    // next sibling.
    QTest::newRow("chapter with a grandchild") << 1 << 1 << 5 << 5;
    QTest::newRow("leaf with a sibling") << 2 << 2 << 3 << 3;
    // The branch ends at 5 as well, but 5 belongs to 0 and not to 1. The end of a branch is
    // therefore a sibling only if the parents match.
    QTest::newRow("last child, ends two levels up") << 3 << 2 << 5 << -1;
    QTest::newRow("deepest") << 4 << 3 << 5 << -1;
    QTest::newRow("last child of the section") << 5 << 1 << 6 << -1;
    QTest::newRow("empty top-level node") << 6 << 0 << 8 << 8;
    QTest::newRow("last node") << 8 << 0 << 9 << -1;
}

void TestContentsTreeRows::structure() {
    QFETCH(int, node);
    QFETCH(int, depth);
    QFETCH(int, subtreeEnd);
    QFETCH(int, nextSibling);

    ContentsTreeRows rows;
    rows.reset(kParents);
    QCOMPARE(rows.nodeCount(), 9);
    QCOMPARE(rows.parent(node), kParents[node]);
    QCOMPARE(rows.depth(node), depth);
    QCOMPARE(rows.subtreeEnd(node), subtreeEnd);
    // A node has children just when its branch is longer than itself: leaf 2 ends at 3, while node
    // 3 ends at 5.
    QCOMPARE(rows.hasChildren(node), subtreeEnd > node + 1);
    QCOMPARE(rows.nextSibling(node), nextSibling);
}

void TestContentsTreeRows::startsCollapsed() {
    ContentsTreeRows rows;
    rows.reset(kParents);
    rows.setExpanded(0, true);
    // The second reset comes while node 0 is open. Although the parents are the same, the open
    // state must not survive it.
    rows.reset(kParents);
    QCOMPARE(rowList(rows), (QList<int>{0, 6, 8}));
    QCOMPARE(rows.rowOf(6), 1);
    QCOMPARE(rows.rowOf(1), -1);
    // There are three rows and nine nodes, so row 3 and node 9 are the first numbers out of range;
    // they and -1 give -1.
    QCOMPARE(rows.nodeAt(3), -1);
    QCOMPARE(rows.nodeAt(-1), -1);
    QCOMPARE(rows.rowOf(9), -1);
    QCOMPARE(rows.rowOf(-1), -1);
    for (int node = 0; node < rows.nodeCount(); ++node) QVERIFY(!rows.isExpanded(node));
}

// A parent is valid if it is the node before or one of that node's ancestors. Any other would
// break up the range of a branch, so the node is made top-level.
void TestContentsTreeRows::parentsOffTheChainAreNone_data() {
    QTest::addColumn<QList<int>>("parents");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("parent after the node") << QList<int>{-1, 2, -1} << QList<int>{-1, -1, -1};
    QTest::newRow("node as its own parent") << QList<int>{-1, 1} << QList<int>{-1, -1};
    // Node 3 names 1, but the top-level node 2 has already ended that branch. It becomes -1 rather
    // than being hung on the nearest node that would fit.
    QTest::newRow("closed earlier branch") << QList<int>{-1, 0, -1, 1} << QList<int>{-1, 0, -1, -1};
    // The node before is 2, with the chain 2, 0. Node 1 is not on it, although it has the same
    // parent as 2.
    QTest::newRow("sibling of the node before")
        << QList<int>{-1, 0, 0, 1} << QList<int>{-1, 0, 0, -1};
    QTest::newRow("far out of range") << QList<int>{-7, 1000} << QList<int>{-1, -1};
}

void TestContentsTreeRows::parentsOffTheChainAreNone() {
    QFETCH(QList<int>, parents);
    QFETCH(QList<int>, expected);

    ContentsTreeRows rows;
    rows.reset(parents);
    for (int node = 0; node < rows.nodeCount(); ++node) {
        QCOMPARE(rows.parent(node), expected[node]);
        QVERIFY(rows.subtreeEnd(node) > node);
        QVERIFY(rows.subtreeEnd(node) <= rows.nodeCount());
    }
    // With all branches open, every node must have exactly one row. A broken parent or range would
    // lose some or count them twice.
    for (int node = 0; node < rows.nodeCount(); ++node) rows.setExpanded(node, true);
    QCOMPARE(rows.rowCount(), rows.nodeCount());
}

// The result tells whether the rows changed. A leaf, a number outside the nodes and a node that is
// already open all give false.
void TestContentsTreeRows::leavesNeverExpand() {
    ContentsTreeRows rows;
    rows.reset(kParents);
    QVERIFY(!rows.setExpanded(8, true));
    QVERIFY(!rows.isExpanded(8));
    QVERIFY(!rows.setExpanded(-1, true));
    QVERIFY(!rows.setExpanded(9, true));
    QVERIFY(rows.setExpanded(6, true));
    QVERIFY(!rows.setExpanded(6, true));
    QCOMPARE(rowList(rows), (QList<int>{0, 6, 7, 8}));
}

void TestContentsTreeRows::hiddenNodeKeepsItsState() {
    ContentsTreeRows rows;
    rows.reset(kParents);
    // Below a closed section the rows do not change...
    QVERIFY(!rows.setExpanded(1, true));
    // The false above means that no row changed, not that the call was refused: the state is kept
    // for later.
    QVERIFY(rows.isExpanded(1));
    QCOMPARE(rowList(rows), (QList<int>{0, 6, 8}));
    // ...until the section opens, showing the chapter's children with it.
    QVERIFY(rows.setExpanded(0, true));
    // Node 1 was opened while hidden, so 2 and 3 appear at once with 0. Node 3 is still closed,
    // hence no 4.
    QCOMPARE(rowList(rows), (QList<int>{0, 1, 2, 3, 5, 6, 8}));
    QVERIFY(rows.setExpanded(0, false));
    QCOMPARE(rowList(rows), (QList<int>{0, 6, 8}));
    QVERIFY(rows.isExpanded(1));

    // Node 1 is still open, so this has to open 0 and 3. The second call finds nothing to do and
    // returns false, and node 4 itself is never opened.
    QVERIFY(rows.expandAncestors(4));
    QCOMPARE(rowList(rows), (QList<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    QVERIFY(!rows.expandAncestors(4));
    QVERIFY(!rows.isExpanded(4));
}

void TestContentsTreeRows::matchesDefinition() {
    // A tree of mixed depths and a long run of opens and closes, checked
    // against the definition after every step.
    quint32 rngState = 12345;
    // The fixed seed makes each run take the same steps, so a failure can be repeated. Unsigned
    // arithmetic wraps without harm, and the lowest eight bits are dropped because they vary least
    // in such a generator. The bound must be above zero.
    auto next = [&rngState](int bound) {
        rngState = rngState * 1664525u + 1013904223u;
        return int((rngState >> 8) % quint32(bound));
    };
    QList<int> parents;
    QList<int> ancestors;  // chain of the node before
    for (int i = 0; i < 600; ++i) {
        // The depth is at most one more than that of the node before, so the parent is always on
        // its chain and reset has no reason to change it.
        const int depth = ancestors.isEmpty() ? 0 : next(int(ancestors.size()) + 1);
        parents.append(depth == 0 ? -1 : ancestors[depth - 1]);
        // Cuts the chain back to the new node's ancestors before adding it. With the chain 0, 1, 3
        // and depth 1, the parent is 0 and the chain becomes 0, i.
        ancestors.resize(depth);
        ancestors.append(i);
    }

    ContentsTreeRows rows;
    rows.reset(parents);
    for (int node = 0; node < rows.nodeCount(); ++node) QCOMPARE(rows.parent(node), parents[node]);
    QCOMPARE(rowList(rows), naiveRows(rows));
    // Mixes the three ways of opening in one run, since they work on the same stored rows and a
    // slip in one may show up only after another.
    for (int step = 0; step < 400; ++step) {
        const int node = next(rows.nodeCount());
        const QList<int> before = rowList(rows);
        if (step % 7 == 0) {
            rows.expandAncestors(node);
            // Whatever was closed before, a node whose ancestors are open must have a row.
            QVERIFY(rows.rowOf(node) >= 0);
        } else if (step % 11 == 0) {
            // Opens what was closed below the node, parents first, and no more.
            QList<bool> wasOpen;
            for (int n = 0; n < rows.nodeCount(); ++n) wasOpen.append(rows.isExpanded(n));
            const QList<int> opened = rows.expandBranch(node);
            QList<int> expectedOpened;
            // Rising numbers put parents before their children, so the expected list also fixes
            // the order in which expandBranch reports the nodes. Nodes outside the branch must
            // keep the state they had.
            for (int n = 0; n < rows.nodeCount(); ++n) {
                const bool inBranch = n >= node && n < rows.subtreeEnd(node);
                if (inBranch && rows.hasChildren(n) && !wasOpen[n]) expectedOpened.append(n);
                QCOMPARE(rows.isExpanded(n), wasOpen[n] || (inBranch && rows.hasChildren(n)));
            }
            QCOMPARE(opened, expectedOpened);
        } else {
            // Opens about two times in three, so that the tree does not close up and leave little
            // to test.
            const bool changed = rows.setExpanded(node, next(3) != 0);
            // A hidden node may change its state while the rows stay the same, so the result is
            // compared with the rows and not with the state.
            QCOMPARE(changed, rowList(rows) != before);
        }
        const QList<int> expected = naiveRows(rows);
        QCOMPARE(rowList(rows), expected);
        // indexOf gives -1 for a node without a row, just as rowOf does, so hidden nodes are
        // covered as well.
        for (int n = 0; n < rows.nodeCount(); ++n)
            QCOMPARE(rows.rowOf(n), int(expected.indexOf(n)));
    }
}

void TestContentsTreeRows::expandBranch_data() {
    QTest::addColumn<QList<int>>("openFirst");
    QTest::addColumn<int>("node");
    QTest::addColumn<QList<int>>("opened");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("closed section")
        << QList<int>() << 0 << QList<int>{0, 1, 3} << QList<int>{0, 1, 2, 3, 4, 5, 6, 8};
    // Node 6 is open beforehand, so rows 6, 7 and 8 have to move down unharmed when the three
    // nodes below 1 come in above them.
    QTest::newRow("partly open, rows after it")
        << QList<int>{0, 6} << 1 << QList<int>{1, 3} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("all open already")
        << QList<int>{0, 1, 3} << 0 << QList<int>() << QList<int>{0, 1, 2, 3, 4, 5, 6, 8};
    // Nodes 1 and 3 are opened and reported even though 0 is closed, and the rows stay as they
    // were.
    QTest::newRow("hidden under a closed section")
        << QList<int>() << 1 << QList<int>{1, 3} << QList<int>{0, 6, 8};
    QTest::newRow("leaf") << QList<int>() << 8 << QList<int>() << QList<int>{0, 6, 8};
    QTest::newRow("no node") << QList<int>() << -1 << QList<int>() << QList<int>{0, 6, 8};
}

void TestContentsTreeRows::expandBranch() {
    QFETCH(QList<int>, openFirst);
    QFETCH(int, node);
    QFETCH(QList<int>, opened);
    QFETCH(QList<int>, rows);

    ContentsTreeRows tree;
    tree.reset(kParents);
    for (const int n : openFirst) tree.setExpanded(n, true);
    QCOMPARE(tree.expandBranch(node), opened);
    QCOMPARE(rowList(tree), rows);
    // Compares with the definition too, so a wrong entry in the table cannot pass as the right
    // answer.
    QCOMPARE(rowList(tree), naiveRows(tree));
}

// Depth is taken to 100000 here without painting, so that a failure can be told from one in the
// widget.
void TestContentsTreeRows::deepChain() {
    const int length = 100000;
    ContentsTreeRows rows;
    rows.reset(chain(length));
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.depth(length - 1), length - 1);
    QCOMPARE(rows.subtreeEnd(0), length);
    QCOMPARE(rows.subtreeEnd(length - 1), length);

    QVERIFY(rows.expandAncestors(length - 1));
    QCOMPARE(rows.rowCount(), length);
    QCOMPARE(rows.rowOf(length - 1), length - 1);
    // The ancestors of length - 2 are among those just opened, so nothing changes.
    QVERIFY(!rows.expandAncestors(length - 2));

    QVERIFY(rows.setExpanded(length / 2, false));
    // The closed node keeps its own row: 0 to 50000 remain, which is 50001 rows.
    QCOMPARE(rows.rowCount(), length / 2 + 1);
    QCOMPARE(rows.rowOf(length - 1), -1);
    QVERIFY(rows.setExpanded(0, false));
    QCOMPARE(rows.rowCount(), 1);
    // Nodes 0 and length / 2 are the closed ones; opening them brings back the full length, since
    // the others kept their state.
    QVERIFY(rows.expandAncestors(length - 1));
    QCOMPARE(rows.rowCount(), length);
}

// Without nodes even 0 is out of range, so the lookups give -1 and the calls that would open or
// ask return false.
void TestContentsTreeRows::empty() {
    ContentsTreeRows rows;
    rows.reset({});
    QCOMPARE(rows.rowCount(), 0);
    QCOMPARE(rows.nodeAt(0), -1);
    QCOMPARE(rows.rowOf(0), -1);
    QVERIFY(!rows.expandAncestors(0));
    QVERIFY(!rows.isExpanded(0));
}

// Needs no application object, as these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestContentsTreeRows)
#include "tst_contents_tree_rows.moc"
