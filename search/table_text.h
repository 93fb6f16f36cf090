#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

#include "library/library_paths.h"
#include "library/paradox_table.h"

namespace library {
class Query;
}

namespace search {

// What the searches keep of the content table between two searches: every
// record's Title and filepath, and for the content search its memo, all as
// the table's bytes. It is read once through a query and read again only
// when the table or its memo file changes on disk.
class TableText {
public:
    enum class Part { Titles, TitlesAndMemos };

    // Reads the table of `databaseFolder` through `query` (closed again after).
    // Titles: the records a LIKE "%" returns (those with a title).
    // TitlesAndMemos: every record, as the content scan returns them.
    // `test`, when given, sees each record's memo as it is read, while it is
    // still in the processor's cache, on the threads of the read, several at
    // once (see ParadoxTable::column); the records it passes go to
    // `passing`, in record order.
    using MemoTest = std::function<bool(QByteArrayView memo)>;
    static std::shared_ptr<const TableText> read(library::Query& query,
                                                 const library::LibraryPath& databaseFolder,
                                                 Part part, const MemoTest& test = {},
                                                 QList<int>* passing = nullptr);

    int recordCount() const { return int(m_titleEnds.size()); }
    QByteArrayView title(int record) const;
    QByteArrayView filepath(int record) const;
    QByteArrayView memo(int record) const { return m_memos->at(record); }
    bool hasMemos() const { return m_part == Part::TitlesAndMemos; }

    // All titles, each followed by a NUL byte, in record order: one text to
    // search in one pass. The NUL cannot lead a character, so a character
    // start is never looked for across two titles.
    QByteArrayView titleBytes() const { return m_titles; }
    // The record whose title holds the byte at `pos` of titleBytes(), looked
    // for from record `from` on (hits come in order).
    int recordAtTitleByte(qsizetype pos, int from = 0) const;
    // Start of the record's title in titleBytes().
    qsizetype titleStart(int record) const { return record == 0 ? 0 : m_titleEnds[record - 1] + 1; }

    // Bytes of text held (titles, filepaths and memos).
    qint64 heldBytes() const;

    // Whether the table files on disk are still the ones this was read from.
    bool isCurrent() const;

private:
    struct FileStamp {
        QByteArray path;
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const FileStamp&) const = default;
    };
    static QList<FileStamp> stampsOf(const library::LibraryPath& databaseFolder);

    Part m_part = Part::Titles;
    library::LibraryPath m_folder;
    QList<FileStamp> m_stamps;
    QByteArray m_titles;
    QList<qsizetype> m_titleEnds;
    QByteArray m_filepaths;
    std::vector<qsizetype> m_filepathEnds;
    // Every memo in one block, read in one pass.
    std::shared_ptr<const library::ParadoxTable::Column> m_memos;
};

}  // namespace search
