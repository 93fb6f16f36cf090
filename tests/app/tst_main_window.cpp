// The main window as the reader meets it: its components, start-up, the
// toolbar layout rule, activation and the window's own commands.

#include <sys/stat.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "app/glyph_status.h"
#include "app/percent_splitter.h"
#include "app/tabout.h"
#include "app/theme_speed_button.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "display/topic_display.h"
#include "library/library_names.h"
#include "settings/product_settings.h"
#include "tests/pipe_watchdog.h"
#include "ui_tmain.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::Window;

// The slots that open a window build three locals in the same order: the Library, then the
// MessageCapture, then the Window. C++ destroys them in reverse, so the window goes first and
// neither the capture nor the book's folder vanishes under it. A new test should keep that order.
// Each data row runs its slot afresh, so no window state carries over from one row to the next.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void components_data();
    void components();
    void toolbarLayoutRule_data();
    void toolbarLayoutRule();
    void timerFiresOnceAfterActivation();
    void secondActivationDoesNotRestartTimer();
    void activationResetsLeftPane();
    void startUpOnSampleBook();
    void missingFileAtStartUp_data();
    void missingFileAtStartUp();
    void missingFileOnSelection_data();
    void missingFileOnSelection();
    void aboutBox();
    void hintsShownWhereSwitchedOn_data();
    void hintsShownWhereSwitchedOn();
    void fontsTheFormNames_data();
    void fontsTheFormNames();
    void exitClosesWindow();
    void toolbarByKeyboard();
};

// Qt Test calls this once before the first test, so the substitutions are in place before a window
// or an expected font is made. fontsTheFormNames() builds its fonts from the same Windows family
// names and relies on this.
void TestMainWindow::initTestCase() { app::WindowLook::installFontSubstitutions(); }

