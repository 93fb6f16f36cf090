#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "app/temp_folder.h"
#include "library/error.h"

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/types.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#include <QLockFile>
#endif

namespace app {

namespace {

// The one request the first instance acts on; nothing else is read.
constexpr char kRequest[] = "RAISE\n";
constexpr qsizetype kRequestSize = sizeof kRequest - 1;

// How long a peer may take to send the request, and how long a second start
// waits for the first instance before it ends anyway. The first serves only
// once its window shows, which a start from a cold disk can take seconds to
// reach; the wait is spent only while the first holds the lock and is not
// serving yet.
constexpr int kRequestTimeoutMs = 2000;
constexpr int kHandOverTimeoutMs = 5000;
// Connections served at the same time; more are dropped.
constexpr int kMaxClients = 4;

// On Linux the kernel tells who is at the other end; anyone but this user is
// dropped, even if the socket's mode should let them in.
bool peerIsThisUser(qintptr descriptor) {
#ifdef Q_OS_LINUX
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
        0)
        return false;
    return credentials.uid == static_cast<uid_t>(TempFolder::currentUserId());
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}

}  // namespace

// The lock that decides which instance is first, held for the whole run.
// On Unix it is the kernel's lock on an open file: it goes with the process
// however that ends, so only a live owner holds it, and taking it writes
// nothing to the disk.
class SingleInstance::Lock {
public:
    enum class State { Taken, HeldElsewhere, Failed };

    explicit Lock(const QString& path);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Takes the lock unless this object holds it already.
    State take();

private:
#ifdef Q_OS_UNIX
    QByteArray m_path;
    int m_fd = -1;
#else
    QLockFile m_file;
#endif
};

#ifdef Q_OS_UNIX

SingleInstance::Lock::Lock(const QString& path) : m_path(QFile::encodeName(path)) {}

SingleInstance::Lock::~Lock() {
    if (m_fd < 0) return;
    // Removed while still held: a start that opened this file meanwhile
    // finds it gone once it gets the lock, and takes the new one instead.
    ::unlink(m_path.constData());
    ::close(m_fd);
}

SingleInstance::Lock::State SingleInstance::Lock::take() {
    if (m_fd >= 0) return State::Taken;
    // A few rounds at most: each one lost means another instance ended.
    for (int round = 0; round < 8; ++round) {
        const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return State::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? State::HeldElsewhere : State::Failed;
        }
        // The owner that ended removes the file while holding it; a lock on
        // a file that no longer has the name guards nothing.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(m_path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_fd = fd;
            return State::Taken;
        }
        ::close(fd);
    }
    return State::Failed;
}

#else

SingleInstance::Lock::Lock(const QString& path) : m_file(path) {
    // Only a dead owner makes it stale.
    m_file.setStaleLockTime(0);
}

SingleInstance::Lock::~Lock() = default;

SingleInstance::Lock::State SingleInstance::Lock::take() {
    if (m_file.isLocked() || m_file.tryLock(0)) return State::Taken;
    return m_file.error() == QLockFile::LockFailedError ? State::HeldElsewhere : State::Failed;
}

#endif

SingleInstance::SingleInstance(QString executableFileName, QObject* parent) : QObject(parent) {
    const QString name = QFileInfo(executableFileName).fileName().toUpper() +
                         QStringLiteral("-%1").arg(TempFolder::currentUserId());
    try {
        // The socket and the lock live in the user's private folder, where no
        // other user can plant or replace them.
        m_serverName = TempFolder::create() + name;
    } catch (const library::Error&) {
        // Without a private folder there is no guard; the program still runs.
        return;
    }
    m_lock = std::make_unique<Lock>(m_serverName + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
    // The socket file goes before the lock, so a start that gets the lock
    // never meets a live socket.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

bool SingleInstance::tryHandOver() {
    // The first instance, or one without a usable lock: it runs, unguarded
    // in the second case.
    if (!m_lock || m_lock->take() != Lock::State::HeldElsewhere) return false;

    // Another instance holds the lock. It may still be starting, so give it a
    // moment to listen; if it never answers, this instance ends all the same.
    QDeadlineTimer deadline(kHandOverTimeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_serverName, QIODevice::ReadWrite);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return true;
        QThread::msleep(50);
    }
    if (!peerIsThisUser(socket.socketDescriptor())) return true;
    socket.write(kRequest, kRequestSize);
    socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 100)));
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    if (m_server != nullptr) return m_server->isListening();
    if (!m_lock || m_lock->take() != Lock::State::Taken) return false;

    // Holding the lock, any socket file here is a crashed instance's.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return m_server->listen(m_serverName);
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_received.size() >= kMaxClients || !peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_received.insert(socket, QByteArray());
        socket->setReadBufferSize(kRequestSize + 1);
        // A peer that sends nothing, or too little, is not waited for.
        QTimer::singleShot(kRequestTimeoutMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        if (socket->bytesAvailable() > 0) readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    const auto it = m_received.find(socket);
    if (it == m_received.end()) return;
    QByteArray& received = *it;
    // Reading one byte more than the request shows a longer message.
    received += socket->read(kRequestSize + 1 - received.size());
    const QByteArray request = QByteArray::fromRawData(kRequest, kRequestSize);
    if (received.size() < kRequestSize && request.startsWith(received)) return;

    const bool exact = received == request && socket->bytesAvailable() == 0;
    drop(socket);
    if (exact) Q_EMIT raiseRequested();
}

void SingleInstance::drop(QLocalSocket* socket) {
    if (m_received.remove(socket) == 0) return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::raiseWindow(QWidget* window) {
    if (window == nullptr) return;
    if (window->isMinimized()) {
        // Like restoring from the task bar: a maximised window comes back maximised.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    if (!window->isVisible()) window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace app
