#include "print/pagination.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>
#include <atomic>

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

void processPending(QEventLoop::ProcessEventsFlags pending) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(pending);
}

}  // namespace

Pagination::Pagination(const QTextDocument& source, const PageGeometry& geometry,
                       const PrintMargins& margins)
    : m_document(source.clone(source.parent())) {
    ++g_layouts;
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
    m_next = m_document->rootFrame()->begin();
    m_complete = m_document->isEmpty();
}

Pagination::~Pagination() { delete m_document.data(); }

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
