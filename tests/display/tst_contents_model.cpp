/*
 * Checks that ContentsModel presents a flat list of nodes, in which a node names its parent by
 * number, as a tree of QModelIndex values that agrees with itself upwards and downwards. The tests
 * build their own model, feed it through setNodes, mostly from the shared small contents file, and
 * compare indexOf, nodeAt, index, parent and rowCount with one another. Node numbers are places in
 * the file, and -1 stands for no node or no parent. The last test ties the model to
 * ContentsTreeRows, which takes over the model's arrays and has to reach the same parents, depths
 * and rows as when it checks the parents itself.
 */
#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "contents_fixture.h"
#include "display/contents_model.h"
#include "display/contents_tree_rows.h"

using display::ContentsModel;
using library::ContentsFile;
using library::ContentsNode;

namespace {

using fixture::kContents;
using fixture::parsed;

// Depth-first walk through the model's own index/rowCount, kept iterative.
QList<int> treeOrder(const ContentsModel& model) {
    // Rows are pushed last to first, so the first child is popped next and a node comes before its
    // children. With the shared file the stack starts as 8, 6, 0; popping 0 pushes 5 and 1, and 1
    // is visited before 5.
    QList<int> order;
    QList<QModelIndex> stack;
    for (int row = model.rowCount() - 1; row >= 0; --row) stack.append(model.index(row, 0));
    while (!stack.isEmpty()) {
        const QModelIndex index = stack.takeLast();
        order.append(model.nodeAt(index));
        for (int row = model.rowCount(index) - 1; row >= 0; --row)
            stack.append(model.index(row, 0, index));
    }
    return order;
}

}  // namespace

class TestContentsModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void passesModelTester();
    void structure_data();
    void structure();
    void treeOrderIsFileOrder();
    void data();
    void readOnly();
    void outOfRange();
    void parentOffTheChainIsNone();
    void resets();
    void deepTree();
    void sharedArraysMatchTreeRows_data();
    void sharedArraysMatchTreeRows();
};

// The tester is attached while the model is still empty, so it follows the resets from nothing to
// nine nodes, to two and back to nothing, with an icon change between, and reports a broken index
// or signal as a test failure.
void TestContentsModel::passesModelTester() {
    ContentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setNodes(parsed(kContents));
    model.setNodeIcon(QIcon(QPixmap(16, 16)));
    model.setNodes(parsed(QByteArrayLiteral("X\n\tY")));
    model.setNodes({});
}

void TestContentsModel::structure_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("parentNode");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("children");

    QTest::newRow("section") << 0 << -1 << 0 << 2;
    QTest::newRow("chapter") << 1 << 0 << 0 << 2;
    QTest::newRow("second child") << 3 << 1 << 1 << 1;
    QTest::newRow("deepest") << 4 << 3 << 0 << 0;
    // The row is the place among the siblings, not in the file: node 5 is the second child of node
    // 0, after node 1, so its row is 1 although three deeper nodes lie between them.
    QTest::newRow("after going up two levels") << 5 << 0 << 1 << 0;
    QTest::newRow("empty top-level node") << 6 << -1 << 1 << 1;
    QTest::newRow("child of the empty node") << 7 << 6 << 0 << 0;
    QTest::newRow("last top-level node") << 8 << -1 << 2 << 0;
}

void TestContentsModel::structure() {
    QFETCH(int, node);
    QFETCH(int, parentNode);
    QFETCH(int, row);
    QFETCH(int, children);

    ContentsModel model;
    model.setNodes(parsed(kContents));
    QCOMPARE(model.nodeCount(), 9);
    QCOMPARE(model.rowCount(), 3);

    const QModelIndex index = model.indexOf(node);
    QVERIFY(index.isValid());
    QCOMPARE(index.row(), row);
    QCOMPARE(model.nodeAt(index), node);
    QCOMPARE(model.rowCount(index), children);
    QCOMPARE(model.hasChildren(index), children > 0);
    // For a top-level node the parent index is invalid and nodeAt gives -1 for it, which is also
    // the value in the table, so the same comparisons serve both cases.
    QCOMPARE(model.nodeAt(index.parent()), parentNode);
    QCOMPARE(index.parent(), model.indexOf(parentNode));
    QCOMPARE(model.index(row, 0, index.parent()), index);
}

