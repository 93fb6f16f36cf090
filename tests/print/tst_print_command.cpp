// The main window's print and preview commands on a real print queue: the
// landscape rule, what lands on paper, the page range, a cancelled dialog,
// errors, and the printer's orientation after each.

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "library/error.h"
#include "library/gbk.h"
#include "print/pagination.h"
#include "print/print_dialog.h"
#include "print/topic_printing.h"
#include "print/tpreviewform.h"
#include "print/tprnstatusform.h"
#include "print/viewer_printing.h"
#include "print_fixture.h"
#include "print_queue.h"
#include "print_window.h"

using fixture::DialogAnswer;
using fixture::Orientation;
using fixture::Printing;
using fixture::printToQueue;

namespace {

// A table width that overflows the 749-pixel measuring viewer by that many pixels.
int widthForOverflow(int overflow) {
    // Measured at the first call and kept for the whole run; -1 means not measured yet.
    static int base = -1;
    if (base < 0) {
        fixture::Pages pages;
        const QString file = pages.write(QStringLiteral("w.htm"), fixture::widePage(1000));
        // The widest table that does not scroll. If 1000 pixels overflow by 270, the base is 730
        // and an overflow of 9 needs a table of 739. This holds because the 1000-pixel table does
        // overflow, and from there each pixel of table adds one of overflow.
        base = 1000 - fixture::shownOverflow(file);
    }
    // A negative overflow gives a table that much narrower than the limit: with a base of 730,
    // -300 gives 430.
    return base + overflow;
}

}  // namespace

// Clicks the main window's own print and preview buttons and checks what the dialog saw, which
// messages appeared, how the printer was left and what the queue wrote. A test builds its own
// Printing, and with it a fresh window and printer. A DialogAnswer must be alive at the click,
// because its constructor installs the function that answers the dialog and its destructor takes
// it away. Tests that read the paper find their PDF by its text, since the output folder is
// shared.
class TestPrintCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void measuringViewerHasItsFixedWidth();
    void landscapeRule_data();
    void landscapeRule();
    void orientationComesFromTheTopicPageFile();
    void printsToTheQueue_data();
    void printsToTheQueue();
    void bottomMarginBelongsToThePageBody();
    void widePagesPrintWhole_data();
    void widePagesPrintWhole();
    void errorsRestoreTheOrientation_data();
    void errorsRestoreTheOrientation();
    void missingTopicPageFile();
    void queueGoneWhileTheDialogIsOpen();
    void previewShowsTheTopicAndPrintsAgain();
    void escDuringRenderingOpensNoPreview();
};

void TestPrintCommand::initTestCase() {
    // A skip in initTestCase skips every test of the class, including those that never send a job.
    if (!fixture::queueInstalled())
        QSKIP("No QuillmerePDF print queue: scripts/test.sh sets one up");
}

// The overflow is measured against this width, so it must not follow the window. It is checked
// before and after the window is shown, because a child of a hidden window is invisible in any
// case.
void TestPrintCommand::measuringViewerHasItsFixedWidth() {
    Printing p;
    p.main->resize(400, 300);
    QCOMPARE(p.measuring->width(), 749);
    QVERIFY(!p.measuring->isVisible());
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main));
    QCOMPARE(p.measuring->width(), 749);
    QVERIFY(!p.measuring->isVisible());
}

// The limit lies between 8 and 9 pixels of overflow. The rule only ever turns portrait to
// landscape: a printer already in landscape stays there, even for a page that would fit upright.
void TestPrintCommand::landscapeRule_data() {
    QTest::addColumn<int>("overflow");
    QTest::addColumn<Orientation>("before");
    QTest::addColumn<Orientation>("proposed");
    QTest::newRow("8 px, portrait stays") << 8 << QPageLayout::Portrait << QPageLayout::Portrait;
    QTest::newRow("9 px, landscape") << 9 << QPageLayout::Portrait << QPageLayout::Landscape;
    QTest::newRow("narrow, landscape stays")
        << -300 << QPageLayout::Landscape << QPageLayout::Landscape;
    QTest::newRow("wide, landscape stays")
        << 200 << QPageLayout::Landscape << QPageLayout::Landscape;
}

