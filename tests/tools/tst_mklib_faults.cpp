/*
 * Drives library builds into trouble and checks what is left on disk: no half-made output, no
 * stray staging folder, and an older library unchanged. fixture() writes a numbered source folder
 * for each build. Most tests call LibraryBuilder::build in this process, but those that interrupt
 * a build start the mklib program through startSlowBuild(), so that a signal ends that process and
 * not the test. A build that succeeds is then usually read back with expectCleanCheck(), and one
 * that is refused must name its reason in the errors.
 */
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include "tests/tools/mklib_test_support.h"
#include "tools/mklib/library_builder.h"
#include "tools/mklib/staged_library.h"

using namespace mklib_test;
using mklib::BuildResult;
using mklib::LibraryBuilder;
using mklib::StagedLibrary;

namespace {

QString contentsFile(const QString& library) {
    return library + QLatin1Char('/') + fromGbk(library::names::kContentsFile);
}

// Staging folders of builds into `output`, beside it and inside it.
QStringList stagingFolders(const QString& output) {
    // A build may stage in either place, so both are searched, and the result holds bare names
    // without their folder. The output folder need not exist yet, as during a first build.
    // QDir::Hidden is needed because names such as “.out.mklib-Run123” start with a dot.
    const QFileInfo out(output);
    QStringList found =
        QDir(out.absolutePath())
            .entryList({StagedLibrary::besidePattern(output)}, QDir::Dirs | QDir::Hidden);
    if (out.isDir())
        found +=
            QDir(output).entryList({StagedLibrary::insidePattern()}, QDir::Dirs | QDir::Hidden);
    return found;
}

// A link at `link` (made with its folders) pointing at `target` as given.
void makeLink(const QString& link, const QString& target) {
    // The link is made with the system call, which stores the target text unchanged: a relative
    // target counts from the link's own folder, and it may lead to nothing. The call fails when
    // something already has the link's name.
    QDir().mkpath(QFileInfo(link).absolutePath());
    QVERIFY2(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
        qPrintable(link));
}

struct Link {
    QString at;      // below the source
    QString target;  // as the link spells it
};

}  // namespace

// Lets a data table carry a list of links as one column.
Q_DECLARE_METATYPE(QList<Link>)

// The faults an author met with mklib: an interrupted build, an output
// folder inside the book, links, names the library cannot keep, and an
// output folder that is a mount point.
class TestMklibFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_work.isValid()); }

    void interruptedBuildLeavesNothing_data();
    void interruptedBuildLeavesNothing();
    void killedBuildIsClearedByTheNext();
    void stagingFoldersOfOthersStay();
    void outputInsideSourceRefused_data();
    void outputInsideSourceRefused();
    void links_data();
    void links();
    void namesWithoutGbk_data();
    void namesWithoutGbk();
    void mountPointOutput();

private:
    // Writes the files to a new source folder and returns its path. The counter is raised first,
    // so after the call m_fixtures is the number of that folder.
    QString fixture(const Files& files);
    // Starts mklib on a book slow to write and returns once its staging
    // folder is made.
    void startSlowBuild(QProcess& mklib, const QString& output);

    QTemporaryDir m_work;
    // Also numbers the outputs and links of some tests, which keeps the rows of one test apart in
    // the shared m_work.
    int m_fixtures = 0;
};

QString TestMklibFaults::fixture(const Files& files) {
    const QString root = m_work.filePath(QStringLiteral("src%1").arg(++m_fixtures));
    writeTree(root, files);
    return root;
}

