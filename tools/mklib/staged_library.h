#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "tools/mklib/diagnostics.h"

namespace mklib {

// A library is written into a staging folder and moved into place only when
// all of it is written, so a failed build never leaves a half-written
// library behind and a good one replaces the old library entry by entry
// with renames. The staging folder lies beside the output folder, or inside
// it when the output folder is on another device than its parent (a mount
// point), where a rename from beside it could not reach. A build that ends
// by Ctrl+C or SIGTERM removes it; one that was killed outright leaves it,
// and the next build into the same output folder removes it.
class StagedLibrary {
public:
    enum class Place { BesideOutput, InsideOutput };

    // Creates the staging folder, after removing stale ones that earlier
    // builds into `outputFolder` left (said in a warning); throws
    // library::Error when it cannot.
    StagedLibrary(const QString& outputFolder, Diagnostics& diagnostics);
    ~StagedLibrary();

    // The folder the new library is written into.
    QString folder() const;
    Place place() const { return m_place; }

    // Moves the entries named in `entries` from the staging folder into the
    // output folder. Entries of the output folder whose names equal one of
    // them ignoring case are the old library's: they are removed, also
    // where the new library has no such entry. Everything else in the
    // output folder stays. Throws library::Error, after putting back what
    // it had moved, when a move fails. Ctrl+C waits until it is done.
    void commit(const QStringList& entries);

    // The names staging folders take for `outputFolder`, as wildcards:
    // beside it, and inside it.
    static QString besidePattern(const QString& outputFolder);
    static QString insidePattern();

private:
    QString m_output;
    Place m_place = Place::BesideOutput;
    std::unique_ptr<QTemporaryDir> m_staging;
    int m_lock = -1;
};

}  // namespace mklib