// Follows the orientation through a cancelled print: as set before, as the dialog sees it, and as
// left behind. With 9 pixels that is portrait, landscape, portrait.
void TestPrintCommand::landscapeRule() {
    QFETCH(int, overflow);
    QFETCH(Orientation, before);
    QFETCH(Orientation, proposed);
    Printing p;
    const int width = widthForOverflow(overflow);
    fixture::Pages pages;
    // Checks the helper's width before relying on it. A page that fits measures 0, so the row with
    // -300 expects 0 here.
    QCOMPARE(fixture::shownOverflow(pages.write(QStringLiteral("w.htm"), fixture::widePage(width))),
             qMax(0, overflow));
    p.showPage(fixture::widePage(width));
    p.printer().setPageOrientation(before);
    DialogAnswer dialog;  // cancels
    p.click("TeThemeSpeedButton26");
    QCOMPARE(dialog.asked, 1);
    QCOMPARE(dialog.seen, proposed);
    // The proposal lasts only for the command; a cancel puts back what was set before the click.
    QCOMPARE(p.orientation(), before);
    // The print margins are set on the shown view and stay there, even though nothing was printed.
    QCOMPARE(print::printMargins(*p.shown->activeViewer()),
             (print::PrintMargins{0.7, 0.7, 1.6, 1.6}));
    QVERIFY(p.messages.messages.isEmpty());
}

void TestPrintCommand::orientationComesFromTheTopicPageFile() {
    Printing p;
    // The viewer shows the book's start page; the last topic written was wide.
    const QString shownPage = p.shown->currentFile();
    // Written directly and not through showPage, which would also load the file into the viewer;
    // here the two must differ.
    QFile file(p.main->topicPageFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixture::widePage(widthForOverflow(50)).toUtf8());
    file.close();
    p.printer().setPageOrientation(QPageLayout::Portrait);
    DialogAnswer dialog;
    QString printed;
    // Records the viewer's file while the command is running, when a page loaded just for
    // measuring would show up.
    dialog.answer = [&](QPrinter&) {
        printed = p.shown->currentFile();
        return false;
    };
    p.click("TeThemeSpeedButton26");
    // An overflow of 50 is over the limit, so the wide file decided, although the viewer shows
    // another page.
    QCOMPARE(dialog.seen, QPageLayout::Landscape);
    QCOMPARE(printed, shownPage);
    QCOMPARE(p.orientation(), QPageLayout::Portrait);
}

// The pages column holds a count or a code: 0 stands for the whole document and -1 for everything
// from the first page on. The leading words Every, Ranged and Tail differ so that each job's PDF
// can be told from the others in the shared folder.
void TestPrintCommand::printsToTheQueue_data() {
    QTest::addColumn<QString>("topic");  // empty: the sample book's "复杂度分析"
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("pages");  // 0: the whole document
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("text");
    QTest::newRow("sample topic") << QString() << 0 << 0 << 0 << false
                                  << QStringLiteral("复杂度分析");
    QTest::newRow("wide topic in landscape")
        << fixture::widePage(widthForOverflow(60)) << 0 << 0 << 1 << true << QStringLiteral("wide");
    // Paragraph 200 is the last one, so finding it shows that the end of the topic was printed.
    QTest::newRow("all pages of a long topic")
        << fixture::longPage(200, QStringLiteral("Every")) << 0 << 0 << 0 << false
        << QStringLiteral("Every paragraph 200");
    QTest::newRow("pages 2 to 3") << fixture::longPage(200, QStringLiteral("Ranged")) << 2 << 3 << 2
                                  << false << QStringLiteral("Ranged paragraph");
    QTest::newRow("range past the end gives all there is")
        << fixture::longPage(200, QStringLiteral("Tail")) << 2 << 9999 << -1 << false
        << QStringLiteral("Tail paragraph");
}

