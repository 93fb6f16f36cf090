#pragma once

#include <QList>

#include "library/contents_file.h"

namespace display {

// Which nodes of the contents tree show as rows, and in what order. Nodes are
// in depth-first order, so a node's subtree is the run of nodes after it up to
// its subtree end, and the visible rows (nodes whose ancestors are all
// expanded) come out of one forward scan that jumps over collapsed subtrees.
// Nothing here recurses: a tree as deep as it is long is as cheap as a flat
// one.
class ContentsTreeRows {
public:
    // Takes the parents of the nodes in depth-first order; every node starts
    // collapsed. A parent that is not on the ancestor chain of the node before
    // is taken as none, so the order stays a depth-first one whatever comes in.
    void reset(const QList<int>& parents);
    // The same from nodes already checked that way (as ContentsModel keeps
    // them), shared without a pass over them: only the rows of the collapsed
    // tree, its top-level nodes, are worked out.
    void setNodes(library::ContentsNodes nodes);

    int nodeCount() const { return m_nodes.size(); }
    int parent(int node) const { return m_nodes.parent(node); }
    int depth(int node) const { return m_nodes.depth(node); }
    // One past the last node of the node's subtree.
    int subtreeEnd(int node) const { return m_nodes.subtreeEnd(node); }
    bool hasChildren(int node) const { return m_nodes.hasChildren(node); }
    // The node after the subtree that shares the node's parent, or -1.
    int nextSibling(int node) const;

    // A leaf is never expanded. An expanded node under a collapsed ancestor
    // keeps its state and shows its children again once the ancestor opens.
    bool isExpanded(int node) const;
    // Returns whether the visible rows changed.
    bool setExpanded(int node, bool expanded);
    // Opens the whole branch down to the node, with one rebuild of the rows
    // however many ancestors were closed. Returns whether the rows changed.
    bool expandAncestors(int node);
    // Opens the node and every branch below it, each of its nodes then a
    // row when the node is one, with one move of the rows. Returns the
    // nodes that opened, parents before their children.
    QList<int> expandBranch(int node);

    int rowCount() const { return int(m_rows.size()); }
    int nodeAt(int row) const;
    // -1 when the node is not visible. Rows are in node order, so this is a
    // binary search rather than a node-to-row table to keep up to date.
    int rowOf(int node) const;
    // The first row whose node is `node` or a later one (rowCount() when none).
    int firstRowFrom(int node) const;

private:
    bool isNode(int node) const { return node >= 0 && node < nodeCount(); }
    void rebuild();

    library::ContentsNodes m_nodes;
    QList<bool> m_expanded;
    QList<int> m_rows;
};

}  // namespace display
