#include "app/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <utility>

#include "library/error.h"
#include "library/file_bytes.h"

namespace app {

namespace {

// The topic page file's name in the folder.
constexpr char kTopicPageName[] = "Temp.dll";

QString folderName(uint userId) { return QStringLiteral("quillmere-%1").arg(userId); }

QString withSlash(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString withoutSlash(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The user's runtime folder, or the system's temporary folder when there
// is none usable.
QString baseFolder() {
    QString base;
#if !defined(Q_OS_DARWIN)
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

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw library::Error(what.arg(QDir::toNativeSeparators(path)));
}

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens path, a real directory of userId, gives it mode 0700 and returns
// the descriptor that was checked, or throws. Everything is checked and
// changed through that descriptor, so that what is checked is what is held
// even if the name is swapped meanwhile.
library::FileDescriptor openPrivate(const QString& path, uint userId) {
    const QByteArray encoded = QFile::encodeName(path);

    struct stat linkInfo {};
    if (::lstat(encoded.constData(), &linkInfo) != 0)
        fail(QStringLiteral("Cannot read the temporary folder %1: ") + systemReason(), path);
    if (S_ISLNK(linkInfo.st_mode))
        fail(QStringLiteral("The temporary folder %1 is a link, not a private folder"), path);
    if (!S_ISDIR(linkInfo.st_mode))
        fail(QStringLiteral("The temporary folder %1 is not a folder"), path);

    library::FileDescriptor dir(
        ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        fail(QStringLiteral("Cannot open the temporary folder %1: ") + systemReason(), path);
    struct stat info {};
    if (::fstat(dir.get(), &info) != 0)
        fail(QStringLiteral("Cannot read the temporary folder %1: ") + systemReason(), path);
    if (info.st_dev != linkInfo.st_dev || info.st_ino != linkInfo.st_ino)
        fail(QStringLiteral("The temporary folder %1 changed while it was checked"), path);
    if (info.st_uid != userId)
        fail(QStringLiteral("The temporary folder %1 belongs to another user"), path);
    if ((info.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0)
        fail(QStringLiteral("Cannot make the temporary folder %1 private: ") + systemReason(),
             path);
    return dir;
}

// Makes path a real directory of userId with mode 0700 and returns it open,
// or throws.
library::FileDescriptor makePrivate(const QString& path, uint userId) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Cannot create the temporary folder %1: ") + systemReason(), path);
    return openPrivate(path, userId);
}

}  // namespace

TempFolder::TempFolder(QString path, library::FileDescriptor folder, QString baseFolder,
                       uint userId)
    : m_path(std::move(path)),
      m_folder(std::move(folder)),
      m_base(std::move(baseFolder)),
      m_userId(userId) {}

TempFolder TempFolder::forCurrentUser(const Warning& warn) {
    const QString base = baseFolder();
    const uint userId = currentUserId();
    try {
        return in(base, userId);
    } catch (const library::Error& refusal) {
        // Anyone may take the fixed name first in a shared folder; that must
        // not keep the reader from every topic. The name of the fresh folder
        // cannot be guessed, so it cannot be taken first.
        if (warn) warn(refusal.text());
        return fresh(base, userId);
    }
}

TempFolder TempFolder::in(const QString& baseFolder, uint userId) {
    const QString path = withSlash(baseFolder) + folderName(userId);
    return TempFolder(path + QLatin1Char('/'), makePrivate(path, userId), withoutSlash(baseFolder),
                      userId);
}

TempFolder TempFolder::fresh(const QString& baseFolder, uint userId) {
    const QString base = withSlash(baseFolder);
    QByteArray name = QFile::encodeName(base + folderName(userId) + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr)
        fail(QStringLiteral("Cannot create a private temporary folder in %1: ") + systemReason(),
             base);
    const QString path = QFile::decodeName(name);
    removeAtExit(path);
    // mkdtemp's 0700 passes through the umask.
    return TempFolder(path + QLatin1Char('/'), makePrivate(path, userId), withoutSlash(baseFolder),
                      userId);
}

TempFolder TempFolder::at(const QString& folder, uint userId) {
    const QString path = withoutSlash(folder);
    return TempFolder(withSlash(path), openPrivate(path, userId), QFileInfo(path).path(), userId);
}

QString TempFolder::create() { return in(baseFolder(), currentUserId()).path(); }

QString TempFolder::topicPageFile() const {
    return m_path.isEmpty() ? QString() : topicPageFile(m_path);
}

QString TempFolder::topicPageFile(const QString& folder) {
    return folder + QLatin1String(kTopicPageName);
}

void TempFolder::checkStillPrivate() {
    const QString path = withoutSlash(m_path);
    struct stat named {};
    // A folder that is gone is no one's: the write into the one held fails
    // and says so.
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0 && errno == ENOENT) return;
    struct stat held {};
    if (::fstat(m_folder.get(), &held) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return;
    // Something else stands at the name now: ours again only if it passes
    // every check, and then it is the one held.
    m_folder = openPrivate(path, m_userId);
}

void TempFolder::writePage(QByteArrayView page) {
    if (m_folder.isOpen()) {
        try {
            checkStillPrivate();
        } catch (const library::Error& refusal) {
            // Taken over while the reader ran: as at start-up, the refusal is
            // reported and the run goes on in a fresh folder of its own.
            if (m_warn) m_warn(refusal.text());
            TempFolder replacement = fresh(m_base, m_userId);
            replacement.m_warn = std::move(m_warn);
            replacement.m_beforeWrite = std::move(m_beforeWrite);
            *this = std::move(replacement);
        }
    }
    if (m_beforeWrite) m_beforeWrite();
    const QString file = topicPageFile();
    if (!m_folder.isOpen() ||
        !library::FileBytes::replace(m_folder.get(), QByteArray(kTopicPageName), page))
        throw library::Error(QStringLiteral("Cannot create file %1").arg(file));
}

uint TempFolder::currentUserId() { return static_cast<uint>(::getuid()); }

}  // namespace app
