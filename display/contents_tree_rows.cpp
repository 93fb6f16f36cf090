#include "display/contents_tree_rows.h"

#include <algorithm>

namespace display {

void ContentsTreeRows::reset(const QList<int>& parents) {
    const int count = int(parents.size());
    m_parent.resize(count);
    m_depth.resize(count);
    m_subtreeEnd.resize(count);
    m_expanded.fill(false, count);

    // chain[d] is the ancestor at depth d of the node just seen. A node ends
    // the subtrees of every chain entry at its depth or deeper.
    QList<int> chain;
    for (int i = 0; i < count; ++i) {
        int p = parents.at(i);
        if (p < 0 || p >= i || m_depth.at(p) >= chain.size() || chain.at(m_depth.at(p)) != p)
            p = -1;
        const int depth = p < 0 ? 0 : m_depth.at(p) + 1;
        for (qsizetype d = chain.size() - 1; d >= depth; --d) m_subtreeEnd[chain.at(d)] = i;
        chain.resize(depth + 1);
        chain[depth] = i;
        m_parent[i] = p;
        m_depth[i] = depth;
    }
    for (const int open : std::as_const(chain)) m_subtreeEnd[open] = count;
    rebuild();
}

int ContentsTreeRows::nextSibling(int node) const {
    const int next = m_subtreeEnd.at(node);
    return next < nodeCount() && m_parent.at(next) == m_parent.at(node) ? next : -1;
}

bool ContentsTreeRows::isExpanded(int node) const { return isNode(node) && m_expanded.at(node); }

bool ContentsTreeRows::setExpanded(int node, bool expanded) {
    if (!isNode(node) || !hasChildren(node) || m_expanded.at(node) == expanded) return false;
    m_expanded[node] = expanded;
    // Below a closed ancestor the change only shows once that ancestor opens.
    if (rowOf(node) < 0) return false;
    rebuild();
    return true;
}

bool ContentsTreeRows::expandAncestors(int node) {
    if (!isNode(node)) return false;
    // Every closed ancestor is a reason the node was hidden, so a change here
    // is always a change of the rows.
    bool changed = false;
    for (int p = m_parent.at(node); p >= 0; p = m_parent.at(p)) {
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
    for (int i = 0; i < count; i = m_expanded.at(i) ? i + 1 : m_subtreeEnd.at(i)) m_rows.append(i);
}

}  // namespace display
