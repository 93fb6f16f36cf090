// The preview window driven as a reader drives it: zoom list, fit buttons,
// clicks on the page, one or two pages, grid, navigation, hints, closing;
// and its progress window: Esc cancels, an error closes it.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "library/error.h"
#include "print/page_store.h"
#include "print/pagination.h"
#include "print/tpreviewform.h"
#include "print/tprnstatusform.h"
#include "print/viewer_printing.h"
#include "print_fixture.h"

namespace {

// Finds a widget by object name at any depth below the form. When nothing matches it returns null,
// and the warning names the widget before a caller uses the pointer.
template <class T>
T* child(QWidget* form, const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    if (!found) qWarning("no %s", name);
    return found;
}

// Pixels of the grid's silver in a grab of the paint box.
int silverColumns(QWidget* box) {
    const QImage image = box->grab().toImage();
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        // A column counts as a grid line when more than half of it is exactly silver. Horizontal
        // grid lines add only a few such pixels to each column, and text crossing a vertical line
        // may hide part of it.
        int silver = 0;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == qRgb(192, 192, 192)) ++silver;
        if (silver > image.height() / 2) ++columns;
    }
    return columns;
}

// Holds a preview window with all it depends on. The window's constructor renders the pages, so
// the view must have its text and the printer must exist before the form is made; show() is a
// separate step that the tests check.
struct Preview {
    explicit Preview(int paragraphs) {
        view.setHtml(fixture::longPage(paragraphs));
        printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
        form = std::make_unique<print::TPreviewForm>(nullptr, abort, view, *printer,
                                                     [this] { ++printed; });
    }
    bool show() {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    template <class T>
    T* get(const char* name) const {
        return child<T>(form.get(), name);
    }
    QString zoomItem() const { return get<QComboBox>("ZoomBox")->currentText(); }
    // The item must be one of the list's exact texts, since the loop ends only when it is the
    // current one. Every item passed on the way is chosen as well, so the window goes through
    // those zooms before it rests on the last.
    void chooseZoom(const QString& item) {
        auto* box = get<QComboBox>("ZoomBox");
        box->setFocus();
        // Down and up walk the list as the reader does; each step is a choice.
        while (box->currentText() != item) {
            const int target = box->findText(item);
            QTest::keyClick(box, target > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        }
    }
    QTextBrowser view;
    QTemporaryDir out;
    std::unique_ptr<QPrinter> printer;
    // Starts true so that a test can see the constructor set it to false.
    bool abort = true;
    int printed = 0;
    // Declared last and so destroyed first, while the view, printer and flag it was given
    // references to still exist.
    std::unique_ptr<print::TPreviewForm> form;
};

}  // namespace

// Widgets are found by object name and driven with simulated mouse and key events, so renaming a
// widget breaks these tests at run time and not at compile time. Most tests start from a Preview
// of their own. The later ones that watch the rendering itself build the view, printer and form by
// hand, because they have to act before or during the form's constructor.
class TestPreviewWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensAsDesigned();
    void navigationEnabling_data();
    void navigationEnabling();
    void fixedZoomEndsTwoPageView();
    void fitButtonsFollowTheList();
    void fixedZoomOnlyRecentresOnResize();
    void secondPageStaysEmptyOnTheLast();
    void clicksZoomAroundThePoint();
    void gridFollowsItsButtonAndUnits();
    void hintLineFollowsTheMouse();
    void noLayoutOnceOpen();
    void printButtonRunsThePrintCommand();
    void escClosesAndFreesThePages();
    void escCancelsTheRendering();
    void renderingErrorClosesTheProgressWindow();
    void progressLabelFollowsThePages_data();
    void progressLabelFollowsThePages();
    void emptyDocumentShowsNoPage();
};

