/*
 * Turns a printer's page rectangles into whole pixels and keeps one picture per page, recorded on
 * first request and replayed afterwards. setSource() empties the page list, so it has to come
 * before the addPage() calls for that source.
 */
#include "print/page_store.h"

#include <QPainter>
#include <QPrinter>

#include "print/pagination.h"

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

PageStore::PageStore() = default;

PageStore::~PageStore() = default;

const QPicture& PageStore::page(int index) const {
    if (!m_recorded.at(index)) {
        QPicture picture;
        QPainter painter(&picture);
        // Without a source the picture stays empty, yet still counts as recorded.
        if (m_source) m_source->drawPage(index, painter);
        // Recording must end before the picture is moved into the list.
        painter.end();
        m_pictures[index] = std::move(picture);
        m_recorded[index] = true;
    }
    return m_pictures.at(index);
}

void PageStore::setSource(std::shared_ptr<const Pagination> source) {
    clear();
    m_source = std::move(source);
}

void PageStore::addPage() {
    ++m_count;
    // Both lists grow together: page() uses one index for the two.
    m_pictures.append(QPicture());
    m_recorded.append(false);
}

void PageStore::clear() {
    m_source.reset();
    m_count = 0;
    m_pictures.clear();
    m_recorded.clear();
}

}  // namespace print
