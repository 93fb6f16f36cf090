// The title search over a content table of the input's titles, against a
// plain LIKE applied title by title: its rows are, in record order, the
// records whose title is LIKE '%' text '%' (GBK characters, case-sensitive,
// '%' and '_' wildcards), each with its own title and label, on the
// portable code path (a processor without AVX2) and on the fastest there is.
//
// Input: u8 flags (bit 0: every byte of texts and titles is taken from a
// small alphabet of lead, trail and wildcard bytes and NUL by its low four
// bits; bit 1: the table is encrypted; bits 4-7: the titles repeat that
// many times more), u8 length of the texts, the search texts separated by
// LF, then the titles separated by LF.

#include "fuzz/fuzz_support.h"
#include "library/error.h"
#include "library/query.h"
#include "library/table_session.h"
#include "search/title_search.h"

using namespace library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::SearchInput in(data, size);

    // Titles as the table keeps them: Alpha without trailing NULs, none when
    // empty or starting with a NUL. Each record's filepath is its number,
    // so its label names it.
    QList<QList<QByteArray>> records;
    QList<QByteArray> stored;
    for (int round = 0; round <= in.flags >> 4 && records.size() < 400; ++round) {
        for (const QByteArray& line : in.lines) {
            QByteArray title = line.left(255);
            records.append({title, QByteArray::number(records.size()) + ".htm", {}, {}});
            while (title.endsWith('\0')) title.chop(1);
            stored.append(title.startsWith('\0') ? QByteArray() : title);
        }
    }
    LibraryPath folder;
    try {
        folder = fuzz::writeContentTable(records, in.password, 60);
    } catch (const Error&) {
        return 0;  // titles the writer refuses (a character cut at the field's end)
    }
    fuzz::onEachCodePath([&](const char* path) {
        TableSession session;
        if (!in.password.isEmpty()) session.addPassword(in.password);
        Query query(session);
        search::TitleSearch search(query, folder);
        for (const QByteArray& text : in.texts) {
            if (text.isEmpty()) continue;
            const QByteArray pattern = '%' + text + '%';
            QList<QByteArray> expected;
            for (int i = 0; i < stored.size(); ++i) {
                if (!stored[i].isEmpty() && fuzz::referenceLike(stored[i], pattern))
                    expected.append(QByteArray::number(i) + ' ' + stored[i].toHex());
            }
            const search::ResultList results = search.run(text);
            QList<QByteArray> found;
            for (int row = 0; row < results.size(); ++row)
                found.append(results.label(row).toByteArray() + ' ' +
                             results.title(row).toByteArray().toHex());
            fuzz::check(found == expected, "the title search finds the titles LIKE finds",
                        QByteArray("path ") + path + "\ntext " + text.toHex() + "\nfound    " +
                            found.join(", ") + "\nexpected " + expected.join(", "));
        }
    });
    return 0;
}
