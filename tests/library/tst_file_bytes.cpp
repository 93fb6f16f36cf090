// Whole-file reads and replacements, without a display.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "library/error.h"
#include "library/file_bytes.h"
#include "tests/pipe_watchdog.h"

using library::FileBytes;

namespace {

// Gives a marker instead of empty bytes when the file cannot be opened, so that a missing file
// never passes for an empty one: replaceInFolder() expects exactly empty content of the file
// outside.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

// Both tests work in a QTemporaryDir of their own, made anew for each row, so rows share nothing
// but the hook set through setBeforeOpen().
class TestFileBytes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this after each row, also after a failed one. The hook that reads() sets captures
    // its locals by reference; left in place, it would be called in a later row with those locals
    // gone.
    void cleanup() { FileBytes::setBeforeOpen({}); }
    void reads_data();
    void reads();
    void replaceInFolder_data();
    void replaceInFolder();
};

void TestFileBytes::reads_data() {
    QTest::addColumn<QString>("kind");      // what stands at the name when the read opens it
    QTest::addColumn<bool>("swapped");      // a regular file stood there until just before
    QTest::addColumn<QByteArray>("bytes");  // read; "(refused)" for an error

    const QByteArray refused("(refused)");
    QTest::newRow("file") << QStringLiteral("file") << false << QByteArray("the page");
    // Empty bytes are a valid result and must stay distinct from a refusal, which is why refusals
    // are recorded as a text of their own.
    QTest::newRow("empty file") << QStringLiteral("empty") << false << QByteArray();
    QTest::newRow("link to a file") << QStringLiteral("link") << false << QByteArray("the page");
    QTest::newRow("folder") << QStringLiteral("folder") << false << refused;
    QTest::newRow("pipe") << QStringLiteral("pipe") << false << refused;
    QTest::newRow("device") << QStringLiteral("device") << false << refused;
    QTest::newRow("missing") << QStringLiteral("missing") << false << refused;
    // The name was checked and showed a file; then, before the open, the
    // file was swapped for something that is none.
    QTest::newRow("pipe swapped in after the check") << QStringLiteral("pipe") << true << refused;
    QTest::newRow("device swapped in after the check")
        << QStringLiteral("device") << true << refused;
    QTest::newRow("folder swapped in after the check")
        << QStringLiteral("folder") << true << refused;
}

void TestFileBytes::reads() {
    QFETCH(QString, kind);
    QFETCH(bool, swapped);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    // A name outside ASCII, so that the encoded bytes handed to the read differ in form from the
    // QString that the error text shows.
    const QString path = dir.filePath(QStringLiteral("软件介绍.htm"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QByteArray native = QFile::encodeName(path);
    // Puts the row's kind of thing at a name. "missing" matches no branch, so nothing is made and
    // the name stays free.
    const auto make = [&](const QString& at) {
        const QByteArray name = QFile::encodeName(at);
        if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
            QFile file(at);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("file")) file.write("the page");
        } else if (kind == QLatin1String("link")) {
            QFile file(dir.filePath(QStringLiteral("target")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the page");
            QVERIFY(QFile::link(file.fileName(), at));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(at));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // Reads as empty forever: refused all the same.
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), at));
        }
    };
    // The file is checked as regular here, and its replacement is made ready beside it under
    // another name. The hook then has just two quick steps to do between the check and the open.
    if (swapped) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the page");
        file.close();
        QVERIFY(QFileInfo(path).isFile());
        make(other);
        FileBytes::setBeforeOpen([&](const QByteArray& opened) {
            QCOMPARE(opened, native);
            // The file has to go first: rename() cannot put a folder over a regular file. For the
            // device row it is the link itself that is renamed, not what it points to.
            QCOMPARE(::unlink(native.constData()), 0);
            QCOMPARE(::rename(QFile::encodeName(other).constData(), native.constData()), 0);
        });
    } else {
        make(path);
    }

    // Has to stand before the read: opening a pipe for reading normally blocks until someone opens
    // it for writing, and then the row would hang instead of failing.
    test_support::PipeWatchdog watchdog(path);
    QByteArray read;
    try {
        read = FileBytes::read(native, path);
    } catch (const library::Error& error) {
        // The text must name the QString path, not the encoded one. The result becomes "(refused)"
        // after this has held, so a different error cannot pass for the expected refusal.
        QCOMPARE(error.text(), QStringLiteral("Cannot open file ") + path);
        read = "(refused)";
    }
    QVERIFY2(!watchdog.finish(), "the read waited for a writer");
    QCOMPARE(read, bytes);
}

void TestFileBytes::replaceInFolder_data() {
    QTest::addColumn<QString>("standing");  // what stands at the name: none, file, link, folder
    QTest::addColumn<bool>("replaced");

    QTest::newRow("nothing there") << QStringLiteral("none") << true;
    QTest::newRow("a file") << QStringLiteral("file") << true;
    // The link is replaced by the file; what it pointed to stays as it was.
    QTest::newRow("a link") << QStringLiteral("link") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
}

// Replaced relative to a folder held open: the file lands in that folder
// even after its name has moved, and never through a link.
void TestFileBytes::replaceInFolder() {
    QFETCH(QString, standing);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("held"));
    QVERIFY(QDir().mkpath(folder));
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    // Creates an empty file; the temporary QFile closes it at once. If the replacement were
    // written through the link, "page" would be found here afterwards.
    QFile(outside).open(QIODevice::WriteOnly);
    const QString target = folder + QStringLiteral("/Temp.dll");
    if (standing == QLatin1String("file")) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // These are 24 bytes against the 4 of "page": writing over them without cutting the file
        // would leave 20 old bytes behind.
        old.write("an older and longer page");
    } else if (standing == QLatin1String("link")) {
        QVERIFY(QFile::link(outside, target));
    } else if (standing == QLatin1String("folder")) {
        // The folder inside makes the standing one non-empty and is looked for at the end, to show
        // that a refused replacement left it as it was.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    }
    // The descriptor refers to the folder itself, not to its name, so it stays good through the
    // rename below.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    const QString moved = dir.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(folder, moved));

    const bool done = FileBytes::replace(fd, "Temp.dll", "page");
    ::close(fd);
    QCOMPARE(done, replaced);
    QCOMPARE(contentOf(outside), QByteArray());
    // Had the replacement gone by the old path, the folder's former name might have come back.
    QVERIFY(!QFileInfo::exists(folder));
    const QString landed = moved + QStringLiteral("/Temp.dll");
    if (replaced) {
        // contentOf() follows links, so a link to a file holding "page" would read the same; this
        // tells the two apart.
        QVERIFY(!QFileInfo(landed).isSymLink());
        QCOMPARE(contentOf(landed), QByteArray("page"));
    } else {
        QVERIFY(QFileInfo(landed + QStringLiteral("/inside")).isDir());
    }
}

QTEST_GUILESS_MAIN(TestFileBytes)
#include "tst_file_bytes.moc"