void TestPrintCommand::printsToTheQueue() {
    QFETCH(QString, topic);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, pages);
    QFETCH(bool, landscape);
    QFETCH(QString, text);
    Printing p;
    if (topic.isEmpty()) {
        p.selectTopic("复杂度分析");
    } else {
        p.showPage(topic);
    }
    // Catches a topic that was not found or not written before the print command can run into it.
    QVERIFY(QFile::exists(p.main->topicPageFile()));
    DialogAnswer dialog;
    int expected = pages;
    dialog.answer = [&](QPrinter& printer) {
        // Counted inside the dialog, while the printer still has the orientation the job will use;
        // after the click it is turned back.
        const int all = p.expectedPages();
        if (pages == 0) expected = all;
        // With 7 pages in all and a range from 2 to 9999, 6 pages are expected.
        if (pages < 0) expected = all - first + 1;
        return printToQueue(printer, first, last);
    };
    // Taken before the click, so PDFs of earlier jobs are passed over.
    const QDateTime since = QDateTime::currentDateTime();
    p.click("TeThemeSpeedButton26");
    // A message means that no job was sent; checking here avoids waiting for the queue until its
    // timeout.
    QCOMPARE(p.messages.texts(), QStringList());
    QCOMPARE(dialog.seen, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QCOMPARE(p.orientation(), QPageLayout::Portrait);

    const QString pdf = fixture::waitForJobOutput(since, text);
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    const fixture::PdfPage info = fixture::pdfInfo(pdf);
    // For the rows that start from 0 or -1, this fails if the dialog's answer never ran and so
    // never set the count.
    QVERIFY(expected > 0);
    QCOMPARE(info.pages, expected);
    // An A4 sheet; a landscape page lies across it, its lines running up the sheet.
    QVERIFY2(qAbs(info.width - 595) < 2 && qAbs(info.height - 842) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(info.width).arg(info.height)));
    QVERIFY2(fixture::pdfText(pdf).contains(text), qPrintable(fixture::pdfText(pdf).left(400)));
    const QList<fixture::PdfWord> words = fixture::pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    // A word's box is wider than high when its line runs across the sheet and higher than wide
    // when it runs up. Adding up all the words keeps a single short word from deciding.
    double across = 0;
    double up = 0;
    double start = 1e9;
    for (const fixture::PdfWord& word : words) {
        const QRectF& w = word.box;
        across += w.width();
        up += w.height();
        // Distance from the edge where the lines begin. Across a landscape sheet that is the
        // bottom edge: a box ending at 800 on a sheet 842 high starts 42 points in.
        start = qMin(start, landscape ? info.height - w.bottom() : w.left());
    }
    QCOMPARE(up > across, landscape);
    // The text starts 0.7 cm into the printable area.
    const QRectF printable = p.printer().pageRect(QPrinter::Point);
    const QRectF paper = p.printer().paperRect(QPrinter::Point);
    // 0.7 cm are 19.8 points. If the printable area begins 14 points in, the text should start at
    // 33.8, and 32.8 to 36.8 is accepted.
    const double left = (printable.left() - paper.left()) + 0.7 / 2.54 * 72;
    QVERIFY2(start >= left - 1 && start <= left + 3,
             qPrintable(QStringLiteral("%1 vs %2").arg(start).arg(left)));
    // A failed check returns before this, so the PDF then stays in the folder.
    QFile::remove(pdf);
}

