// The two search pages as a reader uses them: typing, Enter, the result
// lists, opening results, and the highlight of the content search.

#include <QAccessible>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include "app/search_pages.h"
#include "display/contents_tree.h"
#include "display/data_memo.h"
#include "display/frame_viewer.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/link_rewriter.h"
#include "library/paradox_writer.h"
#include "search/highlighter.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::libraryFile;
using fixture::MessageCapture;
using fixture::readFile;
using fixture::recordsOf;
using fixture::Window;
using fixture::writeTable;

namespace {

// Page files, record filepaths and highlight marks are compared as GBK bytes, so expected text
// goes through here before it meets them.
QByteArray gbk(const QString& text) { return library::Gbk::toGbk(text); }

// The window's search widgets by name.
struct Searcher {
    // Builds the window on the library and looks up the widgets by object name. The library is
    // held by reference, so a test has to declare its Library before the Searcher.
    explicit Searcher(const Library& library) : library(library), window(library) {
        main = window.main.get();
        // The first argument is a null pointer passed for its type alone: the lambda strips the
        // pointer from it to get the class for findChild, and never follows it. The names have to
        // agree with the object names in the window, since findChild answers null for a name it
        // does not find.
        auto find = [this](auto* type, const char* name) {
            return main->findChild<std::remove_pointer_t<decltype(type)>*>(
                QString::fromLatin1(name));
        };
        pages = find((QTabWidget*)nullptr, "RzPageControl1");
        titleBox = find((QLineEdit*)nullptr, "E_SearchTitle");
        contentBox = find((QLineEdit*)nullptr, "E_SearchContent");
        titleList = find((QTableView*)nullptr, "ListV_SearchTitle");
        contentList = find((QTableView*)nullptr, "ListV_Content");
        viewer = find((display::FrameViewer*)nullptr, "FrameViewer2");
        caption = find((QLabel*)nullptr, "Label7");
        tree = find((display::ContentsTree*)nullptr, "RzTreeView1");
    }
    // Waits until the window is active, because the focus checks and key presses in the tests
    // depend on that. It returns false on a timeout, which the tests catch with QVERIFY.
    bool show() {
        main->show();
        main->activateWindow();
        return QTest::qWaitForWindowActive(main);
    }
    // Types the text into the page's box and presses Enter there.
    void search(int page, const QString& text) {
        // The page is turned to first, as a box on a page out of sight cannot take the focus yet.
        pages->setCurrentIndex(page);
        // Page 1 is the title search; any other number means the content box, and the tests pass 2
        // for it.
        QLineEdit* box = page == 1 ? titleBox : contentBox;
        box->setFocus();
        // The commit inserts at the cursor, so without this the new text would join the one from
        // the last search. With an empty text the box stays empty and Enter runs on nothing, which
        // is what emptyBoxClearsTheList relies on.
        box->clear();
        // Chinese arrives as an input method's commit, as a reader types it.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        // sendEvent delivers at once, so the text is in the box before Enter is pressed.
        QCoreApplication::sendEvent(box, &commit);
        // The key click is delivered before the call returns, and the tests look at the list,
        // caption and page straight afterwards without waiting.
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Reads the displayed text from the model, top row first, so rows scrolled out of view are
    // included. Column 0 holds the titles and column 1 the places.
    QStringList column(QTableView* list, int c) const {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, c).data().toString();
        return out;
    }
    // Clicks the middle of the row's title cell. visualRect answers in viewport coordinates, so
    // the event goes to the viewport and not to the view. Passing Ctrl toggles the row instead of
    // choosing it.
    void clickRow(QTableView* list, int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    // Reads the page file from disk each time, so it gives the page written by the latest open.
    // Keep a copy to compare before and after a step.
    QByteArray shownPage() const { return readFile(main->topicPageFile()); }
    // A record's page as the window writes it: links rewritten.
    QByteArray prepared(const QByteArray& file) const {
        // The rewritten links depend on the program folder, so the expected page has to be built
        // from the same library path that the window was given.
        const library::LibraryPaths paths(QFile::encodeName(library.path()));
        return library::LinkRewriter::rewriteLinks(
            file, library::LinkRewriter::folderInsert(paths.programFolderText()));
    }

    const Library& library;
    // Owns the main window. The pointers below lead into it and are valid for as long as this
    // member lives.
    Window window;
    app::TMain* main;
    QTabWidget* pages;
    QLineEdit* titleBox;
    QLineEdit* contentBox;
    QTableView* titleList;
    QTableView* contentList;
    display::FrameViewer* viewer;
    QLabel* caption;
    display::ContentsTree* tree;
};

// What a list last painted: its row count and whether its first row was selected.
struct PaintedList : QObject {
    // A scroll area gets its paint events on the viewport, so a filter on the list itself would
    // miss them.
    explicit PaintedList(QTableView* list) : list(list) {
        list->viewport()->installEventFilter(this);
    }
    // The filter runs before the viewport handles the event, so it notes the model and selection
    // that this paint is about to draw. Returning false lets the paint go on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            shown = {list->model()->rowCount(), list->selectionModel()->isRowSelected(0, {})};
        return false;
    }
    QTableView* list;
    // A row count of -1 stands for no paint seen yet; no model can report it, so it cannot be
    // mistaken for an empty list.
    std::pair<int, bool> shown{-1, false};
};

// The titles that the title search lists for 排序, in row order. Tests use a row number as the index
// here: row 2, for example, is 归并排序.
const QStringList kSortTitles = {QStringLiteral("第六章 排序"), QStringLiteral("快速排序"),
                                 QStringLiteral("归并排序"), QStringLiteral("堆排序"),
                                 QStringLiteral("排序算法比较")};

}  // namespace

