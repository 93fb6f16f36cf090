/*
 * Keeps one opened content table in memory for as long as its files on disk stay the same, and
 * answers title lookups from a hash index built when the table is read. A request resolves the
 * folder's paths, compares file stamps with those of the held table, reads again on a difference,
 * and then tests the registered passwords. The table is handed out by shared pointer, so replacing
 * the held one leaves those already given out intact.
 */
#include "library/table_session.h"

#include <optional>

#include "library/error.h"
#include "library/file_stamp.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/paradox_crypto.h"

namespace library {

namespace {

const QByteArray kTitle = QByteArrayLiteral("Title");

// Reading the table while a copy is under way gives a mixture of two
// versions; the files are read again until they hold still.
constexpr int kReadAttempts = 3;

}  // namespace

// Members are initialised in the order the class declares them, so m_table already owns the table
// when the field is looked up. The body then builds the index in one pass, and lookups only read
// it afterwards.
ContentTable::ContentTable(ParadoxTable table)
    : m_table(std::move(table)), m_titleField(m_table.fieldIndex(kTitle)) {
    if (m_titleField < 0)
        throw Error(QStringLiteral("Table %1 has no field Title").arg(m_table.displayPath()));
    const int count = m_table.recordCount();
    m_titles = m_table.column(m_titleField);
    // A text or blob title reads as empty only when blank; a number is
    // never empty, and blank when all its bytes are zero.
    const bool fixedWidth = m_table.fields()[m_titleField].type != ParadoxType::Alpha &&
                            !isParadoxBlobType(m_table.fields()[m_titleField].type);
    m_blank.reserve(size_t(count));
    for (int r = 0; r < count; ++r)
        m_blank.push_back(fixedWidth ? m_table.value(r, m_titleField).isNull
                                     : m_titles.at(r).isEmpty());

    // A power of two at least twice the record count keeps chains short and lets a mask replace
    // the division: 100 records need 200 slots, which gives 256 and the mask 255.
    size_t slots = 16;
    while (slots < size_t(count) * 2) slots *= 2;
    m_slotMask = slots - 1;
    m_slotFirst.assign(slots, -1);
    m_nextInSlot.assign(size_t(count), -1);
    // Last record first, so that every slot lists its records in table order.
    for (int r = count - 1; r >= 0; --r) {
        // A blank record is in no chain, so a lookup never returns it.
        if (m_blank[size_t(r)]) continue;
        const size_t slot = qHash(title(r)) & m_slotMask;
        m_nextInSlot[size_t(r)] = m_slotFirst[slot];
        m_slotFirst[slot] = r;
    }
}

// Walks the one chain that the hash selects until the end mark -1. Different titles can share a
// slot, so the bytes are compared as well.
QList<int> ContentTable::recordsTitled(QByteArrayView wanted) const {
    QList<int> records;
    if (m_slotFirst.empty()) return records;
    for (int r = m_slotFirst[qHash(wanted) & m_slotMask]; r >= 0; r = m_nextInSlot[size_t(r)]) {
        if (title(r) == wanted) records.append(r);
    }
    return records;
}

struct TableSession::Cache {
    QByteArray tableFile;
    QByteArray memoFile;
    FileStamp tableStamp;
    FileStamp memoStamp;
    std::shared_ptr<const ContentTable> table;
    int reads = 0;
};

TableSession::TableSession() : m_cache(std::make_unique<Cache>()) {}

TableSession::~TableSession() = default;

// Empty and repeated passwords are dropped, so each one is tried once per check.
void TableSession::addPassword(const QByteArray& password) {
    if (!password.isEmpty() && !m_passwords.contains(password)) m_passwords.append(password);
}

int TableSession::tableReads() const { return m_cache->reads; }

std::shared_ptr<const ContentTable> TableSession::contentTable(const LibraryPath& folder) const {
    const LibraryPath tablePath = folder.child(names::kContentTable);
    if ((folder.programFolder().isEmpty() && folder.relative().isEmpty()) || !folder.resolve())
        throw Error(QStringLiteral("Cannot find the database folder %1").arg(folder.text()));
    const std::optional<QByteArray> tableFile = tablePath.resolve();
    if (!tableFile) throw Error(QStringLiteral("Cannot find table %1").arg(tablePath.text()));
    const QByteArray memoFile = folder.child(names::kMemoFile).resolve().value_or(QByteArray());

    Cache& cache = *m_cache;
    FileStamp tableStamp = FileStamp::of(*tableFile);
    FileStamp memoStamp = FileStamp::of(memoFile);
    // The paths count as well as the stamps, as another folder may be asked for next.
    const bool current = cache.table && cache.tableFile == *tableFile &&
                         cache.memoFile == memoFile && cache.tableStamp == tableStamp &&
                         cache.memoStamp == memoStamp;
    if (!current) {
        // Whatever happens next, the old version is no longer the book.
        cache.table.reset();
        std::shared_ptr<const ContentTable> table;
        // A read counts only if both stamps are the same before and after it. Otherwise the later
        // stamps become the ones the next attempt must match; a change during the third read ends
        // in the error.
        for (int attempt = 1; !table; ++attempt) {
            ++cache.reads;
            auto read = std::make_shared<const ContentTable>(
                ParadoxTable(*tableFile, tablePath.text(), memoFile));
            const FileStamp tableAfter = FileStamp::of(*tableFile);
            const FileStamp memoAfter = FileStamp::of(memoFile);
            if (tableAfter == tableStamp && memoAfter == memoStamp) {
                table = std::move(read);
            } else if (attempt == kReadAttempts) {
                throw Error(QStringLiteral("Table %1 is being changed; try again when the copy "
                                           "is complete")
                                .arg(tablePath.text()));
            } else {
                tableStamp = tableAfter;
                memoStamp = memoAfter;
            }
        }
        cache.tableFile = *tableFile;
        cache.memoFile = memoFile;
        cache.tableStamp = tableStamp;
        cache.memoStamp = memoStamp;
        cache.table = std::move(table);
    }

    const ParadoxTable& table = cache.table->table();
    // Checked on every call, also for a table already held. A refused table stays cached, so
    // adding the right password later needs no new read. With no password registered, an encrypted
    // table is refused.
    if (table.isEncrypted()) {
        bool accepted = false;
        for (const QByteArray& password : m_passwords)
            accepted = accepted || table.acceptsPassword(password);
        if (!accepted)
            throw Error(
                QStringLiteral("The password does not match table %1").arg(tablePath.text()));
    }
    return cache.table;
}

}  // namespace library
