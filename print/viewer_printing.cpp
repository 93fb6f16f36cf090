#include "print/viewer_printing.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <cmath>

#include "display/frame_viewer.h"
#include "library/error.h"
#include "print/page_store.h"

namespace print {

namespace {

// What a view carries for printing, as a child object so that it lives and
// dies with the view.
class ViewState : public QObject {
public:
    explicit ViewState(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("printState"));
    }
    PrintMargins margins;
    PageEvent pageEvent;
};

ViewState* stateOf(const QTextBrowser& view) {
    return view.findChild<ViewState*>(QStringLiteral("printState"), Qt::FindDirectChildrenOnly);
}

ViewState& stateFor(QTextBrowser& view) {
    if (ViewState* state = stateOf(view)) return *state;
    return *new ViewState(&view);
}

}  // namespace

PrintMargins printMargins(const QTextBrowser& view) {
    const ViewState* state = stateOf(view);
    return state ? state->margins : PrintMargins{};
}

void setPrintMargins(QTextBrowser& view, const PrintMargins& margins) {
    stateFor(view).margins = margins;
}

void setPageEvent(QTextBrowser& view, PageEvent event) {
    stateFor(view).pageEvent = std::move(event);
}

int horizontalOverflow(const display::FrameViewer& viewer) {
    QTextBrowser* view = viewer.activeViewer();
    if (!view) return 0;
    // The visible page area is the viewer's width less the frame and the
    // vertical scroll bar, which is always shown. A hidden viewer never gets
    // a resize of its own, so the area is worked out here and not read back.
    const int scrollBar =
        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
    const int area = viewer.width() - 2 * view->frameWidth() - scrollBar;
    QTextDocument* document = view->document();
    if (!qFuzzyCompare(document->textWidth(), qreal(area))) document->setTextWidth(area);
    const qreal laidOut = document->documentLayout()->documentSize().width();
    return qMax(0, int(std::ceil(laidOut - 0.001)) - area);
}

bool printPages(QTextBrowser& view, QPrinter& printer, int first, int last) {
    const PageGeometry geometry = PageGeometry::of(printer);
    ViewState& state = stateFor(view);
    QPainter painter;
    bool started = false;
    try {
        runPages(*view.document(), geometry, state.margins, first, last, &view, state.pageEvent,
                 QEventLoop::ExcludeUserInputEvents,
                 [&](const std::shared_ptr<Pagination>& pages, int index) {
                     if (!started) {
                         if (!painter.begin(&printer))
                             throw library::Error(QStringLiteral("Printing failed"));
                         started = true;
                     } else if (!printer.newPage()) {
                         throw library::Error(QStringLiteral("Printing failed"));
                     }
                     pages->drawPage(index, painter);
                 });
    } catch (...) {
        // A job cut short is withdrawn, not sent half printed.
        if (started) printer.abort();
        throw;
    }
    if (started && !painter.end()) throw library::Error(QStringLiteral("Printing failed"));
    return started;
}

void renderPreviewPages(QTextBrowser& view, QPrinter& printer, PageStore& store) {
    const PageGeometry geometry = PageGeometry::of(printer);
    store.clear();
    store.setGeometry(geometry);
    ViewState& state = stateFor(view);
    runPages(*view.document(), geometry, state.margins, 1, INT_MAX, &view, state.pageEvent,
             QEventLoop::AllEvents, [&](const std::shared_ptr<Pagination>& pages, int index) {
                 if (index == 0) store.setSource(pages);
                 store.addPage();
             });
    // A document without pages has no page to take a size from.
    if (store.pageCount() == 0) store.setGeometry({});
}

}  // namespace print
