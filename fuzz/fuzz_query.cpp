// The query layer: LIKE against a plain reference matcher, and a title
// lookup and a title search run through Query on a table of the input's
// titles, against the same reference over the titles as written.
//
// Input: u8 pattern length, the pattern, then titles separated by LF.

#include <QDir>
#include <QFile>
#include <functional>

#include "fuzz/fuzz_support.h"
#include "library/error.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"

using namespace library;

namespace {

// The titles a query returns, in order.
QList<QByteArray> run(const QByteArray& folder, const Statement& statement) {
    TableSession session;
    Query query(session);
    query.setDatabaseName(LibraryPath(folder, names::kDatabaseFolder));
    query.setStatement(statement);
    query.open();
    QList<QByteArray> titles;
    for (query.first(); !query.eof(); query.next()) titles.append(query.fieldByName("title"));
    fuzz::check(titles.size() == query.recordCount(), "the walk meets every record");
    return titles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader input(data, size);
    const QByteArray pattern = input.take(input.u8()).toByteArray();
    const QByteArray rest = input.rest().toByteArray();
    const QList<QByteArray> lines = rest.split('\n').mid(0, 12);
    for (const QByteArray& line : lines) {
        fuzz::check(Statement::like(line, pattern) == fuzz::referenceLike(line, pattern),
                    "LIKE agrees with the reference", line.toHex() + ' ' + pattern.toHex());
    }

    // The same through a table. Titles as the table keeps them: Alpha
    // without trailing NULs, blank when empty or starting with a NUL.
    QList<QList<QByteArray>> records;
    QList<QByteArray> stored;
    for (const QByteArray& line : lines) {
        QByteArray title = line.left(200);
        records.append({title, "chapter\\" + title, QByteArray(), QByteArray()});
        while (title.endsWith('\0')) title.chop(1);
        stored.append(title.startsWith('\0') ? QByteArray() : title);
    }
    const QString root = fuzz::scratchFolder() + QStringLiteral("/library");
    const QString database =
        root + QLatin1Char('/') + QString::fromUtf8("\xE5\x85\x89\xE7\x9B\x98SJK");
    QDir().mkpath(database);
    try {
        writeParadoxTable(database + QStringLiteral("/TOC1.DB"),
                          {{"Title", ParadoxType::Alpha, 255},
                           {"filepath", ParadoxType::Alpha, 255},
                           {"file", ParadoxType::Memo, 60},
                           {"memo", ParadoxType::Memo, 250}},
                          records, {});
    } catch (const Error&) {
        return 0;  // titles the writer refuses (a character cut at the field's end)
    }
    const QByteArray folder = QFile::encodeName(root) + '/';
    const auto expect = [&](const std::function<bool(const QByteArray&)>& keep) {
        QList<QByteArray> titles;
        for (const QByteArray& title : stored) {
            if (!title.isEmpty() && keep(title)) titles.append(title);
        }
        return titles;
    };
    fuzz::check(run(folder, Statement::titleLike(pattern)) ==
                    expect([&](const QByteArray& t) { return fuzz::referenceLike(t, pattern); }),
                "a title search finds the titles LIKE finds");
    fuzz::check(run(folder, Statement::titleEquals(pattern)) ==
                    expect([&](const QByteArray& t) { return t == pattern; }),
                "a title lookup finds the equal titles");
    return 0;
}
