#include "display/contents_model.h"

#include <vector>

#include "library/gbk.h"

namespace display {

ContentsModel::ContentsModel(QObject* parent) : QAbstractItemModel(parent) {}

void ContentsModel::setNodes(QList<library::ContentsNode> nodes) {
    beginResetModel();
    m_nodes = std::move(nodes);
    const int count = int(m_nodes.size());
    library::ContentsNode* const n = m_nodes.data();
    m_parent.resize(count);
    m_depth.resize(count);
    m_subtreeEnd.resize(count);
    m_row.resize(count);
    m_childStart.clear();
    m_children.clear();
    int* const parentOf = m_parent.data();
    int* const depthOf = m_depth.data();
    int* const endOf = m_subtreeEnd.data();
    int* const rowOf = m_row.data();

    // One pass does it all. A parent must lie on the ancestor chain of the
    // node before, or file order would no longer be tree order; any other
    // parent is taken as none. chain[d] is the ancestor at depth d of the
    // node just seen; a node ends the subtrees of every chain entry at its
    // depth or deeper, and the entry at its own depth, if any, is its
    // previous sibling. Only chain[0 .. live) is the chain; the vector only
    // ever grows.
    std::vector<int> chain;
    size_t live = 0;
    for (int i = 0; i < count; ++i) {
        int parent = n[i].parent;
        if (parent < 0 || parent >= i || size_t(depthOf[parent]) >= live ||
            chain[size_t(depthOf[parent])] != parent)
            parent = -1;
        const int depth = parent < 0 ? 0 : depthOf[parent] + 1;
        const int row = size_t(depth) < live ? rowOf[chain[size_t(depth)]] + 1 : 0;
        for (size_t d = live; d > size_t(depth); --d) endOf[chain[d - 1]] = i;
        if (size_t(depth) >= chain.size()) chain.resize(size_t(depth) + 1);
        chain[size_t(depth)] = i;
        live = size_t(depth) + 1;
        n[i].parent = parent;
        n[i].depth = depth;
        parentOf[i] = parent;
        depthOf[i] = depth;
        rowOf[i] = row;
    }
    for (size_t d = 0; d < live; ++d) endOf[chain[d]] = count;
    endResetModel();
}

void ContentsModel::buildChildLists() const {
    // Children keep file order: each node goes to its row in its parent's list.
    const int count = nodeCount();
    const int* const parentOf = m_parent.constData();
    auto slotOfParent = [count](int parent) { return parent < 0 ? count : parent; };
    m_childStart.fill(0, count + 2);
    int* const start = m_childStart.data();
    for (int i = 0; i < count; ++i) ++start[slotOfParent(parentOf[i]) + 1];
    for (int slot = 0; slot <= count; ++slot) start[slot + 1] += start[slot];
    m_children.resize(count);
    int* const children = m_children.data();
    for (int i = 0; i < count; ++i) children[start[slotOfParent(parentOf[i])] + m_row[i]] = i;
}

int ContentsModel::childStart(int slot) const {
    if (m_childStart.size() != nodeCount() + 2) buildChildLists();
    return m_childStart[slot];
}

void ContentsModel::setNodeIcon(const QIcon& icon) {
    m_icon = icon;
    // A changed range must share one parent: one signal per child list.
    for (int slot = 0; slot <= nodeCount(); ++slot) {
        const int count = childCount(slot);
        if (count == 0) continue;
        const int first = m_children[childStart(slot)];
        const int last = m_children[childStart(slot) + count - 1];
        Q_EMIT dataChanged(indexOf(first), indexOf(last), {Qt::DecorationRole});
    }
}

int ContentsModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    return int(index.internalId());
}

QModelIndex ContentsModel::indexOf(int node) const {
    if (node < 0 || node >= nodeCount()) return {};
    return createIndex(m_row[node], 0, quintptr(node));
}

int ContentsModel::slotOf(const QModelIndex& parent) const {
    return parent.isValid() ? int(parent.internalId()) : nodeCount();
}

QModelIndex ContentsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this)) return {};
    const int slot = slotOf(parent);
    if (row >= childCount(slot)) return {};
    const int node = m_children[childStart(slot) + row];
    return createIndex(row, 0, quintptr(node));
}

QModelIndex ContentsModel::parent(const QModelIndex& child) const {
    const int node = nodeAt(child);
    if (node < 0) return {};
    return indexOf(m_nodes[node].parent);
}

int ContentsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && (parent.column() != 0 || parent.model() != this)) return 0;
    return childCount(slotOf(parent));
}

int ContentsModel::columnCount(const QModelIndex&) const { return 1; }

bool ContentsModel::hasChildren(const QModelIndex& parent) const {
    // From the subtree ends, so that asking does not build the child lists.
    if (!parent.isValid()) return nodeCount() > 0;
    if (parent.column() != 0 || parent.model() != this) return false;
    const int node = int(parent.internalId());
    return node >= 0 && node < nodeCount() && m_subtreeEnd[node] > node + 1;
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const {
    const int node = nodeAt(index);
    if (node < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return library::Gbk::fromGbk(m_nodes[node].text);
        case Qt::DecorationRole:
            return m_icon.isNull() ? QVariant() : QVariant(m_icon);
        default:
            return {};
    }
}

Qt::ItemFlags ContentsModel::flags(const QModelIndex& index) const {
    if (nodeAt(index) < 0) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace display
