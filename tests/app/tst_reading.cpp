// Reading the sample book in the window: topics from the contents tree,
// stepping through it, the pane state, and the commands on the page.

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

#include "app/named_color_box.h"
#include "app/percent_splitter.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "display/topic_display.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::readFile;
using fixture::recordsOf;
using fixture::Window;

namespace {

// Node texts and library names are GBK bytes, while labels hold QString, so a test decodes through
// here before it compares a node's text with the caption.
QString gbk(const QByteArray& bytes) { return library::Gbk::fromGbk(bytes); }

// The window's widgets by name, and the node texts of its tree.
struct Reader {
    // The window is built in the initialiser list, before any lookup, because the body searches
    // its widget tree by object name. The pointers kept here belong to the window and are valid
    // only as long as this Reader.
    explicit Reader(const Library& library) : window(library) {
        main = window.main.get();
        tree = main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
        viewer = main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
        caption = main->findChild<QLabel*>(QStringLiteral("Label7"));
        model = main->contentsModel();
    }
    // Tests that depend on focus, real mouse clicks or laid-out sizes call this first. The result
    // has to be checked, since false means the window was not exposed in time.
    bool showWindow() {
        main->show();
        return QTest::qWaitForWindowExposed(main);
    }
    // Sets the tree's current node directly, without a mouse click, so it also works while the
    // window is not shown.
    void select(int node) { tree->setCurrentNode(node); }
    int selected() const { return tree->currentNode(); }
    QByteArray text(int node) const { return model->node(node).text; }
    // Searches from the given node onwards, that node included, and returns -1 when no text
    // matches. To look for a second node with the same title, pass the first one's index plus 1,
    // or the search finds the first one again.
    int find(const QByteArray& text, int from = 0) const {
        for (int n = from; n < model->nodeCount(); ++n)
            if (model->node(n).text == text) return n;
        return -1;
    }
    QAbstractButton* button(const char* name) const {
        return main->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    Window window;
    app::TMain* main;
    display::ContentsTree* tree;
    display::FrameViewer* viewer;
    QLabel* caption;
    display::ContentsModel* model;
};

}  // namespace

// Each test builds its own Library, MessageCapture and Reader, in that order. The capture exists
// before the window, so messages raised during start-up are caught too, and the reverse order of
// destruction takes the window down before the capture and the library it uses. A test then
// selects a node or clicks a button, and compares the viewer's file, the caption, the selection
// and the captured messages. The data-driven tests repeat this set-up for each row.
class TestReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the font substitutions are in place before any window is
    // built.
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void topicShowsItsRewrittenPage();
    void sharedTitleShowsRecordOfParent();
    void sharedTitleWithoutParentMatchShowsEmptyPage();
    void sectionNodesShowIntroPages();
    void reselectingReloadsNothing();
    void companyPage();
    void forwardWalksWholeTree();
    void backWalksWholeTree();
    void noSelectionNoStep();
    void stepNeedsTreeThatTakesFocus();
    void tabClicks_data();
    void tabClicks();
    void contentsPaneToggle_data();
    void contentsPaneToggle();
    void copyThresholds_data();
    void copyThresholds();
    void contextMenuShortcuts();
    void colourBoxes();
    void fontColourDialog();
    void progressFollowsLoad();
    void topicPageWriteFailure();
    void missingDatabaseFolder();
};

void TestReading::topicShowsItsRewrittenPage() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    // The first node that is no section and has exactly one record.
    int node = -1;
    // The loop ends as soon as node is set. A title with exactly one record needs no choice by
    // parent, which keeps this test apart from the shared-title ones.
    for (int n = 0; n < r.model->nodeCount() && node < 0; ++n) {
        if (r.model->node(n).depth > 0 && recordsOf(library, r.text(n)).size() == 1) node = n;
    }
    QVERIFY(node >= 0);
    r.select(node);
    // On failure the captured texts are printed, so the log names the message that was not
    // expected.
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    const QByteArray page = readFile(r.main->topicPageFile());
    QVERIFY(!page.isEmpty());
    QCOMPARE(r.caption->text(), gbk(r.text(node)));
    // The caption is as wide as its text, not clipped to the first one's.
    QVERIFY(r.caption->width() >= r.caption->sizeHint().width());
    QCOMPARE(r.viewer->currentFile(), r.main->topicPageFile());
    // The style-sheet link now points into the program folder.
    const QByteArray folder = QFile::encodeName(library.path());
    // Checked only if the stored record carries this relative link; a record without it would say
    // nothing about the rewriting. The record is the input, the page file the output.
    if (recordsOf(library, r.text(node)).at(0).second.contains("href=\"web/styles/article.css\"")) {
        QVERIFY(page.contains("href=\"" + folder + "web/styles/article.css\""));
    }
    QVERIFY(!r.viewer->plainText().isEmpty());
}