// Each test function builds its own Library and window, so no result, selection or focus carries
// over from one to the next. Functions ending in _data supply the rows that their namesakes read
// with QFETCH.
class TestSearching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, ahead of the first test, so it is done before a window is built.
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void titleSearchByEnter();
    void enterInTheListSearchesAgain();
    void choosingRowsOpensEach();
    void deselectionOpensTheRowAgain();
    void sharedTitlesOpenTheirOwnRecords();
    void noHitShowsErrorPage_data();
    void noHitShowsErrorPage();
    void emptyBoxClearsTheList_data();
    void emptyBoxClearsTheList();
    void enterOnContentsPageRunsNeither();
    void tabWalksThePageShown();
    void recordChoiceFirstAndLast();
    void sharedTitleWithEmptyLabelOpensEmptyPage();
    void contentSearchHighlights();
    void highlightReadsTheBoxWhenOpening();
    void rowsHaveAccessibleNames();
    void resultsOnScreenBeforeThePage_data();
    void resultsOnScreenBeforeThePage();
    void pagesMadeAfterTheWindow_data();
    void pagesMadeAfterTheWindow();
};

// With byShowing true, turning to the page is what has to bring its controls. With false,
// buildHiddenPages is called first and the page is turned to afterwards. The box and list columns
// are object names, since the widgets may not exist when the test starts.
void TestSearching::pagesMadeAfterTheWindow_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("byShowing");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::newRow("title page shown") << 1 << true << "E_SearchTitle"
                                      << "ListV_SearchTitle";
    QTest::newRow("content page shown") << 2 << true << "E_SearchContent"
                                        << "ListV_Content";
    QTest::newRow("built after paint") << 1 << false << "E_SearchTitle"
                                       << "ListV_SearchTitle";
}

