#include "display/contents_tree.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <algorithm>
#include <climits>

#include "display/contents_model.h"
#include "display/contents_tree_accessible.h"
#include "library/gbk.h"

namespace display {

namespace {

constexpr int kIconSize = 16;
constexpr int kIconGap = 3;  // between the branch column and the image, and the image and the text
constexpr int kTextMargin = 2;
// Deeper than this the rows stop moving right; far more than a screen, far
// less than what would strain int arithmetic or the painter's fixed point.
constexpr int kMaxLevelOffset = 1 << 24;
constexpr int kMaxIndent = 1000;
// A title longer than this shows its start only; painting a megabyte line
// on every repaint would buy nothing.
constexpr qsizetype kMaxShownBytes = 4096;
// Measured texts kept at most; far more than fill a screen.
constexpr qsizetype kMaxKeptWidths = 4096;
// The image and its gaps, whether or not the model has an image.
constexpr int kItemDecoration = kIconGap + kIconSize + kIconGap + 2 * kTextMargin;

int clampToInt(qint64 value) { return int(std::clamp<qint64>(value, INT_MIN / 2, INT_MAX / 2)); }

}  // namespace

ContentsTree::ContentsTree(QWidget* parent) : QAbstractScrollArea(parent) {
    ContentsTreeAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    QPalette look = palette();
    look.setColor(QPalette::Base, QColor(248, 248, 255));
    setPalette(look);
    verticalScrollBar()->setSingleStep(1);
    updateMetrics();
}

void ContentsTree::setContentsModel(ContentsModel* model) {
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model) {
        // The contents model only ever resets; any other structural signal
        // is taken as one too rather than patched in.
        connect(model, &QAbstractItemModel::modelReset, this, &ContentsTree::reload);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ContentsTree::reload);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ContentsTree::reload);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ContentsTree::reload);
        connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
        connect(model, &QObject::destroyed, this, &ContentsTree::reload);
    }
    reload();
}

ContentsModel* ContentsTree::contentsModel() const { return m_model; }

void ContentsTree::reload() {
    m_textWidths.clear();
    if (m_model)
        m_rows.setNodes(m_model->contents());
    else
        m_rows.reset(QList<int>());
    m_current = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    rowsChanged();
}

void ContentsTree::setCurrentNode(int node) {
    if (node < 0 || node >= m_rows.nodeCount()) {
        select(-1);
        return;
    }
    // The closed ancestors open from the top down, each one then showing:
    // the cost is the rows that come into view, however many show already.
    QList<int> closed;
    for (int p = m_rows.parent(node); p >= 0; p = m_rows.parent(p)) {
        if (!m_rows.isExpanded(p)) closed.prepend(p);
    }
    for (const int ancestor : std::as_const(closed)) {
        const int row = m_rows.rowOf(ancestor);
        const int rowsBefore = m_rows.rowCount();
        if (m_rows.setExpanded(ancestor, true) && row >= 0)
            countRights(row + 1, row + 1 + m_rows.rowCount() - rowsBefore, +1);
    }
    if (!closed.isEmpty()) rightsChanged();
    select(node);
    scrollToNode(node);
}

void ContentsTree::setExpanded(int node, bool expanded) {
    // The selection is always visible, so a branch that holds it is open
    // and closing it changes the rows.
    const bool holdsCurrent =
        !expanded && node >= 0 && m_current > node && m_current < m_rows.subtreeEnd(node);
    const int row = m_rows.rowOf(node);
    const int rowsBefore = m_rows.rowCount();
    // The rows a collapse hides leave the width count while they are still rows.
    if (!expanded && row >= 0 && m_rows.isExpanded(node))
        countRights(row + 1, m_rows.firstRowFrom(m_rows.subtreeEnd(node)), -1);
    if (!m_rows.setExpanded(node, expanded)) return;
    if (expanded) countRights(row + 1, row + 1 + m_rows.rowCount() - rowsBefore, +1);
    rightsChanged();
    Q_EMIT expandedChanged(node, expanded);
    if (holdsCurrent) {
        select(node);
        scrollToNode(node);
    }
}

