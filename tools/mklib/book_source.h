#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "tools/mklib/book_record.h"
#include "tools/mklib/diagnostics.h"
#include "tools/mklib/library_file.h"

namespace mklib {

// A book's source folder, read and checked: everything the library will
// hold, in memory (pictures stay files to copy). Nothing is written.
class BookSource {
public:
    // Returns nothing when the source has errors; they, and the warnings,
    // go to `diagnostics`.
    static std::optional<BookSource> load(const QString& folder, Diagnostics& diagnostics);

    // The contents file, GBK with CR LF.
    const QByteArray& contentsFile() const { return m_contents; }
    // The content records in contents order.
    const QList<BookRecord>& records() const { return m_records; }
    const QList<LibraryFile>& files() const { return m_files; }

private:
    QByteArray m_contents;
    QList<BookRecord> m_records;
    QList<LibraryFile> m_files;
};

}  // namespace mklib