// Looks at the drawn pages, not at the layout: no ink may enter the bottom margin, and full pages
// must reach down to it.
void TestPrintCommand::bottomMarginBelongsToThePageBody() {
    Printing p;
    const QString word = fixture::ownWord(QStringLiteral("Margin"));
    p.showPage(fixture::longPage(160, word));
    p.printer().setPageOrientation(QPageLayout::Portrait);
    DialogAnswer dialog;
    QRectF printable;  // points on the sheet
    // Reads the printable area during the command, with the orientation the job uses. The copy
    // outlives the dialog and serves the checks on the finished PDF.
    dialog.answer = [&](QPrinter& printer) {
        printable = printer.pageRect(QPrinter::Point);
        return printToQueue(printer);
    };
    const QDateTime since = QDateTime::currentDateTime();
    p.click("TeThemeSpeedButton26");
    QCOMPARE(p.messages.texts(), QStringList());
    const QString pdf = fixture::waitForJobOutput(since, word + QStringLiteral(" paragraph 160"));
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    // Drawn at 72 dots per inch, a row is a point of the sheet.
    const QList<QImage> pages = fixture::pdfPages(pdf, 72);
    // With three pages, at least two are followed by another and must be filled.
    QVERIFY(pages.size() >= 3);
    // 1.6 cm are 45.4 points. If the printable area ends at 828, the body ends at 782.6: ink may
    // reach row 783, and a page with a successor must have some below 737.
    const double margin = 1.6 / 2.54 * 72;
    const double bodyBottom = printable.bottom() - margin;
    for (int i = 0; i < pages.size(); ++i) {
        const int ink = fixture::lowestInk(pages[i]);
        // A blank page gives -1 and fails the first half of the condition.
        QVERIFY2(ink >= 0 && ink <= bodyBottom + 1,
                 qPrintable(QStringLiteral("page %1: ink down to %2 pt, the body ends at %3 pt")
                                .arg(i + 1)
                                .arg(ink)
                                .arg(bodyBottom)));
        // A page that is followed by another is filled down to its body's end.
        if (i + 1 < pages.size())
            QVERIFY2(ink > bodyBottom - margin,
                     qPrintable(QStringLiteral("page %1 ends at %2 pt").arg(i + 1).arg(ink)));
    }
    QFile::remove(pdf);
}

// The 8-pixel row is the widest page that still prints upright, so shrinking has to bring it in.
// The row of 120 table rows checks that the scale also holds when the table runs over several
// pages.
void TestPrintCommand::widePagesPrintWhole_data() {
    QTest::addColumn<int>("tableWidth");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("1,400 px, shrunk in landscape") << 1400 << 1 << true;
    QTest::newRow("8 px over the measuring viewer, shrunk in portrait")
        << widthForOverflow(8) << 1 << false;
    QTest::newRow("narrow, as it is") << 300 << 1 << false;
    QTest::newRow("1,400 px over several pages") << 1400 << 120 << true;
}

void TestPrintCommand::widePagesPrintWhole() {
    QFETCH(int, tableWidth);
    QFETCH(int, rows);
    QFETCH(bool, landscape);
    // A word of this run's own: other jobs may land in the queue's folder.
    const QString marker =
        fixture::ownWord(QStringLiteral("Rightmost%1x%2x").arg(tableWidth).arg(rows));
    Printing p;
    // The x after each number keeps the markers apart: 1400x1x and 1400x120x are not contained in
    // one another, so a search for one job cannot find the other's PDF.
    p.showPage(fixture::markedTable(tableWidth, rows, marker));
    p.printer().setPageOrientation(QPageLayout::Portrait);
    DialogAnswer dialog;
    double body = 0;  // points across the page's body
    dialog.answer = [&](QPrinter& printer) {
        // Both side margins of 0.7 cm come off the printable width. It is read in the dialog, when
        // a landscape proposal is already in force.
        body = printer.pageRect(QPrinter::Point).width() - 1.4 / 2.54 * 72;
        return printToQueue(printer);
    };
    const QDateTime since = QDateTime::currentDateTime();
    p.click("TeThemeSpeedButton26");
    QCOMPARE(p.messages.texts(), QStringList());
    QCOMPARE(dialog.seen, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QString pdf = fixture::waitForJobOutput(since, marker);
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");

    // Every marker is on paper, as text.
    QCOMPARE(fixture::pdfText(pdf).count(marker), rows);
    const fixture::PdfPage info = fixture::pdfInfo(pdf);
    // The first marker on the first page; if there is none, the box is empty and the check below
    // fails.
    const QRectF box = fixture::pdfWord(pdf, marker).box;
    const QRectF sheet(0, 0, info.width, info.height);
    QVERIFY2(!box.isEmpty() && sheet.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(box.left())
                                                                   .arg(box.top())
                                                                   .arg(box.width())
                                                                   .arg(box.height())));
    // Shrunk just to the body's width; a page that fits keeps its size.
    const double pointsPerPixel = 72 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // On a landscape sheet the text runs upwards, so the length of the word is the height of its
    // box.
    const double length = landscape ? box.height() : box.width();
    const double onScreen = QFontMetricsF(p.shown->activeViewer()->document()->defaultFont())
                                .horizontalAdvance(marker) *
                            pointsPerPixel;
    // At 96 dots per inch, 1400 pixels are 1050 points. On a body 780 points wide the scale is
    // 0.743, and the marker must come out at that share of its width on screen.
    const double scale = qMin(1.0, body / (tableWidth * pointsPerPixel));
    QVERIFY2(qAbs(length / onScreen - scale) < 0.01,
             qPrintable(QStringLiteral("%1 vs %2").arg(length / onScreen).arg(scale)));

    // The preview shows the pages that were printed.
    QString label;
    // The callback must close the form: the preview is modal, and the click that opened it returns
    // only after that.
    p.preview([&](print::TPreviewForm& form) {
        label = Printing::pageLabel(form);
        form.close();
    });
    QCOMPARE(label, QStringLiteral("Page 1 of %1").arg(info.pages));
    if (rows > 1) QVERIFY(info.pages > 1);
    QFile::remove(pdf);
}

