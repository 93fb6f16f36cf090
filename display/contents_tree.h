#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <array>
#include <map>

#include "display/contents_tree_rows.h"

namespace display {

class ContentsModel;

// The contents tree of the main window. The visible nodes are rows of one
// height in a scroll area: the vertical scroll bar counts rows, painting
// touches only the rows in the viewport, and expanding or stepping walks
// arrays, never the tree recursively, so a file whose lines go a hundred
// thousand levels deep behaves like a flat one. Node texts are read-only.
class ContentsTree : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ContentsTree(QWidget* parent = nullptr);

    // Not owned. Each reset of the model (and the model itself) starts the
    // tree over: every node collapsed, nothing selected, no signal raised.
    void setContentsModel(ContentsModel* model);
    ContentsModel* contentsModel() const;

    // -1 when none.
    int currentNode() const { return m_current; }
    // Selects the node, opening every ancestor and scrolling it into view;
    // anything that is not a node clears the selection. Raises
    // currentNodeChanged only when the selected node changes.
    void setCurrentNode(int node);

    bool isExpanded(int node) const { return m_rows.isExpanded(node); }
    // Collapsing an ancestor of the selected node moves the selection to it,
    // so the selection never hides in a closed branch.
    void setExpanded(int node, bool expanded);
    // Opens the node and every branch below it (the * key).
    void expandBranch(int node);

    int visibleRowCount() const { return m_rows.rowCount(); }
    int nodeAtRow(int row) const { return m_rows.nodeAt(row); }
    int rowOfNode(int node) const { return m_rows.rowOf(node); }
    // The node's image and text in viewport coordinates (scrolled off or
    // not), empty when the node is in a collapsed branch.
    QRect nodeRect(int node) const;

    int indentation() const { return m_indent; }
    // Pixels per level, 19 by default, kept within 0..1000.
    void setIndentation(int px);
    bool isReadOnly() const { return true; }

Q_SIGNALS:
    void currentNodeChanged(int node);
    void expandedChanged(int node, bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void reload();
    void rowsChanged();
    void countRights(int firstRow, int endRow, int change);
    void rightsChanged();
    void select(int node);
    void scrollToNode(int node);
    void updateMetrics();
    void measureWidths();
    void updateScrollBars();
    void growContentWidth(qint64 right);

    int rowAt(int y) const;
    int fullRowsInView() const;
    int levelOffset(int node) const;
    QRect branchRect(int row, int node) const;
    QRect itemRect(int row, int node, int textWidth) const;
    QString shownText(int node) const;
    // The width of the node's shown text (given when the caller has it).
    int textWidth(int node, const QString& shown = QString()) const;
    QIcon nodeIcon(int node) const;
    qint64 estimatedRight(int node) const;

    QPointer<ContentsModel> m_model;
    ContentsTreeRows m_rows;
    int m_current = -1;
    int m_indent = 19;
    int m_rowHeight = 18;
    // Advances that estimate a row's width without laying its text out.
    std::array<int, 128> m_asciiWidth{};
    int m_ideographWidth = 14;
    bool m_widthsMeasured = false;
    int m_contentWidth = 0;
    // How many visible rows end at each estimated right edge: the widest
    // one follows every expand and collapse at the cost of the rows moved.
    std::map<qint64, int> m_rights;
    bool m_scrollBarsPending = false;
    mutable QHash<int, int> m_textWidths;
};

}  // namespace display
