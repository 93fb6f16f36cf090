/*
 * Draws a 16-pixel image and one line of caption inside a frame. The two rectangle methods work
 * out the layout from contentsRect() on each call, so painting and outside callers get the same
 * places, and the setters need only store the value and ask for a repaint.
 */
#include "app/glyph_status.h"

#include <QPainter>
#include <algorithm>

namespace app {

namespace {

constexpr int kGlyphSize = 16;
constexpr int kMargin = 2;
constexpr int kSpacing = 4;

}  // namespace

GlyphStatus::GlyphStatus(QWidget* parent) : QFrame(parent) {}

void GlyphStatus::setGlyph(const QPixmap& glyph) {
    m_glyph = glyph;
    update();
}

void GlyphStatus::setCaption(const QString& caption) {
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

QRect GlyphStatus::glyphRect() const {
    if (m_glyph.isNull()) return QRect();
    const QRect area = contentsRect();
    return QRect(area.left() + kMargin, area.top() + (area.height() - kGlyphSize) / 2, kGlyphSize,
                 kGlyphSize);
}

QRect GlyphStatus::captionRect() const {
    const QRect area = contentsRect();
    const QRect glyph = glyphRect();
    // In an area starting at 0 the glyph covers columns 2 to 17, so the caption starts at 17 + 1 +
    // 4 = 22; without a glyph it starts at 2.
    const int left = glyph.isNull() ? area.left() + kMargin : glyph.right() + 1 + kSpacing;
    // A pane narrower than the glyph gives an empty caption, not a negative width.
    return QRect(left, area.top(), std::max(0, area.right() + 1 - left), area.height());
}

QSize GlyphStatus::sizeHint() const {
    const int text = fontMetrics().horizontalAdvance(m_caption);
    return QSize(kMargin + kGlyphSize + kSpacing + text + kMargin,
                 std::max(kGlyphSize, fontMetrics().height()) + 2);
}

void GlyphStatus::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setClipRect(contentsRect());
    if (!m_glyph.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(glyphRect(), m_glyph);
    }
    p.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}

}  // namespace app