void ContentsTree::expandBranch(int node) {
    const int row = m_rows.rowOf(node);
    if (row < 0) return;
    const int end = m_rows.subtreeEnd(node);
    const int shownBefore = m_rows.firstRowFrom(end);
    // The branch's rows leave the width count while they are still rows and
    // come back, with those that open, once the rows have changed.
    countRights(row + 1, shownBefore, -1);
    const QList<int> opened = m_rows.expandBranch(node);
    countRights(row + 1, m_rows.firstRowFrom(end), +1);
    if (opened.isEmpty()) return;
    rightsChanged();
    for (const int n : opened) Q_EMIT expandedChanged(n, true);
}

void ContentsTree::select(int node) {
    if (node == m_current) return;
    m_current = node;
    viewport()->update();
    Q_EMIT currentNodeChanged(node);
}

void ContentsTree::rowsChanged() {
    m_rights.clear();
    countRights(0, m_rows.rowCount(), +1);
    rightsChanged();
}

void ContentsTree::countRights(int firstRow, int endRow, int change) {
    if (firstRow < endRow && !m_widthsMeasured) measureWidths();
    // Every row is estimated from its characters: measuring each text would
    // cost a layout per row. Painting widens the range when a row turns out
    // wider than its estimate.
    for (int row = firstRow; row < endRow; ++row) {
        const auto it = m_rights.try_emplace(estimatedRight(m_rows.nodeAt(row)), 0).first;
        it->second += change;
        if (it->second <= 0) m_rights.erase(it);
    }
}

void ContentsTree::rightsChanged() {
    // The widest row sets the horizontal range.
    m_contentWidth = m_rights.empty() ? 0 : clampToInt(m_rights.crbegin()->first);
    updateScrollBars();
    viewport()->update();
}

qint64 ContentsTree::estimatedRight(int node) const {
    qint64 width = 0;
    if (m_model) {
        // ASCII characters by their own advance, every GBK pair as one
        // ideograph: close to the text's measure at the cost of a byte scan.
        const QByteArrayView text = m_model->text(node);
        const qsizetype shown = std::min(text.size(), kMaxShownBytes);
        for (qsizetype i = 0; i < shown;) {
            const quint8 byte = quint8(text[i]);
            if (byte < 0x80) {
                width += m_asciiWidth[byte];
                ++i;
            } else {
                width += m_ideographWidth;
                i += byte >= 0x81 && byte <= 0xFE && i + 1 < shown ? 2 : 1;
            }
        }
    }
    return qint64(levelOffset(node)) + m_indent + kItemDecoration + width;
}

void ContentsTree::growContentWidth(qint64 right) {
    if (right <= m_contentWidth) return;
    m_contentWidth = clampToInt(right);
    // Called while painting: the scroll bars change once painting is over.
    if (m_scrollBarsPending) return;
    m_scrollBarsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollBarsPending = false;
            updateScrollBars();
        },
        Qt::QueuedConnection);
}

void ContentsTree::updateMetrics() {
    const QFontMetrics metrics(font());
    m_rowHeight = std::max(metrics.height(), kIconSize) + 2;
    // Measured when rows first need them: every style and font change on the
    // way to the first paint would otherwise measure them again.
    m_widthsMeasured = false;
    m_textWidths.clear();
    rowsChanged();
}

void ContentsTree::measureWidths() {
    const QFontMetrics metrics(font());
    // Control characters draw nothing; asking for their advance would send
    // the font lookup through every fallback font.
    for (int c = 0; c < 128; ++c)
        m_asciiWidth[c] = QChar(c).isPrint() ? metrics.horizontalAdvance(QChar(c)) : 0;
    m_ideographWidth = std::max(1, metrics.horizontalAdvance(QChar(0x4E2D)));
    m_widthsMeasured = true;
}

void ContentsTree::updateScrollBars() {
    const int rows = m_rows.rowCount();
    const int fullRows = fullRowsInView();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(fullRows);
    vertical->setRange(0, std::max(0, rows - fullRows));

    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, m_indent));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setRange(0, std::max(0, m_contentWidth - width));
}

int ContentsTree::fullRowsInView() const { return std::max(1, viewport()->height() / m_rowHeight); }

int ContentsTree::rowAt(int y) const {
    if (y < 0) return -1;
    const qint64 row = qint64(verticalScrollBar()->value()) + y / m_rowHeight;
    return row < m_rows.rowCount() ? int(row) : -1;
}

int ContentsTree::levelOffset(int node) const {
    return int(std::min<qint64>(qint64(m_rows.depth(node)) * m_indent, kMaxLevelOffset));
}