// As the program starts: the search pages get their controls after the
// window shows, and searching on them works as on pages made with the window.
void TestSearching::pagesMadeAfterTheWindow() {
    QFETCH(int, page);
    QFETCH(bool, byShowing);
    QFETCH(QString, box);
    QFETCH(QString, list);
    Library library;
    MessageCapture messages;
    QTemporaryDir temp;
    // The folder callback captures temp by reference, so temp is declared ahead of main and
    // outlives it. The path it returns ends in a slash.
    app::TMain::Environment env{library::LibraryPaths(QFile::encodeName(library.path())),
                                [&temp] { return temp.path() + QLatin1Char('/'); },
                                [] { return 1024; }};
    // Has to be set before the environment is moved into the window on the next line.
    env.hiddenPagesLater = true;
    app::TMain main(std::move(env));
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* pages = main.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    QVERIFY(pages);
    // Without this call the controls have to come from turning to the page alone. Both ways must
    // end in the same state below.
    if (!byShowing) main.buildHiddenPages();
    pages->setCurrentIndex(page);
    // Looked up only now, after the page was turned to, because the controls may not have existed
    // earlier.
    auto* edit = main.findChild<QLineEdit*>(box);
    auto* results = main.findChild<QTableView*>(list);
    QVERIFY(edit && results);
    // Polls while events are processed, so controls that arrive a little after the page change are
    // still accepted.
    QTRY_VERIFY(edit->isVisible());
    // The controls made later have their looks, as those made with the window.
    auto* enter = main.findChild<QPushButton*>(page == 1 ? QStringLiteral("Button2")
                                                         : QStringLiteral("Button3"));
    QVERIFY(enter);
    // The size is one sign that the look was applied to a button made late; the pixmap on the band
    // below is another.
    QCOMPARE(enter->size(), QSize(1, 1));
    auto* band =
        main.findChild<QLabel*>(page == 1 ? QStringLiteral("Image9") : QStringLiteral("Image8"));
    QVERIFY(band && !band->pixmap().isNull());
    // The steps of Searcher::search are spelled out here because Searcher collects its widgets in
    // its constructor, which would be too early for pages built later.
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("排序"));
    QCoreApplication::sendEvent(edit, &commit);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QVERIFY(results->model()->rowCount() > 0);
    // A search with hits moves the focus from the box to the list.
    QCOMPARE(QApplication::focusWidget(), results);
    // The same first column width that titleSearchByEnter expects of a page made with the window.
    QCOMPARE(results->horizontalHeader()->sectionSize(0), 128);
}

// Follows one title search from the Enter key through the list, the selection and the caption to
// the bytes of the page file.
void TestSearching::titleSearchByEnter() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("排序"));
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(s.column(s.titleList, 0), kSortTitles);
    // The place is the record's filepath without its .htm ending, so this row's record is filed as
    // 3-高级 实践篇\第六章 排序\快速排序.htm in GBK.
    QCOMPARE(s.column(s.titleList, 1).at(1),
             QStringLiteral("3-高级 实践篇\\第六章 排序\\快速排序"));
    QCOMPARE(s.titleList->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("标题"));
    QCOMPARE(s.titleList->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("位置"));
    QCOMPARE(s.titleList->horizontalHeader()->sectionSize(0), 128);
    QCOMPARE(s.titleList->horizontalHeader()->sectionSize(1), 256);
    // The first row is selected, focused and in view, and it is open.
    QCOMPARE(QApplication::focusWidget(), s.titleList);
    const QModelIndex first = s.titleList->model()->index(0, 0);
    // Qt keeps the current cell and the selection apart, so both are checked: a row can be current
    // without being selected.
    QCOMPARE(s.titleList->currentIndex(), first);
    QVERIFY(s.titleList->selectionModel()->isRowSelected(0, {}));
    // It is enough that part of the row is visible, hence intersects.
    QVERIFY(s.titleList->viewport()->rect().intersects(s.titleList->visualRect(first)));
    QCOMPARE(s.caption->text(), kSortTitles[0]);
    QCOMPARE(s.viewer->currentFile(), s.main->topicPageFile());
    // Each entry pairs a record's filepath with its page. The check for exactly one record makes
    // sure that entry 0 is the page meant and not one of several under the same title.
    const auto records = recordsOf(s.library, gbk(kSortTitles[0]));
    QCOMPARE(records.size(), 1);
    QCOMPARE(s.shownPage(), s.prepared(records[0].second));
    // The page went through the title page's own carrier, byte for byte.
    auto* carrier = s.main->findChild<display::DataMemo*>(QStringLiteral("Memo_SearchTitle"));
    QVERIFY(carrier);
    QCOMPARE(carrier->bytes(), s.shownPage());
    // The other memo stays empty, so the page did not pass through it as well.
    QVERIFY(s.main->findChild<display::DataMemo*>(QStringLiteral("DBMemo1"))->bytes().isEmpty());
    // Nothing is highlighted on the title page.
    QVERIFY(!s.shownPage().contains(search::Highlighter::kOpenTag.toByteArray()));
    // The tree keeps its selection.
    QCOMPARE(s.tree->currentNode(), -1);
}

