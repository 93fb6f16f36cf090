#pragma once

// Shared set-up of the printing tests: pages written to a folder of the
// test's own, shown in a frame viewer, and a PDF printer that needs no queue.

#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "display/frame_viewer.h"
#include "library/library_paths.h"

namespace fixture {

class Pages {
public:
    QString write(const QString& name, const QString& html) const {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(html.toUtf8());
        return path;
    }
    QString path(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    QTemporaryDir folder;
};

// A page with one table of the given width; a page of that many pixels.
inline QString widePage(int width) {
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"></head><body>"
               "<table width=\"%1\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
               "<tr><td>wide</td></tr></table></body></html>")
        .arg(width);
}

// A table of that many pixels across, each row's last cell ending in a
// marker word at the table's right edge.
inline QString markedTable(int width, int rows = 1,
                           const QString& marker = QStringLiteral("Rightmost")) {
    QString html = QStringLiteral(
                       "<html><head><meta charset=\"utf-8\"></head><body>"
                       "<table width=\"%1\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">")
                       .arg(width);
    for (int row = 1; row <= rows; ++row)
        html += QStringLiteral("<tr><td>Row %1</td><td align=\"right\">%2</td></tr>")
                    .arg(row)
                    .arg(marker);
    return html + QStringLiteral("</table></body></html>");
}

// A long page: numbered paragraphs, each with a word that is easy to find.
inline QString longPage(int paragraphs, const QString& word = QStringLiteral("Quillmere")) {
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>");
    for (int i = 1; i <= paragraphs; ++i)
        html += QStringLiteral("<p>%1 paragraph %2 of the printed topic.</p>").arg(word).arg(i);
    return html + QStringLiteral("</body></html>");
}

inline std::unique_ptr<display::FrameViewer> viewer(const QString& file, int width = 749) {
    auto v = std::make_unique<display::FrameViewer>();
    v->setLibrary(library::LibraryPaths(QByteArray("/nonexistent/")));
    v->setFixedWidth(width);
    v->resize(width, 400);
    v->loadFile(file);
    return v;
}

// By how much the page scrolls sideways in a shown viewer of that width: the
// overflow as a reader sees it.
inline int shownOverflow(const QString& file, int width = 749) {
    auto v = viewer(file, width);
    v->show();
    if (!QTest::qWaitForWindowExposed(v.get())) return -1;
    QCoreApplication::processEvents();
    return v->activeViewer()->horizontalScrollBar()->maximum();
}

// A printer that writes a PDF file: A4 portrait unless told.
inline std::unique_ptr<QPrinter> pdfPrinter(const QString& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

}  // namespace fixture
