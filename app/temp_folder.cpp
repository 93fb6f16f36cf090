#include "app/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

#ifdef Q_OS_UNIX

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw library::Error(what.arg(QDir::toNativeSeparators(path)));
}

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Makes path a real directory of userId with mode 0700, or throws.
void makePrivate(const QString& path, uint userId) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Cannot create the temporary folder %1: ") + systemReason(), path);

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

QString TempFolder::create() {
    QString base;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Without XDG_RUNTIME_DIR Qt would make up a folder in the temporary
    // folder anyway, with a warning on every start.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
#endif
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QFileInfo baseInfo(base);
    if (base.isEmpty() || !baseInfo.isDir() || !baseInfo.isWritable()) base = QDir::tempPath();
    return createIn(base, currentUserId());
}

QString TempFolder::createIn(const QString& baseFolder, uint userId) {
    QString path = QDir::fromNativeSeparators(baseFolder);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += folderName(userId);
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
