/*
 * Checks how a path written in GBK with backslashes is found on a disk that tells upper from lower
 * case and may hold names in GBK or UTF-8. The first slot builds a small tree in a temporary
 * directory, the resolving tests look names up in it, and the last slot deletes it again. Other
 * tests only compare how paths are joined, split and shown, and need no files. Paths are handled
 * as raw bytes throughout, because a GBK name is in general not valid UTF-8.
 */
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "library/library_paths.h"

using library::LibraryPath;
using library::LibraryPaths;

namespace {

// Names as the book spells them (GBK) and as they may lie on disk.
const QByteArray kIntroGbk =
    QByteArrayLiteral("\xC8\xED\xBC\xFE\xBD\xE9\xC9\xDC.htm");  // 软件介绍.htm
// The same folder name in two encodings: requests use the GBK bytes, while the tree holds the
// UTF-8 bytes, so a plain byte comparison cannot match them.
const QByteArray kDatabaseGbk = QByteArrayLiteral(
    "\xB9\xE2\xC5\xCC"
    "SJK");  // 光盘SJK
const QByteArray kDatabaseUtf8 = QStringLiteral(u"光盘SJK").toUtf8();
// A character whose trail byte is 0x5C, the backslash.
const QByteArray kBackslashTrail = QByteArrayLiteral("\x81\x5C");
// Two characters that differ only in the case of their trail byte.
const QByteArray kTrailUpper = QByteArrayLiteral("\xB1\x53");
// 0x53 and 0x73 are 'S' and 's' as ASCII. Folding case byte by byte would make these two different
// characters equal.
const QByteArray kTrailLower = QByteArrayLiteral("\xB1\x73");

// Creates one level only, so a parent must be made before its children. A failed check returns
// from this helper, not from its caller.
void makeFolder(const QByteArray& path) {
    QVERIFY2(::mkdir(path.constData(), 0700) == 0, path.constData());
}

// The file stays empty, since the tests look only at whether a name is found and never at content.
void makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// Callback for nftw. remove() deletes files as well as empty folders, and its non-zero result on
// failure ends the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

class TestLibraryPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void resolves_data();
    void resolves();
    void missingProgramFolder();
    void text_data();
    void text();
    void child_data();
    void child();
    void programFolder_data();
    void programFolder();
    void forApplication();

private:
    // The program folder; QTemporaryDir removes through QDir, which cannot
    // name GBK entries, so the tree is removed by bytes.
    QTemporaryDir m_dir;
    // Raw bytes of the directory with a '/' at the end, so that names can be appended directly.
    // Stays empty until the directory is known to be valid.
    QByteArray m_root;
};

void TestLibraryPaths::initTestCase() {
    QVERIFY(m_dir.isValid());
    // From here on the removal is up to cleanupTestCase.
    m_dir.setAutoRemove(false);
    m_root = QFile::encodeName(m_dir.path()) + '/';

    // "Web" holds the intro page, "web" the style sheet: a library copied
    // from a system that ignores case.
    makeFolder(m_root + "Web");
    makeFile(m_root + "Web/" + kIntroGbk);
    makeFolder(m_root + "web");
    makeFolder(m_root + "web/styles");
    makeFile(m_root + "web/styles/article.css");
    makeFolder(m_root + kDatabaseUtf8);
    makeFile(m_root + kDatabaseUtf8 + "/TOC1.db");
    makeFile(m_root + "readme.txt");
    makeFolder(m_root + "a" + kBackslashTrail + "b");
    makeFile(m_root + "a" + kBackslashTrail + "b/c.txt");
    makeFile(m_root + kTrailUpper + ".txt");
}

