#include "library/query.h"

#include "library/error.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/paradox_table.h"
#include "library/table_session.h"

namespace library {

namespace {

const QByteArray kTitle = QByteArrayLiteral("Title");
const QByteArray kFilepath = QByteArrayLiteral("filepath");
const QByteArray kMemo = QByteArrayLiteral("memo");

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

void Query::close() {
    m_table.reset();
    m_rows.clear();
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
    const LibraryPath tablePath = m_folder.child(names::kContentTable);
    if (!m_statement)
        throw Error(QStringLiteral("No query is set for table %1").arg(tablePath.text()));
    if ((m_folder.programFolder().isEmpty() && m_folder.relative().isEmpty()) ||
        !m_folder.resolve())
        throw Error(QStringLiteral("Cannot find the database folder %1").arg(m_folder.text()));
    const std::optional<QByteArray> tableFile = tablePath.resolve();
    if (!tableFile) throw Error(QStringLiteral("Cannot find table %1").arg(tablePath.text()));
    const std::optional<QByteArray> memoFile = m_folder.child(names::kMemoFile).resolve();

    auto table = std::make_unique<ParadoxTable>(*tableFile, tablePath.text(),
                                                memoFile.value_or(QByteArray()));
    if (table->isEncrypted()) {
        bool accepted = false;
        for (const QByteArray& password : m_session.passwords())
            accepted = accepted || table->acceptsPassword(password);
        if (!accepted)
            throw Error(
                QStringLiteral("The password does not match table %1").arg(tablePath.text()));
    }

    const int title = requireField(*table, kTitle);
    QList<int> fields;
    QList<int> rows;
    if (m_statement->kind() == Statement::Kind::ContentScan) {
        fields = {title, requireField(*table, kFilepath), requireField(*table, kMemo)};
        rows.reserve(table->recordCount());
        for (int r = 0; r < table->recordCount(); ++r) rows.append(r);
    } else {
        for (int f = 0; f < table->fields().size(); ++f) fields.append(f);
        for (int r = 0; r < table->recordCount(); ++r) {
            const ParadoxValue value = table->value(r, title);
            if (m_statement->matchesTitle(value.bytes, value.isNull)) rows.append(r);
        }
    }

    m_table = std::move(table);
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    first();
}

bool Query::isOpen() const { return m_table != nullptr; }

void Query::first() {
    m_position = 0;
    m_eof = m_rows.isEmpty();
}

void Query::next() {
    if (m_position + 1 < m_rows.size())
        ++m_position;
    else
        m_eof = true;
}

bool Query::eof() const { return m_eof; }

int Query::recordCount() const { return int(m_rows.size()); }

QByteArray Query::fieldByName(QByteArrayView name) const {
    if (!m_table)
        throw Error(QStringLiteral("The query on %1 is not open")
                        .arg(m_folder.child(names::kContentTable).text()));
    for (const int field : m_fields) {
        if (!paradoxNamesEqual(m_table->fields()[field].name, name)) continue;
        if (m_rows.isEmpty()) return {};
        ParadoxValue value = m_table->value(m_rows[m_position], field);
        return value.isNull ? QByteArray() : std::move(value.bytes);
    }
    throw Error(QStringLiteral("Field %1 not found in table %2")
                    .arg(Gbk::fromGbk(name), m_table->displayPath()));
}

}  // namespace library