void TestMklibFaults::startSlowBuild(QProcess& mklib, const QString& output) {
    const QString source = fixture(goodBook());
    // A large picture takes a while to copy: a sparse file, so that only
    // the copy takes room.
    QFile picture(source + QStringLiteral("/images/large.png"));
    QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    // 512 shifted by 20 bits is 536,870,912 bytes, or 512 MiB. The file has to be large enough
    // that the signal arrives while the copy still runs.
    QVERIFY(picture.resize(qint64(512) << 20));
    picture.close();
    mklib.start(QStringLiteral(QM_MKLIB), {source, output});
    QVERIFY(mklib.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Its lock is taken before its parts are made.
    const auto staged = [&output] {
        // The staging folder alone is not enough, as it may exist before the lock is taken. Once
        // “new” is there the lock is held too, and the caller can interrupt a build in its full
        // state. The path is put together for a folder beside the output, which is where a plain
        // output folder is staged.
        const QStringList found = stagingFolders(output);
        return !found.isEmpty() &&
               QFileInfo::exists(QFileInfo(output).absolutePath() + QLatin1Char('/') +
                                 found.first() + QStringLiteral("/new"));
    };
    while (!staged()) {
        QVERIFY2(mklib.state() == QProcess::Running, "the build ended before it was interrupted");
        // Gives up after a minute, so that a build which makes no staging folder fails the test
        // instead of hanging it.
        QVERIFY(waited.elapsed() < 60000);
        // A short pause between looks, 0.2 milliseconds, so that little of the copying time is
        // lost before the signal.
        QThread::usleep(200);
    }
}

void TestMklibFaults::interruptedBuildLeavesNothing_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestMklibFaults::interruptedBuildLeavesNothing() {
    QFETCH(int, signalNumber);
    // A separate output for each signal, so that the second row does not start from what the first
    // one left.
    const QString output = m_work.filePath(QStringLiteral("interrupted%1").arg(signalNumber));
    // A finished library has to be in place first: the test is about what an interrupted rebuild
    // does to it.
    const BuildResult first = LibraryBuilder::build(fixture(bookWithItsPages()), output);
    QVERIFY2(first.succeeded, qPrintable(joined(first.errors)));
    expectCleanCheck(output);
    const Files before = snapshot(output);

    QProcess mklib;
    startSlowBuild(mklib, output);
    ::kill(pid_t(mklib.processId()), signalNumber);
    QVERIFY(mklib.waitForFinished(60000));
    // The program has to die of the signal itself, not catch it and exit with a code of its own.
    // QProcess reports such an end as CrashExit, and the code compared next is then the signal's
    // number, for example 2 for SIGINT.
    QCOMPARE(mklib.exitStatus(), QProcess::CrashExit);
    QCOMPARE(mklib.exitCode(), signalNumber);
    QCOMPARE(stagingFolders(output), QStringList());
    // The interrupted build must not have touched the older library, down to the bytes of each
    // file.
    QCOMPARE(snapshot(output), before);
    expectCleanCheck(output);
}

// SIGKILL cannot be caught, so the program gets no chance to clear up. The staging folder stays,
// and the next build into the same output has to remove it and say so.
void TestMklibFaults::killedBuildIsClearedByTheNext() {
    const QString output = m_work.filePath(QStringLiteral("killed"));
    QProcess mklib;
    startSlowBuild(mklib, output);
    ::kill(pid_t(mklib.processId()), SIGKILL);
    QVERIFY(mklib.waitForFinished(60000));
    const QStringList left = stagingFolders(output);
    // Exactly one folder must be left: this shows that there is something to clear, and gives the
    // name that the warning has to contain.
    QCOMPARE(left.size(), 1);

    const BuildResult next = LibraryBuilder::build(fixture(bookWithItsPages()), output);
    QVERIFY2(next.succeeded, qPrintable(joined(next.errors)));
    QVERIFY2(joined(next.warnings).contains(u("which an interrupted build left")),
             qPrintable(joined(next.warnings)));
    QVERIFY2(joined(next.warnings).contains(left.first()), qPrintable(joined(next.warnings)));
    QCOMPARE(stagingFolders(output), QStringList());
    expectCleanCheck(output);
}

void TestMklibFaults::stagingFoldersOfOthersStay() {
    const QString output = m_work.filePath(QStringLiteral("shared/out"));
    const QString parent = m_work.filePath(QStringLiteral("shared"));
    // A build that runs now holds its lock; other names are no staging
    // folders of builds into this output folder.
    const QString running = parent + QStringLiteral("/.out.mklib-Run123");
    // QByteArray("") is empty but not null. The difference matters, because writeTree() leaves out
    // a file whose value is null, and then there would be no lock to take.
    writeTree(running, {{QStringLiteral("lock"), QByteArray("")},
                        {QStringLiteral("new/x"), QByteArray("x")}});
    // Three near misses: a staging folder of an output named “other”, a plain file with a fitting
    // name, and a folder whose ending has eight characters where the running build's “Run123” has
    // six.
    writeTree(parent, {{QStringLiteral(".other.mklib-abc123/lock"), QByteArray("")},
                       {QStringLiteral(".out.mklib-file12"), QByteArray("a file")},
                       {QStringLiteral(".out.mklib-toolong1/lock"), QByteArray("")}});
    const int lock = ::open(QFile::encodeName(running + QStringLiteral("/lock")).constData(),
                            O_RDONLY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    // Closing the descriptor gives up the lock. The guard does so on each way out, also when a
    // comparison fails and returns early.
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    // A flock lock belongs to the opened file, not to the process. The build below runs in this
    // same process, yet if it opens the lock file anew it meets the lock just as another program
    // would.
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const Files before = snapshot(parent);

    const BuildResult result = LibraryBuilder::build(fixture(goodBook()), output);
    QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));
    QVERIFY2(!joined(result.warnings).contains(u("interrupted")),
             qPrintable(joined(result.warnings)));
    Files after = snapshot(parent);
    // Drops the new library, “out” and all below it, from the second snapshot. The staging names
    // begin with a dot and stay in the comparison. erase() returns the next position, so the loop
    // steps forward by itself only when it keeps an entry.
    for (auto it = after.begin(); it != after.end();)
        it = it.key().startsWith(QLatin1String("out")) ? after.erase(it) : std::next(it);
    QCOMPARE(after, before);
}

