#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "library/large_block.h"
#include "library/paradox_types.h"

namespace library {

// A Paradox table (.DB, with its memo file .MB when it has one), opened
// read-only. Nothing in the files is trusted: every count, offset and
// pointer is checked against the file sizes before it is used, so a damaged
// table ends in an Error that names the table, never in a crash or a hang.
// A damaged memo file does not stop the open: only the values kept in it
// fail, each naming its record and field. The files are read, never mapped,
// so one that shrinks or fails while the table is open ends in an Error too.
// Records come in the order of the table's block chain.
class ParadoxTable {
public:
    // `path`: native bytes of the .DB file. `displayPath`: how messages name
    // the table (the decoded path when empty). `memoPath`: native bytes of
    // the memo file; when empty it is looked for beside the table, with the
    // same base name and the extension .MB in any letter case.
    explicit ParadoxTable(const QByteArray& path, const QString& displayPath = {},
                          const QByteArray& memoPath = {});
    ~ParadoxTable();
    ParadoxTable(ParadoxTable&&) noexcept;
    ParadoxTable& operator=(ParadoxTable&&) noexcept;

    const QString& displayPath() const;

    // Table level as 30, 35, 40, 50 or 70.
    int fileVersion() const;
    // 0 keyed, 2 unkeyed.
    int fileType() const;
    // 0 when the table does not say.
    int codePage() const;
    int recordSize() const;
    const QByteArray& tableName() const;
    const QList<ParadoxFieldSpec>& fields() const;
    // The field whose name equals `name` ignoring ASCII case, or -1.
    int fieldIndex(QByteArrayView name) const;

    bool isEncrypted() const;
    // Whether `password` gives the key the table was encrypted with. An
    // unencrypted table accepts every password.
    bool acceptsPassword(QByteArrayView password) const;

    int recordCount() const;
    // Throws Error when the value's memo cannot be read, naming the table,
    // record and field, or the memo file when it cannot be read at all.
    ParadoxValue value(int record, int field) const;
    // The text of an Alpha field as value() reads it, without a copy: the
    // bytes in the table's own reading of the record.
    QByteArrayView alphaText(int record, int field) const;

    // One blob field's values of every record, one after another in one block.
    struct Column {
        // The values, shared by the copies of the column.
        std::shared_ptr<const LargeBlock> block;
        // Where each record's value ends in bytes(); it starts where the one
        // before ends.
        std::vector<qsizetype> ends;
        QByteArrayView bytes() const { return block ? block->view() : QByteArrayView(); }
        QByteArrayView at(int record) const {
            const qsizetype start = record == 0 ? 0 : ends[size_t(record) - 1];
            return bytes().sliced(start, ends[size_t(record)] - start);
        }
    };
    // Sees a value just read, while it is still in the processor's cache.
    // It runs on the threads of the read, several at once, each record once.
    using ValueVisitor = std::function<void(int record, QByteArrayView value)>;
    // The field `field` of every record, as value() reads them but in one
    // pass: for a blob field on a large table in parts side by side, each
    // reading and decrypting the memo blocks of its records straight into
    // the block. Throws the Error that value() throws for the first record
    // whose value cannot be read.
    Column column(int field, const ValueVisitor& visit = {}) const;
    // As column(), for a look at every value without keeping any: a blob
    // field's values are read in the same parts, each into a small buffer of
    // its thread, and seen there. Throws as column() does.
    void visitColumn(int field, const ValueVisitor& visit) const;

    // Oddities that do not stop reading, an unusable memo file among them.
    const QStringList& warnings() const;

private:
    // Where each record's value of blob field `field` ends in a column of
    // them all (a length beyond the memo file takes no room).
    std::vector<qsizetype> blobEnds(int field) const;
    // Reads every record's value of blob field `field` into the place
    // `placeFor(record, thread, length)` gives, on the threads of the read,
    // and shows it to `visit` there.
    void readBlobs(int field, const std::vector<qsizetype>& ends, const ValueVisitor& visit,
                   const std::function<char*(int, int, qsizetype)>& placeFor) const;

    struct Data;
    std::unique_ptr<Data> d;
};

}  // namespace library
