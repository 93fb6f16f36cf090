// The library check on a generated 100,000-topic encrypted book:
//
//   bench_check [topics]                           (default 100000)
//
// `mklib --check` as a fresh session would run it (the contents file, the
// table, every record's title lookup and record choice, every search row,
// every page's text and links), beside the least the check has to do:
// reading the table once, through a fresh session, with every record's page
// and plain text. Both are medians of five runs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/generated_book.h"
#include "bench/median.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "tools/mklib/library_check.h"

namespace {

const QByteArray kPassword = QByteArrayLiteral("qmb");
constexpr int kRuns = 5;

// Opens the table through a new session and reads every page and text.
qint64 readTableOnce(const QString& root) {
    library::TableSession session;
    session.addPassword(kPassword);
    library::Query query(session);
    query.setDatabaseName(
        library::LibraryPaths(QFile::encodeName(root)).path(library::names::kDatabaseFolder));
    query.setStatement(library::Statement::contentScan());
    query.open();
    qint64 bytes = 0;
    query.visitColumn("memo", [&](int, QByteArrayView memo) { bytes += memo.size() > 0; });
    const library::ParadoxTable& table = query.contentTable()->table();
    table.visitColumn(table.fieldIndex("file"),
                      [&](int, QByteArrayView page) { bytes += page.size() > 0; });
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int topics = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    bench::writeBook(dir.path(), topics, kPassword);

    QList<double> check, reference;
    mklib::CheckResult result;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        readTableOnce(dir.path());
        reference.append(timer.nsecsElapsed() / 1e6);
        timer.restart();
        result = mklib::LibraryCheck::run(dir.path(), kPassword);
        check.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%d topics, %d contents lines, %d pages\n", result.records, result.contentsLines,
                result.pages);
    const double figure = median(check);
    const double base = median(reference);
    std::printf("  %-36s %10.1f ms   %-44s %10.1f ms   ratio %6.2f\n", "mklib --check", figure,
                "reading the table once (pages and texts)", base, figure / base);
    // The generated book has no pages under Web and no records for its
    // part and chapter lines: the check says so, and finds nothing else.
    std::printf("  %s\n", qPrintable(result.summary(dir.path())));
    return 0;
}
