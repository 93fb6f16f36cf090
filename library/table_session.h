#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <vector>

#include "library/paradox_table.h"

namespace library {

class LibraryPath;

// The content table as the session holds it: the table itself, opened and
// decrypted once, and an index of its titles. Shared by every query open on
// it; a query keeps it alive even after the session has opened a newer one.
class ContentTable {
public:
    explicit ContentTable(ParadoxTable table);

    const ParadoxTable& table() const { return m_table; }
    int titleField() const { return m_titleField; }
    int recordCount() const { return m_table.recordCount(); }
    // The record's Title, empty for a blank one.
    QByteArrayView title(int record) const { return m_titles.at(record); }
    // Every title, one after the other, in record order.
    const ParadoxTable::Column& titles() const { return m_titles; }
    // Whether the record's Title is blank (blank titles match nothing).
    bool titleIsBlank(int record) const { return m_blank[size_t(record)]; }
    // The records whose Title equals `title` byte for byte, in table order.
    // Costs the records that hold the title (and the rare one whose title
    // shares its hash slot), not the table.
    QList<int> recordsTitled(QByteArrayView title) const;

private:
    ParadoxTable m_table;
    int m_titleField;
    // Every title, one after the other: one block instead of a string each.
    ParadoxTable::Column m_titles;
    std::vector<bool> m_blank;
    // A chained hash of the titles: the first record of each slot, and for
    // each record the next one in its slot, ascending.
    std::vector<int> m_slotFirst;
    std::vector<int> m_nextInSlot;
    size_t m_slotMask = 0;
};

// The program's one database session: the passwords that opening an
// encrypted table may use, registered at start-up (no open ever asks the
// user for one), and the content table every query shares. The table is
// read when first asked for and read again only when TOC1.DB or its memo
// file has changed on disk since (see FileStamp).
class TableSession {
public:
    TableSession();
    ~TableSession();
    TableSession(const TableSession&) = delete;
    TableSession& operator=(const TableSession&) = delete;

    void addPassword(const QByteArray& password);
    const QList<QByteArray>& passwords() const { return m_passwords; }

    // The content table of the database folder `folder`, checked against a
    // registered password. Throws Error when the folder, the table or its
    // memo file is missing, when the table is damaged, when it keeps
    // changing while it is read, or when no password opens it.
    std::shared_ptr<const ContentTable> contentTable(const LibraryPath& folder) const;

    // How many times the table has been read from disk: for tests that the
    // session shares it and notices a change.
    int tableReads() const;

private:
    struct Cache;
    QList<QByteArray> m_passwords;
    // The session is handed to queries as const; the table it holds is a
    // cache of the files, not part of its meaning.
    std::unique_ptr<Cache> m_cache;
};

}  // namespace library
