// The three paths a reader waits for, in the reader's own window (offscreen):
//
//   - opening the book's largest topic from the contents tree, to the
//     painted page;
//   - a title search, to its results painted on screen and on to the first
//     hit's painted page;
//   - a content search, the same;
//
// each beside a bare QTextBrowser of the viewer's size showing the page file
// the reader wrote (the largest topic, the first hit's page), raw (its style
// sheet left out) and with the sheet inlined, painted. On the sample book and
// on a generated book of 20,000 topics with a 27 KB style sheet, whose
// largest topic is a chapter of some thirty screens. Medians.
//
//   bench_paths [runs]                                    (default 21)

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <cstdio>

#include "app/tmain.h"
#include "bench/bare_page.h"
#include "bench/generated_book.h"
#include "bench/median.h"
#include "bench/reader_window.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "search/content_search.h"
#include "search/title_search.h"
#include "settings/product_settings.h"

namespace {

constexpr int kGeneratedTopics = 20000;
// The generated book's long chapter: its title, "Topic 1", is also the
// first hit of a title search for it.
constexpr int kLongChapter = 1;

// Watches the window's repaints and tells, counted from start(), when the
// result list was first painted with its rows, and when the page of the load
// that followed start() was last painted: the page as it stays on screen.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* window, display::FrameViewer* viewer)
        : m_window(window), m_page(viewer->findChild<QTextBrowser*>()->viewport()) {
        window->installEventFilter(this);
        m_page->installEventFilter(this);
        connect(viewer, &display::FrameViewer::progress, this, [this](int stage, int) {
            if (stage == display::FrameViewer::LoadStarting) {
                m_loading = true;
                m_pageAt = -1;
            }
            if (stage == display::FrameViewer::LoadEnding) m_loaded = true;
        });
    }
    void watchList(QAbstractItemView* list) {
        m_list = list;
        list->viewport()->installEventFilter(this);
    }
    void start() {
        m_loading = m_loaded = false;
        m_resultsAt = m_pageAt = -1;
        m_clock.start();
    }
    // Runs the event loop until the load has ended and the window has
    // painted what waited.
    void waitForPage() {
        QElapsedTimer limit;
        limit.start();
        while (!m_loaded && limit.elapsed() < 10000) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        if (m_pageAt < 0) {
            std::fprintf(stderr, "the page was never painted\n");
            std::exit(1);
        }
    }
    double resultsAt() const { return m_resultsAt; }
    double pageAt() const { return m_pageAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (m_list && watched == m_list->viewport()) m_listPainted = true;
            if (watched == m_page) m_pagePainted = true;
            return false;
        }
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inside) return false;
        // The window paints every widget waiting for it and puts the result
        // on screen in one go; the time after it is when the reader sees it.
        m_listPainted = m_pagePainted = false;
        m_inside = true;
        static_cast<QObject*>(m_window)->event(event);
        m_inside = false;
        if (!m_clock.isValid()) return true;
        const double at = m_clock.nsecsElapsed() / 1e6;
        if (m_resultsAt < 0 && m_listPainted && m_list->model()->rowCount() > 0) m_resultsAt = at;
        if (m_pagePainted && m_loading) m_pageAt = at;
        return true;
    }

private:
    QWidget* m_window;
    QWidget* m_page;
    QAbstractItemView* m_list = nullptr;
    QElapsedTimer m_clock;
    bool m_inside = false;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_listPainted = false;
    bool m_pagePainted = false;
    double m_resultsAt = -1;
    double m_pageAt = -1;
};

struct Bare {
    double raw = 0;
    double sheet = 0;
};

