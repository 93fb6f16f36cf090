#include "display/contents_tree_rows.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace display {

void ContentsTreeRows::reset(const QList<int>& parents) {
    setNodes(library::ContentsNodes::fromParents(parents));
}

void ContentsTreeRows::setNodes(library::ContentsNodes nodes) {
    m_nodes = std::move(nodes);
    m_expanded.fill(false, m_nodes.size());
    rebuild();
}

int ContentsTreeRows::nextSibling(int node) const {
    const int next = m_nodes.subtreeEnd(node);
    return next < nodeCount() && m_nodes.parent(next) == m_nodes.parent(node) ? next : -1;
}

bool ContentsTreeRows::isExpanded(int node) const { return isNode(node) && m_expanded.at(node); }

bool ContentsTreeRows::setExpanded(int node, bool expanded) {
    if (!isNode(node) || !hasChildren(node) || m_expanded.at(node) == expanded) return false;
    m_expanded[node] = expanded;
    // Below a closed ancestor the change only shows once that ancestor opens.
    const int row = rowOf(node);
    if (row < 0) return false;
    // Only the rows of the branch move: the cost is the rows shown or hidden
    // (and one move of the rows after them), never the whole tree.
    const int end = m_nodes.subtreeEnd(node);
    if (!expanded) {
        m_rows.remove(row + 1, firstRowFrom(end) - row - 1);
        return true;
    }
    QList<int> shown;
    for (int i = node + 1; i < end; i = m_expanded.at(i) ? i + 1 : m_nodes.subtreeEnd(i))
        shown.append(i);
    m_rows.insert(row + 1, shown.size(), 0);
    std::copy(shown.cbegin(), shown.cend(), m_rows.begin() + row + 1);
    return true;
}

QList<int> ContentsTreeRows::expandBranch(int node) {
    QList<int> opened;
    if (!isNode(node)) return opened;
    const int end = m_nodes.subtreeEnd(node);
    for (int n = node; n < end; ++n) {
        if (m_nodes.hasChildren(n) && !m_expanded.at(n)) {
            m_expanded[n] = true;
            opened.append(n);
        }
    }
    const int row = rowOf(node);
    if (opened.isEmpty() || row < 0) return opened;
    // The whole subtree shows now: its rows are its nodes, in order.
    const int shownBefore = firstRowFrom(end) - row - 1;
    const int shown = end - node - 1;
    if (shown > shownBefore) m_rows.insert(row + 1, shown - shownBefore, 0);
    std::iota(m_rows.begin() + row + 1, m_rows.begin() + row + 1 + shown, node + 1);
    return opened;
}

int ContentsTreeRows::firstRowFrom(int node) const {
    return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), node) - m_rows.cbegin());
}

bool ContentsTreeRows::expandAncestors(int node) {
    if (!isNode(node)) return false;
    // Every closed ancestor is a reason the node was hidden, so a change here
    // is always a change of the rows.
    bool changed = false;
    for (int p = m_nodes.parent(node); p >= 0; p = m_nodes.parent(p)) {
        if (!m_expanded.at(p)) {
            m_expanded[p] = true;
            changed = true;
        }
    }
    if (changed) rebuild();
    return changed;
}

int ContentsTreeRows::nodeAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows.at(row) : -1;
}

int ContentsTreeRows::rowOf(int node) const {
    if (!isNode(node)) return -1;
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), node);
    return it != m_rows.cend() && *it == node ? int(it - m_rows.cbegin()) : -1;
}

void ContentsTreeRows::rebuild() {
    // Linear in the rows produced: a collapsed subtree costs one step.
    m_rows.clear();
    const int count = nodeCount();
    const bool* const expanded = m_expanded.constData();
    for (int i = 0; i < count; i = expanded[i] ? i + 1 : m_nodes.subtreeEnd(i)) m_rows.append(i);
}

}  // namespace display
