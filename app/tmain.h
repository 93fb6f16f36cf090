#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/temp_folder.h"
#include "library/library_paths.h"
#include "library/query.h"
#include "library/table_session.h"

class QAbstractItemView;
class QMenu;
class QTimer;

namespace Ui {
class TMain;
}

namespace display {
class ContentsModel;
class TopicDisplay;
}  // namespace display

namespace print {
class TopicPrinting;
}

namespace app {

class DesktopOpener;
class NamedColorBox;
class PageTools;
class SearchPages;
class TAbout;

// The reader's main window. Its handlers are wiring: each reads the widgets
// and hands the work to a unit that can be tested alone.
class TMain : public QWidget {
    Q_OBJECT
public:
    // What the window takes from its surroundings; tests put in their own.
    struct Environment {
        library::LibraryPaths paths = library::LibraryPaths::forApplication();
        std::function<QString()> tempFolder;  // empty: the private per-user folder
        std::function<int()> screenWidth;     // empty: the primary screen's width
        // The hidden search pages get their controls when buildHiddenPages()
        // runs or a page shows, rather than with the window.
        bool hiddenPagesLater = false;
    };

    explicit TMain(Environment environment, QWidget* parent = nullptr);
    ~TMain() override;

    Ui::TMain* ui() const { return m_ui.get(); }
    void buildHiddenPages();
    QTimer* Timer1() const { return m_timer1; }
    QMenu* suiPopupMenu2() const { return m_popup; }
    display::ContentsModel* contentsModel() const { return m_contents; }
    const QString& tempFolder() const { return m_tempFolder.path(); }
    QString topicPageFile() const;
    void setAbout(TAbout* about) { m_about = about; }
    print::TopicPrinting* printing() const { return m_printing.get(); }
    DesktopOpener* desktopOpener() const { return m_opener; }
    PageTools* pageTools() const { return m_pageTools; }

    // Handlers of the window, named after the events they serve. What each
    // toolbar handler does in plain words, and the buttons that fire it,
    // stand in the commands table (window_commands.cpp).
    void FormCreate();
    void FormActivate();
    void Timer1Timer();
    void B800Click();
    void B1024Click();
    void SpeedButton25Click();
    void SpeedButton24Click();
    void SpeedButton23Click();
    void TeThemeSpeedButton23Click();
    void Label10Click();
    // The selected node's text and its parent's (none for a top-level node).
    void RzTreeView1Change(const QByteArray& text, const std::optional<QByteArray>& parentText);
    void TeThemeSpeedB_ForeClick();
    void TeThemeSpeedB_BackClick();
    void RzPageControl1Click();
    void SpeedButton0Click();
    void TeThemeSpeedB_CopyClick();
    void MenuItem_CopyClick();
    void N_SelectAllClick();
    void suiColorBox1Change();
    void suiColorBox2Change();
    void TeThemeSpeedB_FontColorClick();
    void FrameViewerProgress(int stage, int percentDone);
    void SpeedButton8Click();
    void TeThemeSpeedButton5Click();
    void TeThemeSpeedB_SearchTitleClick();
    void TeThemeSpeedB_SearchContentClick();
    // `row` gained or lost the selection.
    void ListV_SearchTitleSelectItem(int row);
    void ListV_ContentSelectItem(int row);
    SearchPages* searchPages() const { return m_search.get(); }

    // The colour the font-colour dialog opens with: the last one accepted.
    QColor fontDialogColor() const { return m_fontDialogColor; }
    // How the font-colour dialog is asked; tests answer it themselves.
    void setColorPrompt(std::function<std::optional<QColor>(const QColor&)> prompt);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildWindow();
    void connectHandlers();
    void connectSearchHandlers();
    void applyToolbarLayoutRule();
    void setPageCaption(const QString& text);
    void focusTree();
    void loadContentsTree();
    void setBackgroundFrom(const NamedColorBox* box);
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, void (TMain::*handler)());
    void onSelectionChange(QAbstractItemView* list, void (TMain::*handler)(int));

    std::unique_ptr<Ui::TMain> m_ui;
    Environment m_env;
    library::TableSession m_session;
    library::Query m_query1;
    library::Query m_qrSearchTitle;
    library::Query m_qrSearchContent;
    display::ContentsModel* m_contents = nullptr;
    std::unique_ptr<display::TopicDisplay> m_topics;
    std::unique_ptr<SearchPages> m_search;
    std::unique_ptr<print::TopicPrinting> m_printing;
    PageTools* m_pageTools = nullptr;
    QTimer* m_timer1 = nullptr;
    QMenu* m_popup = nullptr;
    TAbout* m_about = nullptr;
    DesktopOpener* m_opener = nullptr;
    TempFolder m_tempFolder;
    QColor m_fontDialogColor = Qt::black;
    std::function<std::optional<QColor>(const QColor&)> m_colorPrompt;
    bool m_activatedOnce = false;
    // Since the load started or the progress bar was last painted at once.
    QElapsedTimer m_progressPainted;
    bool m_cameFromOutside = false;
};

}  // namespace app
