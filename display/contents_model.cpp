/*
 * Presents a flat list of contents nodes, each naming its parent by number, to Qt's views as a
 * tree. A model index carries its node's number as internal id, so finding the node behind an
 * index needs no search. Rows and child lists are computed for the whole tree at the first request
 * that needs them, and kept until new contents arrive. Each child list has a slot: a node's own
 * number for its children, nodeCount() for the top level.
 */
#include "display/contents_model.h"

#include <vector>

#include "library/gbk.h"

namespace display {

ContentsModel::ContentsModel(QObject* parent) : QAbstractItemModel(parent) {}

// The child lists describe the old nodes, so they are emptied inside the reset and rebuilt on
// demand.
void ContentsModel::setContents(library::ContentsNodes nodes) {
    beginResetModel();
    m_nodes = std::move(nodes);
    m_childStart.clear();
    m_children.clear();
    m_row.clear();
    endResetModel();
}

void ContentsModel::setNodes(const QList<library::ContentsNode>& nodes) {
    setContents(library::ContentsNodes::fromList(nodes));
}

void ContentsModel::buildChildLists() const {
    // Children keep file order: each node goes to the end of its parent's
    // list so far, which is its row.
    const int count = nodeCount();
    auto slotOfParent = [count](int parent) { return parent < 0 ? count : parent; };
    // One entry for each of the count + 1 slots, and one more to close the last list.
    m_childStart.fill(0, count + 2);
    int* const start = m_childStart.data();
    // A counting sort: sizes go one entry ahead, so the running sum turns them into starts.
    // Parents -1, 0, 0, -1 give sizes 0 2 0 0 0 2, starts 0 2 2 2 2 4 and children 1 2 0 3; the
    // top-level list is entries 2 and 3.
    for (int i = 0; i < count; ++i) ++start[slotOfParent(m_nodes.parent(i)) + 1];
    for (int slot = 0; slot <= count; ++slot) start[slot + 1] += start[slot];
    m_children.resize(count);
    m_row.resize(count);
    int* const children = m_children.data();
    int* const rowOf = m_row.data();
    // filled[slot] counts the children placed so far; one past the list's
    // start, it can live in the next slot's start until the end.
    std::vector<int> filled(size_t(count) + 1, 0);
    for (int i = 0; i < count; ++i) {
        const int slot = slotOfParent(m_nodes.parent(i));
        const int row = filled[size_t(slot)]++;
        rowOf[i] = row;
        children[start[slot] + row] = i;
    }
}

int ContentsModel::childStart(int slot) const {
    if (!childListsBuilt()) buildChildLists();
    return m_childStart[slot];
}

void ContentsModel::setNodeIcon(const QIcon& icon) {
    m_icon = icon;
    // A changed range must share one parent: one signal per child list.
    for (int slot = 0; slot <= nodeCount(); ++slot) {
        const int count = childCount(slot);
        if (count == 0) continue;
        // A slot's children lie side by side in row order, so the first and last bound the range.
        const int first = m_children[childStart(slot)];
        const int last = m_children[childStart(slot) + count - 1];
        Q_EMIT dataChanged(indexOf(first), indexOf(last), {Qt::DecorationRole});
    }
}

int ContentsModel::nodeAt(const QModelIndex& index) const {
    // Another model's internal id would not be a node number here.
    if (!index.isValid() || index.model() != this) return -1;
    return int(index.internalId());
}

QModelIndex ContentsModel::indexOf(int node) const {
    if (node < 0 || node >= nodeCount()) return {};
    // m_row is read directly below, so the lists must exist first.
    if (!childListsBuilt()) buildChildLists();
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
    // A top-level node's parent is negative, which indexOf() turns into the invalid index, Qt's
    // sign for the root.
    return indexOf(m_nodes.parent(node));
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
    return node >= 0 && node < nodeCount() && m_nodes.hasChildren(node);
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const {
    const int node = nodeAt(index);
    if (node < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            // Node text stays in GBK and is converted at each request.
            return library::Gbk::fromGbk(m_nodes.text(node));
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
