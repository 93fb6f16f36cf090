/*
 * Presents the contents tree to assistive technology as a tree of items, one accessible object per
 * node. The tree widget registers a factory with Qt, which then builds the widget's interface on
 * request; that one creates node interfaces as they are asked for and keeps their ids by node
 * number. Node interfaces store no text or state and read the widget and its model at each call,
 * so they must check that their number still names a node. When the model is replaced or its
 * structure changes, the kept items are deleted, because the numbers then mean other nodes.
 * Selection and expansion signals of the widget go out as accessibility events.
 */
#include "display/contents_tree_accessible.h"

#include <QWindow>

#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "library/gbk.h"

namespace display {

namespace {

// Names are read aloud; past this a title is cut as the tree cuts it.
constexpr qsizetype kMaxNameBytes = 4096;

const QString& expandAction() {
    static const QString name = QStringLiteral("expand");
    return name;
}
const QString& collapseAction() {
    static const QString name = QStringLiteral("collapse");
    return name;
}
const QString& activateAction() {
    static const QString name = QStringLiteral("activate");
    return name;
}

// Asks Qt for the widget's interface, which Qt caches or makes through the factory below. The cast
// yields null for an interface of another kind, so callers test the result.
ContentsTreeAccessible* treeInterface(ContentsTree* tree) {
    return tree ? dynamic_cast<ContentsTreeAccessible*>(QAccessible::queryAccessibleInterface(tree))
                : nullptr;
}

// True also implies that the tree and its model exist, which is what lets callers use the model
// without a further test.
bool isNode(const ContentsTree* tree, int node) {
    const ContentsModel* model = tree ? tree->contentsModel() : nullptr;
    return model && node >= 0 && node < model->nodeCount();
}

// The visible node under a point on screen, -1 when there is none. Rows go
// down the viewport in order, so a binary search over their rectangles finds
// it whatever the scrolling.
int nodeAtGlobal(const ContentsTree* tree, QPoint global) {
    const QPoint p = tree->viewport()->mapFromGlobal(global);
    // Rows scrolled out of view still have rectangles, so without this a point above or below the
    // viewport could hit one of them.
    if (!tree->viewport()->rect().contains(p)) return -1;
    int low = 0;
    int high = tree->visibleRowCount() - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int node = tree->nodeAtRow(mid);
        const QRect rect = tree->nodeRect(node);
        // Only y is compared, so a point beside the text still hits its row. With 18-pixel rows,
        // 100 of them and the scroll bar at 10, y = 40 tries rows 49, 24, 11, 17, 14 and then 12,
        // whose rectangle spans 36 to 53.
        if (p.y() < rect.top())
            high = mid - 1;
        else if (p.y() > rect.bottom())
            low = mid + 1;
        else
            return node;
    }
    return -1;
}

// The child of `ancestor` (-1: the root) on the way down to `node`, or -1.
int childTowards(const ContentsModel* model, int ancestor, int node) {
    // If 5 lies under 3 and 3 under 0, ancestor 0 and node 5 give 3. A node that is the ancestor
    // itself climbs past it and gives -1, as does a node of -1 from a missed hit test.
    while (node >= 0) {
        const int parent = model->parentOf(node);
        if (parent == ancestor) return node;
        node = parent;
    }
    return -1;
}

// One node of the tree. It holds only the node's number; everything else is
// read from the tree when asked.
class NodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    NodeAccessible(ContentsTree* tree, int node) : m_tree(tree), m_node(node) {}

    const ContentsTree* treeWidget() const { return m_tree; }
    int node() const { return m_node; }

