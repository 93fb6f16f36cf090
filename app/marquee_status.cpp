#include "app/marquee_status.h"

#include <QPainter>

namespace app {

MarqueeStatus::MarqueeStatus(QWidget* parent) : QFrame(parent) {
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &MarqueeStatus::step);
}

void MarqueeStatus::setText(const QString& text) {
    m_text = text;
    // A screen reader reads the whole text, not the part scrolled into view.
    setAccessibleName(text);
    m_offset = 0;
    update();
}

void MarqueeStatus::setScrollDelay(int milliseconds) { m_timer.setInterval(milliseconds); }

int MarqueeStatus::textWidth() const { return fontMetrics().horizontalAdvance(m_text); }

QSize MarqueeStatus::sizeHint() const { return QSize(200, fontMetrics().height() + 4); }

// One full pass is the pane's width (coming in) plus the text's width (going
// out); after it the text stands at the right edge again.
void MarqueeStatus::step() {
    const int period = contentsRect().width() + textWidth();
    ++m_offset;
    if (m_offset >= period) m_offset = 0;
    update(contentsRect());
}

void MarqueeStatus::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect area = contentsRect();
    p.setClipRect(area);
    const QRect line(area.right() + 1 - m_offset, area.top(), textWidth() + 1, area.height());
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

// Scrolling costs repaints; a hidden pane need not pay them.
void MarqueeStatus::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    m_timer.start();
}

void MarqueeStatus::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    m_timer.stop();
}

}  // namespace app
