// Pagination of a viewer's document without a window: the overflow that
// turns the paper, the page event, margins, print pages and the page store.

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

#include "print/page_store.h"
#include "print/pagination.h"
#include "print/viewer_printing.h"
#include "print_fixture.h"
#include "print_queue.h"

using fixture::Pages;

// Checks page measuring, rendering and printing straight on text views, with no main window. A
// test fills a view with generated HTML, sets margins or a page event on that view, and hands it
// with a PDF printer to renderPreviewPages or printPages. The rendered result lands in a page
// store, whose page count, geometry and recorded drawing are then compared with values worked out
// from the printer; printed files are read back with poppler's tools. Views, stores and output
// folders are local to a test function, so the rows of a table and the tests themselves share no
// state.
class TestPagination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overflowMatchesWhatTheReaderScrolls_data();
    void overflowMatchesWhatTheReaderScrolls();
    void overflowIsZeroWithoutDocument();
    void marginsStayWithTheView();
    void pageEventRunsFromZeroToTheLastPage();
    void stopEndsTheRenderingEarly();
    void storeHoldsThePrintersGeometry();
    void narrowerMarginsGiveFewerPages();
    void printPagesPrintsTheRange_data();
    void printPagesPrintsTheRange();
    void wideDocumentsShrinkToTheBody_data();
    void wideDocumentsShrinkToTheBody();
};

// The widths lie on both sides of the point where the viewer starts to scroll, closely spaced from
// 700 to 760 where a few pixels decide the result.
void TestPagination::overflowMatchesWhatTheReaderScrolls_data() {
    QTest::addColumn<int>("tableWidth");
    for (int w : {300, 700, 720, 730, 740, 760, 900, 1400}) QTest::addRow("%d", w) << w;
}

// Measures the same file twice, once by what a shown viewer scrolls and once with
// horizontalOverflow, and asks for the same number of pixels.
void TestPagination::overflowMatchesWhatTheReaderScrolls() {
    QFETCH(int, tableWidth);
    Pages pages;
    const QString file = pages.write(QStringLiteral("wide.htm"), fixture::widePage(tableWidth));
    const int expected = fixture::shownOverflow(file);
    // A negative measurement ends the row here, before it can serve as the expected value.
    QVERIFY(expected >= 0);
    // Measured in a viewer that was never shown, as the measuring viewer is.
    auto hidden = fixture::viewer(file);
    QCOMPARE(print::horizontalOverflow(*hidden), expected);
    // Only the clear cases have a fixed expectation: 300 and 700 must not overflow, 900 and 1400
    // must do so by more than 100 pixels. A width such as 740 is checked for agreement alone.
    if (tableWidth <= 700) QCOMPARE(expected, 0);
    if (tableWidth >= 900) QVERIFY(expected > 100);
}

// A viewer that has loaded no file has nothing to measure; the answer must be 0, which callers can
// treat like a page that fits.
void TestPagination::overflowIsZeroWithoutDocument() {
    display::FrameViewer empty;
    empty.setFixedWidth(749);
    QCOMPARE(print::horizontalOverflow(empty), 0);
}

// Margins are in centimetres and belong to the view, not to its document: they are set before
// setHtml replaces the content, and must still be there afterwards. A view nobody has set margins
// on reports 2, 2, 2, 3.
void TestPagination::marginsStayWithTheView() {
    QTextBrowser view;
    QCOMPARE(print::printMargins(view), (print::PrintMargins{2, 2, 2, 3}));
    print::setPrintMargins(view, {0.6, 0.7, 1.6, 1.6});
    view.setHtml(QStringLiteral("<p>another page</p>"));
    QCOMPARE(print::printMargins(view), (print::PrintMargins{0.6, 0.7, 1.6, 1.6}));
}