// One row describes one widget. The name is both the object name that components() looks up and
// the row's tag, so renaming a widget breaks its row, and a single widget can be run alone, as in
// components:Label9.
void TestMainWindow::components_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QRect>("geometry");  // an empty part is not checked

    // The strings arrive as plain char pointers and are decoded as UTF-8, since the captions are
    // Chinese. Leaving out the last argument gives a null rectangle.
    auto row = [](const char* name, const char* kind, const char* caption, const char* hint,
                  QRect geometry = {}) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(kind)
                            << QString::fromUtf8(caption) << QString::fromUtf8(hint) << geometry;
    };
    using R = QRect;
    // Large toolbar layout.
    row("TeThemeSpeedButton20", "app::ThemeSpeedButton", "目  录", "目  录", R(2, 2, 49, 41));
    // Rectangles are x, y, width and height relative to the widget's parent. This one starts at x
    // 56 and, being 49 wide, covers pixels 56 to 104.
    row("TeThemeSpeedB_Back", "app::ThemeSpeedButton", "后 退", "后 退", R(56, 2, 49, 41));
    row("TeThemeSpeedB_Fore", "app::ThemeSpeedButton", "前 进", "前 进", R(106, 2, 49, 41));
    // Caption and hint are separate columns because they can differ: here the button says one
    // thing and its tooltip a longer one. The accessible name is then expected to follow the
    // caption.
    row("TeThemeSpeedButton23", "app::ThemeSpeedButton", "预 览", "打印预览", R(160, 2, 49, 41));
    row("TeThemeSpeedButton26", "app::ThemeSpeedButton", "打 印", "打印当前文档",
        R(211, 2, 49, 41));
    row("TeThemeSpeedB_Copy", "app::ThemeSpeedButton", "复 制", "复 制", R(263, 2, 49, 41));
    // An empty hint is checked too: the tooltip of this button must be empty.
    row("TeThemeSpeedB_FontColor", "app::ThemeSpeedButton", "字体颜色", "", R(314, 2, 63, 41));
    row("TeThemeSpeedButton21", "app::ThemeSpeedButton", "帮  助", "帮  助", R(514, 2, 49, 41));
    row("TeThemeSpeedButton4", "app::ThemeSpeedButton", "关 于", "关 于", R(565, 2, 49, 41));
    row("TeThemeSpeedButton24", "app::ThemeSpeedButton", "主  页", "", R(615, 2, 49, 41));
    row("TeThemeSpeedButton22", "app::ThemeSpeedButton", "退 出", "退 出", R(716, 2, 43, 41));
    // A box without caption text but with a hint: its accessible name is expected to be the hint.
    row("suiColorBox1", "app::NamedColorBox", "", "背景颜色", R(384, 18, 124, 21));
    row("Label9", "QLabel", "面板颜色", "", R(384, 1, 126, 13));
    row("RzBorder2", "app::BorderSeparator", "", "", R(41, 0, 14, 47));
    row("RzBorder3", "app::BorderSeparator", "", "", R(151, 0, 8, 41));
    row("RzBorder4", "app::BorderSeparator", "", "", R(256, 0, 8, 41));
    row("RzBorder9", "app::BorderSeparator", "", "", R(374, 0, 8, 41));
    // Compact toolbar layout.
    row("TeThemeSpeedButton11", "app::ThemeSpeedButton", "目录", "目  录", R(0, 2, 32, 32));
    // Texts are compared exactly, inner spaces included. Back and Fore keep the spaced caption in
    // this layout, while the contents, preview and copy buttons drop the spaces from the caption
    // and keep them in hints where shown.
    row("TeThemeSpeedB_Back_M", "app::ThemeSpeedButton", "后 退", "后 退", R(35, 2, 32, 32));
    row("TeThemeSpeedB_Fore_M", "app::ThemeSpeedButton", "前 进", "前 进", R(68, 2, 32, 32));
    row("TeThemeSpeedButton14", "app::ThemeSpeedButton", "预览", "打印预览", R(103, 2, 32, 32));
    row("TeThemeSpeedButton17", "app::ThemeSpeedButton", "打印", "打印当前文档", R(136, 2, 32, 32));
    row("TeThemeSpeedButton15", "app::ThemeSpeedButton", "复制", "复 制", R(170, 2, 32, 32));
    row("TeThemeSpeedB_FontColor_M", "app::ThemeSpeedButton", "字体颜色", "", R(203, 2, 63, 32));
    row("TeThemeSpeedButton7", "app::ThemeSpeedButton", "帮助", "帮  助", R(391, 2, 32, 32));
    row("TeThemeSpeedButton6", "app::ThemeSpeedButton", "关于", "关 于", R(424, 2, 32, 32));
    row("TeThemeSpeedButton9", "app::ThemeSpeedButton", "主页", "", R(457, 2, 32, 32));
    row("TeThemeSpeedButton8", "app::ThemeSpeedButton", "退出", "退 出", R(523, 2, 32, 32));
    row("suiColorBox2", "app::NamedColorBox", "", "背景颜色", R(272, 18, 115, 21));
    row("Label12", "QLabel", "面板颜色", "", R(270, 1, 113, 13));
    row("RzBorder6", "app::BorderSeparator", "", "", R(21, 0, 14, 47));
    row("RzBorder10", "app::BorderSeparator", "", "", R(261, 0, 8, 41));
    // Left pane.
    row("RzLabel2", "QLabel", "目  录", "", R(59, 1, 68, 22));
    // This label and the next have the same rectangle. That is no clash in the table, because each
    // position is measured in the label's own parent.
    row("RzLabel3", "QLabel", "检索标题", "", R(50, 1, 88, 22));
    row("RzLabel1", "QLabel", "搜索内容", "", R(50, 1, 88, 22));
    // With neither caption nor hint, as here, the accessible name is not checked at all.
    row("E_SearchTitle", "QLineEdit", "", "", R(8, 10, 137, 21));
    row("E_SearchContent", "QLineEdit", "", "", R(8, 10, 137, 21));
    row("TeThemeSpeedB_SearchTitle", "app::ThemeSpeedButton", "", "在目录中搜索(大小写敏感)",
        R(144, 11, 49, 23));
    row("TeThemeSpeedB_SearchContent", "app::ThemeSpeedButton", "", "在内容中搜索(大小写敏感)",
        R(144, 8, 49, 24));
    // One pixel by one pixel is still a real size, so the rectangle is not null and the position
    // of these two buttons is compared.
    row("Button2", "QPushButton", "", "", R(128, 8, 1, 1));
    row("Button3", "QPushButton", "", "", R(104, 0, 1, 1));
    row("Memo_SearchTitle", "display::DataMemo", "", "", R(0, 0, 89, 25));
    row("Memo_searchContent", "display::DataMemo", "", "", R(0, 0, 89, 25));
    // The explicit {} leaves the geometry out, but the widget must still exist, have this class
    // and show no tooltip.
    row("RzTreeView1", "display::ContentsTree", "", "", {});
    row("ListV_SearchTitle", "app::ResultListView", "", "", {});
    row("ListV_Content", "app::ResultListView", "", "", {});
    // Header strip, page area and status bar.
    row("Label10", "QLabel", "", "", R(656, 0, 169, 57));
    // This is the caption of a freshly built window. Clicking a tab of the left pane changes it,
    // as activationResetsLeftPane() shows, so the row holds only because nothing is clicked first.
    row("Label7", "QLabel", "目  录", "", {});
    row("FrameViewer2", "display::FrameViewer", "", "", {});
    row("FrameViewer1", "display::FrameViewer", "", "", {});
    row("DBMemo1", "display::DataMemo", "", "", {});
    row("RzSplitter1", "app::PercentSplitter", "", "", {});
    row("RzMarqueeStatus1", "app::MarqueeStatus", "", "", {});
    row("RzClockStatus1", "app::ClockStatus", "", "", {});
    row("ProgressBar", "QProgressBar", "", "", {});
    row("StsNotes", "app::GlyphStatus", "", "", {});
}

