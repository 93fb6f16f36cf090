#pragma once

#include <QLine>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "print/page_store.h"

class QLocale;

namespace print {

// The arithmetic of the preview window, apart from its widgets.
namespace preview {

// Items of the zoom list, by index.
enum ZoomItem { FitToPage = 0, FitToWidth = 1, Custom = 2 };

// The zoom factor (1.0 shows a page at its physical size) for an item of the
// zoom list. dpi is the window's pixels per inch; client the scroll box's
// client size. Without a page geometry the fitted zooms are 1.0.
double zoomFor(int index, double current, double dpi, const PageGeometry& geometry, QSize client);

struct LayoutInput {
    double zoom = 1;
    double dpi = 96;
    PageGeometry geometry;
    QSize client;  // the scroll box's client area
    QSize box;     // the scroll box itself
    bool twoPages = false;
};

struct Layout {
    QRect page;
    QRect page2;  // placed also when hidden
    bool page2Visible = false;
    QSize contain;
    bool scrollBars = false;
};

// Places the page panels on the backdrop: centred when they fit, at 10, 10
// when they do not; scroll bars follow the first page alone.
Layout layOut(const LayoutInput& input);

// The zoom factor times 100, whole, with the locale's thousands separator, and "%".
QString zoomText(double zoom, const QLocale& locale);

// A click on the page: the left button zooms in by 1.5 below 20, the right
// button zooms out by 1.5 above 0.1.
double zoomByClick(double zoom, bool left, bool right);

struct Grid {
    QList<QLine> vertical;
    QList<QLine> horizontal;
};
// Lines one inch (or one centimetre) apart in printer pixels from the page's
// corner, none on its top or left edge.
Grid gridLines(const PageGeometry& geometry, bool centimetres);

}  // namespace preview

}  // namespace print
