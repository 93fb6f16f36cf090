/*
 * Paints the preview's icons and its magnifier cursor from lines, rectangles and paths, without
 * image files. The icon helpers share one 16 x 16 coordinate grid, which glyph() sets up before
 * calling them.
 */
#include "print/preview_glyphs.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace print {

namespace {

constexpr int kGlyphSize = 16;

void drawPage(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Text lines start 3 below the top edge and stop short of the bottom: a page from 1.5 to 14.5
    // gets five, at 4.5, 6.5, 8.5, 10.5 and 12.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void drawArrow(QPainter& p, bool right, bool bar) {
    QPainterPath path;
    const double tip = right ? 12 : 4;
    const double back = right ? 6 : 10;
    path.moveTo(back, 3);
    path.lineTo(tip, 8);
    path.lineTo(back, 13);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 60, 140));
    p.drawPath(path);
    // The bar takes the arrow's brush and missing pen, and stands half a unit beyond the tip on
    // either side.
    if (bar) p.drawRect(right ? QRectF(12.5, 3, 1.5, 10) : QRectF(2, 3, 1.5, 10));
}

}  // namespace

QIcon glyph(Glyph which) {
    // 32 x 32 pixels at a ratio of 2 let the painter work in coordinates 0 to 16. The ratio has to
    // be set before the painter is opened.
    QPixmap pixmap(kGlyphSize * 2, kGlyphSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
        case Glyph::Print:
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(1.5, 6.5, 13, 6));
            // Drawn after the printer's body, so that the sheet covers its upper edge.
            drawPage(p, QRectF(4.5, 1.5, 7, 6));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
            break;
        case Glyph::PrevPage:
            drawArrow(p, false, false);
            break;
        case Glyph::NextPage:
            drawArrow(p, true, false);
            break;
        case Glyph::FirstPage:
            drawArrow(p, false, true);
            break;
        case Glyph::LastPage:
            drawArrow(p, true, true);
            break;
        case Glyph::FitPage:
            drawPage(p, QRectF(4.5, 1.5, 7, 13));
            break;
        case Glyph::FitWidth:
            drawPage(p, QRectF(1.5, 3.5, 13, 9));
            break;
        case Glyph::Grid:
            p.setPen(QPen(QColor(90, 90, 90), 1));
            // Gives four lines each way, at 1.5, 6, 10.5 and 15.
            for (double v = 1.5; v < 16; v += 4.5) {
                p.drawLine(QPointF(v, 1), QPointF(v, 15));
                p.drawLine(QPointF(1, v), QPointF(15, v));
            }
            break;
    }
    return QIcon(pixmap);
}

QCursor zoomCursor() {
    constexpr int kSize = 32;
    QBitmap shape(kSize, kSize);
    QBitmap mask(kSize, kSize);
    // A new QBitmap has undefined contents, so both are cleared before drawing.
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    auto draw = [](QBitmap& bitmap, bool outline) {
        QPainter p(&bitmap);
        const int grow = outline ? 1 : 0;
        // The mask's strokes are one pixel wider on each side, 4 for 2 and 6 for 4, and its lens
        // is filled. Where only the mask is set the cursor shows white, which gives the black
        // glass a white rim and lens.
        p.setPen(QPen(Qt::color1, 2 + 2 * grow));
        p.setBrush(outline ? QBrush(Qt::color1) : QBrush(Qt::NoBrush));
        p.drawEllipse(QPoint(10, 10), 7, 7);
        p.setPen(QPen(Qt::color1, 4 + 2 * grow, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPoint(16, 16), QPoint(27, 27));
        if (!outline) {
            p.setPen(QPen(Qt::color1, 1));
            p.drawLine(QPoint(7, 10), QPoint(13, 10));
            p.drawLine(QPoint(10, 7), QPoint(10, 13));
        }
    };
    draw(shape, false);
    draw(mask, true);
    return QCursor(shape, mask, 10, 10);
}

}  // namespace print