// The window is built but never shown or activated, so the values compared are those set during
// construction.
void TestMainWindow::components() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QRect, geometry);

    Library library;
    MessageCapture messages;
    Window window(library);
    QWidget* w = window.main->findChild<QWidget*>(name);
    // On failure the macro returns from the function, which keeps the null pointer from being used
    // below.
    QVERIFY2(w, qPrintable(name));
    // className() gives the most derived class that has its own meta-object, with its namespace.
    // Replacing a widget by a subclass therefore fails the row, even though findChild and the
    // casts would still accept it.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QCOMPARE(button->text(), caption);
    } else if (auto* label = qobject_cast<QLabel*>(w); label && kind == QLatin1String("QLabel")) {
        // The test on kind limits this to plain labels. A widget of a class derived from QLabel
        // would pass the cast as well, but its row is not meant to fix its text.
        QCOMPARE(label->text(), caption);
    }
    QCOMPARE(w->toolTip(), hint);
    // QRect counts as null when width and height are both 0, which is what a default-built one
    // has.
    if (!geometry.isNull()) QCOMPARE(w->geometry(), geometry);
    // Screen readers find every control by a name of its own.
    if (!caption.isEmpty() || !hint.isEmpty()) {
        // The caption wins over the hint. A search button with an empty caption must use its hint
        // as its name, while the preview button must use the short caption and not the longer
        // tooltip.
        QCOMPARE(w->accessibleName(), caption.isEmpty() ? hint : caption);
    }
}

// The rule is not a threshold: only a width of exactly 800 among these rows gives page 1 and
// height 45. The narrower 640 gets the same page 0 and height 56 as 1024 and 1280.
void TestMainWindow::toolbarLayoutRule_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("height");
    QTest::newRow("640") << 640 << 0 << 56;
    QTest::newRow("800") << 800 << 1 << 45;
    QTest::newRow("1024") << 1024 << 0 << 56;
    QTest::newRow("1280") << 1280 << 0 << 56;
}

