#include "app/tmain.h"

#include <QAction>
#include <QColorDialog>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include "app/desktop_opener.h"
#include "app/error_display.h"
#include "app/message_box.h"
#include "app/page_tools.h"
#include "app/search_pages.h"
#include "app/tabout.h"
#include "app/window_accessible.h"
#include "app/window_commands.h"
#include "app/window_look.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "display/topic_display.h"
#include "library/contents_file.h"
#include "library/error.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "print/topic_printing.h"
#include "settings/product_settings.h"
#include "ui_tmain.h"

namespace app {

namespace names = library::names;

namespace {

// Compared with "greater than": 32000 characters are copied at once, 32001 bring up the question
// first.
constexpr int kCopyWarningThreshold = 32000;
constexpr int kLargeToolbarHeight = 56;
constexpr int kCompactToolbarHeight = 45;
constexpr int kCompactScreenWidth = 800;

// The page caption, and whether the stepping commands can be used, that each
// tab of the left pane sets when the reader clicks it.
struct TabState {
    const char* caption;
    bool stepping;
};
// Indexed by the current page of RzPageControl1, so the rows must stay in tab order. A tab added
// without a row here is ignored by RzPageControl1Click.
constexpr TabState kTabStates[] = {
    {"目  录", true},
    {"检  索", false},
    {"搜  索", false},
};

}  // namespace

// Members are initialised in their declaration order, whatever this list says, so m_session
// belongs before the three queries that take it.
TMain::TMain(Environment environment, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TMain>()),
      m_env(std::move(environment)),
      m_query1(m_session),
      m_qrSearchTitle(m_session),
      m_qrSearchContent(m_session) {
    WindowAccessible::install();
    buildWindow();
    // Needs the timer, menu and helpers buildWindow made. It also has to come before build(), so
    // that the listener for SearchPages::built is in place when the search controls appear.
    connectHandlers();
    if (!m_env.hiddenPagesLater) m_search->build();
    // Guarded because an exception leaving the constructor would destroy the window. A failure
    // inside FormCreate skips only its remaining steps: an unreadable contents file, for instance,
    // leaves the intro page unopened.
    ErrorDisplay::guard(this, [this] { FormCreate(); });
}

// Needed only when the environment set hiddenPagesLater. Until it runs, the search pages have no
// controls and connectSearchHandlers has not been called.
void TMain::buildHiddenPages() { m_search->build(); }

TMain::~TMain() = default;

QString TMain::topicPageFile() const { return m_tempFolder.topicPageFile(); }

void TMain::buildWindow() {
    m_ui->setupUi(this);
    WindowLook::apply(*m_ui);

    m_contents = new display::ContentsModel(this);
    m_contents->setNodeIcon(WindowLook::treeNodeIcon());
    m_ui->RzTreeView1->setContentsModel(m_contents);
    m_ui->RzTreeView1->setIndentation(19);

    m_ui->RzSplitter1->setPane1(m_ui->Panel2);
    m_ui->RzSplitter1->setPane2(m_ui->Panel5);
    m_ui->RzSplitter1->setPosition(217);

    m_ui->FrameViewer2->setLibrary(m_env.paths);
    m_ui->FrameViewer1->setLibrary(m_env.paths);
    m_ui->FrameViewer1->hide();
    // The toolbar area never shows its tab strip, so Tab passes over it.
    m_ui->PageControl2->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_ui->PageControl2->setFocusPolicy(Qt::NoFocus);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(2000);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("suiPopupMenu2"));
    auto* copy = m_popup->addAction(QStringLiteral("复制"));
    copy->setObjectName(QStringLiteral("MenuItem_Copy"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto* selectAll = m_popup->addAction(QStringLiteral("全选"));
    selectAll->setObjectName(QStringLiteral("N_SelectAll"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    m_topics = std::make_unique<display::TopicDisplay>(m_env.paths, *m_ui->FrameViewer2,
                                                       *m_ui->DBMemo1, m_query1);
    m_search =
        std::make_unique<SearchPages>(SearchPages::Widgets{m_ui->TabSheet12, m_ui->TabSheet13,
                                                           m_ui->RzTreeView1, m_ui->FrameViewer2},
                                      m_env.paths, *m_topics, m_qrSearchTitle, m_qrSearchContent,
                                      [this](const QString& text) { setPageCaption(text); });
    m_opener =
        new DesktopOpener([this](const QString& text) { MessageBox::error(this, text); }, this);
    m_printing = std::make_unique<print::TopicPrinting>(print::TopicPrinting::Environment{
        m_ui->FrameViewer2, m_ui->FrameViewer1, [this] { return topicPageFile(); },
        [this](const QString& text) { MessageBox::information(this, text); },
        [this] { ErrorDisplay::guard(this, [this] { TeThemeSpeedButton5Click(); }); },
        [this](const QString& text) { ErrorDisplay::show(this, text); }});
    m_pageTools = new PageTools(*this, *m_ui->FrameViewer2, *m_ui->Panel4Layout, *m_ui->StsNotes);

    m_ui->RzPageControl1->tabBar()->installEventFilter(this);
    m_ui->Label10->installEventFilter(this);
    if (auto* app = qGuiApp) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive) m_cameFromOutside = true;
                });
    }
}

