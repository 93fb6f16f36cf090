// The fresh process of bench_search's first content search: one search in a
// process of its own, as a reader's first search after start-up, in a
// program that links what the search needs (Qt Core and the search and
// library folders) and nothing more, so that its start and end are those of
// a small program, as `cat`'s are, and not those of the widgets, printing
// and display code that bench_search itself links.
//
//   bench_search_child DIR HEXTEXT best|avx2
//
// prints: hits, peak RSS in KB, bytes of text kept, nanoseconds of the search.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "bench/peak_rss.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/paradox_crypto.h"
#include "library/query.h"
#include "library/table_session.h"
#include "search/content_search.h"

using namespace library;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DIR HEXTEXT best|avx2\n", argv[0]);
        return 2;
    }
    const QByteArray root = QByteArray(argv[1]) + '/';
    const QByteArray needle = QByteArray::fromHex(argv[2]);
    if (std::strcmp(argv[3], "avx2") == 0 &&
        !ParadoxCrypto::setCodePath(ParadoxCrypto::CodePath::Avx2)) {
        std::fprintf(stderr, "this processor has no AVX2\n");
        return 2;
    }
    TableSession session;
    // The password bench_search writes its book with.
    session.addPassword(QByteArrayLiteral("qmb"));
    Query query(session);
    search::ContentSearch content(query, LibraryPath(root, names::kDatabaseFolder));
    QElapsedTimer timer;
    timer.start();
    const search::ResultList hits = content.run(needle);
    const qint64 searchNs = timer.nsecsElapsed();
    std::printf("%d %lld %lld %lld\n", int(hits.size()), peakRssKb(),
                qint64(content.table()->heldBytes()), searchNs);
    return 0;
}
