#pragma once

#include <QByteArrayView>
#include <memory>

#include "library/library_paths.h"
#include "search/result_list.h"

namespace library {
class Query;
}

namespace search {

// The titles that contain a text, by LIKE '%' text '%' over the content
// table: case-sensitive, whole GBK characters, '%' and '_' in the text acting
// as wildcards. The table's titles stay in memory between searches and are
// read again when the table changes on disk.
class TitleSearch {
public:
    TitleSearch(library::Query& query, library::LibraryPath databaseFolder)
        : m_query(query), m_folder(std::move(databaseFolder)) {}

    // `text` is GBK and not empty.
    ResultList run(QByteArrayView text);

    // What is kept between searches, for memory accounting.
    const TableText* table() const { return m_table.get(); }

private:
    library::Query& m_query;
    library::LibraryPath m_folder;
    std::shared_ptr<const TableText> m_table;
    // No title of m_table holds a NUL byte: the NULs between the titles
    // count the records.
    bool m_nulEndsTitles = false;
};

}  // namespace search