// Enter in the list has to run the search again and open row 0, rather than open the row that is
// current.
void TestSearching::enterInTheListSearchesAgain() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("排序"));
    // Moves away from row 0 first; otherwise the checks below would hold even if Enter did
    // nothing.
    s.clickRow(s.titleList, 2);
    QCOMPARE(s.caption->text(), kSortTitles[2]);
    // The page's default button takes Enter wherever the focus is on it.
    QTest::keyClick(s.titleList, Qt::Key_Return);
    QCOMPARE(s.titleList->currentIndex().row(), 0);
    QCOMPARE(s.caption->text(), kSortTitles[0]);
}

// A click on another row changes the selection once, but two rows take part in the change: the one
// left and the one chosen. The test checks their order and that the chosen row's page is the one
// that remains.
void TestSearching::choosingRowsOpensEach() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("排序"));
    QList<int> opened;
    // Connected after the search, so the selection the search makes itself is not recorded.
    QObject::connect(s.titleList->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [&](const QItemSelection& selected, const QItemSelection& deselected) {
                         opened += app::SearchPages::changedRows(selected, deselected);
                     });
    // The search leaves row 0 current, so the three clicks must report {0, 3}, then {3, 1}, then
    // {1, 4}. The order matters: whichever row opens last determines the caption and the page
    // file.
    for (int row : {3, 1, 4}) {
        opened.clear();
        // Read before the click, which moves the current row.
        const int before = s.titleList->currentIndex().row();
        s.clickRow(s.titleList, row);
        // The row that lost the selection opened first, then the one that gained it.
        QCOMPARE(opened, (QList<int>{before, row}));
        QCOMPARE(s.caption->text(), kSortTitles[row]);
        QCOMPARE(s.shownPage(),
                 s.prepared(recordsOf(s.library, gbk(kSortTitles[row])).at(0).second));
    }
}

// Losing the selection counts as a change too, so a row opens even when no other row takes its
// place.
void TestSearching::deselectionOpensTheRowAgain() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("排序"));
    s.clickRow(s.titleList, 2);
    // Puts another page and caption up, so the row's title can only come back below if the row was
    // opened again.
    s.main->Label10Click();
    QCOMPARE(s.caption->text(), QStringLiteral("Varnholt介绍"));
    // Ctrl+click clears the selection: the row that lost it opens once more.
    s.clickRow(s.titleList, 2, Qt::ControlModifier);
    QVERIFY(!s.titleList->selectionModel()->hasSelection());
    QCOMPARE(s.caption->text(), kSortTitles[2]);
    // The viewer is back on the page file that opened rows are written to.
    QCOMPARE(s.viewer->currentFile(), s.main->topicPageFile());
}