void TestMainWindow::toolbarLayoutRule() {
    QFETCH(int, screenWidth);
    QFETCH(int, page);
    QFETCH(int, height);
    Library library;
    MessageCapture messages;
    // The window starts at a width whose page differs from the expected one, so the second
    // activation has to change something. The 800 row starts at 1024 on page 0 and must move to 1;
    // the other rows start at 800 on page 1 and must move back to 0.
    Window window(library, screenWidth == 800 ? 1024 : 800);
    auto* toolbar = window.main->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    window.main->FormActivate();
    window.width = screenWidth;
    // The activation that follows a change of screen width applies it.
    window.main->FormActivate();
    QCOMPARE(toolbar->currentIndex(), page);
    QCOMPARE(toolbar->height(), height);
    // The toolbar area shows its buttons and no tab strip.
    window.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
    // isHidden() asks whether the strip itself was hidden. A negated isVisible() would also hold
    // if only some parent were hidden, and so would prove less.
    QVERIFY(toolbar->tabBar()->isHidden());
    QCOMPARE(toolbar->currentWidget()->geometry().top(), 0);
}

void TestMainWindow::timerFiresOnceAfterActivation() {
    Library library;
    MessageCapture messages;
    Window window(library, 1024);
    auto* toolbar = window.main->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    // The spy is attached before the activation that starts the timer, so no firing can be missed.
    QSignalSpy fired(window.main->Timer1(), &QTimer::timeout);
    window.main->FormActivate();
    QCOMPARE(window.main->Timer1()->interval(), 2000);
    QVERIFY(window.main->Timer1()->isActive());
    // At 1024 the activation itself chooses page 0, which makes the later move to page 1 visible.
    QCOMPARE(toolbar->currentIndex(), 0);
    // The rule runs again when the timer fires.
    window.width = 800;
    // There is no second activation after the width changes, so only the timer can bring page 1.
    // The timer is due 2000 ms after activation, and 3000 leaves a second to spare on a slow
    // machine.
    QVERIFY(fired.wait(3000));
    QCOMPARE(toolbar->currentIndex(), 1);
    QCOMPARE(toolbar->height(), 45);
    QVERIFY(!window.main->Timer1()->isActive());
    // The extra wait is longer than one whole interval, so a repeating timer would have fired
    // again and raised the count to 2.
    QTest::qWait(2300);
    QCOMPARE(fired.count(), 1);
}

void TestMainWindow::secondActivationDoesNotRestartTimer() {
    Library library;
    MessageCapture messages;
    Window window(library);
    QSignalSpy fired(window.main->Timer1(), &QTimer::timeout);
    window.main->FormActivate();
    // Half of the 2000 ms interval passes before the second activation, leaving about 1000 ms. The
    // limit of 1500 below lies between that and the 2000 of a restarted timer.
    QTest::qWait(1000);
    window.main->FormActivate();
    // Still counting from the first activation: a restart would leave about
    // 2000 ms to go.
    QVERIFY2(window.main->Timer1()->remainingTime() <= 1500,
             qPrintable(QString::number(window.main->Timer1()->remainingTime())));
    QVERIFY(fired.wait(3000));
    // A separate countdown begun by the second activation would end about 1000 ms after the first
    // firing. Waiting 1500 covers it, so the count of 1 rules out a second firing as well as a
    // restart.
    QTest::qWait(1500);
    QCOMPARE(fired.count(), 1);
}

void TestMainWindow::activationResetsLeftPane() {
    Library library;
    MessageCapture messages;
    Window window(library);
    window.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
    auto* pages = window.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    auto* caption = window.main->findChild<QLabel*>(QStringLiteral("Label7"));
    // Back is taken from the large layout and Fore from the compact one, so the test reaches the
    // buttons of both, whichever is on screen.
    auto* back = window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedB_Back"));
    auto* fore = window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedB_Fore_M"));
    QTabBar* tabs = pages->tabBar();
    // A real mouse click is used, because setting the page index from code need not take the same
    // path as a reader's click.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(caption->text(), QStringLiteral("检  索"));
    QVERIFY(!back->isEnabled());

    // The window becomes active again, as after closing the about box.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
    // and be sent a second time further down.
    QApplication::sendEvent(window.main.get(), &activate);
    QCOMPARE(pages->currentIndex(), 0);
    // Activation returns the pane to page 0 but is expected to leave the caption alone: it still
    // has the text that the click on tab 1 gave it.
    QCOMPARE(caption->text(), QStringLiteral("检  索"));
    QVERIFY(!back->isEnabled());
    QVERIFY(!fore->isEnabled());

    // Coming back from another program is no activation of the window.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // The signal is emitted by hand to imitate the program losing the foreground. The window has
    // to remember it, because the activation event sent next is the same one as above, yet this
    // time tab 2 must stay open instead of falling back to 0.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QApplication::sendEvent(window.main.get(), &activate);
    QCOMPARE(pages->currentIndex(), 2);
}

