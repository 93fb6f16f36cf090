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
    // The copy's parent is the source's own: pictures and style sheets are
    // asked for through the same view that found them for the screen.
    : m_document(source.clone(source.parent())) {
    ++g_layouts;
    if (geometry.isEmpty()) return;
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
    m_pageCount = m_document->isEmpty() ? 0 : m_document->pageCount();
}

Pagination::~Pagination() { delete m_document.data(); }

int Pagination::layoutsMade() { return g_layouts.load(); }

void Pagination::drawPage(int index, QPainter& painter) const {
    if (index < 0 || index >= m_pageCount) return;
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

int runPages(const QTextDocument& source, const PageGeometry& geometry,
             const PrintMargins& margins, int first, int last, QObject* sender,
             const PageEvent& event, QEventLoop::ProcessEventsFlags pending,
             const std::function<void(const Pagination&, int index)>& page) {
    bool stop = false;
    auto raise = [&](int number) {
        processPending(pending);
        if (event) event(sender, number, stop);
    };
    raise(0);
    if (stop) return 0;
    const Pagination pagination(source, geometry, margins);
    const int from = qMax(1, first);
    const int to = qMin(last, pagination.pageCount());
    int handed = 0;
    for (int number = from; number <= to; ++number) {
        page(pagination, number - 1);
        ++handed;
        raise(number);
        if (stop) break;
    }
    return handed;
}

}  // namespace print