    bool isValid() const override { return isNode(m_tree, m_node); }
    // A node has no QObject behind it, which is why the tree interface registers it with Qt by
    // hand and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tree ? m_tree->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override {
        ContentsTreeAccessible* tree = treeInterface(m_tree);
        // With the widget gone this is null; a node number that no longer exists still leads back
        // to the tree.
        if (!tree || !isValid()) return tree;
        const int parent = model()->parentOf(m_node);
        return parent >= 0 ? tree->nodeInterface(parent) : tree;
    }

    // Children show while the node is open, as the rows on screen do.
    int childCount() const override {
        // A count above zero proves the node valid, and child(), indexOfChild() and childAt() rely
        // on that before they touch the model.
        if (!isValid() || !m_tree->isExpanded(m_node)) return 0;
        return model()->rowCount(model()->indexOf(m_node));
    }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        const int node = model()->nodeAt(model()->index(index, 0, model()->indexOf(m_node)));
        ContentsTreeAccessible* tree = treeInterface(m_tree);
        return tree ? tree->nodeInterface(node) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const NodeAccessible*>(child);
        // A closed node has no children here either, so the answer agrees with child().
        if (!item || item->m_tree != m_tree || !item->isValid() || childCount() == 0) return -1;
        if (model()->parentOf(item->m_node) != m_node) return -1;
        return model()->indexOf(item->m_node).row();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (childCount() == 0) return nullptr;
        // The result is the direct child on the way to the node that was hit, even when the point
        // lies on a deeper row; the caller descends level by level. A point on this node's own row
        // gives none.
        const int child = childTowards(model(), m_node, nodeAtGlobal(m_tree, QPoint(x, y)));
        ContentsTreeAccessible* tree = treeInterface(m_tree);
        return child >= 0 && tree ? tree->nodeInterface(child) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        // The toolkit has no level attribute to hand on; the nesting of the
        // items carries it, and the description says it for readers that
        // speak one node at a time.
        if (t == QAccessible::Description)
            return QStringLiteral("第 %1 级").arg(model()->depthOf(m_node) + 1);
        if (t != QAccessible::Name) return {};
        const QByteArrayView bytes = model()->text(m_node);
        // The cut comes before decoding, so a title of 5000 bytes costs a decode of 4096; one of
        // 20 is taken whole.
        return library::Gbk::fromGbk(bytes.first(std::min(bytes.size(), kMaxNameBytes)));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = m_tree->nodeRect(m_node);
        // Empty means a closed branch hides the node. A node merely scrolled away keeps a
        // rectangle, outside the viewport.
        if (local.isEmpty()) return {};
        return QRect(m_tree->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override {
        QAccessible::State s;
        // Must come first: everything below uses the model unchecked.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.readOnly = true;
        const bool current = m_tree->currentNode() == m_node;
        s.selected = current;
        s.active = current;
        s.focused = current && m_tree->hasFocus();
        const bool branch = model()->hasChildren(model()->indexOf(m_node));
        // A leaf gets none of these three flags; a branch is expandable and either expanded or
        // collapsed.
        s.expandable = branch;
        s.expanded = branch && m_tree->isExpanded(m_node);
        s.collapsed = branch && !s.expanded;
        // The row test comes first because a node in a closed branch has an empty rectangle, which
        // intersects nothing and would otherwise pass for merely scrolled off.
        if (m_tree->rowOfNode(m_node) < 0) {
            s.invisible = true;
        } else if (!m_tree->viewport()->rect().intersects(m_tree->nodeRect(m_node))) {
            s.offscreen = true;
        }
        if (!m_tree->isEnabled()) s.disabled = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the caller gets a bare pointer, and the action interface is a second
        // base at its own place within the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid()) return {};
        QStringList names{activateAction()};
        if (model()->hasChildren(model()->indexOf(m_node)))
            names << (m_tree->isExpanded(m_node) ? collapseAction() : expandAction());
        return names;
    }

    QString localizedActionName(const QString& name) const override {
        if (name == activateAction()) return QStringLiteral("打开");
        if (name == expandAction()) return QStringLiteral("展开");
        if (name == collapseAction()) return QStringLiteral("折叠");
        return name;
    }

    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }

    void doAction(const QString& name) override {
        // Only actions offered in the present state run, so a late "collapse" for a node already
        // closed does nothing.
        if (!isValid() || !actionNames().contains(name)) return;
        if (name == activateAction()) {
            // Selecting is what opens the node's page; the focus follows so
            // the arrow keys go on from here.
            m_tree->setFocus(Qt::OtherFocusReason);
            // The focus is set before this so that currentChanged(), reached through the selection
            // signal, can find the tree focused and send its focus event. Closed ancestors open on
            // the way.
            m_tree->setCurrentNode(m_node);
        } else {
            // The check above leaves only expand and collapse here, so anything but expand means
            // collapse.
            m_tree->setExpanded(m_node, name == expandAction());
        }
    }

    QStringList keyBindingsForAction(const QString& name) const override {
        // These match the keys the tree handles for its selected node.
        if (name == expandAction()) return {QStringLiteral("Right")};
        if (name == collapseAction()) return {QStringLiteral("Left")};
        return {};
    }

private:
    // Needs a live tree; call it only after isValid() or a check that implies it.
    const ContentsModel* model() const { return m_tree->contentsModel(); }

    // Becomes null when the widget is destroyed, which turns isValid() false instead of leaving a
    // dangling pointer.
    QPointer<ContentsTree> m_tree;
    int m_node;
};

QAccessibleInterface* contentsTreeFactory(const QString& className, QObject* object) {
    // The name test is what justifies the static cast. Null tells Qt to go on to other factories;
    // a returned interface belongs to Qt.
    if (className == QLatin1String("display::ContentsTree") && object && object->isWidgetType())
        return new ContentsTreeAccessible(static_cast<ContentsTree*>(object));
    return nullptr;
}

}  // namespace

