// Times the searches on a book of a large size beside plain references run
// on the same machine in the same run (medians):
//
//   - the first content search in a fresh process against `cat` of the table
//     files (page cache warm for both), with the fastest and the AVX2
//     decryption paths;
//   - a repeated content search against one memchr pass over the same memo
//     bytes, for a rare four-character text, for 的 and for more texts;
//   - a title search over 100,000 titles with the result list filled;
//   - opening a highlighted result of a 200 KB page against the same open
//     without highlight, each to the painted page.
//
//   bench_search [records] [memo megabytes] [--book DIR]   (defaults: 20000, 100)
//
// --book keeps the generated book in DIR; one first search on it in a
// process of its own is then `bench_search_child DIR HEXTEXT best|avx2`
// (bench/search_child.cpp, a program that links Qt Core and the search only).

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/median.h"
#include "bench/peak_rss.h"
#include "display/data_memo.h"
#include "display/frame_viewer.h"
#include "display/topic_display.h"
#include "library/file_bytes.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/paradox_crypto.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "search/content_search.h"
#include "search/highlighter.h"
#include "search/result_model.h"
#include "search/title_search.h"

using namespace library;

namespace {

// bench_search_child opens the book with the same password.
const QByteArray kPassword = QByteArrayLiteral("qmb");
constexpr int kRuns = 7;

// Text that reads like a Chinese book to a byte search: level-1 characters
// drawn with a skewed frequency (的 alone is one in twenty-five), Chinese
// punctuation, some ASCII words and numbers, and line breaks.
class BookText {
public:
    explicit BookText(quint32 state) : m_state(state | 1) {}
    QByteArray take(qsizetype size) {
        QByteArray out;
        out.reserve(size + 16);
        while (out.size() < size) {
            const quint32 r = next() % 1000;
            if (r < 40) {
                out += "\xB5\xC4";  // 的
            } else if (r < 80) {
                out += r < 60 ? "\xA3\xAC" : "\xA1\xA3";  // ， 。
            } else if (r < 95) {
                static const char* const kWords[] = {" table ", " 2024 ", " HTML ",
                                                     " O(n) ",  " tree ", " cache "};
                out += kWords[next() % 6];
            } else if (r < 100) {
                out += "\r\n";
            } else {
                // Skewed towards the first rows of the level-1 area.
                const quint32 spread = next() % 100 < 70 ? 10 : 39;
                out += char(0xB0 + next() % spread);
                out += char(0xA1 + next() % 94);
            }
        }
        out.truncate(size);
        // Never end inside a character.
        if (!out.isEmpty() && Gbk::isLeadByte(uchar(out.back()))) out.back() = ' ';
        return out;
    }

private:
    quint32 next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    quint32 m_state;
};

const QList<ParadoxFieldSpec> kFields{{"Title", ParadoxType::Alpha, 255},
                                      {"filepath", ParadoxType::Alpha, 255},
                                      {"file", ParadoxType::Memo, 60},
                                      {"memo", ParadoxType::Memo, 250}};

QString databaseDir(const QString& root) {
    return root + QLatin1Char('/') + Gbk::fromGbk(names::kDatabaseFolder);
}

LibraryPath databaseFolder(const QString& root) {
    return LibraryPath(QFile::encodeName(root) + '/', names::kDatabaseFolder);
}

void writeTable(const QString& root, const QList<QList<QByteArray>>& rows) {
    QDir().mkpath(databaseDir(root));
    ParadoxWriteOptions options;
    options.password = kPassword;
    options.tableName = "TOC1.DB";
    writeParadoxTable(databaseDir(root) + QStringLiteral("/TOC1.DB"), kFields, rows, options);
}

// 潮汐表格: the rare text, put into a few topics only.
const QByteArray kRare = QByteArrayLiteral("\xB3\xB1\xCF\xAB\xB1\xED\xB8\xF1");

qint64 buildBook(const QString& root, int records, qint64 memoTotal) {
    BookText text(2026);
    QList<QList<QByteArray>> rows;
    rows.reserve(records);
    qint64 total = 0;
    const qint64 average = memoTotal / records;
    for (int i = 0; i < records; ++i) {
        const qint64 size =
            average / 10 + (qint64(i) * 7919 % records) * (average * 18 / 10) / records;
        QByteArray memo = text.take(size);
        if (i % 4000 == 3999) memo.insert(memo.size() / 2 & ~qsizetype(1), kRare);
        total += memo.size();
        const QByteArray title = text.take(8);
        rows.append({title, "Part\\Chapter " + QByteArray::number(i % 40) + "\\" + title + ".htm",
                     "<html><body><p>" + text.take(300) + "</p></body></html>", memo});
    }
    writeTable(root, rows);
    return total;
}

// Keeps the reference loops from being optimised away.
volatile qint64 sink = 0;

qint64 filesBytes(const QString& root) {
    return QFileInfo(databaseDir(root) + QStringLiteral("/TOC1.DB")).size() +
           QFileInfo(databaseDir(root) + QStringLiteral("/TOC1.MB")).size();
}

double runSeconds(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    if (!out) process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (out) *out = process.readAllStandardOutput();
    return seconds;
}

void benchFreshProcess(const QString& child, const QString& root, qint64 memoBytes) {
    const QString cat = QStringLiteral("cat");
    const QStringList catArgs{databaseDir(root) + QStringLiteral("/TOC1.DB"),
                              databaseDir(root) + QStringLiteral("/TOC1.MB")};
    runSeconds(cat, catArgs);
    for (const QString& path : {QStringLiteral("best"), QStringLiteral("avx2")}) {
        const QStringList args{root, QString::fromLatin1(kRare.toHex()), path};
        QByteArray out;
        // A few starts first, so that the program and its libraries are in
        // the page cache as cat is.
        for (int run = 0; run < 3; ++run) runSeconds(child, args, &out);
        QList<double> ours, cats, inside;
        QList<QByteArray> fields;
        for (int run = 0; run < kRuns; ++run) {
            ours.append(runSeconds(child, args, &out));
            cats.append(runSeconds(cat, catArgs));
            fields = out.trimmed().split(' ');
            inside.append(fields.value(3).toLongLong() / 1e9);
        }
        const double o = median(ours), c = median(cats), i = median(inside);
        std::printf("first content search, fresh process, %s decryption:\n",
                    path == QStringLiteral("best") ? "fastest" : "AVX2");
        std::printf("  search %8.1f ms   cat %8.1f ms   ratio %5.2f   (target <= 1.30)\n", o * 1e3,
                    c * 1e3, o / c);
        // The process's own start and end (loading Qt Core, mapping the
        // program, handing its memory back) are in the figure above; the
        // search alone, timed inside it:
        std::printf("  the search alone, inside the fresh process %8.1f ms   ratio %5.2f\n",
                    i * 1e3, i / c);
        std::printf(
            "  %s hits; peak RSS %.1f MB for %.1f MB of table files (%.1f MB memo text); "
            "%.1f MB of text copied out of the table, no memo text kept\n",
            fields.value(0).constData(), fields.value(1).toLongLong() / 1024.0,
            filesBytes(root) / 1e6, memoBytes / 1e6, fields.value(2).toLongLong() / 1e6);
    }
}

void benchRepeated(const QString& root) {
    TableSession session;
    session.addPassword(kPassword);
    Query query(session);
    search::ContentSearch content(query, databaseFolder(root));
    content.run(kRare);
    // The reference's own copy of the memos, read once.
    Query scan(session);
    scan.setDatabaseName(databaseFolder(root));
    scan.setStatement(Statement::contentScan());
    scan.open();
    const std::shared_ptr<const ParadoxTable::Column> memos = scan.column("memo");
    scan.close();

    auto memchrPass = [&] {
        QElapsedTimer timer;
        timer.start();
        qint64 found = 0;
        for (int r = 0; r < int(memos->ends.size()); ++r) {
            const QByteArrayView memo = memos->at(r);
            found += std::memchr(memo.data(), '\x01', size_t(memo.size())) != nullptr;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        sink = found;
        return seconds;
    };
    struct Needle {
        const char* name;
        QByteArray text;
        bool toTheEnd;  // no early hit: every memo is read to its end
    };
    const QList<Needle> needles{
        {"rare 4 characters", kRare, true},
        {"\xE7\x9A\x84 (de)", QByteArrayLiteral("\xB5\xC4"), false},
        {"ASCII word", QByteArrayLiteral("cache"), false},
        {"absent 1 character", QByteArrayLiteral("\xF7\xFE"), true},
        // Bytes of 的 and its neighbour read across their boundary: many
        // byte hits, few where a character begins.
        {"misaligned trap", QByteArrayLiteral("\xC4\xB5"), true},
    };
    std::printf(
        "repeated content search (%.1f MB of titles and filepaths copied; the memos, %.1f MB, "
        "read again from the table each time):\n",
        content.table()->heldBytes() / 1e6, memos->bytes().size() / 1e6);
    double best = 1e9, worst = 0, bestFull = 1e9, worstFull = 0;
    for (const Needle& needle : needles) {
        QList<double> ours, refs;
        int hits = 0;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            hits = content.run(needle.text).size();
            ours.append(timer.nsecsElapsed() / 1e9);
            refs.append(memchrPass());
        }
        const double o = median(ours), m = median(refs);
        best = std::min(best, o);
        worst = std::max(worst, o);
        if (needle.toTheEnd) {
            bestFull = std::min(bestFull, o);
            worstFull = std::max(worstFull, o);
        }
        std::printf(
            "  %-20s %6d hits  search %7.2f ms   memchr %7.2f ms   ratio %5.2f   "
            "(target <= 3)\n",
            needle.name, hits, o * 1e3, m * 1e3, o / m);
    }
    std::printf(
        "  worst / best needle: %.2f of all (the best stops at an early hit in every "
        "memo), %.2f of those read to the end (target <= 2)\n",
        worst / best, worstFull / bestFull);
}

void benchTitles(const QString& root) {
    constexpr int kTitles = 100000;
    BookText text(7);
    QList<QList<QByteArray>> rows;
    rows.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) {
        const QByteArray title = text.take(6 + i % 14) + (i % 2 ? "\xB5\xC4" : "");
        rows.append({title, "Part\\" + QByteArray::number(i % 50) + "\\" + title + ".htm",
                     QByteArray(), QByteArray()});
    }
    writeTable(root, rows);
    TableSession session;
    session.addPassword(kPassword);
    Query query(session);
    search::TitleSearch titles(query, databaseFolder(root));
    QElapsedTimer first;
    first.start();
    titles.run("x");
    const double firstSeconds = first.nsecsElapsed() / 1e9;

