#include "app/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "library/error.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace app {

namespace {

QString folderName(uint userId) { return QStringLiteral("quillmere-%1").arg(userId); }

QString withSlash(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The user's runtime folder, or the system's temporary folder when there
// is none usable.
QString baseFolder() {
    QString base;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Without XDG_RUNTIME_DIR Qt would make up a folder in the temporary
    // folder anyway, with a warning on every start.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
#endif
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QFileInfo baseInfo(base);
    if (base.isEmpty() || !baseInfo.isDir() || !baseInfo.isWritable()) base = QDir::tempPath();
    return base;
}

// The fresh folders of this run, removed when the application object goes.
QStringList& freshFolders() {
    static QStringList folders;
    return folders;
}

void removeFreshFolders() {
    for (const QString& folder : std::as_const(freshFolders())) QDir(folder).removeRecursively();
    freshFolders().clear();
}

void removeAtExit(const QString& folder) {
    if (freshFolders().isEmpty()) qAddPostRoutine(removeFreshFolders);
    freshFolders().append(folder);
}

#ifdef Q_OS_UNIX

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw library::Error(what.arg(QDir::toNativeSeparators(path)));
}

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Checks that path is a real directory of userId and gives it mode 0700, or
// throws.
void checkPrivate(const QString& path, uint userId);

// Makes path a real directory of userId with mode 0700, or throws.
void makePrivate(const QString& path, uint userId) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Cannot create the temporary folder %1: ") + systemReason(), path);
    checkPrivate(path, userId);
}

void checkPrivate(const QString& path, uint userId) {
    const QByteArray encoded = QFile::encodeName(path);

    struct stat linkInfo {};
    if (::lstat(encoded.constData(), &linkInfo) != 0)
        fail(QStringLiteral("Cannot read the temporary folder %1: ") + systemReason(), path);
    if (S_ISLNK(linkInfo.st_mode))
        fail(QStringLiteral("The temporary folder %1 is a link, not a private folder"), path);
    if (!S_ISDIR(linkInfo.st_mode))
        fail(QStringLiteral("The temporary folder %1 is not a folder"), path);

    // Check and tighten through a descriptor, so that what is checked is
    // what gets changed even if the name is swapped meanwhile.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } dir{::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (dir.fd < 0)
        fail(QStringLiteral("Cannot open the temporary folder %1: ") + systemReason(), path);
    struct stat info {};
    if (::fstat(dir.fd, &info) != 0)
        fail(QStringLiteral("Cannot read the temporary folder %1: ") + systemReason(), path);
    if (info.st_dev != linkInfo.st_dev || info.st_ino != linkInfo.st_ino)
        fail(QStringLiteral("The temporary folder %1 changed while it was checked"), path);
    if (info.st_uid != userId)
        fail(QStringLiteral("The temporary folder %1 belongs to another user"), path);
    if ((info.st_mode & 07777) != 0700 && ::fchmod(dir.fd, 0700) != 0)
        fail(QStringLiteral("Cannot make the temporary folder %1 private: ") + systemReason(),
             path);
}

#endif

}  // namespace

QString TempFolder::create() { return createIn(baseFolder(), currentUserId()); }

QString TempFolder::createOrFresh(const Warning& warn) {
    const QString base = baseFolder();
    const uint userId = currentUserId();
    try {
        return createIn(base, userId);
    } catch (const library::Error& refusal) {
        // Anyone may take the fixed name first in a shared folder; that must
        // not keep the reader from every topic. The name of the fresh folder
        // cannot be guessed, so it cannot be taken first.
        if (warn) warn(refusal.text());
        return createFresh(base, userId);
    }
}

QString TempFolder::createIn(const QString& baseFolder, uint userId) {
    const QString path = withSlash(baseFolder) + folderName(userId);
#ifdef Q_OS_UNIX
    makePrivate(path, userId);
#else
    // The system's temporary folder is the user's own here.
    if (!QDir().mkpath(path))
        throw library::Error(QStringLiteral("Cannot create the temporary folder %1")
                                 .arg(QDir::toNativeSeparators(path)));
#endif
    return path + QLatin1Char('/');
}

QString TempFolder::createFresh(const QString& baseFolder, uint userId) {
    const QString base = withSlash(baseFolder);
    const QString pattern = base + folderName(userId) + QStringLiteral("-XXXXXX");
#ifdef Q_OS_UNIX
    QByteArray name = QFile::encodeName(pattern);
    if (::mkdtemp(name.data()) == nullptr)
        fail(QStringLiteral("Cannot create a private temporary folder in %1: ") + systemReason(),
             base);
    const QString path = QFile::decodeName(name);
    removeAtExit(path);
    // mkdtemp's 0700 passes through the umask.
    makePrivate(path, userId);
#else
    QTemporaryDir made(pattern);
    if (!made.isValid())
        throw library::Error(QStringLiteral("Cannot create a private temporary folder in %1: %2")
                                 .arg(QDir::toNativeSeparators(base), made.errorString()));
    made.setAutoRemove(false);
    const QString path = made.path();
    removeAtExit(path);
#endif
    return path + QLatin1Char('/');
}

void TempFolder::checkStillPrivate(const QString& tempFolder) {
#ifdef Q_OS_UNIX
    QString path = QDir::fromNativeSeparators(tempFolder);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    struct stat info {};
    // A folder that is gone is no one's: the page's write fails and says so.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT) return;
    checkPrivate(path, currentUserId());
#else
    Q_UNUSED(tempFolder);
#endif
}

QString TempFolder::topicPageFile(const QString& tempFolder) {
    return tempFolder + QStringLiteral("Temp.dll");
}

uint TempFolder::currentUserId() {
#ifdef Q_OS_UNIX
    return static_cast<uint>(::getuid());
#else
    return 0;
#endif
}

}  // namespace app
