#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QSizeF>
#include <QTextDocument>
#include <QTextFrame>
#include <functional>
#include <memory>

#include "print/page_store.h"

class QObject;
class QPainter;

namespace print {

// Print margins in centimetres, measured from the edges of the printable area.
struct PrintMargins {
    double left = 2;
    double right = 2;
    double top = 2;
    double bottom = 3;
    friend bool operator==(const PrintMargins&, const PrintMargins&) = default;
};

// Raised before the first page (page 0) and after each completed page; the
// handler sets stop to end the run early.
using PageEvent = std::function<void(QObject* sender, int page, bool& stop)>;

// A copy of a document laid out on the pages of a printer. The copy keeps the
// source's resources (it asks the same view for pictures), and the source is
// left as it is: the screen's page is never laid out again for paper. The
// copy is laid out page by page, as far as it is asked for. A document wider
// than the page's body is shrunk to the body's width, as a browser's "shrink
// to fit" does: it is laid out as wide as it needs and drawn smaller, so that
// nothing is cut off at the right; a document that fits is drawn as it is.
class Pagination {
public:
    Pagination(const QTextDocument& source, const PageGeometry& geometry,
               const PrintMargins& margins);
    ~Pagination();
    Pagination(const Pagination&) = delete;
    Pagination& operator=(const Pagination&) = delete;

    // Lays the document out until page number (from 1) is complete; false
    // when the document ends before it.
    bool layOutThrough(int number);
    // Lays out the whole document.
    int pageCount();
    // Draws the page (from 0) in printer pixels, (0, 0) at the top-left of
    // the printable area.
    void drawPage(int index, QPainter& painter) const;

    // How much the pages are drawn smaller than laid out; 1 when the
    // document fits the body.
    double shrink() const { return m_shrink; }

    // Layouts begun so far in this process; a preview that is open begins none.
    static int layoutsMade();

private:
    void shrinkToFit(const QTextDocument& source, QSizeF body);
    void setShrink(double shrink, QSizeF body);

    // Owned; a child of the source's view only so that its resources resolve.
    QPointer<QTextDocument> m_document;
    QTextFrame::iterator m_next;
    qreal m_laidOutTo = 0;
    bool m_complete = false;
    // The page in the copy's own layout: the body, or larger when shrunk.
    QSizeF m_body;
    QPointF m_origin;
    double m_shrink = 1;
    double m_scaleX = 1;
    double m_scaleY = 1;
};

// The one page loop of printing and preview: raises the page event with 0,
// lays the document out, then hands over pages first to last (from 1, cut to
// the document's end) one by one, raising the page event after each. Pending
// events are processed before every page event. Returns the pages handed over.
int runPages(const QTextDocument& source, const PageGeometry& geometry, const PrintMargins& margins,
             int first, int last, QObject* sender, const PageEvent& event,
             QEventLoop::ProcessEventsFlags pending,
             const std::function<void(const std::shared_ptr<Pagination>&, int index)>& page);

}  // namespace print
