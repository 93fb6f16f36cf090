#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <optional>

#include "library/library_paths.h"
#include "library/paradox_table.h"
#include "library/statement.h"

namespace library {

class ContentTable;
class TableSession;

// A query on the content table TOC1.DB of a database folder, used the way
// the windows use theirs: close, point at the folder, set the statement,
// open, then walk the records with first/next/eof and read fields by name.
// Records come in the table's order. Every query of a session shares the
// session's one reading of the table: opening costs the records that match,
// and a field is read only when asked for, for the current record.
class Query {
public:
    explicit Query(const TableSession& session);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void close();
    // Forgets the statement (and closes).
    void clearStatement();
    // The database folder: the program folder followed by the database
    // folder's name. Closes the query.
    void setDatabaseName(const LibraryPath& folder);
    // Closes the query.
    void setStatement(const Statement& statement);

    // Runs the statement and stands on the first record. Throws Error when
    // the folder, the table or its memo file is missing, when the table is
    // damaged or no registered password opens it.
    void open();

    bool isOpen() const;
    void first();
    // Past the last record eof() turns true and the last record stays current.
    void next();
    bool eof() const;
    int recordCount() const;
    // The table's number of the record the query stands on; only while a
    // result record is current (open, not empty).
    int currentRecord() const { return m_allRows ? m_position : m_rows[m_position]; }

    // The current record's field, names matched ignoring case: raw bytes,
    // empty for a blank field, and empty when the result has no record.
    // Throws Error for a field the statement does not select, or when the
    // query is not open.
    QByteArray fieldByName(QByteArrayView name) const;

    // For a content scan: a selected field of every record of the result at
    // once, in record order, read in one pass (see ParadoxTable::column,
    // which says where `visit` runs): what the content search keeps between
    // searches. Throws as fieldByName() would for the first record that
    // cannot be read.
    std::shared_ptr<const ParadoxTable::Column> column(
        QByteArrayView name, const ParadoxTable::ValueVisitor& visit = {}) const;
    // As column(), showing each value to `visit` without keeping any (see
    // ParadoxTable::visitColumn): what the content search reads each time.
    void visitColumn(QByteArrayView name, const ParadoxTable::ValueVisitor& visit) const;

    // The session's reading of the table this query is open on (null when
    // closed): the same object for as long as the files on disk stay the
    // same, a new one once the session has read them again.
    const std::shared_ptr<const ContentTable>& contentTable() const { return m_table; }

private:
    // The field `name` of an open content scan; throws as column() says.
    int scannedField(QByteArrayView name) const;

    const TableSession& m_session;
    LibraryPath m_folder;
    std::optional<Statement> m_statement;

    std::shared_ptr<const ContentTable> m_table;
    // Table record numbers of the result, in table order; unused when the
    // result is every record.
    QList<int> m_rows;
    bool m_allRows = false;
    int m_rowCount = 0;
    // Table field numbers the statement selects.
    QList<int> m_fields;
    int m_position = 0;
    bool m_eof = true;
};

}  // namespace library
