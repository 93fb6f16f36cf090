// Tables written by other programs, read as an independent reader read
// them: the samples and their reports in the shared folder, skipped when it
// is absent.

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "library/paradox_crypto.h"
#include "library/paradox_table.h"
#include "paradox_fixture.h"

using namespace library;
using namespace paradox_fixture;

namespace {

// The build has to define QM_SHARED_DIR as a string literal, since it is joined to the rest of the
// path at compile time.
QString samplesDir() { return QStringLiteral(QM_SHARED_DIR "/paradox-samples"); }

// The type names of the independent reader's reports.
QString typeName(ParadoxType type) {
    // With no default branch, a type without a case falls out to the empty string, which then
    // fails the comparison with a type named in the report instead of passing for some other type.
    switch (type) {
        case ParadoxType::Alpha:
            return QStringLiteral("Alpha");
        case ParadoxType::Date:
            return QStringLiteral("Date");
        case ParadoxType::Short:
            return QStringLiteral("Short");
        case ParadoxType::Long:
            return QStringLiteral("Long");
        case ParadoxType::Currency:
            return QStringLiteral("Currency");
        case ParadoxType::Number:
            return QStringLiteral("Number");
        case ParadoxType::Logical:
            return QStringLiteral("Logical");
        case ParadoxType::Memo:
            return QStringLiteral("MemoBLOb");
        case ParadoxType::Blob:
            return QStringLiteral("BLOb");
        case ParadoxType::FmtMemo:
            return QStringLiteral("FmtMemoBLOb");
        case ParadoxType::Ole:
            return QStringLiteral("OLE");
        case ParadoxType::Graphic:
            return QStringLiteral("Graphic");
        case ParadoxType::Time:
            return QStringLiteral("Time");
        case ParadoxType::Timestamp:
            return QStringLiteral("TimeStamp");
        case ParadoxType::AutoInc:
            return QStringLiteral("AutoInc");
        case ParadoxType::Bcd:
            return QStringLiteral("BCD");
        case ParadoxType::Bytes:
            return QStringLiteral("Bytes");
    }
    return {};
}

}  // namespace

// A test with a _data partner runs once per row that partner adds. QSKIP in a _data function skips
// the whole test, while QSKIP in a test body skips just the current row.
class TestParadoxSamples : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsSamples_data();
    void readsSamples();
    void checksSamplePassword();
    void decryptsSampleBlocks_data();
    void decryptsSampleBlocks();
    void rejectsMalformedSamples_data();
    void rejectsMalformedSamples();
};

void TestParadoxSamples::readsSamples_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    const QDir expected(samplesDir() + QStringLiteral("/expected"));
    if (!expected.exists()) QSKIP("paradox samples not present");
    const QStringList files =
        expected.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // A folder that is present but holds no reports is a failure, where an absent one is merely
    // skipped.
    QVERIFY(!files.isEmpty());
    for (const QString& file : files) {
        // The report's name encodes the table's path below the samples folder: dropping five
        // characters removes ".json", and each double underscore becomes a slash. A report called
        // generated-by-pxlib__GBK_PLAIN.DB.json would stand for generated-by-pxlib/GBK_PLAIN.DB.
        QString relative = file.chopped(5);
        relative.replace(QStringLiteral("__"), QStringLiteral("/"));
        QTest::newRow(qPrintable(relative))
            << samplesDir() + QLatin1Char('/') + relative << expected.filePath(file);
    }
}

