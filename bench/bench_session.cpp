// The content table session on a generated 100,000-topic encrypted book:
//
//   bench_session [topics]                         (default 100000)
//
// - the first query after start (the session reads and decrypts the table)
//   beside `cat` of the table files;
// - title lookup and page preparation (choose the record, rewrite its links,
//   replace the topic page file) for 1,000 random tree nodes, shared titles
//   included, beside writing the same 1,000 pages from memory;
// - peak memory after 1,000 opens beside the memory after the first open.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/generated_book.h"
#include "display/data_memo.h"
#include "library/library_paths.h"
#include "library/link_rewriter.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"

using namespace library;

namespace {

const QByteArray kPassword = QByteArrayLiteral("qmb");

// What a click does with the table: the records of the title, the one under
// the clicked node's parent, its page with the links made to work from the
// temp folder, written to the topic page file.
qsizetype preparePage(Query& query, const LibraryPath& folder, const bench::Topic& topic,
                      const QByteArray& folderInsert, display::DataMemo& memo,
                      const QString& pageFile) {
    query.close();
    query.clearStatement();
    query.setDatabaseName(folder);
    query.setStatement(Statement::titleEquals(topic.title));
    query.open();
    QByteArray page;
    for (query.first(); !query.eof(); query.next()) {
        if (query.recordCount() < 2 || query.fieldByName("filepath").contains(topic.parent)) {
            page = query.fieldByName("file");
            break;
        }
    }
    query.close();
    memo.setBytes(library::LinkRewriter::rewriteLinks(page, folderInsert));
    memo.saveToFile(pageFile);
    return page.size();
}

double catMs(const QString& database) {
    QElapsedTimer timer;
    timer.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start(QStringLiteral("cat"),
              {database + QStringLiteral("/TOC1.DB"), database + QStringLiteral("/TOC1.MB")});
    cat.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e6;
}

void row(const char* what, double figure, double reference, const char* referenceName,
         const char* unit) {
    std::printf("  %-44s %10.2f %s   %-34s %10.2f %s   ratio %6.2f\n", what, figure, unit,
                referenceName, reference, unit, figure / reference);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int topics = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    constexpr int kClicks = 1000;

    // The book is written by a second run of this program, so that the
    // memory its writing takes is not counted as the reader's.
    if (argc > 3 && QByteArray(argv[2]) == "--write") {
        bench::writeBook(QFile::decodeName(argv[3]), topics, kPassword);
        return 0;
    }
    QTemporaryDir root;
    if (!root.isValid() || topics < 1) return 1;
    QElapsedTimer build;
    build.start();
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QString::number(topics), QStringLiteral("--write"), root.path()}) != 0)
        return 1;
    const QList<bench::Topic> book = bench::bookTopics(topics);
    const QString database = root.filePath(QString::fromUtf8("\xE5\x85\x89\xE7\x9B\x98SJK"));
    const qint64 fileBytes = QFileInfo(database + QStringLiteral("/TOC1.DB")).size() +
                             QFileInfo(database + QStringLiteral("/TOC1.MB")).size();
    std::printf("%d topics, %.1f MB of table files (written in %.1f s)\n", topics, fileBytes / 1e6,
                build.nsecsElapsed() / 1e9);

    const LibraryPath folder(QFile::encodeName(root.path()) + '/', names::kDatabaseFolder);
    const QByteArray insert = library::LinkRewriter::folderInsert(root.path() + QLatin1Char('/'));
    const QString pageFile = root.filePath(QStringLiteral("Temp.dll"));
    display::DataMemo memo;

    // The same nodes for every run: shared titles come in as they fall.
    QList<int> clicks;
    QRandomGenerator random(20261218);
    for (int i = 0; i < kClicks; ++i) clicks.append(int(random.bounded(qint64(book.size()))));
    int shared = 0;
    for (const int c : clicks) shared += book[c].title.startsWith("Overview");

    catMs(database);  // both readers start from a warm page cache
    const qint64 before = bench::statusKib("VmRSS:");
    TableSession session;
    session.addPassword(kPassword);
    Query query(session);
    QElapsedTimer timer;
    timer.start();
    preparePage(query, folder, book[clicks[0]], insert, memo, pageFile);
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const qint64 afterFirst = bench::statusKib("VmRSS:");
    const qint64 anonAfterFirst = bench::statusKib("RssAnon:");
    const qint64 fileAfterFirst = bench::statusKib("RssFile:");
    double bestCat = 1e9;
    for (int run = 0; run < 3; ++run) bestCat = qMin(bestCat, catMs(database));

    QList<QByteArray> pages;
    timer.start();
    for (const int c : clicks) preparePage(query, folder, book[c], insert, memo, pageFile);
    const double clicksMs = timer.nsecsElapsed() / 1e6;
    const qint64 peak = bench::statusKib("VmHWM:");
    const qint64 anonAfterAll = bench::statusKib("RssAnon:");
    const qint64 fileAfterAll = bench::statusKib("RssFile:");

    // The floor: the same pages, already at hand, written the same way.
    for (const int c : clicks) {
        pages.append(library::LinkRewriter::rewriteLinks(bench::topicPage(c), insert));
    }
    timer.start();
    for (const QByteArray& page : pages) {
        memo.setBytes(page);
        memo.saveToFile(pageFile);
    }
    const double floorMs = timer.nsecsElapsed() / 1e6;

    std::printf("%d random nodes, %d of them under a title shared by up to %d records\n", kClicks,
                shared, bench::kChaptersPerSharedTitle);
    row("first query after start", firstMs, bestCat, "cat of TOC1.DB + TOC1.MB", "ms");
    row("1,000 title lookups + page preparation", clicksMs, floorMs,
        "writing the 1,000 pages from memory", "ms");
    std::printf("  memory: %.1f MiB before the first open, %.1f MiB after it\n", before / 1024.0,
                afterFirst / 1024.0);
    row("peak memory after 1,000 opens", peak / 1024.0, afterFirst / 1024.0,
        "memory after the first open", "MiB");
    // Pages of the table files mapped into the process count as resident
    // although they are the system's file cache: shown apart.
    row("  of it the program's own (anonymous)", anonAfterAll / 1024.0, anonAfterFirst / 1024.0,
        "the same after the first open", "MiB");
    row("  of it table file pages mapped", fileAfterAll / 1024.0, fileAfterFirst / 1024.0,
        "the same after the first open", "MiB");
    return 0;
}