// The event comes once with page 0 before the first page and then once for each page, so a
// document of four pages raises 0, 1, 2, 3, 4.
void TestPagination::pageEventRunsFromZeroToTheLastPage() {
    QTextBrowser view;
    view.setHtml(fixture::longPage(400));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    QList<int> raised;
    // The handler leaves its stop flag alone, so rendering runs to the end. A failed QCOMPARE in
    // here returns from the handler only; the page is then not recorded and the final comparison
    // fails as well.
    print::setPageEvent(view, [&](QObject* sender, int page, bool&) {
        QCOMPARE(sender, &view);
        raised << page;
    });
    print::PageStore store;
    print::renderPreviewPages(view, *printer, store);
    // Guards the checks below: with a single page, neither the order of the events nor the
    // page-by-page layout would be put to the test.
    QVERIFY(store.pageCount() > 3);
    // Laid out page by page, the pages are those of the whole layout.
    QCOMPARE(store.pageCount(),
             print::Pagination(*view.document(), store.geometry(), print::printMargins(view))
                 .pageCount());
    QList<int> expected{0};
    for (int p = 1; p <= store.pageCount(); ++p) expected << p;
    QCOMPARE(raised, expected);
}

void TestPagination::stopEndsTheRenderingEarly() {
    QTextBrowser view;
    view.setHtml(fixture::longPage(400));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    // The flag is assigned false for pages 0 and 1 and true for page 2. The store ends with two
    // pages, so the page whose event asks to stop is still kept.
    print::setPageEvent(view, [](QObject*, int page, bool& stop) { stop = page == 2; });
    print::PageStore store;
    print::renderPreviewPages(view, *printer, store);
    QCOMPARE(store.pageCount(), 2);

    // Now the flag is set at the first event, page 0, before any page exists. The same store goes
    // from 2 pages to 0, which also shows that a new rendering replaces what the store held.
    print::setPageEvent(view, [](QObject*, int, bool& stop) { stop = true; });
    print::renderPreviewPages(view, *printer, store);
    QCOMPARE(store.pageCount(), 0);
}

void TestPagination::storeHoldsThePrintersGeometry() {
    QTextBrowser view;
    view.setHtml(fixture::longPage(10));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    print::PageStore store;
    print::renderPreviewPages(view, *printer, store);
    const print::PageGeometry& g = store.geometry();
    QCOMPARE(g.resolutionX, printer->resolution());
    // A4 is 210 x 297 mm (within half a millimetre: the paper is set in points).
    QVERIFY(qAbs(g.physicalWidth - qRound(210 / 25.4 * g.resolutionX)) <= g.resolutionX / 50);
    // A fiftieth of the resolution is a fiftieth of an inch, about 0.5 mm. At 1200 dots per inch,
    // 297 mm come to 14031 dots, with 24 dots of slack.
    QVERIFY(qAbs(g.physicalHeight - qRound(297 / 25.4 * g.resolutionY)) <= g.resolutionY / 50);
    QCOMPARE(store.pageCount(), 1);
    // The page is drawn from the printable area's corner plus the left
    // margin: the first ink on a tenth-size replay lies 2 cm in.
    QImage image(g.printableWidth / 10, g.printableHeight / 10, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; unfilled, they could pass for ink.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.scale(0.1, 0.1);
        painter.drawPicture(0, 0, store.page(0));
    }
    // Each row is searched only to the left of the best column so far: once ink is found at 97,
    // later rows look at 0 to 96. A blank page leaves the image's width here, which is far beyond
    // the upper limit below.
    int firstInk = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < firstInk; ++x)
            if (qGray(image.pixel(x, y)) < 128) firstInk = x;
    // At 1200 dots per inch, 2 cm are 945 dots or 94.5 pixels of the small image, so columns 94 to
    // 98 pass. The slack is larger on the right because a letter's ink can begin a little after
    // its origin.
    const double margin = 2.0 / 2.54 * g.resolutionX / 10;
    QVERIFY2(firstInk >= margin - 1 && firstInk <= margin + 4,
             qPrintable(QStringLiteral("%1 vs %2").arg(firstInk).arg(margin)));

    // The same store is filled again after the printer is turned; its geometry has to follow the
    // printer and not stay as first recorded.
    printer->setPageOrientation(QPageLayout::Landscape);
    print::renderPreviewPages(view, *printer, store);
    QVERIFY(store.geometry().physicalWidth > store.geometry().physicalHeight);
}

