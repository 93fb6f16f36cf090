#pragma once

#include <QList>
#include <QPicture>

class QPrinter;

namespace print {

// Where the printer puts a page, in printer pixels: its resolution, the
// whole sheet and the offset of the printable area on it.
struct PageGeometry {
    int resolutionX = 0;
    int resolutionY = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int printableWidth = 0;
    int printableHeight = 0;

    static PageGeometry of(const QPrinter& printer);
    bool isEmpty() const { return resolutionX <= 0 || resolutionY <= 0; }
};

// The recorded pages of a document as the printer will get them, so that a
// preview replays them at any zoom without laying the document out again.
// Each page is drawn in printer pixels with (0, 0) at the top-left of the
// printable area.
class PageStore {
public:
    const PageGeometry& geometry() const { return m_geometry; }
    void setGeometry(const PageGeometry& geometry) { m_geometry = geometry; }

    int pageCount() const { return int(m_pages.size()); }
    const QPicture& page(int index) const { return m_pages.at(index); }
    void append(QPicture page) { m_pages.append(std::move(page)); }
    void clear() { m_pages.clear(); }

private:
    PageGeometry m_geometry;
    QList<QPicture> m_pages;
};

}  // namespace print
