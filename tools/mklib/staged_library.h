#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace mklib {

// A library is written into a staging folder beside the output folder (on
// the same file system) and moved into place only when all of it is
// written, so a failed build never leaves a half-written library behind and
// a good one replaces the old library entry by entry with renames.
class StagedLibrary {
public:
    // Creates the staging folder; throws library::Error when it cannot.
    explicit StagedLibrary(const QString& outputFolder);
    ~StagedLibrary();

    // The folder the new library is written into.
    QString folder() const;

    // Moves the entries named in `entries` from the staging folder into the
    // output folder. Entries of the output folder whose names equal one of
    // them ignoring case are the old library's: they are removed, also
    // where the new library has no such entry. Everything else in the
    // output folder stays. Throws library::Error, after putting back what
    // it had moved, when a move fails.
    void commit(const QStringList& entries);

private:
    QString m_output;
    std::unique_ptr<QTemporaryDir> m_staging;
};

}  // namespace mklib