void TestParadoxSamples::readsSamples() {
    QFETCH(QString, table);
    QFETCH(QString, expected);
    // An unparsable report yields an empty object, which the next check stops. Without it, absent
    // keys would read as 0, false and an empty string and could match by chance.
    const QJsonObject want = QJsonDocument::fromJson(readAll(expected)).object();
    QVERIFY(!want.isEmpty());

    const ParadoxTable t(QFile::encodeName(table), table);
    QCOMPARE(t.fileVersion(), want[QStringLiteral("fileversion")].toInt());
    QCOMPARE(t.fileType(), want[QStringLiteral("filetype")].toInt());
    QCOMPARE(t.codePage(), want[QStringLiteral("codepage")].toInt());
    QCOMPARE(t.isEncrypted(), want[QStringLiteral("encrypted")].toBool());
    QCOMPARE(t.recordCount(), want[QStringLiteral("num_records")].toInt());
    QCOMPARE(t.recordSize(), want[QStringLiteral("recordsize")].toInt());
    QCOMPARE(QString::fromLatin1(t.tableName()), want[QStringLiteral("tablename")].toString());
    QCOMPARE(t.warnings(), QStringList());

    const QJsonArray fields = want[QStringLiteral("fields")].toArray();
    // The sizes must agree before the loop, which indexes the table's fields by positions taken
    // from the report.
    QCOMPARE(t.fields().size(), fields.size());
    for (int f = 0; f < fields.size(); ++f) {
        const QJsonObject field = fields[f].toObject();
        QCOMPARE(QString::fromLatin1(t.fields()[f].name), field[QStringLiteral("name")].toString());
        QCOMPARE(typeName(t.fields()[f].type), field[QStringLiteral("type")].toString());
        QCOMPARE(t.fields()[f].length, field[QStringLiteral("len")].toInt());
    }

    const QJsonArray records = want[QStringLiteral("records")].toArray();
    QCOMPARE(records.size(), t.recordCount());
    for (int r = 0; r < records.size(); ++r) {
        const QJsonArray values = records[r].toArray();
        for (int f = 0; f < values.size(); ++f) {
            const QJsonObject v = values[f].toObject();
            const ParadoxValue got = t.value(r, f);
            // The row's tag names just the table, so this text tells which cell failed.
            const QByteArray where =
                "record " + QByteArray::number(r) + " field " + QByteArray::number(f);
            QVERIFY2(got.isNull == v[QStringLiteral("null")].toBool(), where.constData());
            // The length is compared before the digest, so a cut or padded value shows up as such.
            // A null value passes through the same checks, so its entry in the report needs a
            // digest too; for no bytes that is the SHA-256 of empty input.
            QVERIFY2(got.bytes.size() == v[QStringLiteral("len")].toInt(), where.constData());
            const QByteArray sha =
                QCryptographicHash::hash(got.bytes, QCryptographicHash::Sha256).toHex();
            // toHex() writes lower-case digits and the comparison respects case, so the reports
            // have to spell their digests in lower case.
            QVERIFY2(QString::fromLatin1(sha) == v[QStringLiteral("sha256")].toString(),
                     where.constData());
        }
    }
}

void TestParadoxSamples::checksSamplePassword() {
    const QString path = samplesDir() + QStringLiteral("/generated-by-pxlib/GBK_PW_secret.DB");
    if (!QFile::exists(path)) QSKIP("paradox samples not present");
    const ParadoxTable table(QFile::encodeName(path));
    QVERIFY(table.isEncrypted());
    // The password has to match in full and in case: a different capital, a missing last letter
    // and an empty password are each refused.
    QVERIFY(table.acceptsPassword("secret"));
    QVERIFY(!table.acceptsPassword("Secret"));
    QVERIFY(!table.acceptsPassword("secre"));
    QVERIFY(!table.acceptsPassword(""));

    const ParadoxTable plain(
        QFile::encodeName(samplesDir() + QStringLiteral("/generated-by-pxlib/GBK_PLAIN.DB")));
    QVERIFY(!plain.isEncrypted());
    // An unencrypted table accepts whatever it is given, so acceptsPassword() alone does not show
    // that a password was needed; isEncrypted() does.
    QVERIFY(plain.acceptsPassword("anything"));
}

