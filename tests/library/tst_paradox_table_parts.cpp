#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "library/paradox_table.h"
#include "library/paradox_writer.h"
#include "paradox_fixture.h"

using namespace library;
using namespace paradox_fixture;

namespace {

// A table whose .DB alone is large enough to be read in several parts
// (Title A255, Note A255), and how its records read.
QByteArray wideTitleOf(int record) {
    return "Title " + QByteArray::number(record) + ' ' +
           patternBytes(record % 200, quint32(record), true);
}
QByteArray wideNoteOf(int record) {
    // Some notes blank, some with a NUL inside, which stays.
    if (record % 13 == 0) return {};
    QByteArray note = patternBytes(3 + record % 240, quint32(record) + 7, true);
    if (record % 7 == 0) note[note.size() / 2] = '\0';
    return note;
}

}  // namespace

// A table's .DB read in parts side by side.
class TestParadoxTableParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void readsLargeTableFile_data();
    void readsLargeTableFile();

private:
    QTemporaryDir m_dir;
};

void TestParadoxTableParts::readsLargeTableFile_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("trailing");
    QTest::newRow("plain, several parts") << 16000 << QByteArray() << 0;
    QTest::newRow("encrypted, several parts") << 16000 << QByteArrayLiteral("abc") << 0;
    QTest::newRow("encrypted, bytes past the last block")
        << 9000 << QByteArrayLiteral("abc") << 3 * 1024 * 1024 + 100;
    // More parts than blocks: the parts that hold no block only read.
    QTest::newRow("a few blocks, many bytes past them")
        << 20 << QByteArrayLiteral("abc") << 12 * 1024 * 1024;
}

// A .DB read and decrypted in parts side by side reads as the records were
// written, every field and the columns of the text fields alike.
void TestParadoxTableParts::readsLargeTableFile() {
    QFETCH(int, records);
    QFETCH(QByteArray, password);
    QFETCH(int, trailing);
    const QString path =
        m_dir.filePath(QStringLiteral("WIDE%1.DB").arg(qHash(QByteArray(QTest::currentDataTag()))));
    const QList<ParadoxFieldSpec> fields{{"Title", ParadoxType::Alpha, 255},
                                         {"Note", ParadoxType::Alpha, 255}};
    QList<QList<QByteArray>> rows;
    for (int r = 0; r < records; ++r) rows.append({wideTitleOf(r), wideNoteOf(r)});
    ParadoxWriteOptions options;
    options.password = password;
    writeParadoxTable(path, fields, rows, options);
    if (trailing > 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(patternBytes(trailing, 99));
    }
    const ParadoxTable table(QFile::encodeName(path));
    QCOMPARE(table.recordCount(), records);
    QCOMPARE(table.isEncrypted(), !password.isEmpty());
    const ParadoxTable::Column titles = table.column(0);
    const ParadoxTable::Column notes = table.column(1);
    for (int r = 0; r < records; ++r) {
        QCOMPARE(table.value(r, 0).bytes, wideTitleOf(r));
        QCOMPARE(table.value(r, 1).bytes, wideNoteOf(r));
        QCOMPARE(titles.at(r), wideTitleOf(r));
        QCOMPARE(notes.at(r), wideNoteOf(r));
    }
}

QTEST_GUILESS_MAIN(TestParadoxTableParts)
#include "tst_paradox_table_parts.moc"
