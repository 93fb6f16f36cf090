/*
 * Tests that programs started under one name settle on a single first instance, and that later
 * starts pass it a raise request over a local socket and step aside. The binary has two roles:
 * main either runs the Qt Test cases or, when QM_SI_CHILD is set, acts as a child process that a
 * test launched through startChild. An instance calls tryHandOver before listen, and goes on to
 * listen when the answer was false. Raise requests are counted by a QSignalSpy in the test
 * process, or read as lines from a child's stdout.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "app/single_instance.h"
#include "app/temp_folder.h"

using app::SingleInstance;

namespace {

// Names no other run or program uses.
QString uniqueName(const char* what) {
    // The process id separates runs that overlap, the counter separates calls within one run: a
    // first call with "pair" in process 4242 gives "qm-si-pair-4242-1".
    static int counter = 0;
    return QStringLiteral("qm-si-%1-%2-%3")
        .arg(QLatin1String(what))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

// Leaves a socket file with nobody listening, as a killed instance does.
bool leaveDeadSocket(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // Zeroed as a whole, because the path is copied in below without its terminating null.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, which keeps one byte for the terminator: with a 108-byte sun_path,
    // as on Linux, 107 bytes fit and 108 do not.
    if (size_t(encoded.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // bind creates the file and close does not unlink it. As listen is not called on the
    // descriptor, a later connect finds a socket that refuses it. bind also fails, and so does
    // this helper, when the path already exists.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Runs this same executable again and passes mode and name in the environment, where main looks
// for them. The start is asynchronous, so callers wait for the process or its output before
// relying on it. The parent owns the returned process.
QProcess* startChild(const QString& mode, const QString& name, QObject* parent) {
    auto* child = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_SI_CHILD"), mode);
    env.insert(QStringLiteral("QM_SI_NAME"), name);
    child->setProcessEnvironment(env);
    // Forwards stderr alone: stdout stays piped to this process, where the tests read the child's
    // lines.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), QStringList());
    return child;
}

// The child side of the two-process cases: "handover" starts as a second
// instance and exits 0 when it handed over, 1 when it found itself first;
// "serve" starts as the first instance and reports what it gets on stdout,
// or exits 0 when it found another one first and handed over.
int runChild(const QString& mode, const QString& name) {
    SingleInstance instance(name);
    if (mode == QLatin1String("handover")) return instance.tryHandOver() ? 0 : 1;
    if (instance.tryHandOver()) return 0;
    // Exit code 2 keeps a failed listen apart from a hand-over, which the tests recognise by code
    // 0.
    if (!instance.listen()) return 2;
    QObject::connect(&instance, &SingleInstance::raiseRequested, [] {
        std::fputs("raised\n", stdout);
        // stdout is a pipe here and therefore fully buffered; without the flush the line would
        // stay in the child and the waiting test would time out.
        std::fflush(stdout);
    });
    // Comes after a successful listen, so a test that has read this line can connect. It is also
    // written before the event loop runs, which puts it ahead of the "raised" lines.
    std::fputs("listening\n", stdout);
    std::fflush(stdout);
    // Nothing here quits the loop; a serving child runs until the test kills it.
    return QCoreApplication::exec();
}

}  // namespace

// Qt Test runs each slot as a case, and a slot with the suffix _data supplies the rows for its
// namesake. A failed check returns from the slot at once, so child processes are parented to this
// object, whose destruction ends any still running.
class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsOver() {
        const QString name = uniqueName("pair");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        // False means that no other instance holds the name and this one is now first; listen may
        // follow.
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());

        SingleInstance second(name);
        QVERIFY(second.tryHandOver());
        QTRY_COMPARE(raised.count(), 1);
        // QTRY_COMPARE stops as soon as the count is 1, so this pause gives a surplus second
        // signal time to show up.
        QTest::qWait(100);
        QCOMPARE(raised.count(), 1);

        // Each further start is one more request.
        SingleInstance third(name);
        QVERIFY(third.tryHandOver());
        QTRY_COMPARE(raised.count(), 2);
    }

    void serverName() {
        SingleInstance instance(QStringLiteral("/usr/lib/quillmere/quillmere"));
        // The folder and the lower case of the given path drop out: for user id 1000 the name ends
        // in "QUILLMERE-1000".
        const QString expected =
            QStringLiteral("QUILLMERE-%1").arg(app::TempFolder::currentUserId());
        QCOMPARE(instance.serverName(), app::TempFolder::create() + expected);
    }

    void sameFileNameIsTheSameProgram_data() {
        QTest::addColumn<QString>("firstPath");
        QTest::addColumn<QString>("secondPath");
        QTest::addColumn<bool>("same");
        // Drawn once for all rows, so a row can pass only if the instances of the row before gave
        // up the name when they went out of scope.
        const QString name = uniqueName("case");
        QTest::newRow("upper and lower case") << name << name.toUpper() << true;
        QTest::newRow("different folders") << (QStringLiteral("/opt/a/") + name)
                                           << (QStringLiteral("/home/b/copy/") + name) << true;
        QTest::newRow("another file name") << name << (name + QStringLiteral("-copy")) << false;
        // The extension counts as part of the name, so a program with ".exe" and one without it
        // are two programs.
        QTest::newRow("another extension") << name << (name + QStringLiteral(".exe")) << false;
    }

    // The executable's file name alone decides, ignoring case and folder.
    void sameFileNameIsTheSameProgram() {
        QFETCH(QString, firstPath);
        QFETCH(QString, secondPath);
        QFETCH(bool, same);

        SingleInstance first(firstPath);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());

        SingleInstance second(secondPath);
        QCOMPARE(second.tryHandOver(), same);
        if (same) {
            QTRY_COMPARE(raised.count(), 1);
        } else {
            // With a different name the second instance is first in its own right, and must be
            // able to serve beside the other one.
            QVERIFY(second.listen());
            QTest::qWait(100);
            QCOMPARE(raised.count(), 0);
        }
    }

    void leftoverSocketDoesNotBlock_data() {
        QTest::addColumn<bool>("deadSocket");
        // In both rows the path is taken although nobody answers there, and a bind to an existing
        // path fails. The first instance has to get past a socket that refuses connections as well
        // as a file that is no socket.
        QTest::newRow("socket nobody listens on") << true;
        QTest::newRow("plain file") << false;
    }

    void leftoverSocketDoesNotBlock() {
        QFETCH(bool, deadSocket);
        const QString name = uniqueName("stale");
        SingleInstance first(name);
        if (deadSocket) {
            QVERIFY(leaveDeadSocket(first.serverName()));
        } else {
            QFile file(first.serverName());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Confirms the obstacle is really in place; otherwise the case would pass without testing
        // anything.
        QVERIFY(QFile::exists(first.serverName()));

        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());
        SingleInstance second(name);
        QVERIFY(second.tryHandOver());
        QTRY_COMPARE(raised.count(), 1);
    }

    void onlyTheExactRequestCounts_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("raises");
        QTest::newRow("the request") << QByteArray("RAISE\n") << 1;
        QTest::newRow("other text") << QByteArray("HELLO\n") << 0;
        QTest::newRow("lower case") << QByteArray("raise\n") << 0;
        QTest::newRow("no line end") << QByteArray("RAISE") << 0;
        // Two requests in one message count as none, not as two: the message as a whole must equal
        // the six bytes of "RAISE\n".
        QTest::newRow("more after it") << QByteArray("RAISE\nRAISE\n") << 0;
        QTest::newRow("one byte more") << QByteArray("RAISE\nX") << 0;
        QTest::newRow("nothing") << QByteArray() << 0;
        // 100000 bytes without a line end, so waiting for the end of the line cannot be what
        // closes this connection.
        QTest::newRow("a flood") << QByteArray(100000, 'R') << 0;
    }

    // Whatever a peer sends, the connection ends without it waiting, and only
    // the request raises.
    void onlyTheExactRequestCounts() {
        QFETCH(QByteArray, message);
        QFETCH(int, raises);
        const QString name = uniqueName("proto");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());

        QLocalSocket peer;
        peer.connectToServer(first.serverName());
        QVERIFY(peer.waitForConnected(1000));
        if (!message.isEmpty()) peer.write(message);
        peer.flush();
        // The peer does not close its side, so reaching this state shows that the instance hung
        // up. The long limit leaves room for the rows where it has to give up on a message that
        // stays incomplete.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QLocalSocket::UnconnectedState, 10000);
        // Lets a late signal arrive; without it the rows that expect 0 could pass too early.
        QTest::qWait(50);
        QCOMPARE(raised.count(), raises);

        // The first instance still serves.
        SingleInstance second(name);
        QVERIFY(second.tryHandOver());
        // The spy still holds the earlier count, so the row with the valid request ends at 2 and
        // the others at 1.
        QTRY_COMPARE(raised.count(), raises + 1);
    }

    // A peer that sends the request in pieces is still heard.
    void requestInPieces() {
        const QString name = uniqueName("pieces");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());

        QLocalSocket peer;
        peer.connectToServer(first.serverName());
        QVERIFY(peer.waitForConnected(1000));
        peer.write("RAI");
        peer.flush();
        // Lets "RAI" arrive on its own instead of merging with the rest. The pause must stay
        // shorter than the time an instance waits for an unfinished request.
        QTest::qWait(100);
        QCOMPARE(raised.count(), 0);
        peer.write("SE\n");
        peer.flush();
        QTRY_COMPARE(raised.count(), 1);
    }

    // A second process ends at once and the first one is asked to raise.
    void secondProcessEnds() {
        const QString name = uniqueName("proc");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());

        QProcess* child = startChild(QStringLiteral("handover"),
                                     QStringLiteral("/elsewhere/") + name.toUpper(), this);
        // waitForFinished does not run this thread's event loop, so the child has to finish
        // without a reply sent from that loop. The signal is picked up afterwards, while
        // QTRY_COMPARE processes events.
        QVERIFY(child->waitForFinished(5000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QTRY_COMPARE(raised.count(), 1);
    }

    // The first instance may start serving a while after it took the lock
    // (once its window shows): a second start that comes meanwhile waits for
    // it and hands over.
    void secondStartWaitsForTheFirstToServe() {
        const QString name = uniqueName("late");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());

        QProcess* child = startChild(QStringLiteral("handover"), name, this);
        QVERIFY(child->waitForStarted(5000));
        QTest::qWait(300);
        // Still running after 300 ms means the child neither took itself for the first, which
        // would end it with code 1, nor gave up.
        QCOMPARE(child->state(), QProcess::Running);
        QVERIFY(first.listen());
        QVERIFY(child->waitForFinished(5000));
        QCOMPARE(child->exitCode(), 0);
        QTRY_COMPARE(raised.count(), 1);
    }

    // Starts at the same moment: exactly one is first and serves, every other
    // one hands over to it and ends.
    void simultaneousStartsLeaveOne() {
        const QString name = uniqueName("race");
        constexpr int kStarts = 4;
        QList<QProcess*> children;
        for (int i = 0; i < kStarts; ++i)
            children.append(startChild(QStringLiteral("serve"), name, this));
        QProcess* server = nullptr;
        int handedOver = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The condition is evaluated again at each poll, so the count must restart or
                // finished children would be added repeatedly.
                handedOver = 0;
                for (QProcess* child : children) {
                    if (child->state() == QProcess::NotRunning && child->exitCode() == 0 &&
                        child->exitStatus() == QProcess::NormalExit)
                        ++handedOver;
                }
                return handedOver == kStarts - 1;
            }(),
            10000);
        for (QProcess* child : children) {
            if (child->state() != QProcess::NotRunning) {
                // A second survivor would mean two first instances.
                QVERIFY(server == nullptr);
                server = child;
            }
        }
        QVERIFY(server != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(server->canReadLine(), 5000);
        QCOMPARE(server->readLine(), QByteArray("listening\n"));
        // One line for each hand-over: four starts leave one server and three "raised" lines.
        for (int i = 0; i < kStarts - 1; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(server->canReadLine(), 5000);
            QCOMPARE(server->readLine(), QByteArray("raised\n"));
        }
        // A kill runs no destructors, so the cleanup that endedInstanceReleasesTheName checks does
        // not happen here.
        server->kill();
        QVERIFY(server->waitForFinished(5000));
        // The next start is first again, and clears what the killed one left.
        SingleInstance next(name);
        QVERIFY(!next.tryHandOver());
        QVERIFY(next.listen());
    }

    // A lock file that nobody holds, whatever it says (an older run's), does
    // not keep the next start from being first.
    void leftoverLockFileDoesNotBlock_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a dead process's entry") << QByteArray("999999\nquillmere\nhost\n");
    }

    void leftoverLockFileDoesNotBlock() {
        QFETCH(QByteArray, content);
        const QString name = uniqueName("lockfile");
        SingleInstance first(name);
        QFile lock(first.serverName() + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        // Closing writes the content out and leaves the file with no holder before the first
        // instance looks at it.
        lock.close();

        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(!first.tryHandOver());
        QVERIFY(first.listen());
        SingleInstance second(name);
        QVERIFY(second.tryHandOver());
        QTRY_COMPARE(raised.count(), 1);
    }

    // A killed first instance leaves its lock and socket behind; the next
    // start is first all the same, and serves.
    void killedInstanceDoesNotBlock() {
        const QString name = uniqueName("killed");
        QProcess* child = startChild(QStringLiteral("serve"), name, this);
        QVERIFY(child->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(child->canReadLine(), 5000);
        QCOMPARE(child->readLine(), QByteArray("listening\n"));

        {
            SingleInstance second(name);
            QVERIFY(second.tryHandOver());
        }
        QTRY_VERIFY_WITH_TIMEOUT(child->canReadLine(), 5000);
        QCOMPARE(child->readLine(), QByteArray("raised\n"));

        child->kill();
        QVERIFY(child->waitForFinished(5000));

        SingleInstance next(name);
        // Shows that the socket file outlived the kill, so the new instance really starts against
        // a leftover. It also shows that the earlier hand-over did not remove the file of the
        // instance it talked to.
        QVERIFY(QFile::exists(next.serverName()));
        QSignalSpy raised(&next, &SingleInstance::raiseRequested);
        QVERIFY(!next.tryHandOver());
        QVERIFY(next.listen());
        SingleInstance after(name);
        QVERIFY(after.tryHandOver());
        QTRY_COMPARE(raised.count(), 1);
    }

    // An instance that ends cleanly leaves nothing that holds the next one back.
    void endedInstanceReleasesTheName() {
        const QString name = uniqueName("ended");
        QString socketPath;
        {
            SingleInstance first(name);
            QVERIFY(!first.tryHandOver());
            QVERIFY(first.listen());
            socketPath = first.serverName();
            QVERIFY(QFile::exists(socketPath));
        }
        // The destructor has removed both files, unlike in the killed case, where the next start
        // has to deal with them.
        QVERIFY(!QFile::exists(socketPath));
        QVERIFY(!QFile::exists(socketPath + QStringLiteral(".lock")));
        SingleInstance next(name);
        QVERIFY(!next.tryHandOver());
        QVERIFY(next.listen());
    }

    void raiseWindow_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << int(Qt::WindowNoState);
        // Only the minimised flag may go: a window that was maximised before it was minimised
        // comes back maximised, not at its normal size.
        QTest::newRow("minimised from maximised")
            << int(Qt::WindowMinimized | Qt::WindowMaximized) << int(Qt::WindowMaximized);
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << int(Qt::WindowMaximized);
        QTest::newRow("normal") << int(Qt::WindowNoState) << int(Qt::WindowNoState);
    }

    void raiseWindow() {
        QFETCH(int, before);
        QFETCH(int, after);
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.setWindowState(Qt::WindowStates(before));
        // The active flag is masked out because the window system sets it in its own time, and it
        // would make the comparison depend on focus.
        QCOMPARE(int(window.windowState() & ~Qt::WindowActive), before);

        SingleInstance::raiseWindow(&window);
        QCOMPARE(int(window.windowState() & ~Qt::WindowActive), after);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }
};

int main(int argc, char** argv) {
    const QString childMode = qEnvironmentVariable("QM_SI_CHILD");
    // Decided before any application object exists, since a process may have only one. The child
    // shows no windows and gets by with QCoreApplication, while raiseWindow needs the QApplication
    // below for its widget.
    if (!childMode.isEmpty()) {
        QCoreApplication application(argc, argv);
        return runChild(childMode, qEnvironmentVariable("QM_SI_NAME"));
    }
    QApplication application(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