// Title alone cannot pick the record here, so the test ties each row to its record by label and
// then by page bytes.
void TestSearching::sharedTitlesOpenTheirOwnRecords() {
    // Every chapter has its 概述; each row's label leads to its own record.
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("概述"));
    const auto records = recordsOf(s.library, gbk(QStringLiteral("概述")));
    // One row per record is expected, and the loop below also needs both in the same order, as it
    // compares row and record by one index.
    QCOMPARE(s.titleList->model()->rowCount(), records.size());
    // Guards the premise: with a single record the title would not be shared and the loop would
    // show little.
    QVERIFY(records.size() >= 8);
    for (int row = 0; row < records.size(); ++row) {
        const QString label = s.column(s.titleList, 1).at(row);
        // The label is the filepath without .htm, and putting the ending back must give the exact
        // bytes stored with the record.
        QCOMPARE(gbk(label) + ".htm", records[row].first);
        // Row 0 is already selected by the search, so clicking it changes no selection; its page
        // is the one the search opened.
        s.clickRow(s.titleList, row);
        QCOMPARE(s.shownPage(), s.prepared(records[row].second));
    }
    // 首页 rows are labelled with their chapter.
    s.search(1, QStringLiteral("首页"));
    QCOMPARE(s.column(s.titleList, 1).at(0), QStringLiteral("1-基础 知识篇\\第一章 算法入门"));
}

// Two kinds of text with no hits, each tried on both search pages: one that GBK can write and one
// that it cannot.
void TestSearching::noHitShowsErrorPage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    // 形 hides in many a pair of characters, and is found nowhere whole.
    QTest::newRow("titles") << 1 << QStringLiteral("斑马形");
    QTest::newRow("content") << 2 << QStringLiteral("斑马形");
    // A character GBK cannot write is in no book; it is not searched as '?'.
    QTest::newRow("titles, no GBK form") << 1 << QStringLiteral("\U0001F600");
    QTest::newRow("content, no GBK form") << 2 << QStringLiteral("\U0001F600");
}

void TestSearching::noHitShowsErrorPage() {
    QFETCH(int, page);
    QFETCH(QString, text);
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    // A search with hits comes first, so there are rows for the miss to remove and a caption for
    // it to leave alone.
    s.search(page, QStringLiteral("排序"));
    const QString caption = s.caption->text();
    QLineEdit* box = page == 1 ? s.titleBox : s.contentBox;
    QTableView* list = page == 1 ? s.titleList : s.contentList;
    s.search(page, text);
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(list->model()->rowCount(), 0);
    // The notice is shown from the library's own file and not through the page file that opened
    // rows use.
    QCOMPARE(s.viewer->currentFile(), libraryFile(library, library::names::kErrorNoticePage));
    // The caption still names the page opened before the miss.
    QCOMPARE(s.caption->text(), caption);
    // After a miss the focus is in the box, where a hit would have moved it to the list.
    QCOMPARE(QApplication::focusWidget(), box);
}

void TestSearching::emptyBoxClearsTheList_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("titles") << 1;
    QTest::newRow("content") << 2;
}

// An empty box is not a miss: the rows go, but the page, its file and the caption stay and no
// error notice appears.
void TestSearching::emptyBoxClearsTheList() {
    QFETCH(int, page);
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(page, QStringLiteral("排序"));
    QTableView* list = page == 1 ? s.titleList : s.contentList;
    // Makes sure there is something to clear, since an empty list would pass the later check by
    // itself.
    QVERIFY(list->model()->rowCount() > 0);
    const QString caption = s.caption->text();
    const QByteArray shown = s.shownPage();
    s.search(page, QString());
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(s.caption->text(), caption);
    QCOMPARE(s.viewer->currentFile(), s.main->topicPageFile());
    // Compares the bytes as well, because the viewer could be on the same file with other
    // contents.
    QCOMPARE(s.shownPage(), shown);
}

