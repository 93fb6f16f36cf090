/*
 * Checks what assistive technology is told about a ContentsTree: names, roles, states, actions,
 * rectangles and hit testing, reached through the QAccessible interfaces. The helper show() puts a
 * model into a visible tree, and the tests then start from treeIface() and walk down through
 * child(). Changes go in through accessible actions, key presses or the widget's own setters, and
 * are read back from both the widget and the interfaces. Nodes are addressed by their index in the
 * model's flat list, while child() counts only the items directly below the one asked.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "contents_fixture.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/contents_tree_accessible.h"

using display::ContentsModel;
using display::ContentsTree;
using display::ContentsTreeAccessible;
using fixture::chain;
using library::ContentsNode;

namespace {

// The text of a node is its index in decimal and no parent is set, so the name "99999" proves that
// an answer came from node 99999.
QList<ContentsNode> flat(int count) {
    QList<ContentsNode> nodes(count);
    for (int i = 0; i < count; ++i) nodes[i].text = QByteArray::number(i);
    return nodes;
}

// An empty name stays in the list as an empty string, so positions in the result match child
// indexes.
QStringList childNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i) names << iface->child(i)->text(QAccessible::Name);
    return names;
}

// Items between the node and the tree, the node included: its level.
int level(QAccessibleInterface* item) {
    int n = 0;
    // The walk stops at the tree, whose role is Tree, or at null. A2 counts itself, A and the
    // section, which gives 3; a top-level item gives 1.
    for (QAccessibleInterface* p = item; p && p->role() == QAccessible::TreeItem; p = p->parent())
        ++n;
    return n;
}

// doAction() returns nothing, so the action name is checked against the offered ones first;
// otherwise a misspelt or withdrawn action would pass without a sign.
void act(QAccessibleInterface* item, const QString& action) {
    QAccessibleActionInterface* actions = item->actionInterface();
    QVERIFY(actions);
    QVERIFY2(actions->actionNames().contains(action),
             qPrintable(actions->actionNames().join(u',')));
    actions->doAction(action);
}

}  // namespace

class TestContentsTreeAccessible : public QObject {
    Q_OBJECT

private:
    // The tree is given a raw pointer to the model. Declared in this order, the members are
    // destroyed tree first.
    std::unique_ptr<ContentsModel> m_model;
    std::unique_ptr<ContentsTree> m_tree;

    // The interface is looked up from the current m_tree at each call, because show() can replace
    // the tree within a test.
    QAccessibleInterface* treeIface() {
        return QAccessible::queryAccessibleInterface(m_tree.get());
    }
    void show(const QList<ContentsNode>& nodes) {
        m_model = std::make_unique<ContentsModel>();
        m_model->setNodes(nodes);
        m_tree = std::make_unique<ContentsTree>();
        m_tree->setAccessibleName(QStringLiteral("目  录"));
        m_tree->setContentsModel(m_model.get());
        // The fixed size is part of the tests: 200 pixels cannot hold 100000 rows, so the last one
        // begins offscreen.
        m_tree->resize(240, 200);
        m_tree->show();
        // Rectangles and hit tests use screen coordinates, so the window has to be exposed before
        // a test asks for them.
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    }

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, so expansion and current
    // node do not carry over from one test to the next.
    void init() { show(fixture::parsed(fixture::kContents)); }
    void cleanup() {
        // The tree goes first, while the model it points to still exists.
        m_tree.reset();
        m_model.reset();
    }

    void treeListsTopLevelNodesByTheirText() {
        QAccessibleInterface* tree = treeIface();
        // The cast proves that the project's own interface answers for the widget, not the stock
        // one Qt would supply.
        QVERIFY(dynamic_cast<ContentsTreeAccessible*>(tree));
        QCOMPARE(tree->role(), QAccessible::Tree);
        QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("目  录"));
        // The section's name is GBK in the file.
        QCOMPARE(childNames(tree),
                 (QStringList{QStringLiteral("1-基础 知识篇"), QString(), QStringLiteral("D")}));
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface* item = tree->child(i);
            QCOMPARE(item->role(), QAccessible::TreeItem);
            QCOMPARE(item->parent(), tree);
            QCOMPARE(tree->indexOfChild(item), i);
            QCOMPARE(level(item), 1);
            // Asked again, the same interface answers.
            QCOMPARE(tree->child(i), item);
        }
        // With three top-level nodes the valid indexes are 0 to 2; one past the end and a negative
        // index both give null.
        QCOMPARE(tree->child(3), nullptr);
        QCOMPARE(tree->child(-1), nullptr);
    }

    void expandAndCollapseThroughActions() {
        QAccessibleInterface* section = treeIface()->child(0);
        QVERIFY(section->state().expandable);
        QVERIFY(section->state().collapsed);
        QVERIFY(!section->state().expanded);
        // Children count only while their parent is open, so a collapsed section reports none even
        // though it is expandable.
        QCOMPARE(section->childCount(), 0);
        QVERIFY(!section->actionInterface()->actionNames().contains(QStringLiteral("collapse")));

        // The spy is set up before the action, so the count of 1 shows that a single expand emits
        // the signal exactly once.
        QSignalSpy expanded(m_tree.get(), &ContentsTree::expandedChanged);
        act(section, QStringLiteral("expand"));
        QVERIFY(m_tree->isExpanded(0));
        QCOMPARE(expanded.count(), 1);
        QVERIFY(section->state().expanded);
        QVERIFY(!section->state().collapsed);
        QCOMPARE(childNames(section), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

        QAccessibleInterface* a = section->child(0);
        QCOMPARE(a->parent(), section);
        QCOMPARE(section->indexOfChild(a), 0);
        QCOMPARE(section->indexOfChild(section->child(1)), 1);
        // indexOfChild() knows direct children only: A belongs to the section, so the tree answers
        // -1 for it.
        QCOMPARE(treeIface()->indexOfChild(a), -1);
        act(a, QStringLiteral("expand"));
        QCOMPARE(childNames(a), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        // The level counted by walking up the parents must agree with the level spoken in the
        // description, 3 for A2 and 1 for the section.
        QCOMPARE(level(a->child(1)), 3);
        QCOMPARE(a->child(1)->text(QAccessible::Description), QStringLiteral("第 3 级"));
        QCOMPARE(section->text(QAccessible::Description), QStringLiteral("第 1 级"));
        QVERIFY(a->child(1)->state().expandable);
        QVERIFY(!a->child(0)->state().expandable);
        // A leaf offers no expanding at all.
        QCOMPARE(a->child(0)->actionInterface()->actionNames(),
                 QStringList{QStringLiteral("activate")});

        act(section, QStringLiteral("collapse"));
        QVERIFY(!m_tree->isExpanded(0));
        QCOMPARE(section->childCount(), 0);
        QVERIFY(section->state().collapsed);
        // A node in a closed branch is still asked about, but is not shown.
        QVERIFY(a->state().invisible);
        QCOMPARE(a->rect(), QRect());
    }

    void activateSelectsAndFocuses() {
        QAccessibleInterface* d = treeIface()->child(2);
        QSignalSpy changed(m_tree.get(), &ContentsTree::currentNodeChanged);
        act(d, QStringLiteral("activate"));
        // D is the tree's child 2 but node 8 in the flat list, as nodes inside the closed branches
        // keep their indexes.
        QCOMPARE(m_tree->currentNode(), 8);
        QCOMPARE(changed.count(), 1);
        QVERIFY(d->state().selected);
        QVERIFY(!treeIface()->child(0)->state().selected);
        // Selection was checked without focus, but the focused state needs the active window.
        // Activation may arrive later through the event loop, hence the polling check.
        QApplication::setActiveWindow(m_tree.get());
        QTRY_VERIFY(m_tree->hasFocus());
        QVERIFY(d->state().focused);
        QCOMPARE(treeIface()->focusChild(), d);

        // The arrow keys move the current node; the focused item follows.
        QTest::keyClick(m_tree.get(), Qt::Key_Up);
        // Both branches above are closed, so the row before D is the top-level node with the empty
        // name, child 1 of the tree.
        QAccessibleInterface* empty = treeIface()->child(1);
        QVERIFY(empty->state().focused);
        QVERIFY(!d->state().focused);
        QCOMPARE(treeIface()->focusChild(), empty);
    }

    void rectsAndHitTestingAgreeWithTheRows() {
        m_tree->setCurrentNode(3);  // opens the section and A
        QAccessibleInterface* tree = treeIface();
        QAccessibleInterface* section = tree->child(0);
        QAccessibleInterface* a2 = section->child(0)->child(1);
        QCOMPARE(a2->text(QAccessible::Name), QStringLiteral("A2"));
        // nodeRect() is in viewport coordinates and the accessible rectangle in screen
        // coordinates, so the top left corner is mapped while the size stays the same.
        const QRect local = m_tree->nodeRect(3);
        QCOMPARE(a2->rect(), QRect(m_tree->viewport()->mapToGlobal(local.topLeft()), local.size()));
        const QPoint centre = a2->rect().center();
        // Hit testing answers with the child on the way down to the row.
        QCOMPARE(tree->childAt(centre.x(), centre.y()), section);
        QCOMPARE(section->childAt(centre.x(), centre.y()), section->child(0));
        QCOMPARE(section->child(0)->childAt(centre.x(), centre.y()), a2);
        // The point lies on A2, which is not below D, so D has no child to offer there.
        QCOMPARE(tree->child(2)->childAt(centre.x(), centre.y()), nullptr);
        const QPoint outside = m_tree->mapToGlobal(QPoint(-5, -5));
        QCOMPARE(tree->childAt(outside.x(), outside.y()), nullptr);
    }

    void aNewModelDropsTheOldItems() {
        QAccessibleInterface* old = treeIface()->child(2);
        // Only the id is used after the reset. The old pointer must not be touched then, since its
        // interface is expected to be gone; looking up the id tells this without dereferencing it.
        const QAccessible::Id oldId = QAccessible::uniqueId(old);
        m_model->setNodes(fixture::parsed(QByteArrayLiteral("X\r\nY\r\n")));
        QCOMPARE(QAccessible::accessibleInterface(oldId), nullptr);
        QCOMPARE(childNames(treeIface()), (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));

        // The first half refills the same model object; this half swaps in a different one, and
        // the old items must go in both cases.
        ContentsModel other;
        other.setNodes(fixture::parsed(QByteArrayLiteral("Z\r\n")));
        QAccessibleInterface* x = treeIface()->child(0);
        const QAccessible::Id xId = QAccessible::uniqueId(x);
        m_tree->setContentsModel(&other);
        QCOMPARE(childNames(treeIface()), QStringList{QStringLiteral("Z")});
        QCOMPARE(QAccessible::accessibleInterface(xId), nullptr);
        // The tree has to let go of the local model before it is destroyed at the end of this
        // function.
        m_tree->setContentsModel(m_model.get());
    }

    void aHundredThousandTopLevelNodesAnswerOnDemand() {
        // Replaces the fixture tree that init() has already shown.
        show(flat(100000));
        QAccessibleInterface* tree = treeIface();
        QCOMPARE(tree->childCount(), 100000);
        QAccessibleInterface* last = tree->child(99999);
        QCOMPARE(last->text(QAccessible::Name), QStringLiteral("99999"));
        QCOMPARE(tree->indexOfChild(last), 99999);
        QVERIFY(last->state().offscreen);
        QVERIFY(!tree->child(0)->state().offscreen);
        // Activating makes the node current and also scrolls it into view, which the offscreen
        // state checked below depends on.
        act(last, QStringLiteral("activate"));
        QCOMPARE(m_tree->currentNode(), 99999);
        QVERIFY(!last->state().offscreen);
        // Scrolled to the end, hit testing still finds the row under a point.
        const QPoint centre = last->rect().center();
        QCOMPARE(tree->childAt(centre.x(), centre.y()), last);
        const QRect above = tree->child(99998)->rect();
        QCOMPARE(tree->childAt(above.center().x(), above.center().y()), tree->child(99998));
    }

    void aHundredThousandLevelsDeep() {
        show(chain(100000));
        // Making the last node current opens all of its ancestors, so the whole chain is shown.
        m_tree->setCurrentNode(99999);
        QAccessibleInterface* deepest =
            QAccessible::queryAccessibleInterface(m_tree.get())->child(0);
        // This is node 0, the top of the chain; once open it has just node 1 below it.
        QCOMPARE(deepest->childCount(), 1);
        // The concrete type is needed for nodeInterface(), which takes a node index and spares the
        // test a walk down 100000 levels.
        auto* tree = dynamic_cast<ContentsTreeAccessible*>(treeIface());
        QAccessibleInterface* leaf = tree->nodeInterface(99999);
        QCOMPARE(leaf->text(QAccessible::Name), QStringLiteral("99999"));
        QVERIFY(leaf->state().selected);
        QCOMPARE(leaf->parent()->text(QAccessible::Name), QStringLiteral("99998"));
        QCOMPARE(leaf->parent()->indexOfChild(leaf), 0);
        // Indexes run from 0 to 99999, so 100000 is the first one that gives null.
        QCOMPARE(tree->nodeInterface(100000), nullptr);
    }
};

QTEST_MAIN(TestContentsTreeAccessible)
#include "tst_contents_tree_accessible.moc"
