// The content search over a content table of the input's memos, against a
// plain substring check applied memo by memo: its rows are, in record
// order, the records whose memo holds the text as whole GBK characters,
// byte for byte. Each text after the first is searched again in the kept
// titles, as the window does. Each input is tried on the portable code path
// (a processor without AVX2) and on the fastest there is.
//
// Input: u8 flags (bit 0: every byte of texts and memos is taken from a
// small alphabet of lead, trail and wildcard bytes and NUL by its low four
// bits; bit 1: the table is encrypted; bit 2: the memo field keeps 10
// bytes in the record rather than 200; bits 4-7: the memos repeat that many
// times more, each time one byte longer), u8 length of the texts, the
// search texts separated by LF, then the memos separated by LF.

#include "fuzz/fuzz_support.h"
#include "library/error.h"
#include "library/query.h"
#include "library/table_session.h"
#include "search/content_search.h"

using namespace library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::SearchInput in(data, size);

    // Each record's filepath is its number, so its label names it; a
    // repeated memo gains a byte ahead, so that its text moves in the memo
    // file.
    QList<QList<QByteArray>> records;
    QList<QByteArray> memos;
    for (int round = 0; round <= in.flags >> 4 && records.size() < 400; ++round) {
        for (const QByteArray& line : in.lines) {
            const QByteArray memo = QByteArray(round, 'm') + line;
            records.append({"t" + QByteArray::number(records.size()),
                            QByteArray::number(records.size()) + ".htm",
                            {},
                            memo});
            memos.append(memo);
        }
    }
    LibraryPath folder;
    try {
        folder = fuzz::writeContentTable(records, in.password, in.flags & 4 ? 20 : 210);
    } catch (const Error&) {
        return 0;
    }
    fuzz::onEachCodePath([&](const char* path) {
        TableSession session;
        if (!in.password.isEmpty()) session.addPassword(in.password);
        Query query(session);
        search::ContentSearch search(query, folder);
        for (const QByteArray& text : in.texts) {
            if (text.isEmpty()) continue;
            QList<QByteArray> expected;
            for (int i = 0; i < memos.size(); ++i) {
                if (fuzz::referenceContains(memos[i], text)) expected.append(QByteArray::number(i));
            }
            const search::ResultList results = search.run(text);
            QList<QByteArray> found;
            for (int row = 0; row < results.size(); ++row)
                found.append(results.label(row).toByteArray());
            fuzz::check(found == expected, "the content search finds the memos that hold the text",
                        QByteArray("path ") + path + "\ntext " + text.toHex() + "\nfound    " +
                            found.join(", ") + "\nexpected " + expected.join(", "));
        }
    });
    return 0;
}