// Enter starts a search only from the page that has it, even when the boxes of both search pages
// hold text.
void TestSearching::enterOnContentsPageRunsNeither() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    // Both boxes are filled without pressing Enter, so a search started by mistake would find rows
    // and be noticed.
    s.titleBox->setText(QStringLiteral("排序"));
    s.contentBox->setText(QStringLiteral("排序"));
    s.pages->setCurrentIndex(0);
    s.tree->setFocus();
    const QString caption = s.caption->text();
    // Enter is tried on the tree and then, with the keypad's key, on the window itself.
    QTest::keyClick(s.tree, Qt::Key_Return);
    QTest::keyClick(s.main, Qt::Key_Enter);
    QCOMPARE(s.titleList->model()->rowCount(), 0);
    QCOMPARE(s.contentList->model()->rowCount(), 0);
    QCOMPARE(s.caption->text(), caption);
    // On the title page Enter runs the title search only.
    s.search(1, QStringLiteral("排序"));
    QCOMPARE(s.titleList->model()->rowCount(), kSortTitles.size());
    QCOMPARE(s.contentList->model()->rowCount(), 0);
}

// Keyboard only: Tab from the tab strip goes into the page shown, its box then
// its list, on to the right pane and round to the strip again; it never sticks.
void TestSearching::tabWalksThePageShown() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    QTabBar* strip = s.pages->tabBar();
    auto* rightPane = s.main->findChild<QWidget*>(QStringLiteral("Panel5"));
    QVERIFY(rightPane);
    // The two search pages must give the same walk, each with its own box and list.
    for (const int page : {1, 2}) {
        s.pages->setCurrentIndex(page);
        strip->setFocus();
        QLineEdit* box = page == 1 ? s.titleBox : s.contentBox;
        QTableView* list = page == 1 ? s.titleList : s.contentList;
        QTest::keyClick(strip, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Tab);
        // Any widget inside the pane will do; the test does not fix which one comes first.
        QVERIFY(rightPane->isAncestorOf(QApplication::focusWidget()));
        // The number of stops in the right pane is left open, so Tab is pressed until the strip
        // has the focus again. The limit of 30 turns a walk that never returns into a failed check
        // instead of an endless loop.
        for (int i = 0; i < 30 && QApplication::focusWidget() != strip; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), strip);
    }
    // On the contents page Tab leaves the tree for the right pane.
    s.pages->setCurrentIndex(0);
    s.tree->setFocus();
    QTest::keyClick(s.tree, Qt::Key_Tab);
    QVERIFY(rightPane->isAncestorOf(QApplication::focusWidget()));
}

// When several records share a title, the label decides by being contained in the filepath. P\C1
// is also part of P\C10, so the first row's label fits both records and shows which one each kind
// of search takes.
void TestSearching::recordChoiceFirstAndLast() {
    // Two records share a title, and both filepaths contain the first row's label.
    Library library;
    // Each record is given as title, filepath, page and plain text.
    writeTable(library, {{"Tide", "P\\C1\\\xCA\xD7\xD2\xB3.htm", "<p>one tide</p>", "tide one"},
                         {"Tide", "P\\C10\\\xCA\xD7\xD2\xB3.htm", "<p>ten tide</p>", "tide ten"}});
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("Tide"));
    QCOMPARE(s.column(s.titleList, 1),
             (QStringList{QStringLiteral("P\\C1"), QStringLiteral("P\\C10")}));
    // Row 0 has the label P\C1, which fits both filepaths; the title search takes the first of
    // them.
    QCOMPARE(s.shownPage(), QByteArray("<p>one tide</p>"));
    s.clickRow(s.titleList, 1);
    // P\C10 is contained in the second filepath alone, so here there is no choice to make.
    QCOMPARE(s.shownPage(), QByteArray("<p>ten tide</p>"));

    // The content search takes the last record that matches the label.
    s.search(2, QStringLiteral("tide"));
    QCOMPARE(s.contentList->model()->rowCount(), 2);
    // The second record's page with the searched word wrapped in the highlight tags, which the
    // content search adds on opening.
    const QByteArray ten = "<p>ten " + search::Highlighter::kOpenTag.toByteArray() + "tide" +
                           search::Highlighter::kCloseTag.toByteArray() + "</p>";
    QCOMPARE(s.shownPage(), ten);
    QCOMPARE(s.caption->text(), QStringLiteral("Tide"));
}