void TestReading::sharedTitleShowsRecordOfParent() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    // Find a title that two nodes share.
    int first = -1, second = -1;
    // Takes the first node below the top level whose title turns up again later in the tree.
    // Top-level nodes are skipped because the comparison further down needs a parent's text.
    for (int n = 0; n < r.model->nodeCount() && second < 0; ++n) {
        if (r.model->node(n).parent < 0) continue;
        const int other = r.find(r.text(n), n + 1);
        if (other >= 0) {
            first = n;
            second = other;
        }
    }
    QVERIFY2(first >= 0, "the sample book shares a title between chapters");
    const auto records = recordsOf(library, r.text(first));
    QVERIFY(records.size() >= 2);
    // Both nodes have the same title, so only the parent can tell their records apart. Running
    // both shows that the choice follows the parent and is not simply the first record found.
    for (int node : {first, second}) {
        const QByteArray parent = r.text(r.model->node(node).parent);
        QByteArray expected;
        // Works out the expected record independently of the window: the first one, in table
        // order, whose filepath contains the parent's text.
        for (const auto& [filepath, file] : records) {
            if (filepath.contains(parent)) {
                expected = file;
                break;
            }
        }
        QVERIFY(!expected.isEmpty());
        r.select(node);
        const QByteArray shown = readFile(r.main->topicPageFile());
        // The page is the record's, with its links rewritten: compare the
        // text that link rewriting leaves alone.
        const qsizetype body = expected.indexOf("<body");
        QVERIFY(body >= 0);
        QVERIFY(shown.contains(expected.mid(body, 200)));
        QCOMPARE(r.caption->text(), gbk(r.text(node)));
    }
    QVERIFY(messages.messages.isEmpty());
}

// Two records share the node's title and neither filepath holds the parent
// node's text: the page is empty, not the first record's.
void TestReading::sharedTitleWithoutParentMatchShowsEmptyPage() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    int node = -1;
    for (int n = 0; n < r.model->nodeCount() && node < 0; ++n)
        if (r.model->node(n).parent >= 0 && !display::TopicDisplay::sectionPage(r.text(n)))
            node = n;
    QVERIFY(node >= 0);
    // Both records carry the node's title, but under filepaths made up for this test. They are
    // written after the window was built, so the selection below has to find them in the table as
    // it is now.
    fixture::writeTable(library, {{r.text(node), "X\\one.htm", "<p>first record</p>", "one"},
                                  {r.text(node), "Y\\two.htm", "<p>second record</p>", "two"}});
    r.select(node);
    QCOMPARE(r.viewer->currentFile(), r.main->topicPageFile());
    // A null and an empty QByteArray compare equal, so this accepts any page of zero length.
    QCOMPARE(readFile(r.main->topicPageFile()), QByteArray());
    QCOMPARE(r.caption->text(), gbk(r.text(node)));
    QVERIFY(messages.messages.isEmpty());
}

void TestReading::sectionNodesShowIntroPages() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    // The first value is looked for inside a node's text as raw bytes; the second is the end of
    // the page's file name, in UTF-8.
    const std::pair<const char*, const char*> sections[] = {
        {library::names::kSectionBasics, "基础篇.htm"},
        {library::names::kSectionInsight, "理解篇.htm"},
        {library::names::kSectionAdvanced, "高级篇.htm"},
    };
    // A topic first, so the caption has something the sections must keep.
    r.select(1);
    const QString topicCaption = r.caption->text();
    for (const auto& [name, page] : sections) {
        int node = -1;
        for (int n = 0; n < r.model->nodeCount() && node < 0; ++n)
            if (r.text(n).contains(name)) node = n;
        QVERIFY(node >= 0);
        r.select(node);
        // Only the end of the path is compared, as the folder in front of it differs with each
        // library.
        QVERIFY(r.viewer->currentFile().endsWith(QString::fromUtf8(page)));
        QCOMPARE(r.caption->text(), topicCaption);
    }
    QVERIFY(messages.messages.isEmpty());
}

