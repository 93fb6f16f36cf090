// The one answer to "has this file changed since": the table session, the
// style sheets and the searches' kept table text all ask it.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "library/file_stamp.h"
#include "tests/file_fixture.h"

using file_fixture::Change;
using file_fixture::touch;
using file_fixture::writeFile;
using library::FileStamp;

// seesChange() compares two stamps of one name, taken before and after a change; kindOfFile()
// looks at what a single stamp says of whatever stands at the name.
class TestFileStamp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seesChange_data();
    void seesChange();
    void kindOfFile_data();
    void kindOfFile();
};

// Each change is a function that gets the file's path and its folder. The file starts as the 11
// bytes "version one" with the time 1000000000, and the rows vary size, time and identity against
// that.
void TestFileStamp::seesChange_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("changed");

    QTest::newRow("nothing done") << Change([](const QString&, const QString&) {}) << false;
    // Reading may move the access time, so a stamp that took it in would report a change here.
    QTest::newRow("read") << Change([](const QString& path, const QString&) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("version one"));
    }) << false;
    QTest::newRow("rewritten, same size, later time")
        << Change([](const QString& path, const QString&) {
               QVERIFY(writeFile(path, "version two"));
               touch(path, 2000000000);
           })
        << true;
    // 9 bytes against the former 11, with the time put back: the size alone has to give it away.
    QTest::newRow("rewritten, other size, same time")
        << Change([](const QString& path, const QString&) {
               QVERIFY(writeFile(path, "version 2"));
               touch(path, 1000000000);
           })
        << true;
    // "version two" has 11 bytes as well and the time is put back, so a stamp made of size and
    // modification time alone would miss this.
    QTest::newRow("rewritten, same size and time")
        << Change([](const QString& path, const QString&) {
               QVERIFY(writeFile(path, "version two"));
               touch(path, 1000000000);
           })
        << true;
    QTest::newRow("another file renamed over it, same size and time")
        << Change([](const QString& path, const QString& folder) {
               // Staged while the first file still exists, so the two are distinct files on disk
               // even though size and time agree.
               const QString other = folder + QStringLiteral("/staged");
               QVERIFY(writeFile(other, "version two"));
               touch(other, 1000000000);
               // The system call replaces an existing target, which QFile::rename() refuses to do.
               QVERIFY(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(path).constData()) == 0);
           })
        << true;
    QTest::newRow("removed") << Change([](const QString& path, const QString&) {
        QVERIFY(QFile::remove(path));
    }) << true;
}

void TestFileStamp::seesChange() {
    QFETCH(Change, change);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TOC1.MB"));
    QVERIFY(writeFile(path, "version one"));
    // Set before the first stamp is taken; done after it, this would itself count as a change.
    touch(path, 1000000000);
    const QByteArray native = QFile::encodeName(path);
    const FileStamp before = FileStamp::of(native);
    // Without this, a stamp that failed to find the file could still satisfy some of the rows.
    QVERIFY(before.exists());

    change(path, dir.path());
    QCOMPARE(FileStamp::of(native) != before, changed);
}

void TestFileStamp::kindOfFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("regular");

    QTest::newRow("file") << QStringLiteral("file") << true << true;
    // Links are followed: the stamp tells of the target, so this counts as a regular file.
    QTest::newRow("link to a file") << QStringLiteral("link") << true << true;
    QTest::newRow("folder") << QStringLiteral("folder") << true << false;
    QTest::newRow("pipe") << QStringLiteral("pipe") << true << false;
    QTest::newRow("device") << QStringLiteral("/dev/null") << true << false;
    QTest::newRow("nothing there") << QStringLiteral("missing") << false << false;
    QTest::newRow("no path") << QString() << false << false;
}

void TestFileStamp::kindOfFile() {
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    QFETCH(bool, regular);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(writeFile(file, "x"));
    // An absolute or empty kind is used as the path itself. Joined to the folder, the empty one
    // would name the folder, which exists.
    QString path = kind.startsWith(u'/') || kind.isEmpty() ? kind : dir.filePath(kind);
    if (kind == QLatin1String("link")) QVERIFY(QFile::link(file, path));
    if (kind == QLatin1String("folder")) QVERIFY(QDir().mkdir(path));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    const FileStamp stamp = FileStamp::of(QFile::encodeName(path));
    QCOMPARE(stamp.exists(), exists);
    QCOMPARE(stamp.isRegularFile(), regular);
    // Whatever is missing has the stamp of a default-constructed one, so two stamps of missing
    // files compare equal and show no change.
    if (!exists) QVERIFY(stamp == FileStamp());
}

QTEST_GUILESS_MAIN(TestFileStamp)
#include "tst_file_stamp.moc"
