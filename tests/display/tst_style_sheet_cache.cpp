// The style sheets read once per run and again only when their file changes.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "display/style_sheet_cache.h"
#include "tests/file_fixture.h"

using file_fixture::Change;
using file_fixture::touch;
using file_fixture::writeFile;

// Looks up a file in a temporary folder through a StyleSheetCache several times, leaving it alone,
// changing it or removing it in between, to pin down when remembered text may be used. The decode
// callback handed to text() turns the bytes into a string, and counting its calls reveals a second
// read. For the changed file, QtTest runs the test once per row of its _data partner, and the
// row's Change runs between two lookups.
class TestStyleSheetCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOnce();
    void readsAgainAfterChange_data();
    void readsAgainAfterChange();
    void missingSheet();
};

void TestStyleSheetCache::readsOnce() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.css"));
    QVERIFY(writeFile(path, "p { color: red; }"));
    display::StyleSheetCache cache;
    int decoded = 0;
    const auto decode = [&decoded](const QByteArray& bytes) {
        ++decoded;
        return QString::fromLatin1(bytes);
    };
    for (int click = 0; click < 5; ++click)
        QCOMPARE(cache.text(QFile::encodeName(path), decode),
                 std::optional<QString>(QStringLiteral("p { color: red; }")));
    // The text is the same on all five lookups, so the counter alone tells a remembered answer
    // from a fresh read.
    QCOMPARE(decoded, 1);
}

void TestStyleSheetCache::readsAgainAfterChange_data() {
    QTest::addColumn<Change>("change");
    // Both texts are 17 bytes long, so size cannot give this rewrite away; the time can.
    QTest::newRow("rewritten, same size, later time")
        << Change([](const QString& path, const QString&) {
               QVERIFY(writeFile(path, "p { color: blu; }"));
               touch(path, 2000000000);
           });
    QTest::newRow("rewritten, other size, same time")
        << Change([](const QString& path, const QString&) {
               QVERIFY(writeFile(path, "p { color: blue; }"));
               // Puts back the time the test set before the first lookup, leaving 18 bytes against
               // 17 as the visible difference.
               touch(path, 1000000000);
           });
    QTest::newRow("replaced by another file")
        << Change([](const QString& path, const QString& folder) {
               // Size and time both match the old file here. The new file is written while the old
               // one still exists, so the two cannot share an inode number.
               const QString other = folder + QStringLiteral("/new.css");
               QVERIFY(writeFile(other, "p { color: gre; }"));
               touch(other, 1000000000);
               // QFile::rename does not overwrite an existing file, so the old one has to go
               // first.
               QVERIFY(QFile::remove(path));
               QVERIFY(QFile::rename(other, path));
           });
}

void TestStyleSheetCache::readsAgainAfterChange() {
    QFETCH(Change, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.css"));
    QVERIFY(writeFile(path, "p { color: red; }"));
    touch(path, 1000000000);
    display::StyleSheetCache cache;
    const auto decode = [](const QByteArray& bytes) { return QString::fromLatin1(bytes); };
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(cache.text(native, decode),
             std::optional<QString>(QStringLiteral("p { color: red; }")));

    change(path, dir.path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString now = QString::fromLatin1(file.readAll());
    // A QVERIFY failing inside the Change leaves just that lambda, so this confirms that the
    // content really differs.
    QVERIFY(now != QStringLiteral("p { color: red; }"));
    QCOMPARE(cache.text(native, decode), std::optional<QString>(now));
}

void TestStyleSheetCache::missingSheet() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.css"));
    display::StyleSheetCache cache;
    const auto decode = [](const QByteArray& bytes) { return QString::fromLatin1(bytes); };
    QCOMPARE(cache.text(QFile::encodeName(path), decode), std::nullopt);
    // The earlier miss must not be remembered once the file exists.
    QVERIFY(writeFile(path, "h1 {}"));
    QCOMPARE(cache.text(QFile::encodeName(path), decode),
             std::optional<QString>(QStringLiteral("h1 {}")));
    QVERIFY(QFile::remove(path));
    QCOMPARE(cache.text(QFile::encodeName(path), decode), std::nullopt);
    // A folder exists and has a size and time, yet it must give no text.
    QCOMPARE(cache.text(QFile::encodeName(dir.path()), decode), std::nullopt);
}

QTEST_GUILESS_MAIN(TestStyleSheetCache)
#include "tst_style_sheet_cache.moc"