void TestMainWindow::startUpOnSampleBook() {
    Library library;
    MessageCapture messages;
    Window window(library);
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(window.main->windowTitle(), QStringLiteral("QuillmereV3.0"));
    auto* viewer = window.main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    // Only the end of the path is compared, since the folder in front of it belongs to this run's
    // Library.
    QVERIFY(viewer->currentFile().endsWith(QStringLiteral("软件介绍.htm")));
    QVERIFY(!viewer->plainText().isEmpty());
    // The introduction sends the reader to the search tabs by the names they show.
    auto* tabs = window.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    // The page must name each tab in curly quotation marks exactly as the tab is labelled, so
    // renaming a tab means changing the introduction too.
    for (const int tab : {1, 2}) {
        const QString named = QStringLiteral("“%1”").arg(tabs->tabText(tab));
        QVERIFY2(viewer->plainText().contains(named), qPrintable(named));
    }
    QCOMPARE(window.main->findChild<QLabel*>(QStringLiteral("Label7"))->text(),
             QStringLiteral("目  录"));
    auto* tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    // Only the three sections show: all collapsed, nothing selected.
    QCOMPARE(tree->visibleRowCount(), 3);
    // Together with the 3 visible rows this shows that the nodes are loaded but folded away: over
    // 40 exist in the model.
    QVERIFY(tree->contentsModel()->nodeCount() > 40);
    // A node index of -1 stands for no selection.
    QCOMPARE(tree->currentNode(), -1);
    QVERIFY(!tree->isExpanded(0));
    // The expected text comes from the settings and not from a literal, so the test follows a
    // change of the vendor line.
    QCOMPARE(window.main->findChild<app::GlyphStatus*>(QStringLiteral("StsNotes"))->caption(),
             settings::ProductSettings::instance().vendorLine());
    // The window's temp folder ends in a slash, while the fixture's path does not, so the slash is
    // added for the comparison.
    QCOMPARE(window.main->tempFolder(), window.temp.path() + QLatin1Char('/'));
    // The left pane starts 217 wide and reports 26 percent.
    auto* splitter = window.main->findChild<app::PercentSplitter*>(QStringLiteral("RzSplitter1"));
    QCOMPARE(splitter->position(), 217);
    QCOMPARE(splitter->percent(), 26);
}

void TestMainWindow::missingFileAtStartUp_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("pipe");  // a named pipe stands in its place
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("treeFilled");
    // The %1 is filled with the library's path directly in front of the file name. Without the
    // contents file the tree has no rows.
    QTest::newRow("contents file") << QStringLiteral("多媒体目录.TXT") << false
                                   << QStringLiteral("Cannot open file %1多媒体目录.TXT.") << false;
    // The contents are read independently of this page, so the tree is filled although the page is
    // missing.
    QTest::newRow("introduction page")
        << QStringLiteral("Web/软件介绍.htm") << false
        << QStringLiteral("Can't locate file: %1Web/软件介绍.htm.") << true;
    // A pipe has no end, and no writer: the window comes up at once all the
    // same, with the error.
    QTest::newRow("contents file is a pipe")
        << QStringLiteral("多媒体目录.TXT") << true
        << QStringLiteral("Cannot open file %1多媒体目录.TXT.") << false;
    // The wording differs from the missing page: the name does exist, so the page is found but
    // cannot be opened.
    QTest::newRow("introduction page is a pipe")
        << QStringLiteral("Web/软件介绍.htm") << true
        << QStringLiteral("Cannot open file %1Web/软件介绍.htm.") << true;
}

