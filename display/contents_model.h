#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include "library/contents_file.h"

namespace display {

// The contents tree over the flat node list of the contents file. Nodes are
// in file order and each was added as the last child of a node on the
// ancestor chain of the one before, so file order is the tree's depth-first
// order: a node's index in the list is its absolute index in tree order.
// Child lists are index arrays built once, so index() and parent() are O(1)
// and nothing walks the tree recursively, however deep it is.
class ContentsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit ContentsModel(QObject* parent = nullptr);

    // Replaces all nodes (a model reset). Depths are recomputed from the
    // parents; a parent that is not on the ancestor chain of the node before
    // (as the contents file never gives) is taken as none.
    void setNodes(QList<library::ContentsNode> nodes);
    // Image of every node, selected or not.
    void setNodeIcon(const QIcon& icon);

    int nodeCount() const { return int(m_nodes.size()); }
    // The checked parents and depths of the nodes, and the end of each
    // node's subtree (one past its last descendant), for views that keep
    // their own rows: shared, not copied.
    const QList<int>& parents() const { return m_parent; }
    const QList<int>& depths() const { return m_depth; }
    const QList<int>& subtreeEnds() const { return m_subtreeEnd; }
    const library::ContentsNode& node(int index) const { return m_nodes.at(index); }
    // Absolute index of the node an index stands for, -1 for an invalid one.
    int nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Children of node n are m_children[m_childStart[n] .. m_childStart[n + 1]);
    // slot nodeCount() stands for the invisible root. Built on the first
    // index() or rowCount(): a view that walks the node arrays never pays
    // for them.
    int childStart(int slot) const;
    int childCount(int slot) const { return childStart(slot + 1) - childStart(slot); }
    int slotOf(const QModelIndex& parent) const;
    void buildChildLists() const;

    QList<library::ContentsNode> m_nodes;
    QList<int> m_parent;
    QList<int> m_depth;
    QList<int> m_subtreeEnd;
    QList<int> m_row;
    mutable QList<int> m_childStart;
    mutable QList<int> m_children;
    QIcon m_icon;
};

}  // namespace display
