#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "library/paradox_types.h"

namespace library {

struct ParadoxWriteOptions {
    // Code page of all text in the table (936 = GBK).
    int codePage = 936;
    // Encrypts the table and its memo file when not empty.
    QByteArray password;
    // The name recorded inside the table; the file name when empty.
    QByteArray tableName;
    // Table level: 30, 35, 40, 50 or 70.
    int fileVersion = 70;
};

// Writes an unkeyed table: `dbPath` and, when a field is a blob, the memo
// file beside it (same base name, extension ".MB"). Each record holds one
// value per field: Alpha and Bytes values of at most the field's length,
// blob values of any length, other types exactly the bytes of the field as
// stored; an empty value is a blank field. Throws Error when the fields or a
// value do not fit the format, or when a file cannot be written.
void writeParadoxTable(const QString& dbPath, const QList<ParadoxFieldSpec>& fields,
                       const QList<QList<QByteArray>>& records,
                       const ParadoxWriteOptions& options = {});

}  // namespace library