void TestPreviewWindow::opensAsDesigned() {
    Preview p(300);
    // A rendering that ran to its end is not an abort.
    QVERIFY(!p.abort);
    QVERIFY(p.show());
    QCOMPARE(p.form->windowTitle(), QStringLiteral("预览"));
    const int pages = p.form->pageCount();
    QVERIFY(pages > 2);
    QCOMPARE(p.get<QLabel>("CurPageLabel")->text(), QStringLiteral("Page 1 of %1").arg(pages));
    QCOMPARE(p.zoomItem(), QStringLiteral("Fit To Page"));
    QCOMPARE(p.get<QComboBox>("UnitsBox")->currentText(), QStringLiteral("Inches"));
    QVERIFY(p.get<QToolButton>("FitPageBut")->isChecked());
    QVERIFY(!p.get<QToolButton>("FitWidthBut")->isChecked());
    QVERIFY(p.get<QToolButton>("OnePageBut")->isChecked());
    QVERIFY(!p.get<QToolButton>("GridBut")->isChecked());
    QVERIFY(!p.get<QWidget>("PagePanel2")->isVisible());
    QCOMPARE(p.get<QPushButton>("PrintBut")->text(), QStringLiteral("打 印"));
    QCOMPARE(p.get<QPushButton>("CloseBut")->text(), QStringLiteral("取 消"));
    QCOMPARE(p.get<QToolButton>("TwoPageBut")->toolTip(), QStringLiteral("双页显示"));
    QCOMPARE(p.get<QWidget>("PB1")->cursor().hotSpot(), QPoint(10, 10));
    QCOMPARE(p.get<QWidget>("PB1")->cursor().bitmap().size(), QSize(32, 32));
    // Fit to page: the page and 20 pixels fill the view's height (the size
    // is cut to whole pixels).
    auto* box = p.get<QScrollArea>("ScrollBox1");
    QVERIFY(qAbs(p.get<QWidget>("PagePanel")->height() + 20 - box->viewport()->height()) <= 1);
    // The label shows the zoom rounded to a whole percentage, while the window keeps the exact
    // factor.
    const QString zoom = QString::number(qRound(p.form->zoomFactor() * 100)) + QLatin1Char('%');
    QCOMPARE(p.get<QLabel>("ZoomLabel")->text(), zoom);
}

// Pages count from 0, and negative numbers count back from the end: -1 is the last page, -2 the
// one before it. The data function cannot know the page count, which depends on fonts and layout.
void TestPreviewWindow::navigationEnabling_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::newRow("at open") << QStringList{} << 0 << false << true;
    QTest::newRow("next") << QStringList{QStringLiteral("NextPageBut")} << 1 << true << true;
    QTest::newRow("last") << QStringList{QStringLiteral("LastPageSpeed")} << -1 << true << false;
    QTest::newRow("last, previous")
        << QStringList{QStringLiteral("LastPageSpeed"), QStringLiteral("PrevPageSpeed")} << -2
        << true << true;
    QTest::newRow("next twice, first")
        << QStringList{QStringLiteral("NextPageSpeed"), QStringLiteral("NextPageBut"),
                       QStringLiteral("FirstPageSpeed")}
        << 0 << false << true;
}

void TestPreviewWindow::navigationEnabling() {
    QFETCH(QStringList, clicks);
    QFETCH(int, page);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    Preview p(300);
    QVERIFY(p.show());
    for (const QString& name : clicks)
        QTest::mouseClick(p.form->findChild<QAbstractButton*>(name), Qt::LeftButton);
    const int pages = p.form->pageCount();
    // With 8 pages, -2 becomes page 6, which the label shows as "Page 7 of 8".
    const int expected = page < 0 ? pages + page : page;
    QCOMPARE(p.form->currentPage(), expected);
    QCOMPARE(p.get<QLabel>("CurPageLabel")->text(),
             QStringLiteral("Page %1 of %2").arg(expected + 1).arg(pages));
    // Each direction has three controls, and they must agree: back is off on the first page,
    // forward on the last.
    QCOMPARE(p.get<QPushButton>("PrevPageBut")->isEnabled(), back);
    QCOMPARE(p.get<QToolButton>("PrevPageSpeed")->isEnabled(), back);
    QCOMPARE(p.get<QToolButton>("FirstPageSpeed")->isEnabled(), back);
    QCOMPARE(p.get<QPushButton>("NextPageBut")->isEnabled(), forward);
    QCOMPARE(p.get<QToolButton>("NextPageSpeed")->isEnabled(), forward);
    QCOMPARE(p.get<QToolButton>("LastPageSpeed")->isEnabled(), forward);
}