void TestContentsModel::treeOrderIsFileOrder() {
    ContentsModel model;
    model.setNodes(parsed(kContents));
    QList<int> expected;
    for (int i = 0; i < model.nodeCount(); ++i) expected.append(i);
    QCOMPARE(treeOrder(model), expected);
}

void TestContentsModel::data() {
    ContentsModel model;
    model.setNodes(parsed(kContents));

    QCOMPARE(model.data(model.indexOf(0)).toString(), QStringLiteral(u"1-基础 知识篇"));
    QCOMPARE(model.data(model.indexOf(4)).toString(), QStringLiteral("A2a"));
    QCOMPARE(model.data(model.indexOf(6)).toString(), QString());
    // data() decodes the GBK bytes for display, while node() still hands out the bytes as they
    // stood in the file.
    QCOMPARE(model.node(0).text, QByteArrayLiteral("1-\xBB\xF9\xB4\xA1 \xD6\xAA\xCA\xB6\xC6\xAA"));
    QVERIFY(!model.data(model.indexOf(1), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.indexOf(1), Qt::DecorationRole).isValid());

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setNodeIcon(icon);
    QVERIFY(!changed.isEmpty());
    for (const int node : {0, 4, 8}) {
        const QVariant decoration = model.data(model.indexOf(node), Qt::DecorationRole);
        // Copies of a QIcon keep its cacheKey, so equal keys show that the same icon came back
        // without comparing pixels.
        QCOMPARE(decoration.value<QIcon>().cacheKey(), icon.cacheKey());
    }
}

void TestContentsModel::readOnly() {
    ContentsModel model;
    model.setNodes(parsed(kContents));
    const QModelIndex index = model.indexOf(2);
    QVERIFY(!(model.flags(index) & Qt::ItemIsEditable));
    QVERIFY(model.flags(index) & Qt::ItemIsSelectable);
    QVERIFY(model.flags(index) & Qt::ItemIsEnabled);
    QVERIFY(!model.setData(index, QStringLiteral("changed")));
    QCOMPARE(model.data(index).toString(), QStringLiteral("A1"));
}

