#include "app/search_pages.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

#include "app/asset_paths.h"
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

void takeControls(SearchPage& page, QLineEdit* edit, ThemeSpeedButton* button, QPushButton* enter,
                  QTableView* list, display::DataMemo* carrier, QLabel* band, QLabel* bandCaption) {
    page.edit = edit;
    page.button = button;
    page.enter = enter;
    page.list = list;
    page.carrier = carrier;
    page.band = band;
    page.bandCaption = bandCaption;
}

}  // namespace

SearchPages::SearchPages(Widgets widgets, const library::LibraryPaths& paths,
                         display::TopicDisplay& topics, library::Query& titleQuery,
                         library::Query& contentQuery,
                         std::function<void(const QString&)> setCaption, QObject* parent)
    : QObject(parent),
      m_widgets(widgets),
      m_paths(paths),
      m_topics(topics),
      m_setCaption(std::move(setCaption)),
      m_titleSearch(titleQuery, paths.path(names::kDatabaseFolder)),
      m_contentSearch(contentQuery, paths.path(names::kDatabaseFolder)) {
    SearchPage& title = m_pages[Title];
    title.sheet = widgets.titleSheet;
    title.bandPicture = AssetPaths::bandTitleSearch;
    title.results = new search::ResultModel(this);
    title.query = &titleQuery;
    title.run = [this](QByteArrayView text) { return m_titleSearch.run(text); };

    SearchPage& content = m_pages[Content];
    content.sheet = widgets.contentSheet;
    content.bandPicture = AssetPaths::bandContentSearch;
    content.results = new search::ResultModel(this);
    content.query = &contentQuery;
    content.run = [this](QByteArrayView text) { return m_contentSearch.run(text); };
    // The content search keeps the last matching record, the title search the first.
    content.match = library::RecordChoice::Match::Last;
    content.highlights = true;

    // A page about to show gets its controls first.
    for (const SearchPage& page : m_pages) page.sheet->installEventFilter(this);
}

// Defined here because the unique_ptr members need the complete Ui page types, which the header
// only forward declares.
SearchPages::~SearchPages() = default;

void SearchPages::build() {
    if (m_built) return;
    m_built = true;
    // The forms' own objects only hold pointers to the controls, which the
    // pages own; the descriptions keep what the pages use.
    Ui::SearchTitlePage title;
    title.setupUi(m_pages[Title].sheet);
    takeControls(m_pages[Title], title.E_SearchTitle, title.TeThemeSpeedB_SearchTitle,
                 title.Button2, title.ListV_SearchTitle, title.Memo_SearchTitle, title.Image9,
                 title.RzLabel3);
    Ui::SearchContentPage content;
    content.setupUi(m_pages[Content].sheet);
    takeControls(m_pages[Content], content.E_SearchContent, content.TeThemeSpeedB_SearchContent,
                 content.Button3, content.ListV_Content, content.Memo_searchContent, content.Image8,
                 content.RzLabel1);

    // Made after the window, the pages' controls would come last in the Tab
    // order; they belong in the left pane, after its tree.
    QWidget* before = m_widgets.before;
    for (const SearchPage& page : m_pages) {
        QWidget::setTabOrder(before, page.edit);
        QWidget::setTabOrder(page.edit, page.list);
        before = page.list;
    }
    for (const SearchPage& page : m_pages) {
        QTableView* list = page.list;
        list->setModel(page.results);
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
    for (const SearchPage& page : m_pages) {
        if (event->type() == QEvent::Show && watched == page.sheet) build();
        if (event->type() == QEvent::KeyPress && page.list && watched == page.list) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                page.enter->click();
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

void SearchPages::showResults(Kind kind, search::ResultList results) {
    const SearchPage& page = m_pages[kind];
    if (results.isEmpty()) {
        // Caption and focus stay as they were.
        m_widgets.viewer->loadFile(m_paths.path(names::kErrorNoticePage));
        return;
    }
    page.results->setResults(std::move(results));
    page.list->setFocus();
    const QModelIndex first = page.results->index(0, 0);
    // Selecting the first row opens it through the list's selection handler,
    // but only once the list is on screen: the reader sees the results as
    // soon as the search has them, and the first row's page, which takes
    // longer to read and lay out, a frame later.
    QList<int> rows;
    {
        m_heldOpens.emplace();
        const auto release = qScopeGuard([this] { m_heldOpens.reset(); });
        page.list->setCurrentIndex(first);
        page.list->scrollTo(first);
        rows = *m_heldOpens;
    }
    page.list->repaint();
    for (const int row : rows) openRow(kind, row);
}

void SearchPages::search(Kind kind) {
    build();
    const SearchPage& page = m_pages[kind];
    page.results->clear();
    if (page.edit->text().isEmpty()) return;
    const auto text = typedBytes(page.edit);
    showResults(kind, text ? page.run(*text) : search::ResultList());
}

void SearchPages::openRow(Kind kind, int row) {
    build();
    if (m_heldOpens) {
        m_heldOpens->append(row);
        return;
    }
    const SearchPage& page = m_pages[kind];
    const search::ResultList& results = page.results->results();
    if (row < 0 || row >= results.size()) return;
    const QByteArray title = results.title(row).toByteArray();
    const QByteArray label = results.label(row).toByteArray();
    const QByteArray text = m_topics.chooseText(*page.query, title, label, page.match);
    page.query->close();
    QByteArray shown = m_topics.rewriteLinks(text);
    if (page.highlights) {
        // The box as it reads now, not the text that made the list.
        if (const auto typed = typedBytes(page.edit))
            shown = search::Highlighter::highlight(shown, *typed);
    }
    m_topics.showPage(shown, *page.carrier, false);
    m_setCaption(library::Gbk::fromGbk(title));
}

}  // namespace app
