#include "app/search_pages.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QTableView>

#include "display/data_memo.h"
#include "display/frame_viewer.h"
#include "display/topic_display.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/query.h"
#include "search/highlighter.h"
#include "search/result_model.h"
#include "ui_search_content_page.h"
#include "ui_search_title_page.h"
#include "ui_tmain.h"

namespace app {

namespace names = library::names;

namespace {

constexpr int kTitleColumnWidth = 128;
constexpr int kLocationColumnWidth = 256;

// What the reader typed, as the library's bytes. A character GBK cannot
// write occurs nowhere in the book, so such a text finds nothing.
std::optional<QByteArray> typedBytes(const QLineEdit* box) {
    bool ok = false;
    QByteArray bytes = library::Gbk::toGbk(box->text(), &ok);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace

SearchPages::SearchPages(Ui::TMain& ui, const library::LibraryPaths& paths,
                         display::TopicDisplay& topics, library::Query& titleQuery,
                         library::Query& contentQuery,
                         std::function<void(const QString&)> setCaption, QObject* parent)
    : QObject(parent),
      m_ui(ui),
      m_paths(paths),
      m_topics(topics),
      m_titleQuery(titleQuery),
      m_contentQuery(contentQuery),
      m_setCaption(std::move(setCaption)),
      m_titleSearch(titleQuery, paths.path(names::kDatabaseFolder)),
      m_contentSearch(contentQuery, paths.path(names::kDatabaseFolder)),
      m_titleResults(new search::ResultModel(this)),
      m_contentResults(new search::ResultModel(this)) {
    // A page about to show gets its controls first.
    ui.TabSheet12->installEventFilter(this);
    ui.TabSheet13->installEventFilter(this);
}

SearchPages::~SearchPages() = default;

void SearchPages::build() {
    if (m_titlePage) return;
    m_titlePage = std::make_unique<Ui::SearchTitlePage>();
    m_titlePage->setupUi(m_ui.TabSheet12);
    m_contentPage = std::make_unique<Ui::SearchContentPage>();
    m_contentPage->setupUi(m_ui.TabSheet13);
    // Made after the window, the pages' controls would come last in the Tab
    // order; they belong in the left pane, after its tree.
    QWidget::setTabOrder(m_ui.RzTreeView1, m_titlePage->E_SearchTitle);
    QWidget::setTabOrder(m_titlePage->E_SearchTitle, m_titlePage->ListV_SearchTitle);
    QWidget::setTabOrder(m_titlePage->ListV_SearchTitle, m_contentPage->E_SearchContent);
    QWidget::setTabOrder(m_contentPage->E_SearchContent, m_contentPage->ListV_Content);
    for (const auto& [list, model] : {std::pair{m_titlePage->ListV_SearchTitle, m_titleResults},
                                      std::pair{m_contentPage->ListV_Content, m_contentResults}}) {
        list->setModel(model);
        // One line per row, like the list view of a report: rows of one
        // height are laid out without visiting them, however many there are.
        list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
        list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->setColumnWidth(0, kTitleColumnWidth);
        list->setColumnWidth(1, kLocationColumnWidth);
        // Enter in the list runs the page's search, as in its box.
        list->installEventFilter(this);
    }
    Q_EMIT built();
}

bool SearchPages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show &&
        (watched == m_ui.TabSheet12 || watched == m_ui.TabSheet13)) {
        build();
    }
    if (event->type() == QEvent::KeyPress && m_titlePage) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_titlePage->ListV_SearchTitle) {
                m_titlePage->Button2->click();
                return true;
            }
            if (watched == m_contentPage->ListV_Content) {
                m_contentPage->Button3->click();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<int> SearchPages::changedRows(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QList<int> rows;
    for (const QItemSelection* selection : {&deselected, &selected}) {
        for (const QItemSelectionRange& range : *selection) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                if (!rows.contains(row)) rows.append(row);
        }
    }
    return rows;
}

void SearchPages::showResults(search::ResultModel* model, QTableView* list,
                              search::ResultList results) {
    if (results.isEmpty()) {
        // Caption and focus stay as they were.
        m_ui.FrameViewer2->loadFile(m_paths.path(names::kErrorNoticePage));
        return;
    }
    model->setResults(std::move(results));
    list->setFocus();
    const QModelIndex first = model->index(0, 0);
    // Selecting the first row opens it through the list's selection handler.
    list->setCurrentIndex(first);
    list->scrollTo(first);
}

void SearchPages::searchTitles() {
    build();
    m_titleResults->clear();
    if (m_titlePage->E_SearchTitle->text().isEmpty()) return;
    const auto text = typedBytes(m_titlePage->E_SearchTitle);
    showResults(m_titleResults, m_titlePage->ListV_SearchTitle,
                text ? m_titleSearch.run(*text) : search::ResultList());
}

void SearchPages::searchContent() {
    build();
    m_contentResults->clear();
    if (m_contentPage->E_SearchContent->text().isEmpty()) return;
    const auto text = typedBytes(m_contentPage->E_SearchContent);
    showResults(m_contentResults, m_contentPage->ListV_Content,
                text ? m_contentSearch.run(*text) : search::ResultList());
}

void SearchPages::openRow(const search::ResultModel* model, int row, library::Query& query,
                          display::DataMemo& carrier, bool contentPage) {
    const search::ResultList& results = model->results();
    if (row < 0 || row >= results.size()) return;
    const QByteArray title = results.title(row).toByteArray();
    const QByteArray label = results.label(row).toByteArray();
    const QByteArray text = m_topics.chooseText(
        query, title, label,
        // The content search keeps the last matching record, the title search the first.
        contentPage ? library::RecordChoice::Match::Last : library::RecordChoice::Match::First);
    query.close();
    QByteArray page = m_topics.rewriteLinks(text);
    if (contentPage) {
        // The box as it reads now, not the text that made the list.
        if (const auto typed = typedBytes(m_contentPage->E_SearchContent))
            page = search::Highlighter::highlight(page, *typed);
    }
    m_topics.showPage(page, carrier, false);
    m_setCaption(library::Gbk::fromGbk(title));
}

void SearchPages::openTitleRow(int row) {
    build();
    openRow(m_titleResults, row, m_titleQuery, *m_titlePage->Memo_SearchTitle, false);
}

void SearchPages::openContentRow(int row) {
    build();
    openRow(m_contentResults, row, m_contentQuery, *m_contentPage->Memo_searchContent, true);
}

}  // namespace app