void TestReading::reselectingReloadsNothing() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    QVERIFY(r.showWindow());
    // A click on a row shows its node.
    QTest::mouseClick(r.tree->viewport(), Qt::LeftButton, {}, r.tree->nodeRect(0).center());
    QCOMPARE(r.selected(), 0);
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("基础篇.htm")));
    // Puts another page in the viewer without moving the selection. If the second click on node 0
    // reloaded its page, the viewer would go back to the first file and the last check would fail.
    r.main->Label10Click();
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("Varnholt介绍.htm")));
    // Clicking the node that is selected already raises no change.
    QTest::mouseClick(r.tree->viewport(), Qt::LeftButton, {}, r.tree->nodeRect(0).center());
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("Varnholt介绍.htm")));
    QVERIFY(messages.messages.isEmpty());
}

// The company page replaces the viewer's file and the caption, but the tree keeps node 2 selected.
void TestReading::companyPage() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    r.select(2);
    r.main->findChild<QLabel*>(QStringLiteral("Label10"))->show();
    // Sends a real click to the label, so the link from the label to its handler is tested as
    // well, not just the handler.
    QTest::mouseClick(r.main->findChild<QLabel*>(QStringLiteral("Label10")), Qt::LeftButton);
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("Varnholt介绍.htm")));
    QCOMPARE(r.caption->text(), QStringLiteral("Varnholt介绍"));
    QCOMPARE(r.selected(), 2);
}

void TestReading::forwardWalksWholeTree() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    QVERIFY(r.showWindow());
    r.select(0);
    // Each step must move by exactly one index, whatever the depth, so the walk passes through the
    // nodes in model order.
    for (int n = 1; n < r.model->nodeCount(); ++n) {
        r.button("TeThemeSpeedB_Fore")->click();
        QCOMPARE(r.selected(), n);
        // A node inside a collapsed branch is made visible.
        QVERIFY(r.tree->rowOfNode(n) >= 0);
    }
    // Checked before the extra click, so that the one message expected afterwards can only come
    // from stepping past the last node.
    QVERIFY(messages.messages.isEmpty());
    // The walk used one forward button and the step past the end uses the other, so both are
    // covered. The selection must stay on the last node.
    r.button("TeThemeSpeedB_Fore_M")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("已到达目录最底层")});
    QCOMPARE(messages.messages.at(0).title, QStringLiteral("Quillmere"));
    QCOMPARE(r.selected(), r.model->nodeCount() - 1);
}

// The mirror of the forward walk: from the last node down to 0, then one step too far, which gives
// a message and leaves node 0 selected.
void TestReading::backWalksWholeTree() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    QVERIFY(r.showWindow());
    r.select(r.model->nodeCount() - 1);
    for (int n = r.model->nodeCount() - 2; n >= 0; --n) {
        r.button("TeThemeSpeedB_Back_M")->click();
        QCOMPARE(r.selected(), n);
    }
    QVERIFY(messages.messages.isEmpty());
    r.button("TeThemeSpeedB_Back")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("已到达目录最顶层")});
    QCOMPARE(r.selected(), 0);
}

void TestReading::stepNeedsTreeThatTakesFocus() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    QVERIFY(r.showWindow());
    r.select(1);
    // The search page shows: the tree cannot take the focus.
    auto* pages = r.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    pages->setCurrentIndex(1);
    r.button("TeThemeSpeedB_Fore")->click();
    QCOMPARE(r.selected(), 1);
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Cannot focus a disabled or invisible window.")});
    pages->setCurrentIndex(0);
    r.button("TeThemeSpeedB_Fore")->click();
    QCOMPARE(r.selected(), 2);
    // The capture keeps adding to its list, so a size of 1 means that the second, successful step
    // raised no message of its own.
    QCOMPARE(messages.messages.size(), 1);
}

