// The hidden memo that carries a topic's page into the topic page file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "display/data_memo.h"
#include "library/error.h"

// Gives DataMemo raw bytes through setBytes(), then reads them back from the file written by
// saveToFile() or, once the memo is shown, as decoded text.
class TestDataMemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesExactBytes_data();
    void savesExactBytes();
    void failedSaveKeepsOldFile();
    void failedReplaceLeavesNothingBehind();
    void replacesThePageAtEveryClick();
    void showsDecodedTextWhenShown();
};

void TestDataMemo::savesExactBytes_data() {
    // Input and expected file content are separate columns because they differ when the page
    // contains a NUL.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("gbk page") << QByteArray("<p>\xD6\xD0\xCE\xC4</p>")
                              << QByteArray("<p>\xD6\xD0\xCE\xC4</p>");
    QTest::newRow("invalid gbk kept")
        << QByteArray("a\x81\xFF\x80z") << QByteArray("a\x81\xFF\x80z");
    QTest::newRow("no line break added") << QByteArray("x\r\n") << QByteArray("x\r\n");
    // The length 7 is passed explicitly; without it QByteArray itself would stop at the NUL, and
    // the memo would never see the bytes behind it.
    QTest::newRow("nul ends it") << QByteArray("abc\0def", 7) << QByteArray("abc");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestDataMemo::savesExactBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Temp.dll"));
    {
        // The old content is longer than any page in the table, so a tail left behind would show.
        // The block closes the file before the memo saves.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a much longer page that was there before");
    }
    display::DataMemo memo;
    memo.setBytes(bytes);
    memo.saveToFile(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
}

void TestDataMemo::failedSaveKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/Temp.dll"));
    display::DataMemo memo;
    memo.setBytes("page");
    try {
        memo.saveToFile(path);
        QFAIL("saving into a missing folder succeeded");
    } catch (const library::Error& e) {
        QCOMPARE(e.text(), QStringLiteral("Cannot create file %1").arg(path));
    }
}

// The page cannot take the place of a folder: the error comes, the folder
// stays as it was and no half-made page file is left beside it.
void TestDataMemo::failedReplaceLeavesNothingBehind() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Temp.dll"));
    // The folder inside makes the target non-empty, so it cannot simply be removed or renamed
    // over.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    display::DataMemo memo;
    memo.setBytes("page");
    // Stays empty if nothing is thrown, which makes the comparison below fail.
    QString error;
    try {
        memo.saveToFile(path);
    } catch (const library::Error& e) {
        error = e.text();
    }
    QCOMPARE(error, QStringLiteral("Cannot create file %1").arg(path));
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Temp.dll")});
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

// Click after click the file holds the last page whole, longer or shorter
// than the one before, and no temporary file piles up beside it.
void TestDataMemo::replacesThePageAtEveryClick() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Temp.dll"));
    display::DataMemo memo;
    // The 70000 byte page is followed by an empty one, the sharpest shrink; the second round also
    // puts "first page" after "last".
    const QByteArrayList pages{"first page", QByteArray(70000, 'L'), "", "short", "last"};
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray& page : pages) {
            memo.setBytes(page);
            memo.saveToFile(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), page);
        }
    }
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // One entry beside the page is tolerated. Ten saves leaving a file each would exceed the
    // limit.
    QVERIFY2(left.size() <= 2 && left.contains(QStringLiteral("Temp.dll")),
             qPrintable(left.join(u' ')));
}

void TestDataMemo::showsDecodedTextWhenShown() {
    display::DataMemo memo;
    memo.setBytes("\xD6\xD0\xCE\xC4");
    memo.show();
    QCOMPARE(memo.toPlainText(), QStringLiteral("中文"));
    // Set while the memo is visible, so the text has to follow at once without another show().
    memo.setBytes("\xD7\xD6");
    QCOMPARE(memo.toPlainText(), QStringLiteral("字"));
    // bytes() returns the GBK bytes as they were set, not the decoded text.
    QCOMPARE(memo.bytes(), QByteArray("\xD7\xD6"));
}

QTEST_MAIN(TestDataMemo)
#include "tst_data_memo.moc"
