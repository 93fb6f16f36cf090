#include "display/contents_tree_rows.h"

#include <algorithm>
#include <vector>

namespace display {

void ContentsTreeRows::reset(const QList<int>& parents) {
    const int count = int(parents.size());
    m_parent.resize(count);
    m_depth.resize(count);
    m_subtreeEnd.resize(count);
    m_expanded.fill(false, count);
    int* const parentOf = m_parent.data();
    int* const depthOf = m_depth.data();
    int* const endOf = m_subtreeEnd.data();

    // chain[d] is the ancestor at depth d of the node just seen. A node ends
    // the subtrees of every chain entry at its depth or deeper.
    // Only chain[0 .. live) is the chain; the vector only ever grows.
    std::vector<int> chain;
    size_t live = 0;
    const int* const parentIn = parents.constData();
    for (int i = 0; i < count; ++i) {
        int p = parentIn[i];
        if (p < 0 || p >= i || size_t(depthOf[p]) >= live || chain[size_t(depthOf[p])] != p) p = -1;
        const int depth = p < 0 ? 0 : depthOf[p] + 1;
        for (size_t d = live; d > size_t(depth); --d) endOf[chain[d - 1]] = i;
        if (size_t(depth) >= chain.size()) chain.resize(size_t(depth) + 1);
        chain[size_t(depth)] = i;
        live = size_t(depth) + 1;
        parentOf[i] = p;
        depthOf[i] = depth;
    }
    for (size_t d = 0; d < live; ++d) endOf[chain[d]] = count;
    rebuild();
}

void ContentsTreeRows::reset(QList<int> parents, QList<int> depths, QList<int> subtreeEnds) {
    Q_ASSERT(parents.size() == depths.size() && parents.size() == subtreeEnds.size());
    m_parent = std::move(parents);
    m_depth = std::move(depths);
    m_subtreeEnd = std::move(subtreeEnds);
    m_expanded.fill(false, m_parent.size());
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
    const int row = rowOf(node);
    if (row < 0) return false;
    // Only the rows of the branch move: the cost is the rows shown or hidden
    // (and one move of the rows after them), never the whole tree.
    const int end = m_subtreeEnd.at(node);
    if (!expanded) {
        m_rows.remove(row + 1, firstRowFrom(end) - row - 1);
        return true;
    }
    QList<int> shown;
    for (int i = node + 1; i < end; i = m_expanded.at(i) ? i + 1 : m_subtreeEnd.at(i))
        shown.append(i);
    m_rows.insert(row + 1, shown.size(), 0);
    std::copy(shown.cbegin(), shown.cend(), m_rows.begin() + row + 1);
    return true;
}

int ContentsTreeRows::firstRowFrom(int node) const {
    return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), node) - m_rows.cbegin());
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
    const bool* const expanded = m_expanded.constData();
    const int* const endOf = m_subtreeEnd.constData();
    for (int i = 0; i < count; i = expanded[i] ? i + 1 : endOf[i]) m_rows.append(i);
}

}  // namespace display