// The lambda takes no arguments, so whatever the signal carries, such as the checked state of
// clicked, is dropped. Handlers read the current state from the widgets instead.
template <class Sender, class Signal>
void TMain::on(Sender* sender, Signal signal, void (TMain::*handler)()) {
    // Every handler reaches the reader's errors through the one display.
    connect(sender, signal, this,
            [this, handler] { ErrorDisplay::guard(this, [&] { (this->*handler)(); }); });
}

// The list must have its model already: setModel gives a view a new selection model, and a
// connection to the former one would stay silent. Moving from row 2 to row 5 calls the handler for
// both rows.
void TMain::onSelectionChange(QAbstractItemView* list, void (TMain::*handler)(int)) {
    // Each row that lost or gained the selection gets its own call.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, handler](const QItemSelection& selected, const QItemSelection& deselected) {
                // The guard sits inside the loop, so an error on one row does not keep the next
                // row from its call.
                for (const int row : SearchPages::changedRows(selected, deselected))
                    ErrorDisplay::guard(this, [&] { (this->*handler)(row); });
            });
}

void TMain::connectHandlers() {
    Ui::TMain& u = *m_ui;
    // Both buttons of a command fire its one handler.
    for (const WindowCommand& command : WindowCommands::all()) {
        on(WindowCommands::largeButton(u, command), &QAbstractButton::clicked, command.handler);
        on(WindowCommands::compactButton(u, command), &QAbstractButton::clicked, command.handler);
    }
    connect(m_search.get(), &SearchPages::built, this, [this] { connectSearchHandlers(); });
    on(u.suiColorBox1, &NamedColorBox::colorChanged, &TMain::suiColorBox1Change);
    on(u.suiColorBox2, &NamedColorBox::colorChanged, &TMain::suiColorBox2Change);
    on(m_timer1, &QTimer::timeout, &TMain::Timer1Timer);
    on(m_popup->actions().at(0), &QAction::triggered, &TMain::MenuItem_CopyClick);
    on(m_popup->actions().at(1), &QAction::triggered, &TMain::N_SelectAllClick);

    // The handler gets the texts the tree's model holds, read once here.
    connect(u.RzTreeView1, &display::ContentsTree::currentNodeChanged, this, [this](int node) {
        if (node < 0 || node >= m_contents->nodeCount()) return;
        const library::ContentsNode& item = m_contents->node(node);
        std::optional<QByteArray> parentText;
        if (item.parent >= 0) parentText = m_contents->node(item.parent).text;
        ErrorDisplay::guard(this, [&] { RzTreeView1Change(item.text, parentText); });
    });
    connect(u.FrameViewer2, &display::FrameViewer::progress, this,
            [this](int stage, int percent) { FrameViewerProgress(stage, percent); });
}

