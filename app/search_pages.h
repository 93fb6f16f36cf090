#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "app/search_page.h"
#include "library/library_paths.h"
#include "search/content_search.h"
#include "search/title_search.h"

class QItemSelection;

namespace display {
class FrameViewer;
class TopicDisplay;
}  // namespace display

namespace app {

// The two search pages of the left pane, "检索标题" and "搜索内容": running a
// search into its result list and opening a listed result. The window's
// handlers call these and nothing else.
//
// The pages are hidden when the window first shows, so their controls may be
// made later: build() makes them (at the latest when a page shows) and then
// emits built(); until then a page's controls are null.
class SearchPages : public QObject {
    Q_OBJECT
public:
    enum Kind { Title, Content };

    // The window's widgets the pages use.
    struct Widgets {
        QWidget* titleSheet;
        QWidget* contentSheet;
        QWidget* before;               // comes before the pages' controls in the Tab order
        display::FrameViewer* viewer;  // shows the error notice when nothing is found
    };

    SearchPages(Widgets widgets, const library::LibraryPaths& paths, display::TopicDisplay& topics,
                library::Query& titleQuery, library::Query& contentQuery,
                std::function<void(const QString&)> setCaption, QObject* parent = nullptr);
    ~SearchPages() override;

    // Makes the controls of both pages; later calls do nothing.
    void build();
    const SearchPage& page(Kind kind) const { return m_pages[kind]; }

    void search(Kind kind);
    // Opens a result row of the page's list: the title search opens the first
    // matching record, the content search the last, highlighted with the
    // box's text.
    void openRow(Kind kind, int row);

    // The rows whose selection changed, those that lost it first, as the
    // open runs for both.
    static QList<int> changedRows(const QItemSelection& selected, const QItemSelection& deselected);

Q_SIGNALS:
    void built();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResults(Kind kind, search::ResultList results);

    Widgets m_widgets;
    library::LibraryPaths m_paths;
    display::TopicDisplay& m_topics;
    std::function<void(const QString&)> m_setCaption;
    search::TitleSearch m_titleSearch;
    search::ContentSearch m_contentSearch;
    std::array<SearchPage, 2> m_pages;
    bool m_built = false;
    // While a search selects its first row: the rows whose open waits until
    // the list is on screen.
    std::optional<QList<int>> m_heldOpens;
};

}  // namespace app
