#include "search/content_search.h"

#include "search/byte_search.h"

namespace search {

ResultList ContentSearch::run(QByteArrayView text) {
    const ByteSearch search(text);
    // Each memo is tested as it is read, while its bytes are still hot.
    const TableText::MemoTest test = [&search](QByteArrayView memo) {
        return search.find(memo) >= 0;
    };
    QList<int> hits;
    // Nothing of the table is kept when reading it fails.
    std::shared_ptr<const TableText> table = std::move(m_table);
    if (!table || !table->testMemos(m_query, test, &hits)) {
        table.reset();
        hits.clear();
        table = TableText::read(m_query, m_folder, TableText::Part::ContentScan, test, &hits);
    }
    m_table = table;
    return ResultList(std::move(table), std::move(hits));
}

}  // namespace search