void TMain::connectSearchHandlers() {
    struct Handlers {
        SearchPages::Kind kind;
        void (TMain::*search)();
        void (TMain::*selectItem)(int);
    };
    for (const auto& [kind, search, selectItem] :
         {Handlers{SearchPages::Title, &TMain::TeThemeSpeedB_SearchTitleClick,
                   &TMain::ListV_SearchTitleSelectItem},
          Handlers{SearchPages::Content, &TMain::TeThemeSpeedB_SearchContentClick,
                   &TMain::ListV_ContentSelectItem}}) {
        const SearchPage& page = m_search->page(kind);
        WindowLook::applySearchPage(page);
        on(page.button, &QAbstractButton::clicked, search);
        // The 1 x 1 default button of the page takes Enter in its edit.
        on(page.enter, &QAbstractButton::clicked, search);
        connect(page.edit, &QLineEdit::returnPressed, page.enter, &QAbstractButton::click);
        onSelectionChange(page.list, selectItem);
    }
}

// --- start-up and activation ---------------------------------------------------

void TMain::FormCreate() {
    // A temp folder that cannot be made private is reported and the run goes
    // on in a fresh one; only when none can be made is no topic page written,
    // rather than one in a folder others could reach.
    const auto warn = [this](const QString& refusal) { ErrorDisplay::show(this, refusal); };
    ErrorDisplay::guard(this, [&] {
        m_tempFolder = m_env.tempFolder
                           ? TempFolder::at(m_env.tempFolder(), TempFolder::currentUserId())
                           : TempFolder::forCurrentUser(warn);
    });
    m_tempFolder.setWarning(warn);
    m_session.addPassword(settings::ProductSettings::instance().tablePassword());
    WindowLook::applySkin(*this, m_env.paths.path(names::kSkinFile));

    const QRect desktop = QGuiApplication::primaryScreen()
                              ? QGuiApplication::primaryScreen()->geometry()
                              : QRect(0, 0, 800, 600);
    setGeometry(0, 0, desktop.right() + 1, desktop.bottom() + 1);
    move(0, 0);

    m_ui->FrameViewer2->setEnabled(true);
    m_ui->FrameViewer2->setPopupMenu(m_popup);
    m_ui->FrameViewer2->addActions(m_popup->actions());
    setWindowTitle(QStringLiteral("QuillmereV3.0"));
    m_ui->StsNotes->setCaption(settings::ProductSettings::instance().vendorLine());
    m_topics->setPageWriter([this](QByteArrayView page) {
        m_tempFolder.writePage(page);
        return m_tempFolder.topicPageFile();
    });

    loadContentsTree();
    m_ui->FrameViewer2->loadFile(m_env.paths.path(names::kIntroPage));
}

void TMain::loadContentsTree() {
    // Emptied first, so that a load that throws leaves an empty tree and not the entries of an
    // earlier one.
    m_contents->setNodes({});
    const library::LibraryPath path = m_env.paths.path(names::kContentsFile);
    library::ContentsFile::Contents result = library::ContentsFile::load(path);
    // A result can hold both nodes and an error. The nodes go into the tree before the error is
    // thrown, so the reader can use what could be read.
    m_contents->setContents(std::move(result.nodes));
    if (result.error) throw library::Error(*result.error);
}

bool TMain::event(QEvent* e) {
    // The first activation always runs FormActivate. After a switch to another program the flag is
    // set and the return is skipped; closing the about box leaves it unset, so FormActivate runs
    // again. An open modal window also makes the activation count as our own.
    if (e->type() == QEvent::WindowActivate) {
        // Coming back from another program is no activation of ours; coming
        // back from one of our own windows (about box, dialogs) is.
        const bool fromOutside =
            m_activatedOnce && m_cameFromOutside && QApplication::activeModalWidget() == nullptr;
        m_cameFromOutside = false;
        if (!fromOutside) {
            m_activatedOnce = true;
            ErrorDisplay::guard(this, [this] { FormActivate(); });
        }
    }
    return QWidget::event(e);
}