void TestMainWindow::missingFileAtStartUp() {
    QFETCH(QString, removed);
    QFETCH(bool, pipe);
    QFETCH(QString, message);
    QFETCH(bool, treeFilled);
    Library library;
    // The file has to go before the pipe is made, because mkfifo() fails when the name is already
    // taken.
    QVERIFY(library.remove(removed));
    if (pipe) QCOMPARE(::mkfifo(QFile::encodeName(library.file(removed)).constData(), 0600), 0);
    // The watchdog and the message capture both have to exist before the window: its constructor
    // opens these files, so it is where a wait on the pipe or an error box would occur.
    test_support::PipeWatchdog watchdog(library.file(removed), 5);
    MessageCapture messages;
    Window window(library);
    // finish() must report false in each row, including those without a pipe, where nothing could
    // have waited.
    QVERIFY2(!watchdog.finish(), "the window waited for a writer to the pipe");
    // Comparing the whole list demands exactly one message. With a library path of /tmp/b/ the
    // first row expects "Cannot open file /tmp/b/多媒体目录.TXT."
    QCOMPARE(messages.texts(), QStringList{message.arg(library.path())});
    QCOMPARE(messages.messages.at(0).title, QStringLiteral("Quillmere"));
    QCOMPARE(messages.messages.at(0).icon, QMessageBox::Critical);
    auto* tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    QCOMPARE(tree->visibleRowCount() > 0, treeFilled);
    auto* viewer = window.main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    // No page is shown in any of the rows. When the contents file fails, the introduction is not
    // opened either, although it is still there.
    QVERIFY(viewer->currentFile().isEmpty());
    // The window is still there and works: the caption was set before.
    QCOMPARE(window.main->windowTitle(), QStringLiteral("QuillmereV3.0"));
}

void TestMainWindow::missingFileOnSelection_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QByteArray>("node");  // the node's text contains it; empty: a topic
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("pipe");  // a named pipe stands in its place
    // The empty node text makes the test pick the first node that is not a section, since a topic
    // is what needs the table.
    QTest::newRow("content table")
        << QStringLiteral("光盘SJK/TOC1.DB") << QByteArray()
        << QStringLiteral("Cannot find table %1光盘SJK/TOC1.DB.") << false;
    QTest::newRow("section page") << QStringLiteral("Web/基础篇.htm")
                                  << QByteArray(library::names::kSectionBasics)
                                  << QStringLiteral("Can't locate file: %1Web/基础篇.htm.")
                                  << false;
    QTest::newRow("section page is a pipe")
        << QStringLiteral("Web/基础篇.htm") << QByteArray(library::names::kSectionBasics)
        << QStringLiteral("Cannot open file %1Web/基础篇.htm.") << true;
}

// The paths in messages are the system's, '/' throughout, though the book
// names its files with '\'.
void TestMainWindow::missingFileOnSelection() {
    QFETCH(QString, removed);
    QFETCH(QByteArray, node);
    QFETCH(QString, message);
    QFETCH(bool, pipe);
    Library library;
    QVERIFY(library.remove(removed));
    if (pipe) QCOMPARE(::mkfifo(QFile::encodeName(library.file(removed)).constData(), 0600), 0);
    MessageCapture messages;
    Window window(library);
    // Start-up must succeed without the file: it is first needed when its node is selected.
    QVERIFY(messages.messages.isEmpty());
    const display::ContentsModel* model = window.main->contentsModel();
    int selected = -1;
    for (int n = 0; n < model->nodeCount() && selected < 0; ++n) {
        const QByteArray& text = model->node(n).text;
        // With no text given, the first node that has no section page is taken; otherwise the
        // first whose text contains the given bytes. The loop ends at that match.
        if (node.isEmpty() ? !display::TopicDisplay::sectionPage(text) : text.contains(node))
            selected = n;
    }
    // Without this check an unmatched name would pass -1 on to the tree, which means no selection,
    // and the test would fail later for a misleading reason.
    QVERIFY(selected >= 0);
    // Created only now because selecting the node is the step that could block on the pipe.
    test_support::PipeWatchdog watchdog(library.file(removed), 5);
    window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"))
        ->setCurrentNode(selected);
    QVERIFY2(!watchdog.finish(), "the page waited for a writer to the pipe");
    // No event loop runs between the selection and this line, so the error must be reported before
    // setCurrentNode() returns.
    QCOMPARE(messages.texts(), QStringList{message.arg(library.path())});
}

