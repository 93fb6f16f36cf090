// Opens the print preview of a generated 200 KB topic and prints the time
// beside a bare QTextDocument pagination of the same HTML at the same page
// size, measured in the same run, and the same for the topic with every table
// wider than the page, which the preview shrinks to the page's width, against
// a bare pagination at the width it needs; then times zoom changes and page turns in
// the open preview at 200 % against the 16 ms of one frame, and counts the
// layouts they make (none is allowed).

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>

#include "bench/median.h"
#include "print/page_store.h"
#include "print/pagination.h"
#include "print/tpreviewform.h"
#include "print/viewer_printing.h"

namespace {

constexpr qsizetype kTopicBytes = 200 * 1024;
constexpr int kRuns = 7;
constexpr double kFrameMs = 16.0;
constexpr int kWideTable = 1400;

// Headings, paragraphs, a table now and then, and some preformatted code,
// as a long topic of the book has.
QString generateTopic() {
    QString html = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Topic</title></head><body>"
        "<h1>排序算法的比较</h1>");
    // The size is tested only before a section starts, so the last section runs past the limit and
    // the topic comes out slightly over 200 KB, never under.
    for (int i = 0; html.size() * 2 < kTopicBytes; ++i) {
        html += QStringLiteral("<h2>第 %1 节 归并与快速排序</h2>").arg(i);
        html += QStringLiteral(
                    "<p>归并排序把序列分成两半，分别排序后再合并；merge sort runs in O(n log n) "
                    "time and needs O(n) extra space. 快速排序选取一个枢轴, partitions the "
                    "range and recurses on both sides (paragraph %1).</p>")
                    .arg(i);
        // Sections 0, 4, 8 and so on get a table and sections 0, 5, 10 and so on get code, so both
        // meet only in every twentieth section.
        if (i % 4 == 0) {
            html += QStringLiteral(
                "<table border=\"1\" cellpadding=\"4\"><tr><th>算法</th>"
                "<th>平均</th><th>最坏</th></tr>");
            for (int r = 0; r < 4; ++r)
                html += QStringLiteral(
                            "<tr><td>sort %1</td><td>O(n log n)</td><td>O(n<sup>2</sup>)"
                            "</td></tr>")
                            .arg(r);
            html += QStringLiteral("</table>");
        }
        if (i % 5 == 0)
            html += QStringLiteral("<pre>for (int i = 1; i &lt; n; ++i)\n    insert(a, i);</pre>");
    }
    return html + QStringLiteral("</body></html>");
}

// Read from nanoseconds to keep the fractions, since whole milliseconds would be coarse beside a
// 16 ms frame.
double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// The page body the preview lays out on: A4's printable area less the
// preview margins, in the screen's pixels.
QSizeF bodySize(const QPrinter& printer, const print::PrintMargins& m, double dpi) {
    const print::PageGeometry g = print::PageGeometry::of(printer);
    // Margins are in centimetres: at 96 dpi one centimetre is 96 / 2.54, about 37.8 pixels. The
    // printable size is divided by the printer's own resolution to get inches before it is scaled
    // to the screen.
    const double toPixels = dpi / 2.54;
    return QSizeF(g.printableWidth / double(g.resolutionX) * dpi - (m.left + m.right) * toPixels,
                  g.printableHeight / double(g.resolutionY) * dpi - (m.top + m.bottom) * toPixels);
}

struct Timing {
    double bareMs = 0;
    double previewMs = 0;
    int barePages = 0;
    int previewPages = 0;
};