    search::ResultModel model;
    QTableView view;
    // Set up as the window's result lists are.
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setModel(&model);
    view.resize(300, 600);
    view.show();
    std::printf("title search over %d titles (first search, reading the titles: %.1f ms):\n",
                kTitles, firstSeconds * 1e3);
    for (const auto& [name, needle] : QList<std::pair<const char*, QByteArray>>{
             {"common (de)", QByteArrayLiteral("\xB5\xC4")},
             {"rare", kRare.left(4)},
             {"wildcard _", QByteArrayLiteral("\xB5\xC4_")}}) {
        QList<double> ours, searchOnly;
        int hits = 0;
        for (int run = 0; run < kRuns; ++run) {
            model.clear();
            QElapsedTimer timer;
            timer.start();
            const search::ResultList results = titles.run(needle);
            const double searched = timer.nsecsElapsed() / 1e9;
            model.setResults(results);
            view.setCurrentIndex(model.index(0, 0));
            view.scrollTo(model.index(0, 0));
            ours.append(timer.nsecsElapsed() / 1e9);
            searchOnly.append(searched);
            hits = model.rowCount();
        }
        std::printf(
            "  %-12s %6d hits  search and list %6.3f ms (search %6.3f ms)   "
            "(reference 1 ms, ratio %4.2f)\n",
            name, hits, median(ours) * 1e3, median(searchOnly) * 1e3, median(ours) / 1e-3);
    }
}

