/*
 * Stages a library in a temporary folder and swaps it into the output folder by renames. The
 * constructor clears stale staging folders, then creates its own with a lock file and the parts
 * new and old, and has it watched for interrupts. The caller writes into folder() and then calls
 * commit, which moves the replaced entries into old before it moves the staged ones out of new.
 * The destructor removes the staging folder, and the retired entries go with it. The lock lets
 * another build tell a folder in use from an abandoned one.
 */
#include "tools/mklib/staged_library.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/error.h"
#include "tools/mklib/interrupt_cleanup.h"

namespace mklib {

namespace {

// A build holds this file of its staging folder locked for as long as it
// runs; the lock goes with the process, however it ends.
const QString kLockFile = QStringLiteral("lock");
// A staging folder without its lock file is taken for stale only once it
// is this old: a build may be just creating it.
constexpr qint64 kUnlockedAgeSeconds = 60;

QString newPart(const QTemporaryDir& staging) { return staging.filePath(QStringLiteral("new")); }
QString oldPart(const QTemporaryDir& staging) { return staging.filePath(QStringLiteral("old")); }

// Also false when either path cannot be examined. stat follows links, so an output folder that is
// a link counts as being on its target's device.
bool onOneDevice(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

// Whether `folder` is a staging folder of ours that no build holds: a real
// folder of this user whose lock file no one has locked.
bool isStale(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    // lstat keeps a link with a matching name from being followed, and the owner test leaves other
    // users' folders alone in a shared parent.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    const int lock = ::open(QFile::encodeName(folder + QLatin1Char('/') + kLockFile).constData(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Any failure to open the lock file lands here, and the folder's age decides: at 60 seconds it
    // is kept, at 61 it is stale.
    if (lock < 0)
        return QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) >
               kUnlockedAgeSeconds;
    // Does not wait, so a lock held by a running build shows at once as a failure. The lock taken
    // here is only a probe and goes with the close.
    const bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return free;
}

void removeStale(const QString& parent, const QString& pattern, Diagnostics& diagnostics) {
    const QDir dir(parent);
    for (const QString& name :
         dir.entryList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString folder = dir.filePath(name);
        if (!isStale(folder)) continue;
        if (InterruptCleanup::removeTree(QFile::encodeName(folder).constData()))
            diagnostics.warning(QString(),
                                QStringLiteral("removed %1, which an interrupted build left")
                                    .arg(QDir::toNativeSeparators(folder)));
        else
            diagnostics.warning(QString(),
                                QStringLiteral("%1, which an interrupted build left, could not "
                                               "be removed in full; remove it by hand")
                                    .arg(QDir::toNativeSeparators(folder)));
    }
}

}  // namespace

QString StagedLibrary::besidePattern(const QString& outputFolder) {
    return QLatin1Char('.') + QFileInfo(outputFolder).fileName() + QStringLiteral(".mklib-??????");
}

QString StagedLibrary::insidePattern() { return QStringLiteral(".mklib-??????"); }

StagedLibrary::StagedLibrary(const QString& outputFolder, Diagnostics& diagnostics)
    : m_output(QDir::cleanPath(QFileInfo(outputFolder).absoluteFilePath())) {
    const QFileInfo output(m_output);
    const QString parent = output.absolutePath();
    if (!QDir().mkpath(parent))
        throw library::Error(
            QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(parent)));
    // Runs before this build creates its own folder, which therefore cannot be among the matches.
    removeStale(parent, besidePattern(m_output), diagnostics);
    if (output.isDir()) removeStale(m_output, insidePattern(), diagnostics);

    // A rename cannot cross devices: into a mount point the library is
    // staged inside the output folder itself.
    QString templatePath = parent + QLatin1Char('/') + besidePattern(m_output).replace(u'?', u'X');
    // An output folder that does not exist yet will be created in the parent by commit, so staging
    // beside it is right.
    if (output.isDir() && !onOneDevice(parent, m_output)) {
        m_place = Place::InsideOutput;
        templatePath = m_output + QLatin1Char('/') + insidePattern().replace(u'?', u'X');
    }
    const QString where = m_place == Place::InsideOutput ? m_output : parent;
    {
        // Watched from the moment it exists.
        const InterruptCleanup::Deferral deferral;
        m_staging = std::make_unique<QTemporaryDir>(templatePath);
        if (m_staging->isValid()) InterruptCleanup::watch(QFile::encodeName(m_staging->path()));
    }
    if (!m_staging->isValid())
        throw library::Error(QStringLiteral("cannot create a staging folder in %1 (%2)")
                                 .arg(QDir::toNativeSeparators(where), m_staging->errorString()));
    // The descriptor stays open until the destructor, since closing it gives up the lock.
    // O_CLOEXEC keeps a program started by the build from inheriting it and holding the lock
    // longer than the build runs.
    m_lock = ::open(QFile::encodeName(m_staging->filePath(kLockFile)).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0 ||
        !QDir().mkpath(newPart(*m_staging)) || !QDir().mkpath(oldPart(*m_staging)))
        throw library::Error(QStringLiteral("cannot create a staging folder in %1")
                                 .arg(QDir::toNativeSeparators(where)));
}

StagedLibrary::~StagedLibrary() {
    // The folder is removed while it is still watched, so an interrupt in between still finds it
    // registered; the lock is given up last.
    m_staging.reset();
    InterruptCleanup::forget();
    if (m_lock >= 0) ::close(m_lock);
}

QString StagedLibrary::folder() const { return newPart(*m_staging); }

void StagedLibrary::commit(const QStringList& entries) {
    // Cut in two, the moves would leave half a library, and the old one in
    // the staging folder that the interrupt removes.
    const InterruptCleanup::Deferral deferral;
    QDir output(m_output);
    // Remembered so that a failed move can take the folder away again; by then the undo has
    // emptied it, as rmdir requires.
    const bool created = !output.exists();
    if (created && !QDir().mkpath(m_output))
        throw library::Error(QStringLiteral("cannot create the output folder %1")
                                 .arg(QDir::toNativeSeparators(m_output)));

    struct Move {
        QString from;
        QString to;
    };
    QList<Move> done;
    // Records each rename that worked. On a failure they are undone from last to first, so that a
    // new entry has left its name before the old one returns to it.
    auto move = [&](const QString& from, const QString& to) {
        if (QDir().rename(from, to)) {
            done.append({from, to});
            return;
        }
        for (auto it = done.crbegin(); it != done.crend(); ++it) QDir().rename(it->to, it->from);
        if (created) QDir().rmdir(m_output);
        throw library::Error(
            QStringLiteral("cannot move %1 to %2; the output folder is as it was")
                .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    };

    // Read once, before anything moves, so it holds only names that were there before. Hidden and
    // System bring in dot names and dangling links too.
    const QStringList existing =
        output.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Retired entries are named by number, because several can match one entry: Web and WEB both
    // match web and go to old/0 and old/1.
    int retired = 0;
    for (const QString& entry : entries)
        for (const QString& name : existing)
            if (name.compare(entry, Qt::CaseInsensitive) == 0)
                move(output.filePath(name),
                     oldPart(*m_staging) + QLatin1Char('/') + QString::number(retired++));
    // Starts only when all old entries are out of the way, because QDir::rename does not replace
    // an existing file.
    for (const QString& entry : entries) {
        const QString staged = newPart(*m_staging) + QLatin1Char('/') + entry;
        if (QFileInfo::exists(staged)) move(staged, output.filePath(entry));
    }
}

}  // namespace mklib