// View, text and printer are the same for both renderings, and all four margins shrink, so the
// larger page body alone accounts for the lower count. Two stores keep both results for the
// comparison.
void TestPagination::narrowerMarginsGiveFewerPages() {
    QTextBrowser view;
    view.setHtml(fixture::longPage(600));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    print::PageStore wide;
    print::setPrintMargins(view, {3, 3, 4, 4});
    print::renderPreviewPages(view, *printer, wide);
    print::PageStore narrow;
    print::setPrintMargins(view, {0.7, 0.7, 1.6, 1.6});
    print::renderPreviewPages(view, *printer, narrow);
    QVERIFY(narrow.pageCount() < wide.pageCount());
}

// The rows count on a document of exactly five pages. A last page of 9999 is cut to the end, while
// a range that starts at 6 has no page at all and must not even create the file.
void TestPagination::printPagesPrintsTheRange_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("expectedPages");  // -1: no file at all
    QTest::newRow("all") << 1 << 9999 << 5;
    QTest::newRow("two to three") << 2 << 3 << 2;
    QTest::newRow("last only") << 5 << 5 << 1;
    QTest::newRow("after the end") << 6 << 9 << -1;
}

void TestPagination::printPagesPrintsTheRange() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, expectedPages);
    QTextBrowser view;
    view.setHtml(fixture::longPage(10));
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("x.pdf"));
    auto printer = fixture::pdfPrinter(file);
    print::PageStore store;
    // Five pages: find the paragraph count that gives them.
    int paragraphs = 10;
    // Grows the text ten paragraphs at a time. The check at the end of the loop keeps it finite:
    // if the count ever jumped from 4 to 6, the test would fail instead of searching on.
    for (;; paragraphs += 10) {
        view.setHtml(fixture::longPage(paragraphs));
        print::renderPreviewPages(view, *printer, store);
        if (store.pageCount() == 5) break;
        QVERIFY(store.pageCount() < 5);
    }
    print::printPages(view, *printer, first, last);
    if (expectedPages < 0) {
        // No file may exist, not merely an empty PDF, so the printer must not have been started.
        QVERIFY(!QFile::exists(file));
        return;
    }
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    QVERIFY(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The line break in the pattern closes the number, so an expected 1 does not match a file of
    // 10 pages.
    QVERIFY2(
        text.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(expectedPages))),
        qPrintable(text));
}

// At 96 dots per inch a pixel is 0.75 points: 650 pixels are 487.5 points, 740 are 555 and 1400
// are 1050. Portrait A4 is 595 points across and landscape 842, before the printer's and the
// page's margins come off.
void TestPagination::wideDocumentsShrinkToTheBody_data() {
    QTest::addColumn<int>("tableWidth");
    // The viewer the page is shown in: 0 for a bare view that was never
    // shown, else a frame viewer on screen at that width.
    QTest::addColumn<int>("viewerWidth");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    const auto portrait = QPageLayout::Portrait;
    QTest::newRow("narrow, unscaled") << 300 << 749 << portrait;
    QTest::newRow("narrow in a bare view") << 300 << 0 << portrait;
    QTest::newRow("just inside the body") << 650 << 749 << portrait;
    QTest::newRow("wider than the body, not the viewer") << 740 << 1200 << portrait;
    QTest::newRow("wider than the body, a bare view") << 740 << 0 << portrait;
    QTest::newRow("wider than both") << 1400 << 749 << portrait;
    QTest::newRow("far wider, a bare view") << 3000 << 0 << portrait;
    QTest::newRow("wide, fits landscape") << 900 << 749 << QPageLayout::Landscape;
    QTest::newRow("wider than landscape") << 1400 << 749 << QPageLayout::Landscape;
}