QRect ContentsTree::branchRect(int row, int node) const {
    const int x = levelOffset(node) - horizontalScrollBar()->value();
    const qint64 y = qint64(row - verticalScrollBar()->value()) * m_rowHeight;
    return QRect(x, clampToInt(y), m_indent, m_rowHeight);
}

QRect ContentsTree::itemRect(int row, int node, int textWidth) const {
    const QRect branch = branchRect(row, node);
    const int width = kIconGap + kIconSize + kIconGap + textWidth + 2 * kTextMargin;
    return QRect(branch.right() + 1, branch.top(), width, m_rowHeight);
}

QRect ContentsTree::nodeRect(int node) const {
    const int row = m_rows.rowOf(node);
    if (row < 0) return {};
    return itemRect(row, node, textWidth(node));
}

QString ContentsTree::shownText(int node) const {
    if (!m_model) return {};
    const QByteArrayView text = m_model->text(node);
    return library::Gbk::fromGbk(text.first(std::min(text.size(), kMaxShownBytes)));
}

int ContentsTree::textWidth(int node, const QString& shown) const {
    // Laying a text out to measure it costs as much as painting it: each is
    // measured once per font, whatever the paints and hit tests after.
    if (const auto it = m_textWidths.constFind(node); it != m_textWidths.cend()) return *it;
    if (m_textWidths.size() >= kMaxKeptWidths) m_textWidths.clear();
    const int width = fontMetrics().horizontalAdvance(shown.isNull() ? shownText(node) : shown);
    m_textWidths.insert(node, width);
    return width;
}

QIcon ContentsTree::nodeIcon(int) const {
    // Every node has the model's one image; asking data() for it would need
    // the node's row, and with it the model's child lists, at the first paint.
    if (!m_model) return {};
    return m_model->nodeIcon();
}

void ContentsTree::setIndentation(int px) {
    px = std::clamp(px, 0, kMaxIndent);
    if (px == m_indent) return;
    m_indent = px;
    rowsChanged();
}

void ContentsTree::scrollToNode(int node) {
    const int row = m_rows.rowOf(node);
    if (row < 0) return;
    QScrollBar* vertical = verticalScrollBar();
    const int fullRows = fullRowsInView();
    if (row < vertical->value())
        vertical->setValue(row);
    else if (row >= vertical->value() + fullRows)
        vertical->setValue(row - fullRows + 1);

    // Bring in the branch column through the end of the text, the start
    // first when both do not fit.
    const int left = levelOffset(node);
    const qint64 right = qint64(left) + m_indent + kItemDecoration + textWidth(node);
    growContentWidth(right);
    updateScrollBars();
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    if (left < horizontal->value())
        horizontal->setValue(left);
    else if (right > qint64(horizontal->value()) + width)
        horizontal->setValue(clampToInt(std::min<qint64>(left, right - width)));
}

void ContentsTree::scrollContentsBy(int, int) { viewport()->update(); }

void ContentsTree::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ContentsTree::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateMetrics();
}

void ContentsTree::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ContentsTree::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

namespace {

void drawBranchArrow(QPainter& painter, const QRect& box, bool open) {
    const QPointF c = QRectF(box).center();
    const qreal r = std::min<qreal>(4.0, std::min(box.width(), box.height()) / 3.0);
    QPolygonF arrow;
    if (open) {
        arrow << QPointF(c.x() - r, c.y() - r / 2) << QPointF(c.x() + r, c.y() - r / 2)
              << QPointF(c.x(), c.y() + r / 2 + 1);
    } else {
        arrow << QPointF(c.x() - r / 2, c.y() - r) << QPointF(c.x() - r / 2, c.y() + r)
              << QPointF(c.x() + r / 2 + 1, c.y());
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 100, 120));
    painter.drawPolygon(arrow);
    painter.restore();
}

}  // namespace

