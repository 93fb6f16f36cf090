#pragma once

#include <QList>
#include <QPicture>
#include <memory>

class QPrinter;

namespace print {

class Pagination;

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

// The pages of a document as the printer will get them, so that a preview
// replays them at any zoom without laying the document out again. Each page
// is a picture drawn in printer pixels with (0, 0) at the top-left of the
// printable area. The store keeps the laid-out document its pages come from
// and records a page's picture the first time it is asked for: opening a
// long document costs its layout, not the drawing of every page.
class PageStore {
public:
    PageStore();
    ~PageStore();

    const PageGeometry& geometry() const { return m_geometry; }
    void setGeometry(const PageGeometry& geometry) { m_geometry = geometry; }

    int pageCount() const { return m_count; }
    const QPicture& page(int index) const;

    // Drops the pages and takes them from this laid-out document from now on.
    void setSource(std::shared_ptr<const Pagination> source);
    // One more page of the source is complete.
    void addPage();
    void clear();

private:
    PageGeometry m_geometry;
    std::shared_ptr<const Pagination> m_source;
    int m_count = 0;
    mutable QList<QPicture> m_pictures;
    mutable QList<bool> m_recorded;
};

}  // namespace print