// With nothing selected, the current node is -1 and both buttons do nothing. The test does not
// show the window, yet expects no message about focus either.
void TestReading::noSelectionNoStep() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    r.button("TeThemeSpeedB_Fore")->click();
    r.button("TeThemeSpeedB_Back")->click();
    QVERIFY(messages.messages.isEmpty());
    QCOMPARE(r.selected(), -1);
}

// The last column says whether the four step buttons are enabled on that tab: only the contents
// tab allows stepping through the tree.
void TestReading::tabClicks_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("navigation");
    QTest::newRow("contents") << 0 << QStringLiteral("目  录") << true;
    QTest::newRow("title search") << 1 << QStringLiteral("检  索") << false;
    QTest::newRow("content search") << 2 << QStringLiteral("搜  索") << false;
}

void TestReading::tabClicks() {
    QFETCH(int, tab);
    QFETCH(QString, caption);
    QFETCH(bool, navigation);
    Library library;
    MessageCapture messages;
    Reader r(library);
    QVERIFY(r.showWindow());
    r.select(1);
    // The clicks go to the tab bar itself, at the centre of each tab's rectangle, as a reader's
    // would.
    QTabBar* tabs = r.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->tabBar();
    // Leave the page first, so each row's click is a real change or not.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect((tab + 1) % 3).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QCOMPARE(r.caption->text(), caption);
    for (const char* name : {"TeThemeSpeedB_Back", "TeThemeSpeedB_Back_M", "TeThemeSpeedB_Fore",
                             "TeThemeSpeedB_Fore_M"}) {
        QCOMPARE(r.button(name)->isEnabled(), navigation);
    }
}

// The rows fix the boundary: from 10 per cent up the button collapses the pane to 0, and below
// that it opens it at 20. A collapsed pane does not return to its earlier width: 26 goes to 0, and
// 0 goes to 20.
void TestReading::contentsPaneToggle_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("26 collapses") << 26 << 0;
    QTest::newRow("10 collapses") << 10 << 0;
    QTest::newRow("9 restores to 20") << 9 << 20;
    QTest::newRow("0 restores to 20") << 0 << 20;
}

void TestReading::contentsPaneToggle() {
    QFETCH(int, before);
    QFETCH(int, after);
    Library library;
    MessageCapture messages;
    Reader r(library);
    r.main->resize(1000, 700);
    QVERIFY(r.showWindow());
    auto* splitter = r.main->findChild<app::PercentSplitter*>(QStringLiteral("RzSplitter1"));
    // The 26 row leaves the splitter alone and so tests the pane as the window starts with it; the
    // other rows set their share first.
    if (before != 26) splitter->setPercent(before);
    r.button("TeThemeSpeedButton20")->click();
    QCOMPARE(splitter->percent(), after);
    // The share is taken of the width less 3 pixels. With a splitter 1000 wide, 20 per cent gives
    // 0.2 * 997 = 199.4, rounded to 199.
    QCOMPARE(splitter->position(), qRound(after / 100.0 * (splitter->width() - 3)));
}

// The rows sit on both sides of the limit. Up to 31999 characters are copied without a message,
// exactly 32000 gives only the refusal, and 32001 gives the warning first. Answering OK to the
// warning still leads to the refusal, so nothing is copied in that case either. The answer column
// is what the captured message box returns.
void TestReading::copyThresholds_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("copied");
    const QString warning = QStringLiteral("Selection exceeds buffer size and may be truncated");
    const QString refusal = QStringLiteral("Selected text exceeds buffer size.");
    QTest::newRow("nothing") << 0 << false << int(QMessageBox::Ok) << QStringList{} << false;
    QTest::newRow("31999") << 31999 << false << int(QMessageBox::Ok) << QStringList{} << true;
    QTest::newRow("31999 backwards")
        << 31999 << true << int(QMessageBox::Ok) << QStringList{} << true;
    QTest::newRow("32000") << 32000 << false << int(QMessageBox::Ok) << QStringList{refusal}
                           << false;
    QTest::newRow("32001 cancel") << 32001 << false << int(QMessageBox::Cancel)
                                  << QStringList{warning} << false;
    QTest::newRow("32001 ok") << 32001 << true << int(QMessageBox::Ok)
                              << QStringList{warning, refusal} << false;
}