void TestMainWindow::aboutBox() {
    Library library;
    MessageCapture messages;
    Window window(library);
    // The box is a child of the window but lives on the stack. Declared after the window, it is
    // destroyed first and leaves the parent's list of children; otherwise the parent would try to
    // delete an object that is not on the heap.
    app::TAbout about(window.main.get());
    window.main->setAbout(&about);
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about.size(), QSize(580, 383));
    QVERIFY(about.findChildren<QAbstractButton*>().isEmpty());
    bool wasShown = false;
    // The timer has to be set before the click, because the modal box keeps click() from returning
    // until it is closed. The callback runs inside the box's own event loop, notes what it sees
    // and closes it.
    QTimer::singleShot(50, &about, [&] {
        wasShown = about.isVisible() && about.isModal();
        about.reject();
    });
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedButton4"))->click();
    QVERIFY(wasShown);
    QVERIFY(!about.isVisible());
}

// The rows that expect false are the buttons whose hint is empty in components_data(), taken from
// both layouts. The two others have a hint text.
void TestMainWindow::hintsShownWhereSwitchedOn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shows");
    QTest::newRow("font colour") << QStringLiteral("TeThemeSpeedB_FontColor") << false;
    QTest::newRow("font colour compact") << QStringLiteral("TeThemeSpeedB_FontColor_M") << false;
    QTest::newRow("home page") << QStringLiteral("TeThemeSpeedButton24") << false;
    QTest::newRow("home page compact") << QStringLiteral("TeThemeSpeedButton9") << false;
    QTest::newRow("print") << QStringLiteral("TeThemeSpeedButton26") << true;
    QTest::newRow("exit compact") << QStringLiteral("TeThemeSpeedButton8") << true;
}

void TestMainWindow::hintsShownWhereSwitchedOn() {
    QFETCH(QString, name);
    QFETCH(bool, shows);
    Library library;
    MessageCapture messages;
    Window window(library);
    auto* button = window.main->findChild<app::ThemeSpeedButton*>(name);
    // The switch is separate from the tooltip text, which components() checks, so a button can
    // fail here with a correct hint.
    QCOMPARE(button->showHint(), shows);
}

void TestMainWindow::fontsTheFormNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    // Main is the window's own object name, not a child's, which is why the test handles it
    // separately.
    QTest::newRow("window") << QStringLiteral("Main") << QStringLiteral("MS Sans Serif") << 11
                            << false;
    QTest::newRow("contents tree")
        << QStringLiteral("RzTreeView1") << QStringLiteral("MS Sans Serif") << 13 << false;
    QTest::newRow("contents band")
        << QStringLiteral("RzLabel2") << QStringLiteral("宋体") << 21 << true;
    QTest::newRow("page caption") << QStringLiteral("Label7") << QStringLiteral("宋体") << 19
                                  << true;
    QTest::newRow("compact colour label")
        << QStringLiteral("Label12") << QStringLiteral("黑体") << 11 << false;
    // The two layouts use different faces for their buttons: this one and the large button below
    // have the same 11 pixels but not the same family.
    QTest::newRow("compact button")
        << QStringLiteral("TeThemeSpeedButton11") << QStringLiteral("黑体") << 11 << false;
    QTest::newRow("large button") << QStringLiteral("TeThemeSpeedButton20")
                                  << QStringLiteral("MS Sans Serif") << 11 << false;
}