// The bare browser showing the page file the reader last wrote, raw and
// with its sheet, to the painted page.
class BareBrowser {
public:
    BareBrowser(const QString& root, const QString& pageFile, QSize size)
        : m_root(root), m_pageFile(pageFile), m_kept(root + QStringLiteral("/bare-page.htm")) {
        m_browser.resize(size);
        m_browser.show();
        QApplication::processEvents();
    }
    void measure() {
        QFile::remove(m_kept);
        QFile::copy(m_pageFile, m_kept);
        for (const bool withSheet : {false, true}) {
            QElapsedTimer timer;
            timer.start();
            bench::showBare(m_browser, m_kept, m_root, withSheet);
            bench::paintPending();
            (withSheet ? m_sheet : m_raw).append(timer.nsecsElapsed() / 1e6);
        }
    }
    Bare medians() {
        const Bare out{median(m_raw), median(m_sheet)};
        m_raw.clear();
        m_sheet.clear();
        return out;
    }

private:
    QString m_root;
    QString m_pageFile;
    QString m_kept;
    QTextBrowser m_browser;
    QList<double> m_raw, m_sheet;
};

struct Query {
    QByteArray text;  // GBK
    QString shown;
};

struct Book {
    QString name;
    QString root;
    int largestNode = -1;
    int otherNode = -1;
    QList<Query> titleQueries;
    QList<Query> contentQueries;
};

void printRow(const char* what, double reader, const Bare& bare) {
    std::printf("  %-44s %8.2f ms   bare raw %7.2f   with sheet %7.2f   ratio %5.2f / %5.2f\n",
                what, reader, bare.raw, bare.sheet, reader / bare.raw, reader / bare.sheet);
}

// The topic node whose page is largest, and a small topic beside it.
void findLargest(Book& book, const app::TMain& window) {
    const display::ContentsModel& contents = *window.contentsModel();
    library::TableSession session;
    session.addPassword(settings::ProductSettings::instance().tablePassword());
    library::Query query(session);
    const library::LibraryPaths paths(QFile::encodeName(book.root));
    qsizetype largest = -1, smallest = -1;
    for (int node = 0; node < contents.nodeCount(); ++node) {
        query.close();
        query.setDatabaseName(paths.path(library::names::kDatabaseFolder));
        query.setStatement(library::Statement::titleEquals(contents.node(node).text));
        query.open();
        if (query.recordCount() != 1) continue;
        const qsizetype size = query.fieldByName("file").size();
        if (size > largest) {
            largest = size;
            book.largestNode = node;
        }
        if (size > 0 && (smallest < 0 || size < smallest)) {
            smallest = size;
            book.otherNode = node;
        }
    }
    query.close();
}

