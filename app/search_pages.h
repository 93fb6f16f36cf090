#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "library/library_paths.h"
#include "search/content_search.h"
#include "search/title_search.h"

class QLineEdit;
class QTableView;
class QItemSelection;

namespace Ui {
class TMain;
class SearchTitlePage;
class SearchContentPage;
}  // namespace Ui
namespace display {
class DataMemo;
class TopicDisplay;
}  // namespace display
namespace search {
class ResultModel;
}

namespace app {

// The two search pages of the left pane, "检索标题" and "搜索内容": running a
// search into its result list and opening a listed result. The window's
// handlers call these and nothing else.
//
// The pages are hidden when the window first shows, so their controls may be
// made later: build() makes them (at the latest when a page shows) and then
// emits built(); until then titlePage() and contentPage() are null.
class SearchPages : public QObject {
    Q_OBJECT
public:
    SearchPages(Ui::TMain& ui, const library::LibraryPaths& paths, display::TopicDisplay& topics,
                library::Query& titleQuery, library::Query& contentQuery,
                std::function<void(const QString&)> setCaption, QObject* parent = nullptr);
    ~SearchPages() override;

    // Makes the controls of both pages; later calls do nothing.
    void build();
    Ui::SearchTitlePage* titlePage() const { return m_titlePage.get(); }
    Ui::SearchContentPage* contentPage() const { return m_contentPage.get(); }

    void searchTitles();
    void searchContent();
    // Opens a result row of the title list (first matching record) or of the
    // content list (last matching record, highlighted with the box's text).
    void openTitleRow(int row);
    void openContentRow(int row);

    search::ResultModel* titleResults() const { return m_titleResults; }
    search::ResultModel* contentResults() const { return m_contentResults; }
    const search::ContentSearch& contentSearch() const { return m_contentSearch; }

    // The rows whose selection changed, those that lost it first, as the
    // open runs for both.
    static QList<int> changedRows(const QItemSelection& selected, const QItemSelection& deselected);

Q_SIGNALS:
    void built();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResults(search::ResultModel* model, QTableView* list, search::ResultList results);
    void openRow(const search::ResultModel* model, int row, library::Query& query,
                 display::DataMemo& carrier, bool contentPage);

    Ui::TMain& m_ui;
    std::unique_ptr<Ui::SearchTitlePage> m_titlePage;
    std::unique_ptr<Ui::SearchContentPage> m_contentPage;
    library::LibraryPaths m_paths;
    display::TopicDisplay& m_topics;
    library::Query& m_titleQuery;
    library::Query& m_contentQuery;
    std::function<void(const QString&)> m_setCaption;
    search::TitleSearch m_titleSearch;
    search::ContentSearch m_contentSearch;
    search::ResultModel* m_titleResults;
    search::ResultModel* m_contentResults;
};

}  // namespace app
