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

// LIKE by trying every way: '%' any run of characters, '_' one character,
// everything else itself; characters as GBK walks them.
bool referenceLike(QByteArrayView text, QByteArrayView pattern) {
    QList<QByteArrayView> t;
    for (qsizetype p = 0; p < text.size(); p += Gbk::charLength(text, p))
        t.append(text.sliced(p, Gbk::charLength(text, p)));
    QList<QByteArrayView> q;
    for (qsizetype p = 0; p < pattern.size(); p += Gbk::charLength(pattern, p))
        q.append(pattern.sliced(p, Gbk::charLength(pattern, p)));
    // match[i][j]: the first i pattern characters match the first j text
    // characters.
    std::vector<std::vector<char>> match(size_t(q.size() + 1),
                                         std::vector<char>(size_t(t.size() + 1), 0));
    match[0][0] = 1;
    for (qsizetype i = 1; i <= q.size(); ++i) {
        const QByteArrayView c = q[i - 1];
        for (qsizetype j = 0; j <= t.size(); ++j) {
            bool m = false;
            if (c == "%")
                m = match[i - 1][j] || (j > 0 && match[i][j - 1]);
            else if (j > 0 && (c == "_" || c == t[j - 1]))
                m = match[i - 1][j - 1];
            match[i][j] = m;
        }
    }
    return match[q.size()][t.size()];
}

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
        fuzz::check(Statement::like(line, pattern) == referenceLike(line, pattern),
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
                    expect([&](const QByteArray& t) { return referenceLike(t, pattern); }),
                "a title search finds the titles LIKE finds");
    fuzz::check(run(folder, Statement::titleEquals(pattern)) ==
                    expect([&](const QByteArray& t) { return t == pattern; }),
                "a title lookup finds the equal titles");
    return 0;
}