double searchAlone(const Book& book, const QByteArray& text, bool content) {
    library::TableSession session;
    session.addPassword(settings::ProductSettings::instance().tablePassword());
    library::Query query(session);
    const library::LibraryPaths paths(QFile::encodeName(book.root));
    search::TitleSearch titles(query, paths.path(library::names::kDatabaseFolder));
    search::ContentSearch contents(query, paths.path(library::names::kDatabaseFolder));
    content ? contents.run(text) : titles.run(text);  // the table read once
    QList<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        content ? contents.run(text) : titles.run(text);
        times.append(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

void measureBook(Book& book, int runs) {
    app::TMain window(bench::readerEnvironment(book.root));
    bench::showReader(window);
    auto* viewer = window.findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    auto* tree = window.findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    auto* caption = window.findChild<QLabel*>(QStringLiteral("Label7"));
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    auto* browser = viewer->findChild<QTextBrowser*>();
    PaintWatch watch(&window, viewer);
    BareBrowser bare(book.root, window.topicPageFile(), browser->size());
    if (book.largestNode < 0) findLargest(book, window);

    // Opening the largest topic from the tree, a small one in between.
    QList<double> opens;
    for (int run = 0; run < runs; ++run) {
        watch.start();
        tree->setCurrentNode(book.otherNode);
        watch.waitForPage();
        watch.start();
        tree->setCurrentNode(book.largestNode);
        watch.waitForPage();
        opens.append(watch.pageAt());
        bare.measure();
    }
    const double screens =
        browser->document()->size().height() / qMax(1, browser->viewport()->height());
    std::printf("%s: largest topic %s, %.0f KB page, %.1f screens\n", qPrintable(book.name),
                qPrintable(caption->text()), QFileInfo(window.topicPageFile()).size() / 1e3,
                screens);
    printRow("open the largest topic", median(opens), bare.medians());

    window.buildHiddenPages();
    for (const bool content : {false, true}) {
        pages->setCurrentIndex(content ? 2 : 1);
        QApplication::processEvents();
        QLineEdit* box = content ? window.findChild<QLineEdit*>(QStringLiteral("E_SearchContent"))
                                 : window.findChild<QLineEdit*>(QStringLiteral("E_SearchTitle"));
        auto* button = window.findChild<QAbstractButton*>(content ? QStringLiteral("Button3")
                                                                  : QStringLiteral("Button2"));
        auto* list = window.findChild<QAbstractItemView*>(
            content ? QStringLiteral("ListV_Content") : QStringLiteral("ListV_SearchTitle"));
        watch.watchList(list);
        for (const Query& query : content ? book.contentQueries : book.titleQueries) {
            box->setText(query.shown);
            QList<double> results, shown;
            for (int run = 0; run < runs; ++run) {
                watch.start();
                button->click();
                watch.waitForPage();
                results.append(watch.resultsAt());
                shown.append(watch.pageAt());
                bare.measure();
            }
            const Bare page = bare.medians();
            const QByteArray label = QByteArray(content ? "content" : "title") + " search " +
                                     query.shown.toUtf8() + " (" +
                                     QByteArray::number(list->model()->rowCount()) + " hits)";
            std::printf("  %s, the search alone %.2f ms:\n", label.constData(),
                        searchAlone(book, query.text, content));
            printRow("    results on screen", median(results), page);
            printRow("    the first hit's page on screen", median(shown), page);
        }
    }
}

Query query(const QString& text) { return {library::Gbk::toGbk(text), text}; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const auto written = bench::writeBookIfAsked(argc, argv, kLongChapter)) return *written;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 21;
    std::printf(
        "medians of %d runs, milliseconds; ratios: the reader's figure over the bare browser's, "
        "raw / with the sheet\n",
        runs);

    QTemporaryDir sampleRoot, generatedRoot;
    bench::copyTree(QStringLiteral(QM_SAMPLE_LIBRARY), sampleRoot.path());
    Book sample;
    sample.name = QStringLiteral("sample book");
    sample.root = sampleRoot.path();
    sample.titleQueries = {query(QStringLiteral("概述")), query(QStringLiteral("小结")),
                           query(QStringLiteral("树")), query(QStringLiteral("算法术语"))};
    sample.contentQueries = {query(QStringLiteral("的")), query(QStringLiteral("算法")),
                             query(QStringLiteral("二叉")), query(QStringLiteral("摊还"))};
    measureBook(sample, runs);

    bench::copyTree(QStringLiteral(QM_SAMPLE_LIBRARY), generatedRoot.path());
    if (!bench::writeBookInChild(generatedRoot.path(), kGeneratedTopics)) return 1;
    Book generated;
    generated.name = QStringLiteral("generated book, %1 topics, %2 KB style sheet")
                         .arg(kGeneratedTopics)
                         .arg(bench::styleSheet().size() / 1024);
    generated.root = generatedRoot.path();
    const QList<bench::Topic> topics = bench::bookTopics(kGeneratedTopics);
    generated.largestNode = topics[kLongChapter].node;
    generated.otherNode = topics[kLongChapter + 1].node;
    generated.titleQueries = {query(QStringLiteral("Topic 1")), query(QStringLiteral("Overview")),
                              query(QStringLiteral("Topic 123")),
                              query(QStringLiteral("Topic 19999"))};
    generated.contentQueries = {query(QStringLiteral("tide")),
                                query(QString::fromLatin1(bench::kChapterWords)),
                                query(QStringLiteral("12345 ")), query(QStringLiteral("海水"))};
    measureBook(generated, runs);
    return 0;
}
