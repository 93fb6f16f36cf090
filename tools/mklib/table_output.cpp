#include "tools/mklib/table_output.h"

#include <QDir>

#include "library/library_names.h"
#include "library/paradox_writer.h"
#include "tools/mklib/gbk_codec.h"

namespace mklib {

namespace {

// Bytes of a memo kept in the record itself; longer texts go to the memo
// file. Short plain texts then cost no memo-file block.
constexpr int kMemoLeader = 54;
constexpr int kMemoTail = 10;

}  // namespace

void TableOutput::write(const QString& databaseFolder, const QList<BookRecord>& records,
                        const QByteArray& password) {
    using library::ParadoxType;
    // The reader reads these four fields by name; the order is the product's.
    const QList<library::ParadoxFieldSpec> fields = {
        {QByteArrayLiteral("Title"), ParadoxType::Alpha, 255},
        {QByteArrayLiteral("filepath"), ParadoxType::Alpha, 255},
        {QByteArrayLiteral("file"), ParadoxType::Memo, kMemoLeader + kMemoTail},
        {QByteArrayLiteral("memo"), ParadoxType::Memo, kMemoLeader + kMemoTail},
    };
    QList<QList<QByteArray>> rows;
    rows.reserve(records.size());
    for (const BookRecord& record : records)
        rows.append({record.title, record.filepath, record.file, record.memo});

    library::ParadoxWriteOptions options;
    options.codePage = 936;
    options.password = password;
    library::writeParadoxTable(
        QDir(databaseFolder).filePath(GbkCodec::decode(library::names::kContentTable)), fields,
        rows, options);
}

}  // namespace mklib
