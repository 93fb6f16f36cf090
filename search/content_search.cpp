#include "search/content_search.h"

#include "search/byte_search.h"

namespace search {

ResultList ContentSearch::run(QByteArrayView text) {
    const ByteSearch search(text);
    QList<int> hits;
    if (m_table && m_table->isCurrent()) {
        const int count = m_table->recordCount();
        for (int record = 0; record < count; ++record) {
            if (search.find(m_table->memo(record)) >= 0) hits.append(record);
        }
    } else {
        // Each memo is tested as it is read, while its bytes are still hot.
        m_table.reset();
        m_table = TableText::read(
            m_query, m_folder, TableText::Part::TitlesAndMemos,
            [&search](QByteArrayView memo) { return search.find(memo) >= 0; }, &hits);
    }
    return ResultList(m_table, std::move(hits));
}

}  // namespace search
