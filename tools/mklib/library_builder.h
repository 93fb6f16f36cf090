#pragma once

#include <QString>
#include <QStringList>

namespace mklib {

// What one build ended with.
struct BuildResult {
    bool succeeded = false;
    QStringList errors;
    QStringList warnings;
    int topics = 0;
};

// Builds a content library from a book's source folder. The source is read
// and checked in full before anything is written; the library is written
// into a staging folder beside `outputFolder` and moved into it only when
// complete. Other files of the output folder stay; the old library's
// entries are replaced.
class LibraryBuilder {
public:
    // The table is encrypted with the product's table password.
    static BuildResult build(const QString& sourceFolder, const QString& outputFolder);
    // The same with a given password (empty: not encrypted).
    static BuildResult build(const QString& sourceFolder, const QString& outputFolder,
                             const QByteArray& password);

    // The top-level entries a library consists of.
    static QStringList libraryEntries();
};

}  // namespace mklib
