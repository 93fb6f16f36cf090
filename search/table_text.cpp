/*
 * Builds and reads the two shapes of a TableText. read() runs a scan through the query and either
 * copies titles and filepaths into two long byte strings with a list of end offsets each, or keeps
 * a shared hold on the session's table and reads from that. The accessors choose by m_source and
 * m_filepathField, so callers see one record numbering in both shapes. Staleness is told by file
 * stamps for the copies and by table identity for the shared table.
 */
#include "search/table_text.h"

#include <algorithm>
#include <cstring>

#include "library/library_names.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"

namespace search {

namespace names = library::names;

int TableText::recordCount() const {
    return m_source ? m_source->recordCount() : int(m_titleEnds.size());
}

QByteArrayView TableText::title(int record) const {
    if (m_source) return m_source->title(record);
    const qsizetype start = titleStart(record);
    return QByteArrayView(m_titles).sliced(start, m_titleEnds[record] - start);
}

QByteArrayView TableText::filepath(int record) const {
    // The field index is set only together with m_source, so no null check is needed here.
    if (m_filepathField >= 0) return m_source->table().alphaText(record, m_filepathField);
    // Filepaths are packed without separators, so a record starts right at the previous end, with
    // no + 1 as in titleStart(). "a/b" and "c" have ends 3 and 4.
    const qsizetype start = record == 0 ? 0 : m_filepathEnds[size_t(record) - 1];
    return QByteArrayView(m_filepaths).sliced(start, m_filepathEnds[size_t(record)] - start);
}

// `from` must not lie beyond the record sought, since nothing before it is looked at. Titles "ab"
// and "c" are held as ab, NUL, c, NUL with ends 2 and 4: byte 2, the NUL, still belongs to record
// 0, byte 3 to record 1.
int TableText::recordAtTitleByte(qsizetype pos, int from) const {
    // The first record whose title (with its NUL) ends at or after pos: a
    // few steps forward for a near hit, a halving search for a far one.
    auto it = m_titleEnds.begin() + from;
    for (int step = 0; step < 8 && it != m_titleEnds.end(); ++step, ++it)
        if (*it >= pos) return int(it - m_titleEnds.begin());
    return int(std::lower_bound(it, m_titleEnds.end(), pos) - m_titleEnds.begin());
}

qint64 TableText::heldBytes() const { return m_titles.size() + m_filepaths.size(); }

QList<library::FileStamp> TableText::stampsOf(const library::LibraryPath& databaseFolder) {
    QList<library::FileStamp> stamps;
    // A path that does not resolve is stamped as an empty one, so the list has two entries either
    // way and compares position by position.
    for (const QByteArrayView name : {names::kContentTable, names::kMemoFile})
        stamps.append(
            library::FileStamp::of(databaseFolder.child(name).resolve().value_or(QByteArray())));
    return stamps;
}

// Leaves the query open on its first record, where read()'s loop starts; the caller closes it.
void TableText::openScan(library::Query& query, const library::LibraryPath& databaseFolder,
                         const library::Statement& statement) {
    query.close();
    query.clearStatement();
    query.setDatabaseName(databaseFolder);
    query.setStatement(statement);
    query.open();
    query.first();
}

void TableText::visitMemos(const library::Query& query, const MemoTest& test, QList<int>* passing) {
    // A byte per record, not vector<bool>: the test runs on several threads, and packed bits would
    // make neighbouring records share a byte to write.
    std::vector<char> passed(size_t(query.recordCount()), 0);
    query.visitColumn("memo", [&](int record, QByteArrayView memo) {
        if (test(memo)) passed[size_t(record)] = 1;
    });
    // Collected after the threads are done, which gives record order. The numbers are appended;
    // what `passing` already held stays.
    for (int record = 0; record < int(passed.size()); ++record) {
        if (passed[size_t(record)]) passing->append(record);
    }
}

// A ContentScan takes no stamps, so its empty list never equals the two taken here.
bool TableText::isCurrent() const { return stampsOf(m_folder) == m_stamps; }

std::shared_ptr<const TableText> TableText::read(library::Query& query,
                                                 const library::LibraryPath& databaseFolder,
                                                 Part part, const MemoTest& test,
                                                 QList<int>* passing) {
    auto text = std::make_shared<TableText>();
    text->m_part = part;
    text->m_folder = databaseFolder;
    // Stamped before reading: a change while reading makes the next search
    // read again rather than trust a mixture.
    if (part == Part::Titles) text->m_stamps = stampsOf(databaseFolder);

    openScan(query, databaseFolder,
             part == Part::Titles ? library::Statement::titleLike("%")
                                  : library::Statement::contentScan());
    if (part == Part::ContentScan) {
        text->m_source = query.contentTable();
        const library::ParadoxTable& table = text->m_source->table();
        const int filepath = table.fieldIndex("filepath");
        if (table.fields()[filepath].type == library::ParadoxType::Alpha) {
            text->m_filepathField = filepath;
        } else {
            // Not text kept in the records: copied out as read.
            auto filepaths = query.column("filepath");
            text->m_filepaths = filepaths->bytes().toByteArray();
            text->m_filepathEnds = filepaths->ends;
        }
        // Has to run before the query is closed below.
        if (test && passing) visitMemos(query, test, passing);
    } else {
        // Record by record as the LIKE returns them, each title and filepath
        // copied once from the session's reading of the table.
        const library::ContentTable& content = *query.contentTable();
        const library::ParadoxTable& table = content.table();
        const int filepath = table.fieldIndex("filepath");
        const bool filepathIsText =
            filepath >= 0 && table.fields()[filepath].type == library::ParadoxType::Alpha;
        const int count = query.recordCount();
        text->m_titles.reserve(content.titles().bytes().size() + count);
        text->m_titleEnds.reserve(count);
        text->m_filepathEnds.reserve(size_t(count));
        for (; !query.eof(); query.next()) {
            // The table's own record number, which can differ from the one in this text: if table
            // record 1 is not returned, table record 2 becomes record 1 here.
            const int record = query.currentRecord();
            text->m_titles += content.title(record);
            // Taken before the NUL is added, so title() leaves the NUL out.
            text->m_titleEnds.append(text->m_titles.size());
            text->m_titles += '\0';
            if (filepathIsText)
                text->m_filepaths += table.alphaText(record, filepath);
            else
                text->m_filepaths += query.fieldByName("filepath");
            text->m_filepathEnds.push_back(text->m_filepaths.size());
        }
    }
    query.close();
    // The text stays in memory between searches, so unused reserve is given back.
    text->m_titles.squeeze();
    text->m_filepaths.squeeze();
    return text;
}

bool TableText::testMemos(library::Query& query, const MemoTest& test, QList<int>* passing) const {
    Q_ASSERT(m_part == Part::ContentScan);
    openScan(query, m_folder, library::Statement::contentScan());
    // Comparing pointers is enough: m_source keeps the old table alive, so a new reading cannot
    // turn up at the same address.
    const bool same = query.contentTable() == m_source;
    if (same) visitMemos(query, test, passing);
    query.close();
    return same;
}

}  // namespace search
