#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

#include "library/file_stamp.h"
#include "library/library_paths.h"
#include "library/paradox_table.h"

namespace library {
class ContentTable;
class Query;
class Statement;
}  // namespace library

namespace search {

// What the searches keep of the content table between two searches: every
// record's Title and filepath, as the table's bytes. For the title search
// they are copied out once through a query and read again only when the
// table or its memo file changes on disk; the content search reads them from
// the session's reading of the table, which it keeps. The memos are not
// kept: each content search reads them again, in parts side by side, from
// the session's table (see Query::visitColumn).
class TableText {
public:
    enum class Part { Titles, ContentScan };

    // Sees a memo as it is read, while it is still in the processor's cache,
    // on the threads of the read, several at once (see
    // ParadoxTable::visitColumn); the records it passes go to `passing`, in
    // record order.
    using MemoTest = std::function<bool(QByteArrayView memo)>;
    // Reads the table of `databaseFolder` through `query` (closed again after).
    // Titles: the records a LIKE "%" returns (those with a title).
    // ContentScan: every record, as the content scan returns them, and when
    // `test` is given every memo tested by it.
    static std::shared_ptr<const TableText> read(library::Query& query,
                                                 const library::LibraryPath& databaseFolder,
                                                 Part part, const MemoTest& test = {},
                                                 QList<int>* passing = nullptr);

    // For a ContentScan: tests every record's memo again, as read() did,
    // through `query` (closed again after). Returns false, testing nothing,
    // when the session has read the table again since this was read: the
    // records may no longer be these.
    bool testMemos(library::Query& query, const MemoTest& test, QList<int>* passing) const;

    int recordCount() const;
    QByteArrayView title(int record) const;
    QByteArrayView filepath(int record) const;

    // For Titles: all titles, each followed by a NUL byte, in record order:
    // one text to search in one pass. The NUL cannot lead a character, so a character
    // start is never looked for across two titles.
    QByteArrayView titleBytes() const { return m_titles; }
    // The record whose title holds the byte at `pos` of titleBytes(), looked
    // for from record `from` on (hits come in order).
    int recordAtTitleByte(qsizetype pos, int from = 0) const;
    // Start of the record's title in titleBytes().
    qsizetype titleStart(int record) const { return record == 0 ? 0 : m_titleEnds[record - 1] + 1; }

    // Bytes of text copied out of the table (titles and filepaths).
    qint64 heldBytes() const;

    // For Titles: whether the table files on disk are still the ones this
    // was read from. (A ContentScan knows by testMemos().)
    bool isCurrent() const;

private:
    // The table's and its memo file's, in that order.
    static QList<library::FileStamp> stampsOf(const library::LibraryPath& databaseFolder);
    static void openScan(library::Query& query, const library::LibraryPath& databaseFolder,
                         const library::Statement& statement);
    static void visitMemos(const library::Query& query, const MemoTest& test, QList<int>* passing);

    Part m_part = Part::Titles;
    library::LibraryPath m_folder;
    QList<library::FileStamp> m_stamps;
    QByteArray m_titles;
    QList<qsizetype> m_titleEnds;
    QByteArray m_filepaths;
    std::vector<qsizetype> m_filepathEnds;
    // For a ContentScan: the session's reading of the table, whose titles
    // and records the rows read, kept for as long as rows of it are listed.
    std::shared_ptr<const library::ContentTable> m_source;
    // The filepath field when it is text kept in the records, read from
    // them; else -1, and the filepaths are copied out.
    int m_filepathField = -1;
};

}  // namespace search