void benchOpen(const QString& root) {
    BookText text(99);
    QByteArray page = "<html><head><style>p { color: #333 }</style></head><body>";
    while (page.size() < 200 * 1000) page += "<p>" + text.take(400) + "</p>\r\n";
    page += "</body></html>";
    writeTable(root, {{"Big", "Part\\Big.htm", page, "x"}});

    const LibraryPaths paths(QFile::encodeName(root));
    TableSession session;
    session.addPassword(kPassword);
    Query query(session);
    display::FrameViewer viewer;
    viewer.setLibrary(paths);
    // The reader's skin, as the viewer wears it in the window (its scroll
    // bar among others).
    const LibraryPaths book(QByteArrayLiteral(QM_SAMPLE_LIBRARY));
    if (const auto skin = book.path(names::kSkinFile).resolve())
        viewer.setStyleSheet(
            QString::fromUtf8(FileBytes::read(*skin, book.path(names::kSkinFile).text())));
    viewer.resize(800, 600);
    display::DataMemo memo;
    display::TopicDisplay topics(paths, viewer, memo, query);
    QTemporaryDir temp;
    topics.setTopicPageFile(temp.filePath(QStringLiteral("Temp.dll")));

    auto open = [&](const QByteArray& highlight) {
        QElapsedTimer timer;
        timer.start();
        QByteArray shown = topics.rewriteLinks(
            topics.chooseText(query, "Big", QByteArray("Part\\Big"), RecordChoice::Match::Last));
        query.close();
        if (!highlight.isEmpty()) shown = search::Highlighter::highlight(shown, highlight);
        topics.showPage(shown, memo, false);
        // Paints what waits to be painted, as the event loop does next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return timer.nsecsElapsed() / 1e9;
    };
    // First in a hidden viewer, which never lays the page out: the steps up
    // to the parsed document alone. Then shown, to the painted page, as the
    // reader opens it: the layout, and marks painted over the text, count.
    for (const bool shownViewer : {false, true}) {
        if (shownViewer) viewer.show();
        std::printf("opening a result of a %.0f KB page, %s:\n", page.size() / 1e3,
                    shownViewer ? "to the painted page" : "hidden viewer (no layout, no paint)");
        open({});
        for (const auto& [name, needle] : QList<std::pair<const char*, QByteArray>>{
                 {"rare", kRare.left(4)}, {"common (de)", QByteArrayLiteral("\xB5\xC4")}}) {
            QList<double> plain, marked;
            for (int run = 0; run < kRuns; ++run) {
                plain.append(open({}));
                marked.append(open(needle));
            }
            QElapsedTimer alone;
            alone.start();
            const qsizetype markedSize = search::Highlighter::highlight(page, needle).size();
            const double markSeconds = alone.nsecsElapsed() / 1e9;
            const int marks =
                int(markedSize - page.size()) /
                int(search::Highlighter::kOpenTag.size() + search::Highlighter::kCloseTag.size());
            std::printf(
                "  %-12s %5d marks  highlighted %7.1f ms   plain %7.1f ms   ratio %5.2f   "
                "(target <= 1.2)\n"
                "  %-12s the highlight step alone: %.2f ms\n",
                name, marks, median(marked) * 1e3, median(plain) * 1e3,
                median(marked) / median(plain), "", markSeconds * 1e3);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --book DIR keeps the generated book there, for profiling a child by hand.
    QString keep;
    if (const qsizetype at = args.indexOf(QStringLiteral("--book"));
        at >= 0 && at + 1 < args.size()) {
        keep = args[at + 1];
        args.remove(at, 2);
    }
    const int records = args.size() > 0 ? args[0].toInt() : 20000;
    const qint64 memoTotal = (args.size() > 1 ? args[1].toLongLong() : 100) * 1000 * 1000;
    QTemporaryDir root;
    if (!root.isValid() || records < 1) return 1;

    const QString book = keep.isEmpty() ? root.filePath(QStringLiteral("book")) : keep;
    QElapsedTimer build;
    build.start();
    const qint64 memoBytes = buildBook(book, records, memoTotal);
    // Written out before anything is timed, so that the disk's writing of
    // the new files does not run beside the measurements.
    ::sync();
    std::printf(
        "book: %d topics, %.1f MB memo text, %.1f MB of encrypted table files "
        "(written in %.1f s)\n",
        records, memoBytes / 1e6, filesBytes(book) / 1e6, build.nsecsElapsed() / 1e9);
    benchFreshProcess(
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_search_child"), book,
        memoBytes);
    benchRepeated(book);
    benchTitles(root.filePath(QStringLiteral("titles")));
    benchOpen(root.filePath(QStringLiteral("page")));
    std::printf("peak RSS of this process: %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}