void ContentsTree::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int viewWidth = viewport()->width();
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    const int top = verticalScrollBar()->value();
    const int first = top + std::max(0, area.top()) / m_rowHeight;
    const int last =
        int(std::min<qint64>(m_rows.rowCount() - 1, qint64(top) + area.bottom() / m_rowHeight));
    painter.setFont(font());
    // With the keyboard here, its place shows: the selected node, or the
    // first row, where the arrows start, while none is.
    const int focusNode = hasFocus() ? (m_current >= 0 ? m_current : m_rows.nodeAt(0)) : -1;

    for (int row = first; row <= last; ++row) {
        const int node = m_rows.nodeAt(row);
        const QRect branch = branchRect(row, node);
        if (branch.left() >= viewWidth) continue;
        if (m_rows.hasChildren(node) && branch.right() >= 0 && m_indent > 0) {
            // Drawn here rather than by the style: a style sheet's style draws
            // branch arrows only for its own tree views.
            drawBranchArrow(painter, branch, m_rows.isExpanded(node));
        }

        const QString text = shownText(node);
        const int width = textWidth(node, text);
        const QRect item = itemRect(row, node, width);
        growContentWidth(qint64(item.right()) + 1 + horizontalScrollBar()->value());
        if (item.right() < 0) continue;
        const bool selected = node == m_current;
        if (selected) {
            painter.fillRect(item, palette().brush(group, QPalette::Highlight));
            painter.setPen(palette().color(group, QPalette::Dark));
            painter.drawRect(item.adjusted(0, 0, -1, -1));
        }
        const QRect iconRect(item.left() + kIconGap, item.top() + (m_rowHeight - kIconSize) / 2,
                             kIconSize, kIconSize);
        const QIcon icon = nodeIcon(node);
        if (!icon.isNull())
            icon.paint(&painter, iconRect, Qt::AlignCenter,
                       isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QRect textRect(iconRect.right() + 1 + kIconGap + kTextMargin, item.top(), width,
                             m_rowHeight);
        painter.setPen(
            palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(textRect,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         text);
        if (node == focusNode) {
            QPen dotted(painter.pen().color(), 1, Qt::DotLine);
            painter.setPen(dotted);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.adjusted(1, 1, -2, -2));
        }
    }
}

void ContentsTree::mousePressEvent(QMouseEvent* event) {
    // Presses on the tree stay with the tree, rows or not.
    event->accept();
    const int row = rowAt(event->position().toPoint().y());
    const int node = m_rows.nodeAt(row);
    if (node < 0 || event->button() != Qt::LeftButton) return;
    if (m_rows.hasChildren(node) && branchRect(row, node).contains(event->position().toPoint())) {
        setExpanded(node, !isExpanded(node));
        return;
    }
    select(node);
    scrollToNode(node);
}

void ContentsTree::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ContentsTree::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    const int row = rowAt(event->position().toPoint().y());
    const int node = m_rows.nodeAt(row);
    if (node < 0 || event->button() != Qt::LeftButton) return;
    // On the arrow the second click of the pair toggles again, as a press
    // there does; elsewhere the pair opens or closes the node once.
    if (m_rows.hasChildren(node)) setExpanded(node, !isExpanded(node));
}

void ContentsTree::keyPressEvent(QKeyEvent* event) {
    const int rows = m_rows.rowCount();
    if (rows == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int row = m_rows.rowOf(m_current);
    const int page = std::max(1, fullRowsInView() - 1);
    int target = -1;
    switch (event->key()) {
        case Qt::Key_Up:
            target = row < 0 ? 0 : row - 1;
            break;
        case Qt::Key_Down:
            target = row < 0 ? 0 : row + 1;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = rows - 1;
            break;
        case Qt::Key_PageUp:
            target = row < 0 ? 0 : std::max(0, row - page);
            break;
        case Qt::Key_PageDown:
            target = row < 0 ? 0 : std::min(rows - 1, row + page);
            break;
        case Qt::Key_Left:
            if (row < 0)
                target = 0;
            else if (isExpanded(m_current))
                setExpanded(m_current, false);
            else if (m_rows.parent(m_current) >= 0)
                target = m_rows.rowOf(m_rows.parent(m_current));
            break;
        case Qt::Key_Right:
            if (row < 0)
                target = 0;
            else if (!m_rows.hasChildren(m_current))
                break;
            else if (!isExpanded(m_current))
                setExpanded(m_current, true);
            else
                target = row + 1;
            break;
        case Qt::Key_Plus:
            if (row >= 0) setExpanded(m_current, true);
            break;
        case Qt::Key_Minus:
            if (row >= 0) setExpanded(m_current, false);
            break;
        case Qt::Key_Asterisk:
            // The whole branch opens, every level below the node; a parent
            // comes before its children, so each opens into view.
            if (row >= 0) expandBranch(m_current);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
    const int node = m_rows.nodeAt(target);
    if (node >= 0) {
        select(node);
        scrollToNode(node);
    } else if (m_current >= 0) {
        scrollToNode(m_current);
    }
}

}  // namespace display
