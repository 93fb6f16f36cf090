/*
 * Lays two child widgets side by side with a movable bar between them. The panes, the bar and the
 * hot spot are placed from m_position, the bar's left edge; moveBar changes it, lays out the
 * panes, repaints and then emits positionChanged. With m_usePercent set, a resize works the
 * position out again from m_percent. A drag moves only an outline, and the bar follows when the
 * button is released. A click on the hot spot closes the bar to 0 or brings it back to where it
 * was.
 */
#include "app/percent_splitter.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Tall enough to hit easily, short enough to leave most of the bar for dragging.
constexpr int kHotSpotLength = 60;

}  // namespace

PercentSplitter::PercentSplitter(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves arrive only while a button is down, and the cursor and the highlight
    // would not follow the mouse.
    setMouseTracking(true);
    // The outline's constructor sends ChildAdded before m_outline is assigned, so event() could
    // not recognise it and would adopt it as a pane.
    m_settingPane = true;
    m_outline = new QRubberBand(QRubberBand::Rectangle, this);
    m_settingPane = false;
    m_outline->hide();
}

void PercentSplitter::setPane1(QWidget* pane) {
    if (m_pane1 == pane) return;
    // setParent sends ChildAdded before it returns; the flag keeps event() from putting the pane
    // into whichever place is free.
    m_settingPane = true;
    if (pane && pane->parentWidget() != this) pane->setParent(this);
    m_settingPane = false;
    // One widget cannot fill both sides, so a pane taken from the other side leaves that side
    // empty.
    if (pane && m_pane2 == pane) m_pane2 = nullptr;
    m_pane1 = pane;
    // Changing a widget's parent hides it.
    if (pane) pane->show();
    layoutPanes();
}

void PercentSplitter::setPane2(QWidget* pane) {
    if (m_pane2 == pane) return;
    m_settingPane = true;
    if (pane && pane->parentWidget() != this) pane->setParent(this);
    m_settingPane = false;
    if (pane && m_pane1 == pane) m_pane1 = nullptr;
    m_pane2 = pane;
    if (pane) pane->show();
    layoutPanes();
}

void PercentSplitter::setPosition(int position) {
    moveBar(position);
    // Keeps the share in step, or the next resize would pull the bar back to its old place.
    if (m_usePercent) m_percent = percentForPosition(m_position);
}

void PercentSplitter::setPercent(int percent) {
    // Stored before the bar moves, so a listener to positionChanged already reads the new share.
    m_percent = std::clamp(percent, 0, 100);
    m_usePercent = true;
    moveBar(positionForPercent(m_percent));
}

void PercentSplitter::setSplitterWidth(int width) {
    m_splitterWidth = std::max(1, width);
    if (m_usePercent) moveBar(positionForPercent(m_percent));
    // moveBar does nothing when the position stays the same, but the second pane has to make room
    // for the new width all the same.
    layoutPanes();
    update();
}

void PercentSplitter::setColor(const QColor& color) {
    m_color = color;
    update();
}

void PercentSplitter::setHotSpotHighlight(const QColor& color) {
    m_hotSpotHighlight = color;
    update();
}

void PercentSplitter::setHotSpotVisible(bool visible) {
    m_hotSpotVisible = visible;
    update();
}

QRect PercentSplitter::barRect() const { return QRect(m_position, 0, m_splitterWidth, height()); }

QRect PercentSplitter::hotSpotRect() const {
    if (!m_hotSpotVisible) return QRect();
    const int length = std::min(kHotSpotLength, height());
    return QRect(m_position, (height() - length) / 2, m_splitterWidth, length);
}

QRect PercentSplitter::dragOutline() const { return m_dragging ? m_outline->geometry() : QRect(); }

// The share is taken of the width less half the bar, so that 100 % still
// leaves the bar's middle on the splitter's right edge.
int PercentSplitter::positionForPercent(int percent) const {
    const int basis = std::max(0, width() - m_splitterWidth / 2);
    // With a width of 806 and a bar of 12 the basis is 800, so 25 % puts the bar at 200.
    return static_cast<int>(std::lround(percent * basis / 100.0));
}

