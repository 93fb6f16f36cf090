// The reader's text size in the window: the keys and Ctrl with the wheel
// over the page, every step and the way back, the note in the status bar,
// the size held for every page opened, and paper at the book's size.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtTest>

#include "app/glyph_status.h"
#include "app/page_tools.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "display/text_size.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "page_reader_fixture.h"
#include "print/pagination.h"
#include "settings/product_settings.h"

using display::TextSize;
using fixture::Library;
using fixture::MessageCapture;

namespace {

// A page whose style sheet sets its sizes in pixels, as the book's do.
QByteArray sizedPage() {
    // The one paragraph sized in points. It lacks the 段 that the others carry, so a search for 段
    // lands on 16 px text.
    QString body = QStringLiteral("<p class=small>small print</p>\r\n");
    for (int i = 0; i < 80; ++i)
        body += QStringLiteral(
                    "<p>第 %1 段：a paragraph long enough to wrap over the page's "
                    "width at a large text size, and then some more words.</p>\r\n")
                    .arg(i);
    return library::Gbk::toGbk(
        QStringLiteral("<html><head><style>p { font-size: 16px } p.small { font-size: 8pt }"
                       "</style></head><body>") +
        body + QStringLiteral("</body></html>"));
}

// A press of keys (0 for Ctrl with the wheel up, -1 down, by one notch).
struct Press {
    // Zero and below stand for the wheel, the rest for Qt key codes. The modifiers apply to both,
    // so {0, Qt::NoModifier} is a plain wheel turn.
    int key;
    int modifiers;
};
constexpr Press kLarger{Qt::Key_Equal, Qt::ControlModifier};
constexpr Press kPlus{Qt::Key_Plus, Qt::ControlModifier};
constexpr Press kSmaller{Qt::Key_Minus, Qt::ControlModifier};
constexpr Press kBook{Qt::Key_0, Qt::ControlModifier};
constexpr Press kWheelUp{0, Qt::ControlModifier};
constexpr Press kWheelDown{-1, Qt::ControlModifier};

// The page reader together with the status bar label that shows the size note, and a press() that
// takes a Press, so that key and wheel steps can share one list.
struct Reader : fixture::PageReader {
    explicit Reader(const Library& library)
        : PageReader(library),
          notes(main->findChild<app::GlyphStatus*>(QStringLiteral("StsNotes"))) {}
    using PageReader::press;
    void press(const Press& press) const {
        if (press.key <= 0) {
            QWidget* viewport = viewer->activeViewer()->viewport();
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            // An angle delta of 120 is one notch, counted in eighths of a degree. The event goes
            // to the viewport, where a scroll area receives its wheel input.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(),
                              QPoint(0, press.key == 0 ? 120 : -120), Qt::NoButton,
                              Qt::KeyboardModifiers(press.modifiers), Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            return;
        }
        PageReader::press(press.key, press.modifiers);
    }
    // The shown size of the text of the page's paragraphs, in pixels.
    int paragraphPixels() const {
        const QTextCursor at = viewer->activeViewer()->document()->find(QStringLiteral("段"));
        return at.charFormat().font().pixelSize();
    }
    app::GlyphStatus* notes;
};

// Counts the sheets a document takes when laid out by the print code. At 300 dots per inch, 2480
// by 3508 dots is 8.27 by 11.69 inches, an A4 sheet, here printable to its edges.
int pagesOf(const QTextDocument& document) {
    print::PageGeometry paper;
    paper.resolutionX = paper.resolutionY = 300;
    paper.physicalWidth = paper.printableWidth = 2480;
    paper.physicalHeight = paper.printableHeight = 3508;
    print::Pagination pages(document, paper, print::PrintMargins{0.7, 0.7, 1.6, 1.6});
    return pages.pageCount();
}

}  // namespace

// The tests open m_page in a reader window, send key presses or wheel turns, and compare
// textSize() with what the shown document, the note, the paper or the clipboard holds. init()
// makes the library and its page anew before every test and data row, so a test may rewrite a page
// without affecting the next.
class TestTextSizeWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void init();
    void steps_data();
    void steps();
    void theNoteShowsForAMoment();
    void otherKeysStayAsTheyWere();
    void heldForEveryPage();
    void paperAtTheBooksSize();
    void copiedAtTheBooksSize();
    void thePlaceReadStays_data();
    void thePlaceReadStays();

private:
    std::unique_ptr<Library> m_library;
    QString m_page;
};

void TestTextSizeWindow::init() {
    m_library = std::make_unique<Library>();
    m_page = m_library->file(QStringLiteral("Web/sized.htm"));
    QVERIFY(fixture::writeFile(m_page, sizedPage()));
}

