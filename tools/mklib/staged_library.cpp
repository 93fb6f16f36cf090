/*
 * Replaces a library by renames, using a temporary folder with two parts: "new", which the caller
 * fills through folder(), and "old", which takes the entries being replaced. commit() first moves
 * the old entries out, then the new ones in, and keeps a list of its moves to undo them on
 * failure. The temporary folder belongs to the object, so destroying it deletes whatever is still
 * in either part.
 */
#include "tools/mklib/staged_library.h"

#include <QDir>
#include <QFileInfo>

#include "library/error.h"

namespace mklib {

namespace {

QString newPart(const QTemporaryDir& staging) { return staging.filePath(QStringLiteral("new")); }
QString oldPart(const QTemporaryDir& staging) { return staging.filePath(QStringLiteral("old")); }

}  // namespace

// The cleaned absolute path has no trailing slash; with one, fileName() below would be empty. Only
// the parent is created here, the output folder itself not before commit().
StagedLibrary::StagedLibrary(const QString& outputFolder)
    : m_output(QDir::cleanPath(QFileInfo(outputFolder).absoluteFilePath())) {
    const QFileInfo output(m_output);
    const QString parent = output.absolutePath();
    if (!QDir().mkpath(parent))
        throw library::Error(
            QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(parent)));
    m_staging = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/.") + output.fileName() +
                                                QStringLiteral(".mklib-XXXXXX"));
    if (!m_staging->isValid() || !QDir().mkpath(newPart(*m_staging)) ||
        !QDir().mkpath(oldPart(*m_staging)))
        throw library::Error(QStringLiteral("cannot create a staging folder in %1 (%2)")
                                 .arg(QDir::toNativeSeparators(parent), m_staging->errorString()));
}

// Destroying the QTemporaryDir removes its folder with all contents: the replaced entries after a
// commit, the unfinished library without one.
StagedLibrary::~StagedLibrary() = default;

QString StagedLibrary::folder() const { return newPart(*m_staging); }

void StagedLibrary::commit(const QStringList& entries) {
    QDir output(m_output);
    // Remembered so that a failed commit can also take away the folder it has just made.
    const bool created = !output.exists();
    if (created && !QDir().mkpath(m_output))
        throw library::Error(QStringLiteral("cannot create the output folder %1")
                                 .arg(QDir::toNativeSeparators(m_output)));

    struct Move {
        QString from;
        QString to;
    };
    QList<Move> done;
    auto move = [&](const QString& from, const QString& to) {
        if (QDir().rename(from, to)) {
            done.append({from, to});
            return;
        }
        // Undone in reverse, so a new entry leaves its name before the old entry returns to it.
        for (auto it = done.crbegin(); it != done.crend(); ++it) QDir().rename(it->to, it->from);
        if (created) QDir().rmdir(m_output);
        throw library::Error(
            QStringLiteral("cannot move %1 to %2; the output folder is as it was")
                .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    };

    // Listed once, before the first move, and with hidden and system entries, so an old entry with
    // such an attribute is found as well.
    const QStringList existing =
        output.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    int retired = 0;
    // Old entries are all moved out before a new one comes in, so its name is free. In "old" they
    // get running numbers for names: where the file system tells "Web" from "web", both match one
    // entry and still do not collide.
    for (const QString& entry : entries)
        for (const QString& name : existing)
            if (name.compare(entry, Qt::CaseInsensitive) == 0)
                move(output.filePath(name),
                     oldPart(*m_staging) + QLatin1Char('/') + QString::number(retired++));
    for (const QString& entry : entries) {
        const QString staged = newPart(*m_staging) + QLatin1Char('/') + entry;
        // An entry that was not staged is skipped; an old one of that name has been moved out all
        // the same.
        if (QFileInfo::exists(staged)) move(staged, output.filePath(entry));
    }
}

}  // namespace mklib