// When no label can pick a record among those sharing a title, the row still opens, with an empty
// page under its title, and no message is raised.
void TestSearching::sharedTitleWithEmptyLabelOpensEmptyPage() {
    // Filepaths ending in .html give empty labels, contained in no filepath.
    Library library;
    writeTable(library, {{"Tide", "P\\C1\\one.html", "<p>one tide</p>", "tide one"},
                         {"Tide", "P\\C2\\two.html", "<p>two tide</p>", "tide two"}});
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("Tide"));
    // Both rows are listed although their places are empty.
    QCOMPARE(s.column(s.titleList, 1), (QStringList{QString(), QString()}));
    QCOMPARE(s.viewer->currentFile(), s.main->topicPageFile());
    QCOMPARE(s.shownPage(), QByteArray());
    QCOMPARE(s.caption->text(), QStringLiteral("Tide"));
    // The second row has to behave like the first, which the search opened by itself.
    s.clickRow(s.titleList, 1);
    QCOMPARE(s.shownPage(), QByteArray());
    QVERIFY(messages.messages.isEmpty());
}

// Checks the highlight in two places: as tags in the page file, and as colours in the document the
// viewer has built from it.
void TestSearching::contentSearchHighlights() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(2, QStringLiteral("排序"));
    // The word occurs in more texts than titles, so a content search that looked at titles alone
    // would give too few rows.
    QVERIFY(s.contentList->model()->rowCount() > kSortTitles.size());
    QCOMPARE(QApplication::focusWidget(), s.contentList);
    const QString title = s.column(s.contentList, 0).at(0);
    QCOMPARE(s.caption->text(), title);
    // The mark is the opening tag, the word in GBK and the closing tag, exactly as it stands in
    // the page bytes.
    const QByteArray mark = search::Highlighter::kOpenTag.toByteArray() +
                            gbk(QStringLiteral("排序")) +
                            search::Highlighter::kCloseTag.toByteArray();
    QVERIFY(s.shownPage().contains(mark));
    QCOMPARE(s.main->findChild<display::DataMemo*>(QStringLiteral("Memo_searchContent"))->bytes(),
             s.shownPage());
    // What is left once the marks are taken out is the record's page.
    QByteArray unmarked = s.shownPage();
    // Swapping every mark for the bare word undoes the highlight, so any other change to the page
    // would show up in the comparison below.
    unmarked.replace(mark, gbk(QStringLiteral("排序")));
    // A title can belong to several records, so it is enough that one of them has this page.
    const auto records = recordsOf(s.library, gbk(title));
    QVERIFY(std::any_of(records.begin(), records.end(),
                        [&](const auto& record) { return s.prepared(record.second) == unmarked; }));
    // The viewer shows the marked text white on blue.
    bool blue = false;
    // Walks each block's fragments. A fragment is a run of text in one character format, so the
    // marked word can be told from the unmarked text beside it by its colours.
    for (QTextBlock b = s.viewer->activeViewer()->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().contains(QStringLiteral("排序")) &&
                f.charFormat().background().color() == QColor(0, 0, 255) &&
                f.charFormat().foreground().color() == QColor(Qt::white))
                blue = true;
        }
    }
    QVERIFY(blue);
}

