// Times the content scan over a large content table beside reading the same
// files with `cat`: the first scan of a run, which reads and decrypts the
// table, and a later one in the same session, as the next search runs. The
// scan reads the memos the way the content search does, all at once
// (Query::column), and the titles and filepaths record by record.
//
//   bench_scan [records] [memo megabytes] [--portable | --avx2 | --vbmi]
//                                               (defaults: 20000, 100, the fastest way)
//
// --portable decrypts without vector code and --avx2 with AVX2 only, as on
// machines that lack AVX-512 VBMI (or AVX2 too); --vbmi insists on VBMI.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bench/median.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/paradox_crypto.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"

using namespace library;

namespace {

// GBK-looking text: double-byte characters with ASCII words and line breaks.
QByteArray memoText(qsizetype size, int rngState) {
    static const QByteArray piece = QByteArrayLiteral(
        "\xB3\xB1\xCF\xAB\xB1\xED\xCA\xC7\xD2\xBB\xB8\xF6 tide table \xC0\xFD\xD7\xD3\xA3\xAC"
        "\xBA\xA3\xCB\xAE\xD5\xC7\xC2\xE4 high water, low water.\r\n");
    QByteArray text;
    text.reserve(size);
    text.append(QByteArray::number(rngState));
    while (text.size() < size) text.append(piece);
    text.truncate(size);
    return text;
}

struct Fixture {
    QByteArray programFolder;
    QString databaseDir;
    qint64 memoBytes = 0;
};

Fixture buildLibrary(const QString& root, int records, qint64 memoTotal,
                     const QByteArray& password) {
    Fixture fixture;
    fixture.programFolder = QFile::encodeName(root) + '/';
    fixture.databaseDir =
        root + QLatin1Char('/') + QString::fromUtf8("\xE5\x85\x89\xE7\x9B\x98SJK");  // 光盘SJK
    QDir().mkpath(fixture.databaseDir);

    const QList<ParadoxFieldSpec> fields{{"Title", ParadoxType::Alpha, 255},
                                         {"filepath", ParadoxType::Alpha, 255},
                                         {"file", ParadoxType::Memo, 60},
                                         {"memo", ParadoxType::Memo, 250}};
    QList<QList<QByteArray>> rows;
    rows.reserve(records);
    const qint64 average = memoTotal / records;
    for (int i = 0; i < records; ++i) {
        // Sizes spread from a tenth to nearly twice the average, so that the
        // memo file holds shared and own blocks alike.
        const qint64 size =
            average / 10 + (qint64(i) * 7919 % records) * (average * 18 / 10) / records;
        const QByteArray title = "Topic " + QByteArray::number(i);
        rows.append({title,
                     "Part" + QByteArray::number(i % 3) + "\\Chapter " +
                         QByteArray::number(i % 40) + "\\" + title + ".htm",
                     "<html><body>" + memoText(400, i) + "</body></html>", memoText(size, i)});
        fixture.memoBytes += size;
    }
    ParadoxWriteOptions options;
    options.password = password;
    options.tableName = "TOC1.DB";
    writeParadoxTable(fixture.databaseDir + QStringLiteral("/TOC1.DB"), fields, rows, options);
    return fixture;
}

// A scan in `session`, or when it is null in a new session, so that it reads
// and decrypts the whole table as the first search of a run does.
double scanSeconds(const Fixture& fixture, const QByteArray& password, qint64* bytesRead,
                   const TableSession* session = nullptr, double* openSeconds = nullptr) {
    QElapsedTimer timer;
    timer.start();
    TableSession fresh;
    fresh.addPassword(password);
    Query query(session ? *session : fresh);
    query.close();
    query.clearStatement();
    query.setDatabaseName(LibraryPath(fixture.programFolder, names::kDatabaseFolder));
    query.setStatement(Statement::contentScan());
    query.open();
    if (openSeconds) *openSeconds = timer.nsecsElapsed() / 1e9;
    query.first();
    // The memos all at once, as the content search reads them.
    const auto memos = query.column("memo");
    qint64 total = memos->bytes().size();
    while (!query.eof()) {
        total += query.fieldByName("filepath").size();
        total += query.fieldByName("Title").size();
        query.next();
    }
    query.close();
    *bytesRead = total;
    return timer.nsecsElapsed() / 1e9;
}

double catSeconds(const Fixture& fixture) {
    QElapsedTimer timer;
    timer.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start(QStringLiteral("cat"), {fixture.databaseDir + QStringLiteral("/TOC1.DB"),
                                      fixture.databaseDir + QStringLiteral("/TOC1.MB")});
    if (!cat.waitForFinished(-1) || cat.exitCode() != 0) {
        std::fprintf(stderr, "cat failed\n");
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    ParadoxCrypto::CodePath path = ParadoxCrypto::CodePath::Best;
    const QList<std::pair<QString, ParadoxCrypto::CodePath>> pathFlags{
        {QStringLiteral("--portable"), ParadoxCrypto::CodePath::Portable},
        {QStringLiteral("--avx2"), ParadoxCrypto::CodePath::Avx2},
        {QStringLiteral("--vbmi"), ParadoxCrypto::CodePath::Vbmi}};
    for (const auto& [flag, flagPath] : pathFlags) {
        if (args.removeAll(flag) > 0) path = flagPath;
    }
    if (!ParadoxCrypto::setCodePath(path)) {
        std::fprintf(stderr, "this processor cannot run that code path\n");
        return 1;
    }
    static const char* const kPathNames[] = {"portable", "AVX2", "AVX-512 VBMI"};
    std::printf("decryption: %s\n", kPathNames[int(ParadoxCrypto::codePath())]);
    const int records = args.size() > 0 ? args[0].toInt() : 20000;
    const qint64 memoTotal = (args.size() > 1 ? args[1].toLongLong() : 100) * 1000 * 1000;
    constexpr int kRuns = 9;

    QTemporaryDir root;
    if (!root.isValid() || records < 1) return 1;
    const QByteArray password = QByteArrayLiteral("qmb");

    for (const bool encrypted : {false, true}) {
        const QString folder =
            root.filePath(encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain"));
        QElapsedTimer build;
        build.start();
        const Fixture fixture =
            buildLibrary(folder, records, memoTotal, encrypted ? password : QByteArray());
        const double buildSeconds = build.nsecsElapsed() / 1e9;

        qint64 bytesRead = 0;
        // Warm the page cache for both readers first.
        catSeconds(fixture);
        scanSeconds(fixture, password, &bytesRead);
        TableSession running;
        running.addPassword(password);
        scanSeconds(fixture, password, &bytesRead, &running);
        QList<double> scans, laters, cats, opens;
        for (int run = 0; run < kRuns; ++run) {
            double open = 0;
            scans.append(scanSeconds(fixture, password, &bytesRead, nullptr, &open));
            opens.append(open);
            laters.append(scanSeconds(fixture, password, &bytesRead, &running));
            cats.append(catSeconds(fixture));
        }
        const double medianScan = median(scans), medianLater = median(laters),
                     medianCat = median(cats), medianOpen = median(opens);
        const qint64 fileBytes =
            QFileInfo(fixture.databaseDir + QStringLiteral("/TOC1.DB")).size() +
            QFileInfo(fixture.databaseDir + QStringLiteral("/TOC1.MB")).size();
        std::printf(
            "%s table: %d records, %.1f MB memo text, %.1f MB of files (written in %.2f s)\n",
            encrypted ? "encrypted" : "plain", records, fixture.memoBytes / 1e6, fileBytes / 1e6,
            buildSeconds);
        std::printf(
            "  first content scan of a run: %8.1f ms (%.1f MB of fields read), ratio %.2f\n",
            medianScan * 1e3, bytesRead / 1e6, medianScan / medianCat);
        std::printf("    of which the table's open:  %8.1f ms\n", medianOpen * 1e3);
        std::printf("  a later scan, same session:  %8.1f ms, ratio %.2f\n", medianLater * 1e3,
                    medianLater / medianCat);
        std::printf("  cat:                         %8.1f ms (medians of %d runs each)\n",
                    medianCat * 1e3, kRuns);
    }
    return 0;
}
