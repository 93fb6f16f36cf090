// The temp folder as the window lives with it: one another user holds when
// the reader starts, and one taken over while it runs.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app/temp_folder.h"
#include "app/tmain.h"
#include "app/window_look.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "display/topic_display.h"
#include "temp_environment.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::Window;

// Drives a main window and checks where it writes Temp.dll when its temp folder's name is held by
// someone else. Each test puts a foreign folder or a link in place, selects topics in the contents
// tree, then compares the captured messages, the folder the window now names and the file the
// viewer shows. The message capture must exist before the window is built, because a refusal can
// already come up in its constructor. Cases that give a folder to another user need root and are
// skipped without it.
class TestTempFolderWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void foreignTempFolderAtStartUp();
    void tempFolderTakenDuringTheRun_data();
    void tempFolderTakenDuringTheRun();
};

void TestTempFolderWindow::foreignTempFolderAtStartUp() {
    if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
    Library library;
    QTemporaryDir systemTemp;
    const fixture::TempEnvironment environment(systemTemp.path());
    // The name is built from currentUserId(), so this occupies the folder the reader would pick
    // for itself; for user id 0 it ends in quillmere-0.
    const QString foreign =
        systemTemp.path() + QStringLiteral("/quillmere-%1").arg(app::TempFolder::currentUserId());
    QVERIFY(QDir().mkdir(foreign));
    // Open to everyone, so finding the folder still empty further down shows that the reader chose
    // not to write here. The explicit chmod is needed because mkdir is subject to the umask.
    QCOMPARE(::chmod(QFile::encodeName(foreign).constData(), 0777), 0);
    QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, gid_t(-1)), 0);

    MessageCapture messages;
    // The empty second member supplies no temp folder, unlike the fixture's Window, so the reader
    // has to settle on one itself.
    app::TMain main(
        {library::LibraryPaths(QFile::encodeName(library.path())), {}, [] { return 1024; }});
    QCOMPARE(messages.texts(),
             QStringList{
                 QStringLiteral("The temporary folder %1 belongs to another user.").arg(foreign)});
    // The accepted name is the refused one plus a dash, six letters or digits and a slash, such as
    // quillmere-0-a1B2c3/. The path is escaped because its own characters could act as pattern
    // syntax.
    const QRegularExpression fresh(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(foreign + QLatin1Char('-')) +
                                            QStringLiteral("[A-Za-z0-9]{6}/")));
    QVERIFY2(fresh.match(main.tempFolder()).hasMatch(), qPrintable(main.tempFolder()));

    const display::ContentsModel* model = main.contentsModel();
    QList<int> topics;
    // Collects the first two nodes without a section page, since the checks below expect such
    // topics to be shown through Temp.dll. Two are needed so that the second selection opens
    // another page.
    for (int n = 0; n < model->nodeCount() && topics.size() < 2; ++n)
        if (!display::TopicDisplay::sectionPage(model->node(n).text)) topics.append(n);
    QCOMPARE(topics.size(), 2);
    auto* tree = main.findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    auto* viewer = main.findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    tree->setCurrentNode(topics.at(0));
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(viewer->currentFile(), main.tempFolder() + QStringLiteral("Temp.dll"));
    QVERIFY(!viewer->plainText().isEmpty());
    QVERIFY(QDir(foreign).isEmpty());

    // A write that fails names the file it tried.
    QVERIFY(QDir(main.tempFolder()).removeRecursively());
    tree->setCurrentNode(topics.at(1));
    // mid(1) leaves out the refusal from start-up. A folder that is merely gone ends in this
    // error, whereas one whose name is taken is replaced, as the next test expects.
    QCOMPARE(messages.texts().mid(1),
             QStringList{QStringLiteral("Cannot create file %1Temp.dll.").arg(main.tempFolder())});
}

void TestTempFolderWindow::tempFolderTakenDuringTheRun_data() {
    QTest::addColumn<bool>("byLink");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("replaced by a link")
        << true << QStringLiteral("The temporary folder %1 is a link, not a private folder.");
    QTest::newRow("made again by another user")
        << false << QStringLiteral("The temporary folder %1 belongs to another user.");
}

// The folder is removed while the reader runs and its name taken by someone
// else: the next page is not written there but, with the refusal reported,
// in a fresh private folder, as at start-up.
void TestTempFolderWindow::tempFolderTakenDuringTheRun() {
    QFETCH(bool, byLink);
    QFETCH(QString, refusal);
    if (!byLink && ::geteuid() != 0) QSKIP("only root can give a folder to another user");
    Library library;
    MessageCapture messages;
    Window window(library);
    const display::ContentsModel* model = window.main->contentsModel();
    QList<int> topics;
    for (int n = 0; n < model->nodeCount() && topics.size() < 2; ++n)
        if (!display::TopicDisplay::sectionPage(model->node(n).text)) topics.append(n);
    QCOMPARE(topics.size(), 2);
    auto* tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    auto* viewer = window.main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    tree->setCurrentNode(topics.at(0));
    const QString folder = window.main->tempFolder();
    QCOMPARE(viewer->currentFile(), folder + QStringLiteral("Temp.dll"));

    // Drops the closing slash: the link has to be made under the bare name, and the refusal quotes
    // the path that way.
    const QString path = folder.chopped(1);
    QVERIFY(QDir(path).removeRecursively());
    QTemporaryDir other;
    const QByteArray encoded = QFile::encodeName(path);
    if (byLink) {
        QVERIFY(QFile::link(other.path(), path));
    } else {
        QVERIFY(QDir().mkdir(path));
        QCOMPARE(::chmod(encoded.constData(), 0777), 0);
        QCOMPARE(::chown(encoded.constData(), 65534, gid_t(-1)), 0);
    }
    tree->setCurrentNode(topics.at(1));
    QCOMPARE(messages.texts(), QStringList{refusal.arg(path)});
    QVERIFY(window.main->tempFolder() != folder);
    QCOMPARE(viewer->currentFile(), window.main->tempFolder() + QStringLiteral("Temp.dll"));
    QVERIFY(!viewer->plainText().isEmpty());
    QVERIFY(QDir(other.path()).isEmpty());
    // For the link this looks through to the other folder; for the remade one it shows that
    // nothing was written despite mode 0777.
    QVERIFY(QDir(path).isEmpty());
    // QFile::remove takes away the link itself and leaves its target alone.
    if (byLink)
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

QTEST_MAIN(TestTempFolderWindow)
#include "tst_temp_folder_window.moc"