void TestPreviewWindow::fixedZoomEndsTwoPageView() {
    Preview p(300);
    QVERIFY(p.show());
    // Starts from a fixed zoom, so that the two-page button has something to change back to Fit To
    // Page.
    p.chooseZoom(QStringLiteral("50%"));
    QTest::mouseClick(p.get<QToolButton>("TwoPageBut"), Qt::LeftButton);
    QCOMPARE(p.zoomItem(), QStringLiteral("Fit To Page"));
    auto* page = p.get<QWidget>("PagePanel");
    auto* page2 = p.get<QWidget>("PagePanel2");
    QVERIFY(page2->isVisible());
    QCOMPARE(page2->size(), page->size());
    // The 20 pixels are the gap that the layout keeps between the two pages.
    QCOMPARE(page2->x(), page->x() + page->width() + 20);
    QCOMPARE(page2->y(), page->y());

    p.chooseZoom(QStringLiteral("200%"));
    QVERIFY(p.get<QToolButton>("OnePageBut")->isChecked());
    QVERIFY(!page2->isVisible());
    QCOMPARE(p.get<QLabel>("ZoomLabel")->text(), QStringLiteral("200%"));
    // Two hundred per cent of A4 at the window's resolution, and bars to scroll it.
    const double dpi = p.form->logicalDpiX();
    // Cut to whole pixels, not rounded. At 96 pixels per inch A4's 8.27 inches come to 1587 pixels
    // at 200%.
    QCOMPARE(page->width(), int(dpi * 2 * p.form->pageStore()->geometry().physicalWidth /
                                p.form->pageStore()->geometry().resolutionX));
    QCOMPARE(page->pos(), QPoint(10, 10));
    auto* box = p.get<QScrollArea>("ScrollBox1");
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The one-page button goes back to the fitted page.
    QTest::mouseClick(p.get<QToolButton>("TwoPageBut"), Qt::LeftButton);
    QTest::mouseClick(p.get<QToolButton>("OnePageBut"), Qt::LeftButton);
    QVERIFY(!page2->isVisible());
    QCOMPARE(p.zoomItem(), QStringLiteral("Fit To Page"));
    // A fitted page needs no scroll bars, so the bars that the 200% view turned on must go again.
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestPreviewWindow::fitButtonsFollowTheList() {
    Preview p(50);
    QVERIFY(p.show());
    auto* fitPage = p.get<QToolButton>("FitPageBut");
    auto* fitWidth = p.get<QToolButton>("FitWidthBut");
    QTest::mouseClick(fitWidth, Qt::LeftButton);
    QCOMPARE(p.zoomItem(), QStringLiteral("Fit To Width"));
    QVERIFY(fitWidth->isChecked() && !fitPage->isChecked());
    auto* box = p.get<QScrollArea>("ScrollBox1");
    // The fit leaves 20 pixels beside the page; cutting the page to whole pixels may cost one
    // more.
    QVERIFY(qAbs(p.get<QWidget>("PagePanel")->width() + 20 - box->viewport()->width()) <= 1);
    p.chooseZoom(QStringLiteral("75%"));
    // A fixed zoom releases both fit buttons, so having neither of them pressed is a valid state.
    QVERIFY(!fitWidth->isChecked() && !fitPage->isChecked());
    QTest::mouseClick(fitPage, Qt::LeftButton);
    QVERIFY(fitPage->isChecked() && !fitWidth->isChecked());
    // A window resized in Fit To Page refits the page.
    const int before = p.get<QWidget>("PagePanel")->height();
    p.form->resize(p.form->width(), p.form->height() + 100);
    // The fitted height is the view's height less a constant, so 100 more pixels of window give
    // exactly 100 more of page. The check is repeated because the resize may reach the layout only
    // through the event loop.
    QTRY_COMPARE(p.get<QWidget>("PagePanel")->height(), before + 100);
}

void TestPreviewWindow::fixedZoomOnlyRecentresOnResize() {
    Preview p(50);
    QVERIFY(p.show());
    p.chooseZoom(QStringLiteral("25%"));
    auto* page = p.get<QWidget>("PagePanel");
    const QRect before = page->geometry();
    p.form->resize(p.form->width() + 200, p.form->height());
    // A centred page moves by half of the 200 pixels added; its size and the chosen item stay.
    QTRY_COMPARE(page->x(), before.x() + 100);
    QCOMPARE(page->size(), before.size());
    QCOMPARE(p.zoomItem(), QStringLiteral("25%"));
}

void TestPreviewWindow::secondPageStaysEmptyOnTheLast() {
    Preview p(300);
    QVERIFY(p.show());
    QTest::mouseClick(p.get<QToolButton>("TwoPageBut"), Qt::LeftButton);
    auto* pb2 = p.get<QWidget>("PB2");
    // Tells whether anything dark was painted. Paper and light tones lie above the threshold of
    // 128, so an empty page gives false.
    auto inked = [](QWidget* box) {
        const QImage image = box->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) return true;
        return false;
    };
    QVERIFY(inked(pb2));
    // With the last page on the left there is no page to follow it; the second box stays in view
    // but must be blank.
    QTest::mouseClick(p.get<QToolButton>("LastPageSpeed"), Qt::LeftButton);
    QVERIFY(!inked(pb2));
    QVERIFY(inked(p.get<QWidget>("PB1")));
    // The buttons move by one page in two-page view too.
    QTest::mouseClick(p.get<QPushButton>("PrevPageBut"), Qt::LeftButton);
    // One page back, not two: the last page now fills the right-hand box.
    QCOMPARE(p.form->currentPage(), p.form->pageCount() - 2);
    QVERIFY(inked(pb2));
}

