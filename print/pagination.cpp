#include "print/pagination.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>
#include <atomic>

#include "display/text_size.h"

namespace print {

namespace {

constexpr double kCentimetresPerInch = 2.54;

std::atomic<int> g_layouts{0};

// Pages are laid out in the screen's pixels, as the page on display, and
// scaled to the printer's resolution when drawn.
double layoutDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96;
}

// Content this little wider than the page is a rounding, not an overflow.
constexpr qreal kOverflowTolerance = 0.5;

// What a document's root frame puts beside its content, left and right.
qreal frameSides(const QTextDocument& document) {
    const QTextFrameFormat root = document.rootFrame()->frameFormat();
    return root.leftMargin() + root.rightMargin() + 2 * (root.padding() + root.border());
}

void processPending(QEventLoop::ProcessEventsFlags pending) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(pending);
}

}  // namespace

Pagination::Pagination(const QTextDocument& source, const PageGeometry& geometry,
                       const PrintMargins& margins)
    : m_document(source.clone(source.parent())) {
    ++g_layouts;
    // Paper gets the book's text size, whatever size the screen shows.
    display::TextSize::toBookSize(*m_document);
    if (geometry.isEmpty()) {
        m_complete = true;
        return;
    }
    const double dpi = layoutDpi();
    m_scaleX = geometry.resolutionX / dpi;
    m_scaleY = geometry.resolutionY / dpi;
    const double printableWidth = geometry.printableWidth / double(geometry.resolutionX) * dpi;
    const double printableHeight = geometry.printableHeight / double(geometry.resolutionY) * dpi;
    const double toPixels = dpi / kCentimetresPerInch;
    m_origin = QPointF(margins.left * toPixels, margins.top * toPixels);
    m_body = QSizeF(qMax(1.0, printableWidth - (margins.left + margins.right) * toPixels),
                    qMax(1.0, printableHeight - (margins.top + margins.bottom) * toPixels));
    // The margins are the page's own; the document adds none of its own.
    QTextFrameFormat root = m_document->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    m_document->rootFrame()->setFrameFormat(root);
    m_document->setDocumentMargin(0);
    m_document->setPageSize(m_body);
    shrinkToFit(source, m_body);
    m_next = m_document->rootFrame()->begin();
    m_complete = m_document->isEmpty();
}

Pagination::~Pagination() { delete m_document.data(); }

void Pagination::shrinkToFit(const QTextDocument& source, QSizeF body) {
    // The shown page is laid out already, at its viewer's width: content
    // wider than that viewer needs just the width that layout took, and
    // content that fits it fits any body as wide. Only in between does the
    // copy have to be laid out at the body's width to tell.
    if (const qreal shownWidth = source.textWidth(); shownWidth > 0) {
        const qreal sides = frameSides(source);
        const qreal area = shownWidth - sides;
        const qreal needed = source.documentLayout()->documentSize().width() - sides;
        if (needed > area + kOverflowTolerance) {
            if (needed <= body.width() + kOverflowTolerance) return;
            setShrink(body.width() / needed, body);
        } else if (area <= body.width() + kOverflowTolerance) {
            return;
        }
    }
    // The copy's own layout has the last word; it is the layout the pages
    // come from, so asking for its width costs no layout of its own. A
    // second pass only follows when the shown page's width did not tell.
    for (int pass = 0; pass < 3; ++pass) {
        const qreal width = m_document->documentLayout()->documentSize().width();
        if (width <= m_body.width() + kOverflowTolerance) return;
        setShrink(body.width() / width, body);
    }
}

void Pagination::setShrink(double shrink, QSizeF body) {
    m_shrink = shrink;
    m_body = body / shrink;
    m_document->setPageSize(m_body);
}

int Pagination::layoutsMade() { return g_layouts.load(); }

bool Pagination::layOutThrough(int number) {
    if (!m_document) return false;
    // Asking for the place of the next part of the document lays it out, and
    // everything before it; a part that reaches below the page means the
    // page holds all it will hold.
    const qreal pageEnd = number * m_body.height();
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    while (!m_complete && m_laidOutTo <= pageEnd) {
        if (m_next.atEnd()) {
            m_complete = true;
            break;
        }
        const QRectF part = m_next.currentFrame()
                                ? layout->frameBoundingRect(m_next.currentFrame())
                                : layout->blockBoundingRect(m_next.currentBlock());
        m_laidOutTo = qMax(m_laidOutTo, part.bottom());
        ++m_next;
    }
    // Content reaches past the page, so the page exists; at the document's
    // end the layout is whole and knows its pages.
    return !m_complete || number <= pageCount();
}

int Pagination::pageCount() {
    if (!m_document || m_document->isEmpty() || m_body.isEmpty()) return 0;
    return m_document->pageCount();
}

void Pagination::drawPage(int index, QPainter& painter) const {
    if (!m_document || index < 0) return;
    painter.save();
    painter.scale(m_scaleX, m_scaleY);
    painter.translate(m_origin);
    painter.scale(m_shrink, m_shrink);
    const QRectF body(QPointF(0, 0), m_body);
    painter.setClipRect(body);
    painter.translate(0, -index * m_body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = body.translated(0, index * m_body.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
}

int runPages(const QTextDocument& source, const PageGeometry& geometry, const PrintMargins& margins,
             int first, int last, QObject* sender, const PageEvent& event,
             QEventLoop::ProcessEventsFlags pending,
             const std::function<void(const std::shared_ptr<Pagination>&, int index)>& page) {
    bool stop = false;
    auto raise = [&](int number) {
        processPending(pending);
        if (event) event(sender, number, stop);
    };
    raise(0);
    if (stop) return 0;
    const auto pagination = std::make_shared<Pagination>(source, geometry, margins);
    int handed = 0;
    for (int number = 1; number <= last; ++number) {
        if (!pagination->layOutThrough(number)) break;
        if (number < first) continue;
        page(pagination, number - 1);
        ++handed;
        raise(number);
        if (stop) break;
    }
    return handed;
}

}  // namespace print