void TestParadoxSamples::decryptsSampleBlocks_data() {
    QTest::addColumn<ParadoxCrypto::CodePath>("path");
    // The rows are added whatever the processor is; the test itself skips those it cannot run.
    QTest::newRow("portable") << ParadoxCrypto::CodePath::Portable;
    QTest::newRow("AVX2") << ParadoxCrypto::CodePath::Avx2;
    QTest::newRow("AVX-512 VBMI") << ParadoxCrypto::CodePath::Vbmi;
}

// The stored and decrypted bytes of a table written by another program, on
// each code path.
void TestParadoxSamples::decryptsSampleBlocks() {
    QFETCH(ParadoxCrypto::CodePath, path);
    if (!ParadoxCrypto::hasCodePath(path)) QSKIP("the processor lacks this code path");
    QVERIFY(ParadoxCrypto::setCodePath(path));
    // The code path is a static setting and would outlive this row. The guard puts Best back even
    // when a failed QCOMPARE below returns early.
    const auto restore =
        qScopeGuard([] { ParadoxCrypto::setCodePath(ParadoxCrypto::CodePath::Best); });
    const QByteArray db =
        readAll(samplesDir() + QStringLiteral("/paradoxdriver/encrypt/encryptedmemo.db"));
    const QByteArray mb =
        readAll(samplesDir() + QStringLiteral("/paradoxdriver/encrypt/encryptedmemo.mb"));
    if (db.isEmpty() || mb.isEmpty()) QSKIP("paradox samples not present");
    const quint32 key = u32(db, 0x5C);
    QCOMPARE(key, 0x0A25E09Au);
    const ParadoxCrypto crypto(key);

    // The two bytes at offset 2 give the header's size, and the first block starts right behind
    // it. mid() copies, so decrypting in place leaves db intact for the comparison after the round
    // trip.
    QByteArray block = db.mid(u16(db, 2), 1024);
    QCOMPARE(block.left(16).toHex(), QByteArrayLiteral("682d53520bad5cda0bc2c7036643f354"));
    crypto.decryptBlock(block.data(), block.size(), 1);
    // The first six bytes are the block's head: next block 0, previous block 0, then fa 00, which
    // read low byte first is 250, the offset of the last record. Record data starts behind them,
    // where 20 54 68 65 spells " The".
    QCOMPARE(block.left(16).toHex(), QByteArrayLiteral("00000000fa0020546865205041524144"));
    crypto.encryptBlock(block.data(), block.size(), 1);
    // Encrypting again under the same block number has to give back the stored bytes exactly.
    QCOMPARE(block, db.mid(u16(db, 2), 1024));

    QByteArray head(256, Qt::Uninitialized);
    // Unlike decryptBlock(), this writes to a separate buffer, so the memo bytes stay as they were
    // read and head can start out uninitialized.
    crypto.decryptMemo(mb.constData(), head.data(), head.size());
    QCOMPARE(head.left(16).toHex(), QByteArrayLiteral("00010001008273020029000010001000"));
}

void TestParadoxSamples::rejectsMalformedSamples_data() {
    QTest::addColumn<QString>("table");
    const QDir malformed(samplesDir() + QStringLiteral("/malformed"));
    if (!malformed.exists()) QSKIP("paradox samples not present");
    // QDir matches name filters without regard to case by default, so names ending in .DB are
    // taken as well.
    const QStringList files =
        malformed.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& file : files) QTest::newRow(qPrintable(file)) << malformed.filePath(file);
}

void TestParadoxSamples::rejectsMalformedSamples() {
    QFETCH(QString, table);
    // Some damage shows only once values are read, so the table is read whole and not just opened.
    // The cause differs between samples; any error passes as long as it names the file.
    const QString error = errorOf([&] { readEverything(table); });
    QVERIFY2(!error.isNull(), "a damaged table read without an error");
    QVERIFY2(error.contains(table), qPrintable(error));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestParadoxSamples)
#include "tst_paradox_samples.moc"