// Renders and prints one marked table, then reads from the PDF where its first and last words lie
// and how large they are. The scale must depend on the paper's body, not on the width of the view.
void TestPagination::wideDocumentsShrinkToTheBody() {
    QFETCH(int, tableWidth);
    QFETCH(int, viewerWidth);
    QFETCH(QPageLayout::Orientation, orientation);
    Pages pages;
    const QString html = fixture::markedTable(tableWidth);
    std::unique_ptr<display::FrameViewer> viewer;
    QTextBrowser bare;
    QTextBrowser* view = &bare;
    if (viewerWidth > 0) {
        viewer = fixture::viewer(pages.write(QStringLiteral("t.htm"), html), viewerWidth);
        viewer->show();
        // The viewer must be on screen, so that its document has been laid out at the viewer's
        // width before it is printed.
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        view = viewer->activeViewer();
    } else {
        bare.setHtml(html);
    }
    const print::PrintMargins margins{0.7, 0.7, 1.6, 1.6};
    print::setPrintMargins(*view, margins);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("x.pdf"));
    auto printer = fixture::pdfPrinter(file);
    printer->setPageOrientation(orientation);
    print::PageStore store;
    print::renderPreviewPages(*view, *printer, store);
    print::printPages(*view, *printer, 1, 9999);
    // One page in the file and one in the store: width that does not fit must not spill onto
    // further sheets.
    QCOMPARE(fixture::pdfInfo(file).pages, 1);
    QCOMPARE(store.pageCount(), 1);

    // The marker is text on the sheet, and the table ends at its own width
    // or, when that is wider, at the body's right edge.
    const double pointsPerPixel = 72 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // Margins are in centimetres, the PDF's boxes in points.
    const double toPoints = 72 / 2.54;
    const QRectF printable = printer->pageRect(QPrinter::Point);
    const double left = printable.left() + margins.left * toPoints;
    // The two side margins take 1.4 cm, 39.7 points. With a printable width of 567 points the body
    // is 527.3, so a 740-pixel table of 555 points ends at the body's edge and is scaled by 0.95.
    const double body = printable.width() - (margins.left + margins.right) * toPoints;
    const double right = left + qMin(tableWidth * pointsPerPixel, body);
    const fixture::PdfWord marker = fixture::pdfWord(file, QStringLiteral("Rightmost"));
    QVERIFY2(!marker.text.isEmpty(), qPrintable(fixture::pdfText(file)));
    QVERIFY2(qAbs(marker.box.right() - right) < 2,
             qPrintable(QStringLiteral("ends at %1, expected %2 (body %3 pt)")
                            .arg(marker.box.right())
                            .arg(right)
                            .arg(body)));
    // Shrunk, the words are smaller in proportion; unscaled, as on screen.
    const fixture::PdfWord first = fixture::pdfWord(file, QStringLiteral("Row"));
    QVERIFY(!first.text.isEmpty());
    QVERIFY2(qAbs(first.box.left() - left) < 2, qPrintable(QString::number(first.box.left())));
    // Capped at 1: a table narrower than the body is never enlarged.
    const double scale = qMin(1.0, body / (tableWidth * pointsPerPixel));
    // The word's unscaled width in points, taken from the font of the document that was printed;
    // the width of its box in the PDF divided by this gives the scale really used.
    const double wordWidth = QFontMetricsF(view->document()->defaultFont())
                                 .horizontalAdvance(QStringLiteral("Rightmost")) *
                             pointsPerPixel;
    QVERIFY2(qAbs(marker.box.width() / wordWidth - scale) < 0.01,
             qPrintable(QStringLiteral("%1 vs %2").arg(marker.box.width() / wordWidth).arg(scale)));
}

QTEST_MAIN(TestPagination)
#include "tst_pagination.moc"