// The two rows fail at different moments, one before the dialog has answered and one after it was
// accepted. The thrown text has no full stop; the message shown must have one.
void TestPrintCommand::errorsRestoreTheOrientation_data() {
    QTest::addColumn<bool>("inTheDialog");
    QTest::addColumn<QString>("message");
    QTest::newRow("dialog fails") << true << QStringLiteral("The printer is not responding.");
    QTest::newRow("job fails") << false << QStringLiteral("Printing failed.");
}

void TestPrintCommand::errorsRestoreTheOrientation() {
    QFETCH(bool, inTheDialog);
    QFETCH(QString, message);
    Printing p;
    // An overflow of 100 makes the command turn the printer to landscape, so there is something to
    // put back after the error.
    p.showPage(fixture::widePage(widthForOverflow(100)));
    p.printer().setPageOrientation(QPageLayout::Portrait);
    DialogAnswer dialog;
    dialog.answer = [&](QPrinter& printer) -> bool {
        // The exception leaves the dialog and passes up through the print command, which has to
        // report it and still restore the printer.
        if (inTheDialog) throw library::Error(QStringLiteral("The printer is not responding"));
        // Printing to a file in a folder that does not exist.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/nonexistent/quillmere/out.pdf"));
        // Accepts the dialog, so the failure comes only when the job is started.
        return true;
    };
    p.click("TeThemeSpeedButton26");
    QCOMPARE(dialog.seen, QPageLayout::Landscape);
    // Exactly one message: the error may be neither lost nor shown twice.
    QCOMPARE(p.messages.texts(), QStringList{message});
    QCOMPARE(p.orientation(), QPageLayout::Portrait);
}

void TestPrintCommand::missingTopicPageFile() {
    Printing p;
    p.printer().setPageOrientation(QPageLayout::Portrait);
    // The window itself stays open and keeps its page; only the file that is needed for measuring
    // is gone.
    QFile::remove(p.main->topicPageFile());
    DialogAnswer dialog;
    p.click("TeThemeSpeedButton26");
    // The error comes before the dialog, so the reader is not asked about a job that cannot be
    // prepared.
    QCOMPARE(dialog.asked, 0);
    QCOMPARE(p.messages.texts(),
             QStringList{QStringLiteral("Can't locate file: ") + p.main->topicPageFile() + u'.'});
    QCOMPARE(p.orientation(), QPageLayout::Portrait);
}

// Deletes a queue between the choice and the job. It uses a queue of its own, because removing the
// shared one would break the other tests.
void TestPrintCommand::queueGoneWhileTheDialogIsOpen() {
    fixture::OwnQueue gone(QStringLiteral("QuillmereGone"));
    if (!gone.made()) QSKIP("The print system does not let this user add a queue");
    Printing p;
    p.showPage(fixture::longPage(3, QStringLiteral("Gone")));
    p.printer().setPageOrientation(QPageLayout::Portrait);
    DialogAnswer dialog;
    dialog.answer = [&](QPrinter& printer) {
        printToQueue(printer, 0, 0, gone.name());
        // The reader chose it; it is deleted before the job is sent.
        gone.remove();
        // Accepts only if the printer still carries the deleted queue's name. Otherwise this
        // counts as a cancel, no message appears, and the check on the message fails.
        return printer.printerName() == gone.name();
    };
    const QDateTime since = QDateTime::currentDateTime();
    p.click("TeThemeSpeedButton26");
    QCOMPARE(dialog.asked, 1);
    QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("Printer selected is not valid.")});
    QCOMPARE(p.orientation(), QPageLayout::Portrait);
    // Expecting nothing means waiting out the whole timeout, so it is 3 seconds here and not the
    // usual 90.
    QVERIFY(fixture::waitForJobOutput(since, QStringLiteral("Gone paragraph"), 3000).isEmpty());
}