void TestPreviewWindow::clicksZoomAroundThePoint() {
    Preview p(50);
    QVERIFY(p.show());
    auto* pb1 = p.get<QWidget>("PB1");
    const double fitted = p.form->zoomFactor();
    // Three quarters across and one quarter down keeps this first click away from the centre of
    // the page.
    QTest::mouseClick(pb1, Qt::LeftButton, {}, QPoint(pb1->width() * 3 / 4, pb1->height() / 4));
    QCOMPARE(p.zoomItem(), QStringLiteral("Custom"));
    QVERIFY(qAbs(p.form->zoomFactor() - fitted * 1.5) < 1e-9);
    // Twelve clicks multiply by about 130, enough to reach the limit from any zoom above 0.16. The
    // last step that counts starts below 20 and so ends below 30; later clicks change nothing.
    for (int i = 0; i < 12; ++i) QTest::mouseClick(pb1, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(p.form->zoomFactor() >= 20 && p.form->zoomFactor() < 30);
    // The clicked point lands in the middle of the view.
    auto* page = p.get<QWidget>("PagePanel");
    auto* box = p.get<QScrollArea>("ScrollBox1");
    const QSize before = page->size();
    // Taken as a share of the page's old size, because the click changes that size.
    const QPoint at(before.width() / 3, before.height() / 2);
    QTest::mouseClick(pb1, Qt::RightButton, {}, at);
    // The share is kept in single precision as part of the expected value. The products below are
    // cut to int, and a double could land on the neighbouring pixel and fail the exact comparison.
    const float rx = float(at.x()) / float(before.width());
    const float ry = float(at.y()) / float(before.height());
    // The point's new position less half the box puts it in the middle. For example, a click at
    // 1000 on a page 3000 wide that shrinks to 2000 moves to 666, and a box of 800 scrolls to 266.
    QCOMPARE(box->horizontalScrollBar()->value(), int(page->width() * rx) - box->width() / 2);
    QCOMPARE(box->verticalScrollBar()->value(), int(page->height() * ry) - box->height() / 2);
    // Far more clicks than needed, so the lower limit is met and then pushed against. The last
    // step that counts starts above 0.1 and so ends above 0.1 / 1.5.
    for (int i = 0; i < 40; ++i) QTest::mouseClick(pb1, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(p.form->zoomFactor() <= 0.1 && p.form->zoomFactor() > 0.1 / 1.5);
    const double low = p.form->zoomFactor();
    // Another button must leave both the factor and the list's item as they are.
    QTest::mouseClick(pb1, Qt::MiddleButton, {}, QPoint(1, 1));
    QCOMPARE(p.form->zoomFactor(), low);
    QCOMPARE(p.zoomItem(), QStringLiteral("Custom"));
}

void TestPreviewWindow::gridFollowsItsButtonAndUnits() {
    Preview p(50);
    QVERIFY(p.show());
    auto* pb1 = p.get<QWidget>("PB1");
    QCOMPARE(silverColumns(pb1), 0);
    QTest::mouseClick(p.get<QToolButton>("GridBut"), Qt::LeftButton);
    const int inches = silverColumns(pb1);
    QVERIFY2(inches >= 8 && inches <= 9, qPrintable(QString::number(inches)));
    auto* units = p.get<QComboBox>("UnitsBox");
    units->setFocus();
    // The key selects the next unit only while the box has the focus.
    QTest::keyClick(units, Qt::Key_Down);
    QCOMPARE(units->currentText(), QStringLiteral("Centimeters"));
    const int centimetres = silverColumns(pb1);
    // A4 is 21 cm wide, so the 21st line falls on the sheet's right edge and may be missing from
    // the grab.
    QVERIFY2(centimetres >= 20 && centimetres <= 21, qPrintable(QString::number(centimetres)));
    QTest::mouseClick(p.get<QToolButton>("GridBut"), Qt::LeftButton);
    QCOMPARE(silverColumns(pb1), 0);
}

void TestPreviewWindow::hintLineFollowsTheMouse() {
    Preview p(50);
    QVERIFY(p.show());
    auto* hint = p.get<QLabel>("HintLabel");
    QTest::mouseMove(p.get<QWidget>("PB1"), QPoint(20, 20));
    // Hints change when the move events are handled, so each check waits for its text.
    QTRY_COMPARE(hint->text(), QStringLiteral("放大\\缩小"));
    QTest::mouseMove(p.get<QToolButton>("GridBut"));
    QTRY_COMPARE(hint->text(), QStringLiteral("显示/隐藏 网格"));
    QTest::mouseMove(p.get<QComboBox>("ZoomBox"));
    // The zoom list has no hint, and entering it must clear the line and not leave the last
    // widget's text there.
    QTRY_COMPARE(hint->text(), QString());
    QTest::mouseMove(p.get<QPushButton>("NextPageBut"));
    QTRY_COMPARE(hint->text(), QStringLiteral("Advance to Next Page in Document"));
}

void TestPreviewWindow::noLayoutOnceOpen() {
    Preview p(300);
    QVERIFY(p.show());
    // The counter is shared by every Pagination, so it is read after the window is open, when the
    // constructor's own layouts are already in it.
    const int layouts = print::Pagination::layoutsMade();
    p.chooseZoom(QStringLiteral("400%"));
    QTest::mouseClick(p.get<QPushButton>("NextPageBut"), Qt::LeftButton);
    QTest::mouseClick(p.get<QToolButton>("TwoPageBut"), Qt::LeftButton);
    QTest::mouseClick(p.get<QToolButton>("GridBut"), Qt::LeftButton);
    QTest::mouseClick(p.get<QWidget>("PB1"), Qt::LeftButton, {}, QPoint(5, 5));
    p.get<QScrollArea>("ScrollBox1")->verticalScrollBar()->setValue(200);
    // repaint draws at once, where update would only queue the work until after the comparison
    // below.
    p.get<QWidget>("PB1")->repaint();
    p.get<QWidget>("PB2")->repaint();
    // Zooming, paging, scrolling and painting all use the stored pages. A layout made here would
    // lay the whole document out again on a reader's click.
    QCOMPARE(print::Pagination::layoutsMade(), layouts);
}

void TestPreviewWindow::printButtonRunsThePrintCommand() {
    Preview p(10);
    QVERIFY(p.show());
    QTest::mouseClick(p.get<QPushButton>("PrintBut"), Qt::LeftButton);
    QCOMPARE(p.printed, 1);
    // Printing leaves the preview open.
    QVERIFY(p.form->isVisible());
}

void TestPreviewWindow::escClosesAndFreesThePages() {
    Preview p(10);
    QVERIFY(p.show());
    // The key goes to a child widget, so it has to find its way up from the list to close the
    // window.
    QTest::keyClick(p.get<QComboBox>("ZoomBox"), Qt::Key_Escape);
    QVERIFY(!p.form->isVisible());
    // Closing drops the store, so pageStore() is null from then on even though the form still
    // exists.
    QCOMPARE(p.form->pageStore(), nullptr);
}

void TestPreviewWindow::escCancelsTheRendering() {
    QTextBrowser view;
    view.setHtml(fixture::longPage(6000));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    // Esc reaches the progress window while its pages are being rendered.
    QTimer esc;
    // The form's constructor does not return until the rendering ends, so the key must come from a
    // timer that fires while the progress window handles its events. When no modal window is up
    // the tick does nothing.
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    // An interval of 0 fires on every pass through the event loop, so Esc arrives within the first
    // few of the many pages that 6000 paragraphs make.
    esc.start(0);
    bool abort = false;
    print::TPreviewForm form(nullptr, abort, view, *printer, {});
    // A timer left running would send Esc to the next modal window as well.
    esc.stop();
    QVERIFY(abort);
    QVERIFY(form.pageCount() < 5);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The page event left the view with the progress window.
    print::PageStore store;
    // A page event left behind on the view would stop this rendering early too, or call into a
    // window that is gone. More than 50 pages show that it was removed.
    print::renderPreviewPages(view, *printer, store);
    QVERIFY(store.pageCount() > 50);
}

void TestPreviewWindow::renderingErrorClosesTheProgressWindow() {
    QTextBrowser view;
    view.setHtml(fixture::longPage(300));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    print::PageStore store;
    print::TPrnStatusForm status;
    bool wasModal = false;
    // The error must pass through runPreviewRendering to its caller, and the window must have
    // closed on the way.
    QVERIFY_THROWS_EXCEPTION(
        library::Error,
        status.runPreviewRendering(view, *printer, store,
                                   [&](QTextBrowser&, QPrinter&, print::PageStore&) {
                                       // Noted from inside the rendering, the only moment at which
                                       // the progress window is up; after the call it is too late
                                       // to ask.
                                       wasModal = QApplication::activeModalWidget() == &status;
                                       throw library::Error(QStringLiteral("Printer went away"));
                                   }));
    QVERIFY(wasModal);
    QVERIFY(!status.isVisible());
    // A rendering that fails ends the dialog as rejected, as the result code shows.
    QCOMPARE(status.result(), int(QDialog::Rejected));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The texts are those left on the label after the rendering. %1 stands for the number of the last
// page, which is known only once the pages are made.
void TestPreviewWindow::progressLabelFollowsThePages_data() {
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<QString>("last");
    QTest::newRow("no page") << 0 << QStringLiteral("状态");
    QTest::newRow("pages") << 300 << QStringLiteral("第 %1 页");
}

void TestPreviewWindow::progressLabelFollowsThePages() {
    QFETCH(int, paragraphs);
    QFETCH(QString, last);
    QTextBrowser view;
    if (paragraphs > 0) view.setHtml(fixture::longPage(paragraphs));
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    print::PageStore store;
    print::TPrnStatusForm status;
    auto* label = status.findChild<QLabel*>(QStringLiteral("StatusLabel"));
    QString before;
    QSize shown;
    const bool aborted = status.runPreviewRendering(
        view, *printer, store, [&](QTextBrowser& v, QPrinter& p, print::PageStore& s) {
            // The label and size are read before the first page is rendered, since the page events
            // change the label afterwards.
            before = label->text();
            shown = status.size();
            print::renderPreviewPages(v, p, s);
        });
    QVERIFY(!aborted);
    QCOMPARE(before, QStringLiteral("进度"));
    // Shown, but as one pixel: the reader never sees it.
    QCOMPARE(shown, QSize(1, 1));
    // The text without a placeholder is compared as it is; calling arg on it would only bring a
    // warning.
    QCOMPARE(label->text(), last.contains(u'%') ? last.arg(store.pageCount()) : last);
    QVERIFY(paragraphs == 0 || store.pageCount() > 2);
}

void TestPreviewWindow::emptyDocumentShowsNoPage() {
    QTextBrowser view;
    QTemporaryDir out;
    auto printer = fixture::pdfPrinter(out.filePath(QStringLiteral("x.pdf")));
    bool abort = true;
    print::TPreviewForm form(nullptr, abort, view, *printer, {});
    // No pages is still a finished rendering, not a cancelled one.
    QVERIFY(!abort);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.pageCount(), 0);
    // The label adds 1 to the current page, which stays 0 even when there is none.
    QCOMPARE(child<QLabel>(&form, "CurPageLabel")->text(), QStringLiteral("Page 1 of 0"));
    QVERIFY(!child<QPushButton>(&form, "NextPageBut")->isEnabled());
    // Fitting has no paper width to divide by here; the page must keep a size of 0 x 0.
    QTest::mouseClick(child<QToolButton>(&form, "FitWidthBut"), Qt::LeftButton);
    QCOMPARE(child<QWidget>(&form, "PagePanel")->size(), QSize(0, 0));
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_preview_window.moc"
