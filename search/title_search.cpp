#include "search/title_search.h"

#include "search/like_matcher.h"

namespace search {

ResultList TitleSearch::run(QByteArrayView text) {
    if (!m_table || !m_table->isCurrent()) {
        m_table.reset();
        m_table = TableText::read(m_query, m_folder, TableText::Part::Titles);
    }
    const TableText& table = *m_table;
    const LikeMatcher matcher(LikeMatcher::containsPattern(text));
    QList<int> hits;
    const QByteArrayView plain = matcher.containedText();
    if (!plain.isEmpty() && !plain.contains('\0')) {
        // One pass over all titles; after a hit the search goes on with the
        // next title, so each title is listed once.
        const ByteSearch search(plain);
        const QByteArrayView all = table.titleBytes();
        for (qsizetype hit = search.find(all, 0); hit >= 0;) {
            const int record = table.recordAtTitleByte(hit);
            hits.append(record);
            if (record + 1 >= table.recordCount()) break;
            hit = search.find(all, table.titleStart(record + 1));
        }
    } else {
        for (int record = 0; record < table.recordCount(); ++record)
            if (matcher.matches(table.title(record))) hits.append(record);
    }
    return ResultList(m_table, std::move(hits));
}

}  // namespace search
