/*
 * Runs a title search over text kept in memory, reading it again when the table files have
 * changed. The pattern decides the way: an AVX2 scan where the processor path allows it, else one
 * pass for a text every match holds, else a match title by title. Each result list shares the
 * table it was found in, so older lists stay valid after a new reading.
 */
#include "search/title_search.h"

#include <algorithm>
#include <cstring>

#include "library/gbk.h"
#include "search/avx2_scans.h"
#include "search/code_path.h"
#include "search/like_matcher.h"

namespace search {

ResultList TitleSearch::run(QByteArrayView text) {
    if (!m_table || !m_table->isCurrent()) {
        m_table.reset();
        m_table = TableText::read(m_query, m_folder, TableText::Part::Titles);
        const QByteArrayView all = m_table->titleBytes();
        // A title with a NUL of its own raises the count above the number of records, and the flag
        // turns false.
        m_nulEndsTitles = std::count(all.begin(), all.end(), '\0') == m_table->recordCount();
    }
    const TableText& table = *m_table;
    const LikeMatcher matcher(LikeMatcher::containsPattern(text));
    QList<int> hits;
    hits.reserve(qMin(table.recordCount(), 4096));
    const QByteArrayView plain = matcher.containedText();
    const QByteArrayView anchor = matcher.anchorText();
    if (CodePath::avx2() && table.recordCount() > 0) {
        // A text holding a NUL could match across two titles: "a", NUL, "b" would be found between
        // "xa" and "by".
        if (!plain.isEmpty() && !plain.contains('\0')) {
            Avx2Scans::titlesContaining(table, m_nulEndsTitles, plain, hits);
            return ResultList(m_table, std::move(hits));
        }
        if (!anchor.isEmpty() && !anchor.contains('\0')) {
            Avx2Scans::titlesLike(table, m_nulEndsTitles, matcher, hits);
            return ResultList(m_table, std::move(hits));
        }
    }
    const QByteArrayView required = plain.isEmpty() ? matcher.requiredText() : plain;
    if (required.isEmpty() || required.contains('\0')) {
        for (int record = 0; record < table.recordCount(); ++record)
            if (matcher.matches(table.title(record))) hits.append(record);
        return ResultList(m_table, std::move(hits));
    }
    // One pass over all titles for the text every match holds; after a hit
    // the search goes on with the next title, so each title is looked at once.
    const ByteSearch search(required);
    const QByteArrayView all = table.titleBytes();
    int record = 0;
    // For "ab" in the titles "ab" and "cab", the hit at 0 gives record 0, the search resumes at
    // byte 3, and the hit at 4 gives record 1.
    for (qsizetype hit = search.find(all, 0); hit >= 0;) {
        record = table.recordAtTitleByte(hit, record);
        // A plain text found is already a match; with wildcards the hit only names a candidate for
        // the matcher.
        if (!plain.isEmpty() || matcher.matches(table.title(record))) hits.append(record);
        if (record + 1 >= table.recordCount()) break;
        hit = search.find(all, table.titleStart(record + 1));
    }
    return ResultList(m_table, std::move(hits));
}

}  // namespace search