// Notes margins and orientation at two moments of one preview: while it is open, and when its own
// print button asks the dialog.
void TestPrintCommand::previewShowsTheTopicAndPrintsAgain() {
    Printing p;
    p.showPage(fixture::widePage(widthForOverflow(100)));
    p.printer().setPageOrientation(QPageLayout::Portrait);
    DialogAnswer dialog;
    print::PrintMargins printedWith;
    // Called from the preview's print button. It keeps the margins in force at that moment and
    // then cancels, so no job reaches the queue.
    dialog.answer = [&](QPrinter&) {
        printedWith = print::printMargins(*p.shown->activeViewer());
        return false;
    };
    QString label;
    print::PageGeometry geometry;
    print::PrintMargins previewedWith;
    // Starts as portrait, so landscape below can only come from the callback.
    Orientation during = QPageLayout::Portrait;
    p.preview([&](print::TPreviewForm& form) {
        label = Printing::pageLabel(form);
        // Copied out, because the form is closed by the time the checks run.
        geometry = form.pageStore()->geometry();
        previewedWith = print::printMargins(*p.shown->activeViewer());
        during = p.orientation();
        // Printing has to happen before closing: the second click ends the preview and lets the
        // command return.
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("PrintBut")), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("CloseBut")), Qt::LeftButton);
    });
    QCOMPARE(label, QStringLiteral("Page 1 of 1"));
    QVERIFY(geometry.physicalWidth > geometry.physicalHeight);
    QCOMPARE(during, QPageLayout::Landscape);
    // The preview uses 0.6 cm for its first margin where printing uses 0.7. The values below show
    // that printing from the preview switches to 0.7 and that this is what remains on the view.
    QCOMPARE(previewedWith, (print::PrintMargins{0.6, 0.7, 1.6, 1.6}));
    QCOMPARE(dialog.asked, 1);
    QCOMPARE(printedWith, (print::PrintMargins{0.7, 0.7, 1.6, 1.6}));
    QCOMPARE(print::printMargins(*p.shown->activeViewer()),
             (print::PrintMargins{0.7, 0.7, 1.6, 1.6}));
    QCOMPARE(p.orientation(), QPageLayout::Portrait);
    QCOMPARE(p.messages.texts(), QStringList());
}

void TestPrintCommand::escDuringRenderingOpensNoPreview() {
    Printing p;
    // Long enough for the timer to get its turn while pages are still being rendered.
    p.showPage(fixture::longPage(6000));
    p.printer().setPageOrientation(QPageLayout::Landscape);
    bool previewShown = false;
    QTimer esc;
    // Runs at each pass of the event loop. It sends Esc only while the status window is the active
    // modal one, so the key cannot go to anything else.
    QObject::connect(&esc, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (qobject_cast<print::TPrnStatusForm*>(modal)) QTest::keyClick(modal, Qt::Key_Escape);
        if (auto* form = qobject_cast<print::TPreviewForm*>(modal)) {
            // Closing is needed as well as noting it: a preview left open would hold the click
            // below forever, and the test would hang instead of failing.
            previewShown = true;
            form->close();
        }
    });
    esc.start(0);
    p.click("TeThemeSpeedButton23");
    esc.stop();
    QVERIFY(!previewShown);
    // The printer was in landscape before the command and must still be so after the break.
    // Stopping is the reader's choice, so no message may appear either.
    QCOMPARE(p.orientation(), QPageLayout::Landscape);
    QCOMPARE(p.messages.texts(), QStringList());
}

QTEST_MAIN(TestPrintCommand)
#include "tst_print_command.moc"