// sizes.at(i) is the size expected right after presses.at(i), so both lists of a row must be
// equally long.
void TestTextSizeWindow::steps_data() {
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("Ctrl+= through every larger step, held at the largest")
        << QList<Press>(8, kLarger) << QList<int>{110, 125, 150, 175, 200, 250, 300, 300};
    QTest::newRow("Ctrl+- through every smaller step, held at the smallest")
        << QList<Press>(6, kSmaller) << QList<int>{90, 80, 75, 67, 50, 50};
    QTest::newRow("Ctrl++ as Ctrl+=") << QList<Press>{kPlus, kPlus} << QList<int>{110, 125};
    QTest::newRow("Ctrl+0 back to the book's size from larger")
        << QList<Press>{kLarger, kLarger, kBook} << QList<int>{110, 125, 100};
    QTest::newRow("Ctrl+0 back to the book's size from smaller")
        << QList<Press>{kSmaller, kBook, kBook} << QList<int>{90, 100, 100};
    QTest::newRow("Ctrl and the wheel")
        << QList<Press>{kWheelUp, kWheelUp, kWheelDown, kWheelDown, kWheelDown}
        << QList<int>{110, 125, 110, 100, 90};
}

void TestTextSizeWindow::steps() {
    QFETCH(QList<Press>, presses);
    QFETCH(QList<int>, sizes);
    MessageCapture messages;
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    QCOMPARE(r.viewer->textSize(), 100);
    QCOMPARE(r.paragraphPixels(), 16);
    for (qsizetype i = 0; i < presses.size(); ++i) {
        r.press(presses.at(i));
        // For the pixel check below: 16 px at 67 % is 10.72, shown as 11, and at 90 % it is 14.4,
        // shown as 14.
        QCOMPARE(r.viewer->textSize(), sizes.at(i));
        // Sizes the page's sheet sets in pixels scale with it.
        QCOMPARE(r.paragraphPixels(), qMax(1, qRound(16 * sizes.at(i) / 100.0)));
        // The note is compared after the first press and whenever the size has changed; a press
        // that leaves the size at 300, 50 or 100 is passed over.
        if (i == 0 || sizes.at(i) != sizes.at(i - 1))
            QCOMPARE(r.notes->caption(), QStringLiteral("文字大小 %1 %").arg(sizes.at(i)));
    }
    QVERIFY(messages.messages.isEmpty());
}

void TestTextSizeWindow::theNoteShowsForAMoment() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    const QString vendor = r.notes->caption();
    QCOMPARE(vendor, settings::ProductSettings::instance().vendorLine());
    r.press(kLarger);
    r.press(kLarger);
    QCOMPARE(r.notes->caption(), QStringLiteral("文字大小 125 %"));
    // Polls until the vendor line is back, and gives up two seconds after the note's own time has
    // run out.
    QTRY_COMPARE_WITH_TIMEOUT(r.notes->caption(), vendor, app::PageTools::kNoteMs + 2000);
}

void TestTextSizeWindow::otherKeysStayAsTheyWere() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    // In the contents tree Ctrl with + and - open and close a node, as before.
    r.tree->setFocus();
    r.tree->setCurrentNode(0);
    QVERIFY(r.main->contentsModel()->nodeCount() > 1);
    // With the focus in the tree the same chord must act on the node and not on the text size,
    // which the check for 100 below confirms.
    r.press(kPlus);
    QVERIFY(r.tree->isExpanded(0));
    r.press(kSmaller);
    QVERIFY(!r.tree->isExpanded(0));
    QCOMPARE(r.viewer->textSize(), 100);
    // Plain + and the wheel without Ctrl do nothing to the size.
    r.viewer->setFocus();
    r.press({Qt::Key_Plus, Qt::NoModifier});
    r.press({0, Qt::NoModifier});
    QCOMPARE(r.viewer->textSize(), 100);
}

void TestTextSizeWindow::heldForEveryPage() {
    // The section's own page is replaced by the sized one, so that paragraphPixels() has the same
    // 16 px text to measure there.
    QVERIFY(fixture::writeFile(m_library->file(QStringLiteral("Web/基础篇.htm")), sizedPage()));
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    const QFont treeFont = r.tree->font();
    const QFont captionFont = r.main->findChild<QLabel*>(QStringLiteral("Label7"))->font();
    r.press(kLarger);
    r.press(kLarger);
    r.press(kLarger);
    QCOMPARE(r.viewer->textSize(), 150);
    const int section = r.basicsNode();
    QVERIFY(section >= 0);
    r.tree->setCurrentNode(section);
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("基础篇.htm")));
    QCOMPARE(r.viewer->textSize(), 150);
    // 16 px at 150 % is 24: the newly opened page is scaled without a further press.
    QCOMPARE(r.paragraphPixels(), 24);
    // The tree and the captions keep theirs.
    QCOMPARE(r.tree->font(), treeFont);
    QCOMPARE(r.main->findChild<QLabel*>(QStringLiteral("Label7"))->font(), captionFont);
}