// Medians of a bare QTextDocument pagination of the HTML on pages of that
// size, and of the preview of the view's document opened and painted.
Timing timePreview(const QString& html, QTextBrowser& view, QPrinter& printer, QSizeF barePage) {
    QList<double> bare;
    QList<double> preview;
    Timing timing;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            QTextDocument document;
            document.setHtml(html);
            document.setDocumentMargin(0);
            document.setPageSize(barePage);
            timing.barePages = document.pageCount();
        }
        bare << ms(timer);

        timer.restart();
        bool abort = false;
        print::TPreviewForm form(nullptr, abort, view, printer, {});
        form.show();
        form.findChild<QWidget*>(QStringLiteral("PB1"))->repaint();
        timing.previewPages = form.pageCount();
        preview << ms(timer);
        form.close();
    }
    timing.bareMs = median(bare);
    timing.previewMs = median(preview);
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString html = generateTopic();
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("bench.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    const print::PrintMargins margins{0.6, 0.7, 1.6, 1.6};
    const QSizeF body =
        bodySize(printer, margins, QApplication::primaryScreen()->logicalDotsPerInchY());

    QTextBrowser view;
    view.setHtml(html);
    print::setPrintMargins(view, margins);
    const Timing topic = timePreview(html, view, printer, body);
    std::printf("topic: %lld KB of HTML\n", qlonglong(html.size() * 2 / 1024));
    std::printf("bare QTextDocument pagination: %8.1f ms (%d pages)\n", topic.bareMs,
                topic.barePages);
    std::printf("preview opened and painted:   %8.1f ms (%d pages)  ratio %.2f (target <= 1.20)\n",
                topic.previewMs, topic.previewPages, topic.previewMs / topic.bareMs);

    // The same topic with every table wider than the page, shown in a
    // viewer as the window shows it: shrunk to the body, against a bare
    // pagination at the width it needs.
    QString wideHtml = html;
    wideHtml.replace(QStringLiteral("<table border=\"1\""),
                     QStringLiteral("<table width=\"%1\" border=\"1\"").arg(kWideTable));
    QTextBrowser wideView;
    wideView.resize(900, 600);
    wideView.setHtml(wideHtml);
    wideView.show();
    QApplication::processEvents();
    print::setPrintMargins(wideView, margins);
    const Timing wide =
        timePreview(wideHtml, wideView, printer, body * (kWideTable / body.width()));
    std::printf("wide topic (%d px tables), bare pagination at its width: %8.1f ms (%d pages)\n",
                kWideTable, wide.bareMs, wide.barePages);
    std::printf(
        "wide topic shrunk to the page, preview:           %8.1f ms (%d pages)  ratio %.2f\n",
        wide.previewMs, wide.previewPages, wide.previewMs / wide.bareMs);

    bool abort = false;
    print::TPreviewForm form(nullptr, abort, view, printer, {});
    form.resize(873, 545);
    form.show();
    QApplication::processEvents();
    auto* zoom = form.findChild<QComboBox*>(QStringLiteral("ZoomBox"));
    auto* next = form.findChild<QPushButton*>(QStringLiteral("NextPageBut"));
    auto* pb1 = form.findChild<QWidget*>(QStringLiteral("PB1"));
    const int layouts = print::Pagination::layoutsMade();
    QList<double> zooms;
    QList<double> turns;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        zoom->setCurrentIndex(run % 2 ? 9 : 8);  // 200 % and 150 %
        form.ZoomBoxChange();
        pb1->repaint();
        if (run % 2) zooms << ms(timer);
        zoom->setCurrentIndex(9);
        form.ZoomBoxChange();
        if (!next->isEnabled()) form.FirstPageSpeedClick();
        timer.restart();
        next->click();
        pb1->repaint();
        turns << ms(timer);
    }
    std::printf("zoom to 200 %% and repaint:     %8.2f ms  budget %.0f ms  ratio %.2f\n",
                median(zooms), kFrameMs, median(zooms) / kFrameMs);
    std::printf("page turn at 200 %% and repaint:%8.2f ms  budget %.0f ms  ratio %.2f\n",
                median(turns), kFrameMs, median(turns) / kFrameMs);
    std::printf("layouts during zoom and page turns: %d (target 0)\n",
                print::Pagination::layoutsMade() - layouts);
    return 0;
}