ContentsTreeAccessible::ContentsTreeAccessible(ContentsTree* tree)
    : QAccessibleWidget(tree, QAccessible::Tree) {
    // The lambdas hold a bare this while the connection is bound to the widget, which can outlive
    // this interface; the handles are kept so the destructor can cut them.
    m_treeConnections << QObject::connect(tree, &ContentsTree::currentNodeChanged, tree,
                                          [this](int node) { currentChanged(node); });
    m_treeConnections << QObject::connect(
        tree, &ContentsTree::expandedChanged, tree,
        [this](int node, bool expanded) { expandedChanged(node, expanded); });
    followModel();
}

ContentsTreeAccessible::~ContentsTreeAccessible() {
    for (const auto& c : std::as_const(m_treeConnections)) QObject::disconnect(c);
    for (const auto& c : std::as_const(m_modelConnections)) QObject::disconnect(c);
    dropItems();
}

void ContentsTreeAccessible::install() {
    // The static's initializer runs once, however many trees are constructed, so the factory is
    // registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(contentsTreeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ContentsTree* ContentsTreeAccessible::tree() const { return static_cast<ContentsTree*>(widget()); }

void ContentsTreeAccessible::followModel() const {
    ContentsModel* model = tree()->contentsModel();
    // Two nulls are not enough to stop: if connections remain, the followed model has gone away
    // and its items still have to be dropped.
    if (model == m_model && (model || m_modelConnections.isEmpty())) return;
    for (const auto& c : std::as_const(m_modelConnections)) QObject::disconnect(c);
    m_modelConnections.clear();
    dropItems();
    m_model = model;
    if (!model) return;
    // Any change of structure renumbers the nodes; the tree itself starts over
    // on each of these.
    const auto drop = [this] { dropItems(); };
    // No receiver is given, so these last until the model dies or the stored handles are
    // disconnected.
    m_modelConnections << QObject::connect(model, &QAbstractItemModel::modelReset, drop)
                       << QObject::connect(model, &QAbstractItemModel::layoutChanged, drop)
                       << QObject::connect(model, &QAbstractItemModel::rowsInserted, drop)
                       << QObject::connect(model, &QAbstractItemModel::rowsRemoved, drop);
}

void ContentsTreeAccessible::dropItems() const {
    // The map is emptied before the first deletion, so no lookup made meanwhile can find an id
    // that is going away.
    const auto items = std::exchange(m_items, {});
    for (const QAccessible::Id id : items) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* ContentsTreeAccessible::nodeInterface(int node) const {
    // Must precede the lookup: after a model swap, the same number would otherwise find an item of
    // the old model.
    followModel();
    if (!isNode(tree(), node)) return nullptr;
    if (const auto found = m_items.constFind(node); found != m_items.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* item = new NodeAccessible(tree(), node);
    // Registering hands the item to Qt; the map keeps just the id, through which dropItems()
    // deletes it.
    m_items.insert(node, QAccessible::registerAccessibleInterface(item));
    return item;
}

int ContentsTreeAccessible::childCount() const {
    const ContentsModel* model = tree()->contentsModel();
    return model ? model->rowCount() : 0;
}

QAccessibleInterface* ContentsTreeAccessible::child(int index) const {
    const ContentsModel* model = tree()->contentsModel();
    if (!model || index < 0 || index >= model->rowCount()) return nullptr;
    return nodeInterface(model->nodeAt(model->index(index, 0)));
}

int ContentsTreeAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const NodeAccessible*>(child);
    if (!item || item->treeWidget() != tree() || !item->isValid()) return -1;
    const ContentsModel* model = tree()->contentsModel();
    // Only top-level nodes are children of the tree; deeper ones answer through their parent node.
    if (model->parentOf(item->node()) >= 0) return -1;
    return model->indexOf(item->node()).row();
}

QAccessibleInterface* ContentsTreeAccessible::childAt(int x, int y) const {
    const ContentsModel* model = tree()->contentsModel();
    if (!model) return nullptr;
    // A miss travels through as -1, which nodeInterface() turns into null.
    return nodeInterface(childTowards(model, -1, nodeAtGlobal(tree(), QPoint(x, y))));
}

QAccessibleInterface* ContentsTreeAccessible::focusChild() const {
    if (!tree()->hasFocus()) return nullptr;
    return nodeInterface(tree()->currentNode());
}

void ContentsTreeAccessible::currentChanged(int node) {
    // With no assistive client listening, this avoids creating items for every selection step.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* item = nodeInterface(node);
    // A cleared selection arrives as -1, has no item and sends nothing.
    if (!item) return;
    QAccessibleEvent selection(item, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    // The reader follows the focus: moving with the arrows speaks each node.
    if (tree()->hasFocus()) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void ContentsTreeAccessible::expandedChanged(int node, bool) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* item = nodeInterface(node);
    if (!item) return;
    // These flags say which states changed, not their new values: opening or closing flips both,
    // and the client reads the outcome from state().
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace display
