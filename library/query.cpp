/*
 * Runs a Statement against a session's shared reading of a content table and walks the matching
 * records with a cursor. open() turns the statement into field numbers and, unless the result is
 * every record, a list of record numbers; first(), next() and eof() work on one position in that
 * result, and fieldByName() reads the record under it. column() and visitColumn() ignore the
 * cursor and read one field of the whole table, so they accept only a content scan. A statement
 * must be set before open(), and setting it or the folder closes the query.
 */
#include "library/query.h"

#include "library/error.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/paradox_table.h"
#include "library/table_session.h"

namespace library {

namespace {

const QByteArray kFilepath = QByteArrayLiteral("filepath");
const QByteArray kMemo = QByteArrayLiteral("memo");

// Throws on a negative index, so a number returned from here can index table.fields().
int requireField(const ParadoxTable& table, const QByteArray& name) {
    const int index = table.fieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Table %1 has no field %2")
                        .arg(table.displayPath(), QString::fromLatin1(name)));
    return index;
}

}  // namespace

Query::Query(const TableSession& session) : m_session(session) {}

Query::~Query() = default;

// Keeps the folder and the statement, so open() can run again; with m_eof true, a loop over a
// closed query ends at once.
void Query::close() {
    m_table.reset();
    m_rows.clear();
    m_allRows = false;
    m_rowCount = 0;
    m_fields.clear();
    m_position = 0;
    m_eof = true;
}

void Query::clearStatement() {
    close();
    m_statement.reset();
}

void Query::setDatabaseName(const LibraryPath& folder) {
    close();
    m_folder = folder;
}

void Query::setStatement(const Statement& statement) {
    close();
    m_statement = statement;
}

void Query::open() {
    close();
    if (!m_statement)
        throw Error(QStringLiteral("No query is set for table %1")
                        .arg(m_folder.child(names::kContentTable).text()));
    std::shared_ptr<const ContentTable> content = m_session.contentTable(m_folder);
    const ParadoxTable& table = content->table();

    // Gathered in locals and moved into the members at the end: a missing field throws while the
    // query is still closed, not half open.
    QList<int> fields;
    QList<int> rows;
    bool allRows = false;
    int rowCount = 0;
    switch (m_statement->kind()) {
        case Statement::Kind::ContentScan:
            fields = {content->titleField(), requireField(table, kFilepath),
                      requireField(table, kMemo)};
            // `rows` stays empty here, because currentRecord() then takes the position itself as
            // the record number.
            allRows = true;
            rowCount = table.recordCount();
            break;
        case Statement::Kind::TitleEquals:
            for (int f = 0; f < table.fields().size(); ++f) fields.append(f);
            rows = content->recordsTitled(m_statement->parameter());
            rowCount = int(rows.size());
            break;
        case Statement::Kind::TitleLike: {
            for (int f = 0; f < table.fields().size(); ++f) fields.append(f);
            for (int r = 0; r < content->recordCount(); ++r) {
                // Ascending record numbers keep table order: if records 2 and 5 match, rows is {2,
                // 5} and position 1 stands for record 5.
                if (m_statement->matchesTitle(content->title(r), content->titleIsBlank(r)))
                    rows.append(r);
            }
            rowCount = int(rows.size());
            break;
        }
    }

    m_table = std::move(content);
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_allRows = allRows;
    m_rowCount = rowCount;
    first();
}

bool Query::isOpen() const { return m_table != nullptr; }

void Query::first() {
    m_position = 0;
    m_eof = m_rowCount == 0;
}

void Query::next() {
    // With three rows the position goes 0, 1, 2; the next call leaves it at 2 and only sets m_eof.
    if (m_position + 1 < m_rowCount)
        ++m_position;
    else
        m_eof = true;
}

bool Query::eof() const { return m_eof; }

int Query::recordCount() const { return m_rowCount; }

QByteArray Query::fieldByName(QByteArrayView name) const {
    if (!m_table)
        throw Error(QStringLiteral("The query on %1 is not open")
                        .arg(m_folder.child(names::kContentTable).text()));
    const ParadoxTable& table = m_table->table();
    for (const int field : m_fields) {
        if (!paradoxNamesEqual(table.fields()[field].name, name)) continue;
        // Tested after the name has matched, so an unselected field throws even when the result is
        // empty.
        if (m_rowCount == 0) return {};
        const int record = currentRecord();
        if (field == m_table->titleField()) return m_table->title(record).toByteArray();
        ParadoxValue value = table.value(record, field);
        return value.isNull ? QByteArray() : std::move(value.bytes);
    }
    throw Error(QStringLiteral("Field %1 not found in table %2")
                    .arg(Gbk::fromGbk(name), table.displayPath()));
}

int Query::scannedField(QByteArrayView name) const {
    if (!m_table)
        throw Error(QStringLiteral("The query on %1 is not open")
                        .arg(m_folder.child(names::kContentTable).text()));
    const ParadoxTable& table = m_table->table();
    // A column covers every table record, which would not line up with the positions of a filtered
    // result.
    if (!m_allRows)
        throw Error(QStringLiteral("Only a content scan of table %1 reads a field at once")
                        .arg(table.displayPath()));
    for (const int field : m_fields) {
        if (paradoxNamesEqual(table.fields()[field].name, name)) return field;
    }
    throw Error(QStringLiteral("Field %1 not found in table %2")
                    .arg(Gbk::fromGbk(name), table.displayPath()));
}

std::shared_ptr<const ParadoxTable::Column> Query::column(
    QByteArrayView name, const ParadoxTable::ValueVisitor& visit) const {
    const int field = scannedField(name);
    // The titles were read with the table; their bytes are shared.
    if (field == m_table->titleField() && !visit)
        return std::make_shared<const ParadoxTable::Column>(m_table->titles());
    // Titles come here too when there is a visitor, since it has to be shown the values.
    return std::make_shared<const ParadoxTable::Column>(m_table->table().column(field, visit));
}

void Query::visitColumn(QByteArrayView name, const ParadoxTable::ValueVisitor& visit) const {
    const int field = scannedField(name);
    m_table->table().visitColumn(field, visit);
}

}  // namespace library
