/*
 * Does the arithmetic of the preview: zoom factors, the places of one or two pages in the window,
 * the zoom label and the grid. The functions keep no state between calls. layOut() works in screen
 * pixels, where a zoom of 1.0 shows an inch of paper as `dpi` pixels, while gridLines() answers in
 * printer pixels.
 */
#include "print/preview_layout.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

namespace print::preview {

namespace {

constexpr double kFixedZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr int kFirstFixed = 3;
constexpr int kGap = 20;
constexpr double kZoomStep = 1.5;
constexpr double kMaxZoom = 20;
constexpr double kMinZoom = 0.1;
constexpr double kCentimetresPerInch = 2.54;

// Halves go to the even neighbour.
int roundEven(double value) {
    // nearbyint follows the current rounding mode, so it is set for the call and then put back.
    // 2.5 becomes 2 and 3.5 becomes 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return int(r);
}

}  // namespace

double zoomFor(int index, double current, double dpi, const PageGeometry& g, QSize client) {
    switch (index) {
        case FitToPage:
            if (g.isEmpty() || g.physicalHeight <= 0) return 1.0;
            // Window inches left after the gap, divided by paper inches: 1076 pixels at 96 dpi
            // leave 11 inches, so an 11 inch sheet gets 1.0.
            return (client.height() - kGap) / dpi / (double(g.physicalHeight) / g.resolutionY);
        case FitToWidth:
            if (g.isEmpty() || g.physicalWidth <= 0) return 1.0;
            return (client.width() - kGap) / dpi / (double(g.physicalWidth) / g.resolutionX);
        case Custom:
            return current;
        default:
            break;
    }
    // Index 3 gives 0.25, 6 gives 1.0 and 11 gives 4.0; an index outside the table falls back to
    // 1.0.
    if (index >= kFirstFixed && index < kFirstFixed + int(std::size(kFixedZooms)))
        return kFixedZooms[index - kFirstFixed];
    return 1.0;
}

Layout layOut(const LayoutInput& in) {
    const PageGeometry& g = in.geometry;
    Layout out;
    int height = 0;
    int width = 0;
    if (!g.isEmpty()) {
        // Skipped for an empty geometry, whose resolution may be zero; the pages then have size 0
        // x 0.
        height = int(in.dpi * in.zoom * g.physicalHeight / g.resolutionY);
        width = int(in.dpi * in.zoom * g.physicalWidth / g.resolutionX);
    }
    out.page.setSize(QSize(width, height));
    out.page2Visible = in.twoPages;
    out.page2.setSize(QSize(width, height));

    const int total = width + kGap + (in.twoPages ? width + kGap : 0);
    int containHeight = height + kGap;
    // Content smaller than the window gets a container one pixel short of the client area.
    if (containHeight < in.client.height()) containHeight = in.client.height() - 1;
    int containWidth = total;
    if (containWidth < in.client.width()) containWidth = in.client.width() - 1;
    out.contain = QSize(containWidth, containHeight);

    // A page 500 high in a client area of 800 has a container of 799 and starts at 399 - 250 =
    // 149; without spare room it starts at 10.
    const int top = containHeight > height + kGap ? containHeight / 2 - height / 2 : 10;
    const int left = total < containWidth ? containWidth / 2 - (total - kGap) / 2 : 10;
    out.page.moveTopLeft(QPoint(left, top));
    out.page2.moveTopLeft(QPoint(left + width + kGap, top));
    out.scrollBars = width + kGap > in.box.width() || height + kGap > in.box.height();
    return out;
}

QString zoomText(double zoom, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(zoom * 100, 'f', 0) + QLatin1Char('%');
}

double zoomByClick(double zoom, bool left, bool right) {
    // The limit is tested before the step, so 19 still grows to 28.5 and then stays there.
    if (left && zoom < kMaxZoom) zoom *= kZoomStep;
    if (right && zoom > kMinZoom) zoom /= kZoomStep;
    return zoom;
}

Grid gridLines(const PageGeometry& g, bool centimetres) {
    Grid grid;
    if (g.isEmpty()) return grid;
    const double f = centimetres ? kCentimetresPerInch : 1.0;
    const int n = roundEven(double(g.physicalWidth) / g.resolutionX * f);
    for (int k = 1; k <= n; ++k) {
        // Each line is computed from k, so rounding errors do not add up: at 600 dpi the tenth
        // centimetre falls on 2362, not on ten times 236.
        const int x = roundEven(k * g.resolutionX / f);
        grid.vertical.append(QLine(x, 0, x, g.physicalHeight));
    }
    const int m = roundEven(double(g.physicalHeight) / g.resolutionY * f);
    for (int k = 1; k <= m; ++k) {
        const int y = roundEven(k * g.resolutionY / f);
        grid.horizontal.append(QLine(0, y, g.physicalWidth, y));
    }
    return grid;
}

}  // namespace print::preview
