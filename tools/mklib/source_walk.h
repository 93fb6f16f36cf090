#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tools/mklib/diagnostics.h"

namespace mklib {

// The files of one folder of a book's source, walked on the bytes the
// system keeps. A link is followed when it leads to a file or folder inside
// the source folder; one that dangles, leads out of the source or back into
// a folder it lies in is an error naming it. A name that is not UTF-8 is an
// error; so is, for files that keep their names in the library, a name GBK
// cannot write (the reader's GBK paths could never name it). Hidden names
// (editor backups, .DS_Store) are no part of a book.
class SourceWalk {
public:
    enum class Names { Free, GoToLibrary };

    // `source` is the book's folder; `folder` a folder in it, '/'-separated,
    // which is also how messages call it ("topics"). Returns the files below
    // it as relative paths, sorted so that builds are repeatable.
    static QStringList filesBelow(const QString& source, const QString& folder, Names names,
                                  Diagnostics& diagnostics);

    // For one entry directly in the source (`name`, e.g. "contents.txt"):
    // false, with an error, when it is a link that dangles or leads out of
    // the source folder.
    static bool linkStaysInside(const QString& source, const QString& name,
                                Diagnostics& diagnostics);

    // The name (a file or folder name, or a path) shown with its first
    // character GBK has no code for, or empty when GBK can write it all.
    static QString characterWithoutGbk(const QString& name);
};

}  // namespace mklib