void TestContentsModel::outOfRange() {
    ContentsModel model;
    model.setNodes(parsed(kContents));
    // The nodes run from 0 to 8 and the top level has rows 0 to 2, so 9 and 3 are the first values
    // past the end. Node 0 has two children, which makes row 2 under it invalid too.
    QVERIFY(!model.indexOf(-1).isValid());
    QVERIFY(!model.indexOf(9).isValid());
    QCOMPARE(model.nodeAt(QModelIndex()), -1);
    QVERIFY(!model.index(3, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(2, 0, model.indexOf(0)).isValid());
    QVERIFY(!model.parent(model.indexOf(0)).isValid());
}

void TestContentsModel::parentOffTheChainIsNone() {
    // Node 3 names node 1 as parent, but node 2 (top level) came between:
    // taking it would break tree order, so it becomes a top-level node.
    QList<ContentsNode> nodes{{"A", -1, 0}, {"B", 0, 1}, {"C", -1, 0}, {"D", 1, 2}, {"E", 7, 1}};
    ContentsModel model;
    model.setNodes(nodes);
    QCOMPARE(model.node(3).parent, -1);
    // The depth given as 2 is corrected along with the parent. Node 4 names node 7, past the end
    // of the five nodes, and ends at the top level as well, so only B stays below another node and
    // four top-level rows remain.
    QCOMPARE(model.node(3).depth, 0);
    QCOMPARE(model.node(4).parent, -1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(treeOrder(model), (QList<int>{0, 1, 2, 3, 4}));
}

void TestContentsModel::resets() {
    ContentsModel model;
    model.setNodes(parsed(kContents));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setNodes(parsed(QByteArrayLiteral("only")));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.nodeCount(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowCount(model.indexOf(0)), 0);
}

void TestContentsModel::deepTree() {
    // 100,000 levels: nothing may recurse, and parent() must stay O(1).
    const int levels = 100000;
    QList<ContentsNode> nodes;
    nodes.reserve(levels + 1);
    for (int i = 0; i < levels; ++i) nodes.append({QByteArray::number(i), i - 1, i});
    nodes.append({"top", -1, 0});
    ContentsModel model;
    model.setNodes(std::move(nodes));

    QCOMPARE(model.nodeCount(), levels + 1);
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex deepest = model.indexOf(levels - 1);
    QCOMPARE(model.data(deepest).toString(), QString::number(levels - 1));
    QCOMPARE(model.rowCount(deepest), 0);
    QCOMPARE(model.nodeAt(deepest.parent()), levels - 2);

    int steps = 0;
    QModelIndex index = deepest;
    // A round asks for the parent twice, about 200,000 calls altogether; a parent() that walked
    // the chain would turn that into billions of steps.
    while (index.parent().isValid()) {
        index = index.parent();
        ++steps;
    }
    QCOMPARE(steps, levels - 1);
    QCOMPARE(model.nodeAt(index), 0);
    QCOMPARE(model.nodeAt(model.index(1, 0)), levels);

    // And down again through index().
    index = model.index(0, 0);
    for (int i = 1; i < levels; ++i) index = model.index(0, 0, index);
    QCOMPARE(index, deepest);
}

void TestContentsModel::sharedArraysMatchTreeRows_data() {
    QTest::addColumn<QList<int>>("parents");

    QTest::newRow("book") << QList<int>{-1, 0, 1, 1, 3, 0, -1, 6, -1};
    QTest::newRow("flat") << QList<int>{-1, -1, -1};
    QTest::newRow("chain") << QList<int>{-1, 0, 1, 2, 3};
    // From here the parents point forward, at the node itself, into a closed branch or outside the
    // list, and both sides have to settle them alike. In the closed branch row, node 2 is top
    // level, so nodes 3 and 4 can no longer hang under 1 and 0.
    QTest::newRow("parent after the node") << QList<int>{-1, 2, -1};
    QTest::newRow("own parent") << QList<int>{-1, 1, 1};
    QTest::newRow("closed earlier branch") << QList<int>{-1, 0, -1, 1, 0};
    QTest::newRow("out of range") << QList<int>{7, -5, 0};
    QTest::newRow("empty") << QList<int>{};
}

void TestContentsModel::sharedArraysMatchTreeRows() {
    // The tree takes the model's arrays instead of checking the parents
    // itself, so they must say what its own check would.
    QFETCH(QList<int>, parents);
    // The depth handed over is just 0 or 1: in the chain row, node 4 arrives with depth 1 although
    // it lies four levels down. The depth comparisons below therefore hold only if the model works
    // the depth out from the parents.
    QList<ContentsNode> nodes;
    for (const int parent : std::as_const(parents))
        nodes.append({QByteArray("x"), parent, parent < 0 ? 0 : 1});
    ContentsModel model;
    model.setNodes(nodes);

    display::ContentsTreeRows checked;
    checked.reset(parents);
    display::ContentsTreeRows shared;
    shared.setNodes(model.contents());
    QCOMPARE(shared.nodeCount(), checked.nodeCount());
    for (int node = 0; node < checked.nodeCount(); ++node) {
        QCOMPARE(shared.parent(node), checked.parent(node));
        QCOMPARE(shared.depth(node), checked.depth(node));
        QCOMPARE(shared.subtreeEnd(node), checked.subtreeEnd(node));
        QCOMPARE(model.node(node).parent, checked.parent(node));
        QCOMPARE(model.node(node).depth, checked.depth(node));
        QCOMPARE(model.parent(model.indexOf(node)), model.indexOf(checked.parent(node)));
    }
    // With nothing expanded the rows are the top-level nodes, which is what rowCount() without a
    // parent counts in the model.
    QCOMPARE(shared.rowCount(), model.rowCount());
    // Opening the nodes one after another lays out the whole tree, so the row by row comparison
    // below covers the nested nodes as well.
    for (int node = 0; node < checked.nodeCount(); ++node) {
        shared.setExpanded(node, true);
        checked.setExpanded(node, true);
    }
    QCOMPARE(shared.rowCount(), checked.rowCount());
    for (int row = 0; row < checked.rowCount(); ++row)
        QCOMPARE(shared.nodeAt(row), checked.nodeAt(row));
}

QTEST_MAIN(TestContentsModel)
#include "tst_contents_model.moc"