void TestLibraryPaths::cleanupTestCase() {
    // FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes. FTW_PHYS
    // keeps the walk from following symbolic links out of the tree. An empty root means nothing
    // was built.
    if (!m_root.isEmpty()) ::nftw(m_root.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void TestLibraryPaths::resolves_data() {
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("onDisk");

    QTest::newRow("exact") << QByteArray("Web\\" + kIntroGbk) << true
                           << QByteArray("Web/" + kIntroGbk);
    // toUpper changes only the ASCII letters, so the request ends in ".HTM" while the double-byte
    // characters keep their bytes.
    QTest::newRow("other case") << QByteArray("WEB\\" + kIntroGbk.toUpper()) << true
                                << QByteArray("Web/" + kIntroGbk);
    // "web" matches exactly and is tried first, but holds no page.
    QTest::newRow("second folder of the same name")
        << QByteArray("web\\" + kIntroGbk) << true << QByteArray("Web/" + kIntroGbk);
    QTest::newRow("style sheet") << QByteArrayLiteral("web/styles/article.css") << true
                                 << QByteArrayLiteral("web/styles/article.css");
    // "Web" sorts first and is tried first, but has no styles folder.
    QTest::newRow("style sheet in other case")
        << QByteArrayLiteral("WEB\\Styles\\ARTICLE.css") << true
        << QByteArrayLiteral("web/styles/article.css");
    QTest::newRow("gbk name, utf-8 on disk")
        << QByteArray(kDatabaseGbk + "\\toc1.DB") << true << QByteArray(kDatabaseUtf8 + "/TOC1.db");
    // The separator at the end adds no component: the result is the folder without a '/' after it.
    QTest::newRow("folder with separator at end")
        << QByteArray(kDatabaseGbk + "\\") << true << kDatabaseUtf8;
    QTest::newRow("empty and dot components")
        << QByteArray(".\\Web//./" + kIntroGbk) << true << QByteArray("Web/" + kIntroGbk);
    // The ".." cancels "Web" before it, and the rest is looked up from the program folder.
    QTest::newRow("dot dot inside") << QByteArrayLiteral("Web\\..\\web\\styles\\article.css")
                                    << true << QByteArrayLiteral("web/styles/article.css");
    // An empty request gives the root itself, with the '/' at its end kept.
    QTest::newRow("program folder itself") << QByteArray() << true << QByteArray();
    // 0x5C as a trail byte is part of the name, not a separator.
    QTest::newRow("backslash trail byte") << QByteArray("A" + kBackslashTrail + "B\\C.TXT") << true
                                          << QByteArray("a" + kBackslashTrail + "b/c.txt");
    // The tree holds only B1 53 with ".txt". The request has B1 73, another character, so nothing
    // may be found.
    QTest::newRow("trail byte case is not folded")
        << QByteArray(kTrailLower + ".txt") << false << QByteArray();
    // Counterpart of the row above: the character is the same and only the ASCII extension differs
    // in case.
    QTest::newRow("gbk character with ascii case folded")
        << QByteArray(kTrailUpper + ".TXT") << true << QByteArray(kTrailUpper + ".txt");

    QTest::newRow("missing file") << QByteArrayLiteral("Web\\nosuch.htm") << false << QByteArray();
    QTest::newRow("missing folder") << QByteArray("nosuch\\" + kIntroGbk) << false << QByteArray();
    QTest::newRow("file used as folder")
        << QByteArrayLiteral("readme.txt\\x") << false << QByteArray();
    // There is no component left for ".." to cancel, so the path is refused.
    QTest::newRow("dot dot above the folder")
        << QByteArrayLiteral("..\\readme.txt") << false << QByteArray();
    // The first ".." cancels "Web" and the second leaves the program folder. The rest leads back
    // to a readme.txt that does exist, yet the path is refused for having gone above the root on
    // the way.
    QTest::newRow("dot dot back into the folder")
        << QByteArray("Web\\..\\..\\" + QFile::encodeName(m_dir.path()).split('/').last() +
                      "\\readme.txt")
        << false << QByteArray();
    // The system ends a path at a NUL: "..\0" would name the folder above.
    QTest::newRow("dot dot and nul") << QByteArray("..\0", 3) << false << QByteArray();
    // The length 5 covers 'W', 'e', 'b', the NUL and the backslash. Cut at the NUL, the path would
    // name the existing folder "Web".
    QTest::newRow("nul inside a name")
        << QByteArray(QByteArray("Web\0\\", 5) + kIntroGbk) << false << QByteArray();
}

void TestLibraryPaths::resolves() {
    QFETCH(QByteArray, relative);
    QFETCH(bool, found);
    QFETCH(QByteArray, onDisk);

    const std::optional<QByteArray> resolved = LibraryPaths(m_root).path(relative).resolve();
    QCOMPARE(resolved.has_value(), found);
    // Rows that expect no result carry an empty onDisk as filler, and an empty optional must not
    // be dereferenced.
    if (found) QCOMPARE(*resolved, m_root + onDisk);
}

// The empty path resolves only if the folder exists, so the root is checked on disk and not just
// handed back.
void TestLibraryPaths::missingProgramFolder() {
    const LibraryPaths paths(m_root + "nosuch");
    QVERIFY(!paths.path(QByteArray()).resolve().has_value());
    QVERIFY(!paths.path(QByteArrayLiteral("readme.txt")).resolve().has_value());
}

void TestLibraryPaths::text_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QString>("text");

    QTest::newRow("gbk relative, '\\' shown as '/'")
        << QByteArrayLiteral("/opt/book/") << QByteArray("Web\\" + kIntroGbk)
        << QStringLiteral(u"/opt/book/Web/软件介绍.htm");
    // 9C 5C is one character. Turning backslashes into slashes before decoding would split it and
    // show an extra separator.
    QTest::newRow("a gbk trail byte 0x5C is no separator")
        << QByteArrayLiteral("/opt/book/") << QByteArrayLiteral("Web\\\x9C\x5C.htm")
        << QStringLiteral(u"/opt/book/Web/淺.htm");
    // The two parts are decoded differently: the folder as a file name of the system, the relative
    // part as GBK.
    QTest::newRow("utf-8 folder") << QStringLiteral(u"/home/读者/").toUtf8()
                                  << QByteArrayLiteral("web/styles/article.css")
                                  << QStringLiteral(u"/home/读者/web/styles/article.css");
}

void TestLibraryPaths::text() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, relative);
    QFETCH(QString, text);
    QCOMPARE(LibraryPath(folder, relative).text(), text);
}

