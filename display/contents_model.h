#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include "library/contents_file.h"

namespace display {

// The contents tree over the flat node arrays of the contents file. Nodes are
// in file order and each was added as the last child of a node on the
// ancestor chain of the one before, so file order is the tree's depth-first
// order: a node's index in the arrays is its absolute index in tree order.
// Child lists are index arrays built once, so index() and parent() are O(1)
// and nothing walks the tree recursively, however deep it is. A text is
// decoded only when data() asks for it.
class ContentsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit ContentsModel(QObject* parent = nullptr);

    // Replaces all nodes (a model reset), as the contents file gives them.
    void setContents(library::ContentsNodes nodes);
    // The same from a list. Depths are recomputed from the parents; a parent
    // that is not on the ancestor chain of the node before (as the contents
    // file never gives) is taken as none.
    void setNodes(const QList<library::ContentsNode>& nodes);
    // Image of every node, selected or not.
    void setNodeIcon(const QIcon& icon);

    int nodeCount() const { return m_nodes.size(); }
    // The checked nodes, for views that keep their own rows: shared, not copied.
    const library::ContentsNodes& contents() const { return m_nodes; }
    // The node with its text sharing the model's buffer.
    library::ContentsNode node(int index) const { return m_nodes.node(index); }
    // The node's GBK bytes, its parent (-1 for none) and its depth.
    QByteArrayView text(int index) const { return m_nodes.text(index); }
    int parentOf(int index) const { return m_nodes.parent(index); }
    int depthOf(int index) const { return m_nodes.depth(index); }
    // What data() gives every node as its image.
    const QIcon& nodeIcon() const { return m_icon; }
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
    // slot nodeCount() stands for the invisible root; m_row[n] is n's place
    // among its parent's children. Built on the first index(), rowCount() or
    // indexOf(): a view that walks the node arrays never pays for them.
    int childStart(int slot) const;
    bool childListsBuilt() const { return m_childStart.size() == nodeCount() + 2; }
    int childCount(int slot) const { return childStart(slot + 1) - childStart(slot); }
    int slotOf(const QModelIndex& parent) const;
    void buildChildLists() const;

    library::ContentsNodes m_nodes;
    mutable QList<int> m_row;
    mutable QList<int> m_childStart;
    mutable QList<int> m_children;
    QIcon m_icon;
};

}  // namespace display
