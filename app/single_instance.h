#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace app {

// The guard against a second running instance of the same user. Instances
// count as one program when their executables have the same file name,
// whatever their folders. The first instance holds a lock file and serves a
// local socket; a second start asks it to raise its window and ends.
//
// The lock alone decides which instance is first, so the first may take it
// at once and start serving later (after its window shows): a second start
// keeps trying to reach it for a moment.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString executableFileName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance is running: it has been asked to raise its
    // window and this instance is to end without a message. False when this
    // instance is the first; it then calls listen().
    bool tryHandOver();

    // Starts serving the hand-over requests. A socket left by a crashed
    // instance is removed first. False when this instance is not the first
    // or the socket cannot be set up; the program then runs unguarded.
    bool listen();

    // The local socket's full path: "<temp folder><FILE NAME>-<uid>".
    QString serverName() const { return m_serverName; }

    // Restores a minimised window, otherwise brings it to the front.
    static void raiseWindow(QWidget* window);

Q_SIGNALS:
    void raiseRequested();

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    class Lock;

    QString m_serverName;
    std::unique_ptr<Lock> m_lock;
    QLocalServer* m_server = nullptr;
    // What each connected peer has sent so far.
    QHash<QLocalSocket*, QByteArray> m_received;
};

}  // namespace app
