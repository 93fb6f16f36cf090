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

using library::FileBytes;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

class TestFileBytes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replaceInFolder_data();
    void replaceInFolder();
};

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
    QFile(outside).open(QIODevice::WriteOnly);
    const QString target = folder + QStringLiteral("/Temp.dll");
    if (standing == QLatin1String("file")) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and longer page");
    } else if (standing == QLatin1String("link")) {
        QVERIFY(QFile::link(outside, target));
    } else if (standing == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    }
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    const QString moved = dir.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(folder, moved));

    const bool done = FileBytes::replace(fd, "Temp.dll", "page");
    ::close(fd);
    QCOMPARE(done, replaced);
    QCOMPARE(contentOf(outside), QByteArray());
    QVERIFY(!QFileInfo::exists(folder));
    const QString landed = moved + QStringLiteral("/Temp.dll");
    if (replaced) {
        QVERIFY(!QFileInfo(landed).isSymLink());
        QCOMPARE(contentOf(landed), QByteArray("page"));
    } else {
        QVERIFY(QFileInfo(landed + QStringLiteral("/inside")).isDir());
    }
}

QTEST_GUILESS_MAIN(TestFileBytes)
#include "tst_file_bytes.moc"