int PercentSplitter::percentForPosition(int position) const {
    const int basis = width() - m_splitterWidth / 2;
    // A splitter not wider than half its bar has no share to measure, and a zero basis would
    // divide by zero.
    if (basis <= 0) return 0;
    return std::clamp(static_cast<int>(std::lround(position * 100.0 / basis)), 0, 100);
}

void PercentSplitter::moveBar(int position) {
    // There is no upper limit: a position beyond the right edge is kept, and layoutPanes cuts the
    // panes to fit.
    position = std::max(0, position);
    if (position == m_position) return;
    // Noted here, not in toggleCollapsed, so that a bar dragged to 0 or set there by a call can
    // also be reopened with a click.
    if (position == 0) m_reopenPosition = m_position;
    m_position = position;
    layoutPanes();
    update();
    Q_EMIT positionChanged(m_position);
}

// What the reader does with the bar also tells the share that percent() reports.
void PercentSplitter::moveBarByUser(int position) {
    moveBar(position);
    m_percent = percentForPosition(m_position);
}

void PercentSplitter::toggleCollapsed() {
    if (m_position > 0) {
        moveBarByUser(0);
    } else if (m_reopenPosition > 0) {
        moveBarByUser(m_reopenPosition);
    }
}

void PercentSplitter::endDrag() {
    m_dragging = false;
    m_outline->hide();
    // The filter sees the events of the whole application, so it stays installed only while a drag
    // runs.
    qApp->removeEventFilter(this);
}

void PercentSplitter::layoutPanes() {
    const int w = width();
    const int h = height();
    if (m_pane1) m_pane1->setGeometry(0, 0, std::min(m_position, w), h);
    if (m_pane2) {
        const int left = m_position + m_splitterWidth;
        m_pane2->setGeometry(left, 0, std::max(0, w - left), h);
    }
}

// The first child widget becomes pane 1 and the second pane 2; later ones are not laid out.
void PercentSplitter::adopt(QWidget* child) {
    if (!m_pane1) {
        m_pane1 = child;
    } else if (!m_pane2) {
        m_pane2 = child;
    } else {
        return;
    }
    layoutPanes();
}

bool PercentSplitter::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // The child's constructor may still be running at this point, so only its QWidget side can
        // be used.
        if (!m_settingPane && child->isWidgetType() && child != m_outline)
            adopt(static_cast<QWidget*>(child));
    } else if (event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // The child may be in the middle of its destruction: its address is compared, nothing in
        // it is used. Clearing the pointer keeps layoutPanes from reaching a deleted pane.
        if (child == m_pane1) m_pane1 = nullptr;
        if (child == m_pane2) m_pane2 = nullptr;
    }
    return QWidget::event(event);
}

void PercentSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect bar = barRect();
    QLinearGradient shade(bar.topLeft(), bar.topRight());
    shade.setColorAt(0.0, m_color.lighter(108));
    shade.setColorAt(0.5, m_color);
    shade.setColorAt(1.0, m_color.darker(112));
    p.fillRect(bar, shade);
    p.setPen(m_color.lighter(112));
    p.drawLine(bar.topLeft(), bar.bottomLeft());
    p.setPen(m_color.darker(130));
    p.drawLine(bar.topRight(), bar.bottomRight());

    const QRect spot = hotSpotRect();
    if (spot.isEmpty()) return;
    const QRect face = spot.adjusted(1, 0, -1, 0);
    const QColor base = m_hotSpotHovered ? m_hotSpotHighlight : m_color.darker(108);
    QLinearGradient fill(face.topLeft(), face.topRight());
    fill.setColorAt(0.0, base.lighter(125));
    fill.setColorAt(1.0, base);
    p.fillRect(face, fill);
    p.setPen(m_hotSpotHovered ? m_hotSpotHighlight.darker(140) : m_color.darker(135));
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size, hence the
    // smaller one.
    p.drawRect(face.adjusted(0, 0, -1, -1));

    // The arrows tell which way a click moves the bar.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_hotSpotHovered ? QColor(Qt::white) : QColor(90, 90, 110));
    const qreal cx = face.left() + face.width() / 2.0;
    // A bar of 10 has a face of 8 and so a half of 3.5; the lower limit keeps the arrows from
    // vanishing on a thin bar.
    const qreal half = std::max<qreal>(1.0, face.width() / 2.0 - 0.5);
    const int dir = m_position > 0 ? -1 : 1;
    for (const int dy : {-16, 0, 16}) {
        const qreal cy = spot.top() + spot.height() / 2.0 + dy;
        QPainterPath arrow;
        arrow.moveTo(cx + dir * half, cy);
        arrow.lineTo(cx - dir * half, cy - half - 1);
        arrow.lineTo(cx - dir * half, cy + half + 1);
        arrow.closeSubpath();
        p.drawPath(arrow);
    }
}

void PercentSplitter::resizeEvent(QResizeEvent*) {
    if (m_usePercent) {
        const int position = positionForPercent(m_percent);
        if (position != m_position) {
            moveBar(position);
            // moveBar has laid out the panes already. When rounding gives the same position, they
            // still need the new size, which the call below sees to.
            return;
        }
    }
    layoutPanes();
}

void PercentSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_dragging) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // The hot spot lies within the bar, so it is tested first; a press on it prepares a click and
    // starts no drag.
    if (hotSpotRect().contains(at)) {
        m_hotSpotPressed = true;
        return;
    }
    if (!barRect().contains(at)) return QWidget::mousePressEvent(event);
    m_dragging = true;
    // Keeps the bar from jumping to the mouse: pressed at 205 with the bar at 200 the offset is 5,
    // and moving to 305 puts the outline at 300.
    m_grabOffset = at.x() - m_position;
    m_outline->setGeometry(barRect());
    m_outline->show();
    m_outline->raise();
    // Esc must reach us while the drag runs, wherever the focus is; the
    // splitter itself never takes the focus.
    qApp->installEventFilter(this);
}

void PercentSplitter::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_dragging) {
        // The whole bar stays in view, so a drag stops short of the place setPercent(100) gives.
        const int x = std::clamp(at.x() - m_grabOffset, 0, std::max(0, width() - m_splitterWidth));
        m_outline->move(x, 0);
        return;
    }
    const bool onSpot = hotSpotRect().contains(at);
    if (onSpot != m_hotSpotHovered) {
        m_hotSpotHovered = onSpot;
        update(barRect());
    }
    if (onSpot) {
        setCursor(Qt::PointingHandCursor);
    } else if (barRect().contains(at)) {
        setCursor(Qt::SplitHCursor);
    } else {
        unsetCursor();
    }
}

void PercentSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (m_dragging) {
        const int position = m_outline->x();
        // Ended before the bar moves, so a listener to positionChanged finds no drag running.
        endDrag();
        moveBarByUser(position);
        return;
    }
    if (m_hotSpotPressed) {
        m_hotSpotPressed = false;
        // Leaving the hot spot before letting go cancels the click.
        if (hotSpotRect().contains(event->position().toPoint())) toggleCollapsed();
    }
}

bool PercentSplitter::eventFilter(QObject* watched, QEvent* event) {
    if (m_dragging && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // m_position has not changed during the drag, so hiding the outline is all it takes to
        // cancel. The later release finds no drag and does nothing.
        endDrag();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PercentSplitter::leaveEvent(QEvent* event) {
    // No move event reports that the mouse has left, so the highlight is taken off here.
    if (m_hotSpotHovered) {
        m_hotSpotHovered = false;
        update(barRect());
    }
    QWidget::leaveEvent(event);
}

}  // namespace app