// The first two outputs do not exist beforehand, so the builder has to judge by the path and not
// by a folder it finds there.
void TestMklibFaults::outputInsideSourceRefused_data() {
    QTest::addColumn<QString>("output");  // below the source; "link:" through a link to it
    QTest::newRow("under images") << u("images/out");
    QTest::newRow("a new folder in the source") << u("build/bin");
    QTest::newRow("the source through a link") << u("link:lib");
}

void TestMklibFaults::outputInsideSourceRefused() {
    QFETCH(QString, output);
    const QString source = fixture(goodBook());
    QString out = source + QLatin1Char('/') + output;
    if (output.startsWith(QLatin1String("link:"))) {
        // fixture() has already raised the counter, so the link carries the number of the source
        // it points to.
        const QString link = m_work.filePath(QStringLiteral("to-src%1").arg(m_fixtures));
        makeLink(link, source);
        // Five characters, the length of “link:”, are cut off. What remains is a path that does
        // not start with the source's own path, although it leads there.
        out = link + QLatin1Char('/') + output.mid(5);
    }
    const Files before = snapshot(source);
    const BuildResult result = LibraryBuilder::build(source, out);
    QVERIFY(!result.succeeded);
    QVERIFY2(joined(result.errors)
                 .contains(u("lies inside the source folder %1, so later builds would copy the "
                             "library into itself")
                               .arg(QDir::toNativeSeparators(source))),
             qPrintable(joined(result.errors)));
    // The refusal has to come before anything is written: not even the output's parent folders may
    // appear in the source.
    QCOMPARE(snapshot(source), before);
}