// The highlight takes its word from the box at the moment a row opens, not from the search that
// filled the list.
void TestSearching::highlightReadsTheBoxWhenOpening() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(2, QStringLiteral("排序"));
    // The second row is clicked below, so it has to exist.
    QVERIFY(s.contentList->model()->rowCount() >= 2);
    // Edited after the search: the next open marks the new text.
    s.contentBox->setText(QStringLiteral("算法"));
    // Choosing another row is what triggers the open; setText alone leaves the page as it was.
    s.clickRow(s.contentList, 1);
    const QByteArray algorithm =
        search::Highlighter::kOpenTag.toByteArray() + gbk(QStringLiteral("算法"));
    const QByteArray sorting =
        search::Highlighter::kOpenTag.toByteArray() + gbk(QStringLiteral("排序"));
    // The opening tag directly followed by the word is enough to tell which word was marked.
    QVERIFY(s.shownPage().contains(algorithm));
    QVERIFY(!s.shownPage().contains(sorting));
    // An empty box turns the highlight off.
    s.contentBox->clear();
    // Row 0 is chosen because row 1 is selected now, and clicking the selected row again would
    // open nothing.
    s.clickRow(s.contentList, 0);
    QVERIFY(!s.shownPage().contains(search::Highlighter::kOpenTag.toByteArray()));
    // The box was emptied without Enter, so the results stay. Compare emptyBoxClearsTheList, where
    // Enter on an empty box removes them.
    QCOMPARE(s.contentList->model()->rowCount() >= 2, true);
}

// Reads the cells through the accessibility interface, as a screen reader would.
void TestSearching::rowsHaveAccessibleNames() {
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    s.search(1, QStringLiteral("排序"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.titleList);
    QVERIFY(list && list->tableInterface());
    // cellAt takes the row and then the column, so this is the title cell of the second row and
    // the next line its place cell.
    QAccessibleInterface* title = list->tableInterface()->cellAt(1, 0);
    QAccessibleInterface* place = list->tableInterface()->cellAt(1, 1);
    QVERIFY(title && place);
    QCOMPARE(title->text(QAccessible::Name), kSortTitles[1]);
    // The place cell's name starts with the title and a comma, so it tells which row it belongs to
    // when it is read alone.
    QCOMPARE(place->text(QAccessible::Name),
             kSortTitles[1] + QStringLiteral(", 3-高级 实践篇\\第六章 排序\\快速排序"));
}

void TestSearching::resultsOnScreenBeforeThePage_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("title search") << 1;
    QTest::newRow("content search") << 2;
}

// The order matters here, not just the end state: the list must be painted with its results before
// the first page starts to load.
void TestSearching::resultsOnScreenBeforeThePage() {
    QFETCH(int, page);
    Library library;
    MessageCapture messages;
    Searcher s(library);
    QVERIFY(s.show());
    QTableView* list = page == 1 ? s.titleList : s.contentList;
    // Set up before the search, so the paints that the search causes are recorded.
    const PaintedList painted(list);
    // What was on screen when the first row's page began to load: all rows, the first selected.
    std::optional<std::pair<int, bool>> shownAtLoad;
    // Only the first load start is kept. The signal comes while the search is still running, so
    // the last paint noted at that moment is what the reader had on screen.
    QObject::connect(s.viewer, &display::FrameViewer::progress, [&](int stage, int) {
        if (stage == display::FrameViewer::LoadStarting && !shownAtLoad)
            shownAtLoad = painted.shown;
    });
    s.search(page, QStringLiteral("排序"));
    // With a single row, a list painted in part could not be told from a full one.
    QVERIFY(list->model()->rowCount() > 1);
    // The load has to have started within the search call, as nothing waits for it here.
    QVERIFY(shownAtLoad);
    // For the title search this must be five rows with the first one selected. A page loaded ahead
    // of the repaint would leave an older row count or an unselected row in the pair.
    QCOMPARE(*shownAtLoad, std::pair(list->model()->rowCount(), true));
    // The first row opened then, as it always did.
    QCOMPARE(s.caption->text(), list->model()->index(0, 0).data().toString());
    QCOMPARE(s.viewer->currentFile(), s.main->topicPageFile());
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
}

// Creates a full QApplication, which the widgets need.
QTEST_MAIN(TestSearching)
#include "tst_searching.moc"
