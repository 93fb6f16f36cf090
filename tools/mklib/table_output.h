#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "tools/mklib/book_record.h"

namespace mklib {

// Writes the content table TOC1.DB (and its memo file TOC1.MB) through the
// library's Paradox writer: the only place where the builder meets it.
class TableOutput {
public:
    // Throws library::Error when the table cannot be written.
    static void write(const QString& databaseFolder, const QList<BookRecord>& records,
                      const QByteArray& password);
};

}  // namespace mklib
