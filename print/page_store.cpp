#include "print/page_store.h"

#include <QPrinter>

namespace print {

PageGeometry PageGeometry::of(const QPrinter& printer) {
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    PageGeometry g;
    g.resolutionX = printer.logicalDpiX();
    g.resolutionY = printer.logicalDpiY();
    g.physicalWidth = qRound(paper.width());
    g.physicalHeight = qRound(paper.height());
    g.offsetX = qRound(printable.left() - paper.left());
    g.offsetY = qRound(printable.top() - paper.top());
    g.printableWidth = qRound(printable.width());
    g.printableHeight = qRound(printable.height());
    return g;
}

}  // namespace print