void TestTextSizeWindow::paperAtTheBooksSize() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    const QTextDocument& document = *r.viewer->activeViewer()->document();
    const int bookPages = pagesOf(document);
    const std::unique_ptr<QTextDocument> bookCopy(document.clone());
    for (int i = 0; i < 6; ++i) r.press(kLarger);
    QCOMPARE(r.viewer->textSize(), 250);
    // The screen's page at this size would need more paper.
    std::unique_ptr<QTextDocument> asShown(document.clone());
    // Both copies get the same page size, so their page counts differ by text size alone. Working
    // on copies leaves the layout of the shown document as it is.
    asShown->setPageSize(QSizeF(700, 1000));
    bookCopy->setPageSize(QSizeF(700, 1000));
    // Makes sure that the zoom lengthens the text; without this, the equal paper count below could
    // pass for a page that had not grown.
    QVERIFY(asShown->pageCount() > bookCopy->pageCount());
    QCOMPARE(pagesOf(document), bookPages);
    QCOMPARE(r.viewer->textSize(), 250);
}

void TestTextSizeWindow::copiedAtTheBooksSize() {
    MessageCapture messages;
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    for (int i = 0; i < 5; ++i) r.press(kLarger);
    QCOMPARE(r.viewer->textSize(), 200);
    QCOMPARE(r.paragraphPixels(), 32);
    r.press(Qt::Key_A, Qt::ControlModifier);
    r.press(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), r.viewer->plainText());
    // The copied HTML is parsed again, so the sizes are read from the resulting text and not
    // searched for in markup. The paragraph is 32 px on screen but 16 px in the copy.
    QTextDocument pasted;
    pasted.setHtml(copied->html());
    QCOMPARE(pasted.find(QStringLiteral("段")).charFormat().font().pixelSize(), 16);
    QCOMPARE(pasted.find(QStringLiteral("small print")).charFormat().font().pointSizeF(), 8.0);
    // The screen keeps its size.
    QCOMPARE(r.paragraphPixels(), 32);
    QVERIFY(messages.messages.isEmpty());
}

void TestTextSizeWindow::thePlaceReadStays_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("table");
    // A term list as the book's glossary has it: one long table.
    QTest::newRow("paragraphs") << QStringLiteral("<p>第 %1 行：some words to read.</p>")
                                << QString();
    QTest::newRow("a long table") << QStringLiteral(
                                         "<tr><td>第 %1 行</td><td>some words to read.</td></tr>")
                                  << QStringLiteral("<table border=1 cellpadding=4>");
}

// A new text size changes the height of everything above the view, so an unchanged scroll value
// would show another row. This follows one row through several sizes to see that it stays put.
void TestTextSizeWindow::thePlaceReadStays() {
    QFETCH(QString, row);
    QFETCH(QString, table);
    QString body = QStringLiteral("<p>Above the list.</p>") + table;
    // Rows 0 to 119, so row 60 has enough text below it to be scrolled to the top.
    for (int i = 0; i < 120; ++i) body += row.arg(i);
    if (!table.isEmpty()) body += QStringLiteral("</table>");
    QVERIFY(fixture::writeFile(m_page, library::Gbk::toGbk(QStringLiteral("<html><body>") + body +
                                                           QStringLiteral("</body></html>"))));
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    QTextBrowser* view = r.viewer->activeViewer();
    // Row 60 at the top of the view, as a reader scrolled there.
    const QTextCursor sixty = view->document()->find(QStringLiteral("第 60 行"));
    QVERIFY(!sixty.isNull());
    QTextCursor start(view->document());
    // The cursor marks a place in the text and not on the screen, so cursorRect(start) finds the
    // row again after each change of size.
    start.setPosition(sixty.selectionStart());
    // cursorRect() is measured from the top of the viewport, so adding it to the scroll value
    // brings the row there: from value 0 with the row 900 px down, the bar goes to 900.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                        view->cursorRect(start).top());
    QVERIFY(qAbs(view->cursorRect(start).top()) < 30);
    // The sizes run 110, 125, 150, 100, 90, so the jump straight back to the book's size is
    // covered too. Checking after each press also catches small shifts that add up.
    for (const Press& press : {kLarger, kLarger, kLarger, kBook, kSmaller}) {
        r.press(press);
        // Still where the reader was: row 60 at the top of the view.
        const int top = view->cursorRect(start).top();
        // The row may sit up to three text lines above the top of the view or anywhere in its
        // upper quarter, since lines wrap differently at each size.
        QVERIFY2(
            top > -view->fontMetrics().height() * 3 && top < view->viewport()->height() / 4,
            qPrintable(QStringLiteral("row 60 at %1 at %2 %").arg(top).arg(r.viewer->textSize())));
    }
}

QTEST_MAIN(TestTextSizeWindow)
#include "tst_text_size_window.moc"