void TestLibraryPaths::child_data() {
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QByteArray>("child");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("below a folder")
        << kDatabaseGbk << QByteArrayLiteral("TOC1.DB") << QByteArray(kDatabaseGbk + "\\TOC1.DB");
    // No separator is put in front when the parent is empty; "\TOC1.DB" would otherwise be the
    // result.
    QTest::newRow("below the program folder")
        << QByteArray() << QByteArrayLiteral("TOC1.DB") << QByteArrayLiteral("TOC1.DB");
}

void TestLibraryPaths::child() {
    QFETCH(QByteArray, relative);
    QFETCH(QByteArray, child);
    QFETCH(QByteArray, result);
    const LibraryPath path = LibraryPath(m_root, relative).child(child);
    // A child keeps its parent's program folder, and only the relative part grows.
    QCOMPARE(path.programFolder(), m_root);
    QCOMPARE(path.relative(), result);
}

void TestLibraryPaths::programFolder_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("separator added")
        << QByteArrayLiteral("/opt/book") << QByteArrayLiteral("/opt/book/");
    QTest::newRow("separator kept")
        << QByteArrayLiteral("/opt/book/") << QByteArrayLiteral("/opt/book/");
    // The root already ends in its separator, so it must not become "//".
    QTest::newRow("root") << QByteArrayLiteral("/") << QByteArrayLiteral("/");
}

void TestLibraryPaths::programFolder() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, folder);
    const LibraryPaths paths(given);
    QCOMPARE(paths.programFolder(), folder);
    // The completed folder, not the one given, is what gets passed on to the paths made from it.
    QCOMPARE(paths.path(QByteArrayLiteral("x")).programFolder(), folder);
    QCOMPARE(paths.programFolderText(), QFile::decodeName(folder));
}

void TestLibraryPaths::forApplication() {
    const LibraryPaths paths = LibraryPaths::forApplication();
    QCOMPARE(paths.programFolder(),
             QFile::encodeName(QCoreApplication::applicationDirPath()) + '/');
    // The running test program is the one file certain to lie in the application's folder, so
    // looking it up proves that the folder is usable.
    const std::optional<QByteArray> self =
        paths.path(QFile::encodeName(QCoreApplication::applicationFilePath()).split('/').last())
            .resolve();
    QVERIFY(self.has_value());
}

// Creates a QCoreApplication without a GUI, which forApplication needs to learn the application's
// folder.
QTEST_GUILESS_MAIN(TestLibraryPaths)
#include "tst_library_paths.moc"
