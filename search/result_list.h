#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

#include "search/location_label.h"
#include "search/table_text.h"

namespace search {

// The hits of one search, in the table's record order. A row is a title and
// a location label and nothing else: opening it finds the record again by
// both. The rows read the table text they came from, so listing many hits
// copies nothing.
class ResultList {
public:
    ResultList() = default;
    ResultList(std::shared_ptr<const TableText> table, QList<int> records)
        : m_table(std::move(table)), m_records(std::move(records)) {}

    int size() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }
    QByteArrayView title(int row) const { return m_table->title(m_records[row]); }
    QByteArrayView label(int row) const {
        const QByteArrayView path = m_table->filepath(m_records[row]);
        return path.first(LocationLabel::length(path));
    }

private:
    std::shared_ptr<const TableText> m_table;
    QList<int> m_records;
};

}  // namespace search