void TestMainWindow::fontsTheFormNames() {
    // Each widget shows the face its Windows family name stands for here, at
    // the form's pixel size.
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    Library library;
    MessageCapture messages;
    Window window(library);
    // findChild() searches only below the window and would never return the window itself.
    QWidget* widget = window.main->objectName() == name ? window.main.get()
                                                        : window.main->findChild<QWidget*>(name);
    QVERIFY(widget);
    QFont expected(family);
    expected.setPixelSize(pixels);
    expected.setBold(bold);
    // QFontInfo reports the font actually used, not the one asked for. Both sides go through the
    // same lookup, so the test also holds on a system without these Windows fonts, as long as both
    // end at the same face.
    const QFontInfo shown(widget->font());
    const QFontInfo named(expected);
    QCOMPARE(shown.family(), named.family());
    QCOMPARE(shown.pixelSize(), pixels);
    QCOMPARE(shown.bold(), bold);
    // The style name tells apart faces of one family that agree in size and boldness.
    QCOMPARE(shown.styleName(), named.styleName());
}

void TestMainWindow::exitClosesWindow() {
    Library library;
    MessageCapture messages;
    Window window(library);
    window.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
    // click() works on an enabled button even when its toolbar page is not the current one, so the
    // test does not depend on the screen width.
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedButton22"))->click();
    QVERIFY(!window.main->isVisible());
    // Leaving the program must not ask for confirmation or report anything.
    QVERIFY(messages.messages.isEmpty());
}

// Every command the toolbar shows is on the Tab round and Space presses it;
// a click on a button leaves the keyboard where it was.
void TestMainWindow::toolbarByKeyboard() {
    Library library;
    MessageCapture messages;
    Window window(library);
    app::TAbout about(window.main.get());
    window.main->setAbout(&about);
    window.main->show();
    // Being exposed is not enough here: QApplication::focusWidget() stays null until the window is
    // active, and the key presses below go to that widget.
    QVERIFY(QTest::qWaitForWindowActive(window.main.get()));
    auto* tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    tree->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tree);

    QSet<QString> shown;
    // isVisibleTo() leaves out buttons on the toolbar page that is not current, and disabled ones
    // are left out because Tab skips them.
    for (auto* button : window.main->findChildren<app::ThemeSpeedButton*>())
        if (button->isVisibleTo(window.main.get()) && button->isEnabled())
            shown.insert(button->objectName());
    // This keeps the comparison from passing on an empty set and ensures that the about button is
    // among those Tab must reach.
    QVERIFY(shown.contains(QStringLiteral("TeThemeSpeedButton4")));
    QSet<QString> reached;
    // Tab also stops at widgets that are not toolbar buttons, so more presses than buttons are
    // allowed. The limit of 60 ends the loop when some button is never reached, and the comparison
    // after it then names the difference.
    for (int i = 0; i < 60 && reached != shown; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* button = qobject_cast<app::ThemeSpeedButton*>(QApplication::focusWidget()))
            reached.insert(button->objectName());
    }
    QCOMPARE(reached, shown);

    auto* aboutButton = window.main->findChild<QWidget*>(QStringLiteral("TeThemeSpeedButton4"));
    // The loop has no limit of its own. It ends because the checks above have shown that the about
    // button is part of the Tab round.
    while (QApplication::focusWidget() != aboutButton)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    bool wasShown = false;
    QTimer::singleShot(50, &about, [&] {
        wasShown = about.isVisible();
        about.reject();
    });
    QTest::keyClick(aboutButton, Qt::Key_Space);
    QTRY_VERIFY(wasShown);

    // Closing the box need not have made the main window active again, and focus can only be
    // tested once it is.
    window.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.main.get()));
    tree->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    // Only one of the two contents buttons is on screen, depending on the layout chosen for the
    // screen width, and the click must go to that one.
    auto* contents = window.main->findChild<QWidget*>(QStringLiteral("TeThemeSpeedButton20"));
    if (!contents->isVisible())
        contents = window.main->findChild<QWidget*>(QStringLiteral("TeThemeSpeedButton11"));
    QTest::mouseClick(contents, Qt::LeftButton);
    // The toolbar buttons must accept focus from Tab but not from a click, or this would be the
    // button instead of the tree.
    QCOMPARE(QApplication::focusWidget(), tree);
    QVERIFY(messages.messages.isEmpty());
}

// The test class is declared in a .cpp file, so the moc output for it has to be included after the
// class for the program to link.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