void TestReading::copyThresholds() {
    QFETCH(int, length);
    QFETCH(bool, backwards);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    QFETCH(bool, copied);
    Library library;
    MessageCapture messages;
    Reader r(library);
    QTemporaryDir pages;
    const QString file = pages.path() + QStringLiteral("/long.htm");
    {
        // The inner block closes the file before the viewer loads it, so all of the text is on
        // disk by then.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // One paragraph of 40000 equal characters is longer than the largest selection tested, so
        // every length fits, and the expected clipboard text is just that many x's.
        out.write("<html><body><p>" + QByteArray(40000, 'x') + "</p></body></html>");
    }
    r.viewer->loadFile(file);
    QTextCursor cursor(r.viewer->activeViewer()->document());
    // The first call sets the anchor, the second moves the cursor and keeps the anchor. For 31999
    // backwards, the anchor is at 31999 and the cursor at 0, so the cursor lies before the anchor,
    // and the length must still be counted as 31999.
    cursor.setPosition(backwards ? length : 0);
    cursor.setPosition(backwards ? 0 : length, QTextCursor::KeepAnchor);
    r.viewer->activeViewer()->setTextCursor(cursor);
    // A known text in the clipboard shows whether the command wrote to it: rows that do not copy
    // must leave this text in place.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Has to be set before the click, because the answer is needed while the click is still being
    // handled.
    messages.answer = QMessageBox::StandardButton(answer);
    r.button("TeThemeSpeedB_Copy")->click();
    QCOMPARE(messages.texts(), shown);
    // Title and icon are checked only for the rows that start with the warning; the refusal on its
    // own is checked by text alone.
    if (!shown.isEmpty() && shown.at(0).startsWith(QStringLiteral("Selection exceeds"))) {
        QCOMPARE(messages.messages.at(0).title, QStringLiteral("Warning"));
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Warning);
    }
    QCOMPARE(QGuiApplication::clipboard()->text(),
             copied ? QString(length, QLatin1Char('x')) : QStringLiteral("before"));
}

void TestReading::contextMenuShortcuts() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    r.main->show();
    // Waits for the window to be active, not just exposed, since the keyboard focus used below
    // depends on it.
    QVERIFY(QTest::qWaitForWindowActive(r.main));
    QVERIFY(r.viewer->activeViewer());
    r.viewer->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The keys go to whichever widget holds the focus after setFocus, which need not be the viewer
    // object itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // The selection length is signed, so its absolute value is compared with the length of the
    // whole text.
    QCOMPARE(std::abs(r.viewer->selectionLength()), r.viewer->plainText().size());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().size(), r.viewer->plainText().size());
    QVERIFY(messages.messages.isEmpty());
}

void TestReading::colourBoxes() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    auto* box1 = r.main->findChild<app::NamedColorBox*>(QStringLiteral("suiColorBox1"));
    auto* box2 = r.main->findChild<app::NamedColorBox*>(QStringLiteral("suiColorBox2"));
    // Called directly so that the boxes take up the viewer's background now, without relying on
    // the window being activated.
    r.main->FormActivate();
    // The viewer's start colour is in neither list.
    QCOMPARE(r.viewer->defBackground(), QColor(248, 248, 255));
    QCOMPARE(box1->currentIndex(), -1);
    QCOMPARE(box2->currentIndex(), -1);

    QSignalSpy repaints(r.viewer, &display::FrameViewer::backgroundRepainted);
    const int teal = box1->findText(QStringLiteral("Teal"));
    QVERIFY(teal >= 0);
    box1->setCurrentIndex(teal);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends the signal itself.
    Q_EMIT box1->activated(teal);
    QCOMPARE(r.viewer->defBackground(), box1->colorAt(teal));
    QCOMPARE(repaints.count(), 1);
    // The same colour again: nothing repaints.
    Q_EMIT box1->activated(teal);
    QCOMPARE(repaints.count(), 1);
    // The other box follows at the next activation only.
    QCOMPARE(box2->currentIndex(), -1);
    r.main->FormActivate();
    // Both boxes follow the one background colour of the viewer. The second box is brought up to
    // date by FormActivate, not by the choice made in the first.
    QCOMPARE(box2->selected(), box1->colorAt(teal));
}