void TMain::FormActivate() {
    m_ui->PageControl2->tabBar()->setVisible(false);
    {
        // A change made by the program runs none of the tab handlers.
        const QSignalBlocker blocker(m_ui->RzPageControl1);
        m_ui->RzPageControl1->setCurrentIndex(0);
    }
    // Read once before either box is touched, so both boxes start from the same colour.
    const QColor background = m_ui->FrameViewer2->defBackground();
    m_ui->suiColorBox1->setSelected(background);
    m_ui->suiColorBox2->setSelected(background);
    // A second activation while the timer runs does not restart it.
    if (!m_timer1->isActive()) m_timer1->start();
    applyToolbarLayoutRule();
}

// The timer repeats by nature; stopping it here makes it fire once, two seconds after activation.
// It also lets the next FormActivate start it again.
void TMain::Timer1Timer() {
    applyToolbarLayoutRule();
    m_timer1->stop();
}

// The environment's width wins over the real screen. Only exactly 800 picks the compact toolbar;
// 1024, 799 and the 0 of a missing screen all get the large one.
void TMain::applyToolbarLayoutRule() {
    int width = 0;
    if (m_env.screenWidth) {
        width = m_env.screenWidth();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width = screen->size().width();
    }
    if (width == kCompactScreenWidth) {
        B800Click();
    } else {
        B1024Click();
    }
}

// Page and height have to change together, as each toolbar page has its own fixed height.
// B800Click does the same for the other page.
void TMain::B1024Click() {
    m_ui->PageControl2->setCurrentIndex(0);
    m_ui->PageControl2->setFixedHeight(kLargeToolbarHeight);
}

void TMain::B800Click() {
    m_ui->PageControl2->setCurrentIndex(1);
    m_ui->PageControl2->setFixedHeight(kCompactToolbarHeight);
}

// --- window commands -----------------------------------------------------------

void TMain::SpeedButton25Click() { close(); }

void TMain::SpeedButton24Click() {
    // Null until setAbout is called, which runReader does after the first paint; a click before
    // that does nothing. exec() returns only when the box is closed.
    if (m_about) m_about->exec();
}

void TMain::SpeedButton23Click() { m_opener->openHelpFile(m_env.paths.path(names::kHelpFile)); }

void TMain::TeThemeSpeedButton23Click() {
    m_opener->openHomePage(settings::ProductSettings::instance().homePage());
}

// --- topic display -------------------------------------------------------------

void TMain::setPageCaption(const QString& text) {
    // The caption sizes itself to its text.
    m_ui->Label7->setText(text);
    m_ui->Label7->setAccessibleName(text);
    m_ui->Label7->adjustSize();
}

// Loads the page straight into the viewer, past m_topics and the tree. The current node stays as
// it was, and the step buttons go on from there.
void TMain::Label10Click() {
    m_ui->FrameViewer2->loadFile(m_env.paths.path(names::kCompanyPage));
    setPageCaption(QStringLiteral("Varnholt介绍"));
}

void TMain::RzTreeView1Change(const QByteArray& text, const std::optional<QByteArray>& parentText) {
    // The raw GBK bytes go to the lookup and only the caption is converted. When showNode returns
    // false, the old caption stays.
    if (m_topics->showNode(text, parentText)) setPageCaption(library::Gbk::fromGbk(text));
}

// --- stepping and pane state -----------------------------------------------------

