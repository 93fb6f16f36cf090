#pragma once

#include <QByteArrayView>
#include <memory>

#include "library/library_paths.h"
#include "search/result_list.h"

namespace library {
class Query;
}

namespace search {

// The topics whose plain text (the memo field) contains a text, tested by
// this program on every record: byte for byte, case-sensitive, and only where
// a GBK character begins (形 is not found inside 中文). The first search
// keeps the titles and filepaths of the records; every search reads the
// memos again from the session's table, in parts side by side, and tests
// each in the processor's cache, so no copy of the memos is ever kept. A
// change of the table on disk reads the titles again.
class ContentSearch {
public:
    ContentSearch(library::Query& query, library::LibraryPath databaseFolder)
        : m_query(query), m_folder(std::move(databaseFolder)) {}

    // `text` is GBK and not empty.
    ResultList run(QByteArrayView text);

    // Forgets the kept titles.
    void drop() { m_table.reset(); }
    const TableText* table() const { return m_table.get(); }

private:
    library::Query& m_query;
    library::LibraryPath m_folder;
    std::shared_ptr<const TableText> m_table;
};

}  // namespace search