void TestReading::fontColourDialog() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    QList<QColor> offered;
    // An empty optional stands for a cancelled dialog. The prompt below returns whatever this
    // holds at the moment of the click.
    std::optional<QColor> answer;
    // Replaces the colour dialog, which would otherwise wait for a user. It also records the
    // colour the dialog would open with; the lambda refers to local variables, so it must not be
    // called after this test ends.
    r.main->setColorPrompt([&](const QColor& start) {
        offered.append(start);
        return answer;
    });
    // The viewer's progress signal serves as the sign of a load: no signal after the cancelled
    // prompt means that the page was not reloaded.
    QSignalSpy loads(r.viewer, &display::FrameViewer::progress);
    const QColor before = r.viewer->defFontColor();
    r.button("TeThemeSpeedB_FontColor")->click();
    QCOMPARE(r.viewer->defFontColor(), before);
    QCOMPARE(loads.count(), 0);

    answer = QColor(Qt::darkRed);
    r.button("TeThemeSpeedB_FontColor_M")->click();
    QCOMPARE(r.viewer->defFontColor(), QColor(Qt::darkRed));
    QVERIFY(loads.count() > 0);  // reloaded
    // Emptied so that the next check counts only the third click, which returns dark red again
    // although that is already the font colour.
    loads.clear();
    r.button("TeThemeSpeedB_FontColor")->click();
    QVERIFY(loads.count() > 0);  // reloaded with an unchanged colour too
    // Three clicks, three start colours: black before the cancelled choice, black again because
    // cancelling changed nothing, then dark red from the second click.
    QCOMPARE(offered, (QList<QColor>{QColor(Qt::black), QColor(Qt::black), QColor(Qt::darkRed)}));
}

void TestReading::progressFollowsLoad() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    auto* bar = r.main->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    QList<int> seen;
    // Qt calls slots in the order they were connected. This one is added after the window was
    // built, so it reads the bar after the connections made during construction have run.
    connect(r.viewer, &display::FrameViewer::progress, bar,
            [&](int, int) { seen.append(bar->value()); });
    r.select(1);
    // At least two reports are needed, or the first and the last value would be the same one.
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.first(), 0);
    QCOMPARE(seen.last(), 100);
    QCOMPARE(bar->value(), 100);
}

void TestReading::topicPageWriteFailure() {
    Library library;
    MessageCapture messages;
    Reader r(library);
    r.select(1);
    // Both values are kept from a topic that loaded properly, so the failed selection can be shown
    // to leave the reader's page and caption alone.
    const QString shownBefore = r.viewer->currentFile();
    const QString captionBefore = r.caption->text();
    // The temp folder goes away under the reader's feet.
    QVERIFY(QDir(r.window.temp.path()).removeRecursively());
    int node = -1;
    // Starts at 2 because node 1 is already selected, and selecting it again would raise no
    // change. Section nodes are passed over, since this test needs a node that writes the topic
    // page.
    for (int n = 2; n < r.model->nodeCount() && node < 0; ++n) {
        if (!display::TopicDisplay::sectionPage(r.text(n))) node = n;
    }
    r.select(node);
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Cannot create file %1.").arg(r.main->topicPageFile())});
    QCOMPARE(r.viewer->currentFile(), shownBefore);
    QCOMPARE(r.caption->text(), captionBefore);
}

void TestReading::missingDatabaseFolder() {
    Library library;
    // Removed before the window is built, so start-up runs without the folder as well.
    QVERIFY(library.remove(QStringLiteral("光盘SJK")));
    MessageCapture messages;
    Reader r(library);
    // Start-up alone must stay silent; the missing folder is reported only when a topic is
    // selected.
    QVERIFY(messages.messages.isEmpty());
    const QString shownBefore = r.viewer->currentFile();
    int node = -1;
    for (int n = 0; n < r.model->nodeCount() && node < 0; ++n) {
        if (!display::TopicDisplay::sectionPage(r.text(n))) node = n;
    }
    r.select(node);
    // One message for the failed selection, and it must name the full path of the folder.
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY2(messages.texts().at(0).contains(library.path() + QStringLiteral("光盘SJK")),
             qPrintable(messages.texts().at(0)));
    QCOMPARE(r.viewer->currentFile(), shownBefore);
    // No topic has been shown yet, so the caption is still the one the window starts with, the
    // same text as for the contents tab.
    QCOMPARE(r.caption->text(), QStringLiteral("目  录"));
}

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