void TMain::focusTree() {
    // A tree that cannot take the focus makes no step; the reader is told.
    if (!m_ui->RzTreeView1->isVisible() || !m_ui->RzTreeView1->isEnabled()) {
        // Thrown before setCurrentNode is reached, so the current node and the page on display
        // stay unchanged.
        throw library::Error(QStringLiteral("Cannot focus a disabled or invisible window"));
    }
    m_ui->RzTreeView1->setFocus();
}

void TMain::TeThemeSpeedB_ForeClick() {
    const int n = m_ui->RzTreeView1->currentNode();
    if (n < 0) return;
    // Nodes are numbered in one flat sequence, whatever their depth. With 10 nodes, node 4 steps
    // to 5, while at node 9 the sum equals the count and the reader is told the end is reached.
    if (n + 1 == m_contents->nodeCount()) {
        MessageBox::information(this, QStringLiteral("已到达目录最底层"));
        return;
    }
    focusTree();
    // Nothing else is needed to show the topic: the tree's currentNodeChanged signal leads to
    // RzTreeView1Change.
    m_ui->RzTreeView1->setCurrentNode(n + 1);
}

void TMain::TeThemeSpeedB_BackClick() {
    const int n = m_ui->RzTreeView1->currentNode();
    if (n < 0) return;
    if (n == 0) {
        MessageBox::information(this, QStringLiteral("已到达目录最顶层"));
        return;
    }
    focusTree();
    m_ui->RzTreeView1->setCurrentNode(n - 1);
}

bool TMain::eventFilter(QObject* watched, QEvent* e) {
    // A click on the tab strip: the page changed at the press, the handler
    // runs at the release and sees the page just chosen.
    if (watched == m_ui->RzPageControl1->tabBar() && e->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // tabAt gives -1 for the empty part of the strip, so a click beside the tabs changes
        // neither caption nor buttons.
        if (mouse->button() == Qt::LeftButton &&
            m_ui->RzPageControl1->tabBar()->tabAt(mouse->position().toPoint()) >= 0) {
            ErrorDisplay::guard(this, [this] { RzPageControl1Click(); });
        }
    }
    // The click area on the header strip has no click of its own.
    if (watched == m_ui->Label10 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        m_ui->Label10->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
        // The label still receives the release when the mouse was dragged off it after the press.
        // The test against its rectangle turns that into a cancelled click.
        ErrorDisplay::guard(this, [this] { Label10Click(); });
    }
    // The base class returns false, so the tab bar and the label still get every event looked at
    // here.
    return QWidget::eventFilter(watched, e);
}

void TMain::RzPageControl1Click() {
    const int index = m_ui->RzPageControl1->currentIndex();
    if (index < 0 || index >= int(std::size(kTabStates))) return;
    setPageCaption(QString::fromUtf8(kTabStates[index].caption));
    // The stepping buttons of both layouts, also those of the one not showing.
    for (const WindowCommand& command : WindowCommands::all()) {
        if (!command.steps) continue;
        WindowCommands::largeButton(*m_ui, command)->setEnabled(kTabStates[index].stepping);
        WindowCommands::compactButton(*m_ui, command)->setEnabled(kTabStates[index].stepping);
    }
}

void TMain::SpeedButton0Click() {
    PercentSplitter* splitter = m_ui->RzSplitter1;
    // Works as a toggle with a threshold: 35 or 10 percent closes the pane to 0, while 0 or 9
    // opens it to 20. A pane dragged almost shut therefore counts as closed.
    splitter->setPercent(splitter->percent() >= 10 ? 0 : 20);
}

// --- viewer commands -----------------------------------------------------------

void TMain::TeThemeSpeedB_CopyClick() {
    // Only the size of the selection counts, so a negative length is treated like a positive one.
    // Any answer but Ok leaves the clipboard as it was.
    const int n = std::abs(m_ui->FrameViewer2->selectionLength());
    if (n > kCopyWarningThreshold &&
        MessageBox::warning(this,
                            QStringLiteral("Selection exceeds buffer size and may be truncated")) !=
            QMessageBox::Ok) {
        return;
    }
    m_ui->FrameViewer2->copySelection();
}