void TestMklibFaults::links_data() {
    QTest::addColumn<QList<Link>>("links");
    QTest::addColumn<QString>("error");      // empty: the build succeeds
    QTest::addColumn<QString>("inLibrary");  // a file the library then holds

    // A folder that exists, so that the link is reported for where it leads and not as dangling.
    // The expected message uses its canonical path, since the temporary folder may itself be
    // reached through a link.
    const QString outside = QDir::tempPath();
    // The target counts from the link's folder: from images, “../pictures” is the source's
    // pictures folder, and p.png has to turn up under the link's name.
    QTest::newRow("folder inside the source") << QList<Link>{{u("images/shared"), u("../pictures")}}
                                              << QString() << u("images/shared/p.png");
    QTest::newRow("file inside the source")
        << QList<Link>{{u("web/alias.htm"), u("软件介绍.htm")}} << QString() << u("Web/alias.htm");
    QTest::newRow("whole folder of the source")
        << QList<Link>{{u("images"), u("pictures")}} << QString() << u("images/p.png");
    // No file to look for, because topics go into the table. The test relies on the count of four
    // records and on the absence of a “no topic” warning.
    QTest::newRow("topics through a link")
        << QList<Link>{{u("topics/more"), u("../extra")}} << QString() << QString();
    QTest::newRow("dangling") << QList<Link>{{u("images/gone.png"), u("nothing-here.png")}}
                              << u("images/gone.png: the link to nothing-here.png leads to nothing")
                              << QString();
    QTest::newRow("out of the source")
        << QList<Link>{{u("web/outside"), outside}}
        << u("web/outside: the link leads out of the source folder, to %1")
               .arg(QDir(outside).canonicalPath())
        << QString();
    QTest::newRow("out of the source, the help file")
        << QList<Link>{{fromGbk(library::names::kHelpFile), u("/etc/hostname")}}
        << u("%1: the link leads out of the source folder").arg(fromGbk(library::names::kHelpFile))
        << QString();
    QTest::newRow("contents file dangling")
        << QList<Link>{{u("contents.txt"), u("toc.txt")}}
        << u("contents.txt: the link to toc.txt leads to nothing") << QString();
    // “.” is the folder that holds the link, so following it would go round without end:
    // images/loop/loop and so on.
    QTest::newRow("back into its own folder")
        << QList<Link>{{u("images/loop"), u(".")}} << u("images/loop: the link leads back to")
        << QString();
}

void TestMklibFaults::links() {
    QFETCH(QList<Link>, links);
    QFETCH(QString, error);
    QFETCH(QString, inLibrary);
    Files files = bookWithItsPages();
    files.insert(u("pictures/p.png"), QByteArray("png"));
    // The topic that a link to "extra" brings in: without it the second
    // chapter's overview has no topic and the build warns.
    if (links.first().target == u("../extra"))
        files.insert(u("extra/overview.htm"), files.take(u("topics/ch2/overview.htm")));
    // The name has to be free, because in this row the contents file is the link itself.
    if (links.first().at == u("contents.txt")) files.remove(u("contents.txt"));
    const QString source = fixture(files);
    for (const Link& link : links) {
        // Does nothing where no such file was written; where there is one, the link could not be
        // made over it.
        QFile::remove(source + QLatin1Char('/') + link.at);
        makeLink(source + QLatin1Char('/') + link.at, link.target);
    }
    const QString out = m_work.filePath(QStringLiteral("linked%1").arg(m_fixtures));
    const BuildResult result = LibraryBuilder::build(source, out);
    if (!error.isEmpty()) {
        QVERIFY(!result.succeeded);
        QVERIFY2(joined(result.errors).contains(error), qPrintable(joined(result.errors)));
        // A refused build must not leave an output folder behind, not even an empty one.
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));
    if (!inLibrary.isEmpty())
        QVERIFY2(QFile::exists(out + QLatin1Char('/') + inLibrary), qPrintable(inLibrary));
    // Every topic was found, the one behind the link too.
    QVERIFY2(!joined(result.warnings).contains(u("no topic")), qPrintable(joined(result.warnings)));
    // Two chapters and two overviews. The number is the same in each row that succeeds, since
    // links may move a topic but add none.
    QCOMPARE(allRows(out).size(), 4);
    expectCleanCheck(out);
}

void TestMklibFaults::namesWithoutGbk_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");  // empty: the build succeeds

    // The message has to name the path within the source, the character and its code point, so
    // that an author can find a character that may not be visible in a font.
    QTest::newRow("picture with an emoji")
        << u("images/smile😀.png")
        << u("images/smile😀.png: the file name holds 😀 (U+1F600), which GBK cannot write");
    QTest::newRow("folder of pages with a rare character")
        << u("web/𠀀/a.htm") << u("web/𠀀: the folder name holds 𠀀 (U+20000)");
    QTest::newRow("style sheet with a symbol")
        << u("styles/☃.css") << u("styles/☃.css: the file name holds ☃ (U+2603)");
    // A topic file's name stays in the source: the table holds its title.
    QTest::newRow("topic file") << u("topics/ch2/ov😀.htm") << QString();
}

void TestMklibFaults::namesWithoutGbk() {
    QFETCH(QString, file);
    QFETCH(QString, error);
    Files files = bookWithItsPages();
    // Moves the second chapter's overview to the name under test instead of adding a file. In the
    // topic row the book thus keeps its four topics, and the build can find this one by its title
    // and path alone.
    files.insert(file, files.take(u("topics/ch2/overview.htm")));
    // One more than the counter, because fixture() raises it on the next line; the output then has
    // the number of its source.
    const QString out = m_work.filePath(QStringLiteral("named%1").arg(m_fixtures + 1));
    const BuildResult result = LibraryBuilder::build(fixture(files), out);
    if (error.isEmpty()) {
        QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));
        expectCleanCheck(out);
        return;
    }
    QVERIFY(!result.succeeded);
    QVERIFY2(joined(result.errors).contains(error), qPrintable(joined(result.errors)));
    QVERIFY(!QFileInfo::exists(out));
}

void TestMklibFaults::mountPointOutput() {
    // A plain output folder is staged beside it.
    const QString plain = m_work.filePath(QStringLiteral("plain"));
    // Made beforehand, like the mount point further down, so that the two cases differ in the
    // mount and not in whether the folder exists.
    QVERIFY(QDir().mkpath(plain));
    {
        mklib::Diagnostics diagnostics;
        const StagedLibrary staged(plain, diagnostics);
        QCOMPARE(staged.place(), StagedLibrary::Place::BesideOutput);
    }

    const QString mount = m_work.filePath(QStringLiteral("mounted"));
    QVERIFY(QDir().mkpath(mount));
    // An empty file system in memory of at most 16 MB. Mounting needs rights that an ordinary user
    // lacks, so the rest is skipped without them, after the plain case has been tested.
    if (::mount("none", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=16m") != 0)
        QSKIP("mounting a file system needs the right to (run as root to test this)");
    // Set up once the mount has succeeded and run on each way out. It comes before m_work is
    // removed, which could not delete a folder that is still a mount point.
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(mount).constData()); });
    {
        mklib::Diagnostics diagnostics;
        const StagedLibrary staged(mount, diagnostics);
        // A mount point cannot be renamed or replaced, and a rename does not cross file systems.
        // The new library therefore has to be staged within the mounted folder for its parts to be
        // moved into place.
        QCOMPARE(staged.place(), StagedLibrary::Place::InsideOutput);
    }
    // A file that belongs to no library. The builds have to work around it, as they cannot swap
    // the whole folder.
    writeTree(mount, {{u("quillmere"), QByteArray("the program")}});
    // The first build fills a folder without a library, the second replaces the library that the
    // first one made. Both must leave the foreign file and no staging folder.
    for (int build = 0; build < 2; ++build) {
        const BuildResult result = LibraryBuilder::build(fixture(bookWithItsPages()), mount);
        QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));
        expectCleanCheck(mount);
        QVERIFY(QFile::exists(contentsFile(mount)));
        QCOMPARE(allRows(mount).size(), 4);
        QCOMPARE(readBytes(mount + QStringLiteral("/quillmere")), QByteArray("the program"));
        QCOMPARE(stagingFolders(mount), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestMklibFaults)
#include "tst_mklib_faults.moc"