void TMain::MenuItem_CopyClick() { TeThemeSpeedB_CopyClick(); }

void TMain::N_SelectAllClick() {
    // With the focus in the viewer, the Ctrl+C that usually follows reaches the copy action, whose
    // shortcut works only there.
    m_ui->FrameViewer2->setFocus();
    m_ui->FrameViewer2->selectAll();
}

void TMain::setBackgroundFrom(const NamedColorBox* box) {
    // Only the viewer changes here. The other colour box keeps its old entry until FormActivate
    // sets both again.
    m_ui->FrameViewer2->setDefBackground(box->selected());
}

void TMain::suiColorBox1Change() { setBackgroundFrom(m_ui->suiColorBox1); }

void TMain::suiColorBox2Change() { setBackgroundFrom(m_ui->suiColorBox2); }

// A set prompt replaces the colour dialog and returns no value for "cancelled". Passing an empty
// function brings the dialog back.
void TMain::setColorPrompt(std::function<std::optional<QColor>(const QColor&)> prompt) {
    m_colorPrompt = std::move(prompt);
}

void TMain::TeThemeSpeedB_FontColorClick() {
    std::optional<QColor> chosen;
    if (m_colorPrompt) {
        chosen = m_colorPrompt(m_fontDialogColor);
    } else {
        QColorDialog dialog(m_fontDialogColor, this);
        dialog.setObjectName(QStringLiteral("ColorDialog1"));
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedColor();
    }
    if (!chosen) return;
    // Kept as the starting colour of the next choice; a cancelled one has already returned and
    // changes nothing.
    m_fontDialogColor = *chosen;
    m_ui->FrameViewer2->setDefFontColor(*chosen);
    // The page on display is loaded again so that it is drawn with the new default colour.
    m_ui->FrameViewer2->reload();
}

void TMain::FrameViewerProgress(int stage, int percentDone) {
    // A load runs without the event loop and the bar paints itself at once
    // at every step. A long load shows its steps, at most one a frame; a
    // load done within a frame shows its bar with the page, as painting it
    // at every step would cost more than the load.
    constexpr qint64 kFrameMs = 16;
    if (stage == display::FrameViewer::LoadStarting) m_progressPainted.start();
    QProgressBar* bar = m_ui->ProgressBar;
    // Starting at 0 ms, a step at 5 ms only stores its value, one at 17 ms paints and restarts the
    // clock, and one at 20 ms is again too early. A clock never started is invalid, and then the
    // step paints.
    if (m_progressPainted.isValid() && m_progressPainted.elapsed() < kFrameMs) {
        // With updates off, setValue cannot paint at once. Turning them on again queues an
        // ordinary repaint, which is done when the event loop next runs.
        bar->setUpdatesEnabled(false);
        bar->setValue(percentDone);
        bar->setUpdatesEnabled(true);
        return;
    }
    m_progressPainted.start();
    bar->setValue(percentDone);
    // repaint() draws immediately; update() would wait for the event loop, which does not run
    // during a load.
    bar->repaint();
}

// --- searches ------------------------------------------------------------------

void TMain::TeThemeSpeedB_SearchTitleClick() { m_search->search(SearchPages::Title); }

void TMain::TeThemeSpeedB_SearchContentClick() { m_search->search(SearchPages::Content); }

void TMain::ListV_SearchTitleSelectItem(int row) { m_search->openRow(SearchPages::Title, row); }

void TMain::ListV_ContentSelectItem(int row) { m_search->openRow(SearchPages::Content, row); }

// --- printing and preview --------------------------------------------------------

void TMain::SpeedButton8Click() { m_printing->preview(this); }

// Reached from two toolbar buttons and also from the callback buildWindow handed to m_printing, so
// it must not rely on a button having been clicked.
void TMain::TeThemeSpeedButton5Click() { m_printing->print(this); }

}  // namespace app
