/*
 * Tests how queries get a table through a shared session: one reading serves many queries, a
 * changed table is read again, and a damaged or unsuitable file gives an error. Before each test
 * init() makes a new folder holding version one of the table and a new session that knows its
 * password. A test then changes the files behind the session's back and asks again, mostly through
 * pagesTitled(), which takes a query through close, set, open and walk. The pages are compared
 * with the records that were written, and tableReads() shows whether the session went back to the
 * files.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "library/error.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "paradox_fixture.h"
#include "tests/pipe_watchdog.h"

using namespace library;

namespace {

// Tables are written with this password and init() gives the same one to the session; the two must
// agree.
const QByteArray kPassword = paradox_fixture::kContentPassword;
// The values of a record follow the order of these fields. The tests rely on index 1 being
// filepath and index 2 being file.
const QList<ParadoxFieldSpec> kFields = paradox_fixture::kContentFields;

using Records = QList<QList<QByteArray>>;

// Returns the bytes of the table file alone; its memo file goes with the scratch folder. The
// result is empty if the file cannot be opened, which the caller catches by checking the size.
QByteArray tableBytes(const Records& records) {
    QTemporaryDir scratch;
    ParadoxWriteOptions options;
    options.password = kPassword;
    options.tableName = "TOC1.DB";
    const QString path = scratch.filePath(QStringLiteral("TOC1.DB"));
    writeParadoxTable(path, kFields, records, options);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the table and its memo file into `folder`.
void writeTable(const QString& folder, const Records& records) {
    // Makes the staging folder as well as the database folder, and does nothing if the folder is
    // already there.
    QDir().mkpath(folder);
    ParadoxWriteOptions options;
    options.password = kPassword;
    options.tableName = "TOC1.DB";
    writeParadoxTable(folder + QStringLiteral("/TOC1.DB"), kFields, records, options);
}

// An empty result means that the step threw nothing. Only the library's Error is caught; any other
// exception goes on to the test.
QString errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& error) {
        return error.text();
    }
    return {};
}

Records versionOne() {
    return {{"Intro", "p0\\Intro.htm", "<p>first intro</p>", "one"},
            {"Tide", "p1\\Tide.htm", "<p>first tide " + QByteArray(2000, 'a') + "</p>", "two"}};
}

// Version one with other bytes in the memo file only: the records' own
// bytes (and the first bytes of each memo, which they hold) stay the same.
Records versionOneOtherMemos() {
    Records records = versionOne();
    // The fill is still 100 + 1900 = 2000 bytes, so the memo keeps its length, and the first
    // difference comes only after the 14 bytes of opening text and 100 letters.
    records[1][2] = "<p>first tide " + QByteArray(100, 'a') + QByteArray(1900, 'z') + "</p>";
    return records;
}

// The pages of both old titles differ from version one and Currents is new, so an answer from the
// old reading cannot pass for the new one.
Records versionTwo() {
    return {{"Intro", "p0\\Intro.htm", "<p>second intro " + QByteArray(3000, 'b') + "</p>", "1"},
            {"Tide", "p1\\Tide.htm", "<p>second tide</p>", "2"},
            {"Currents", "p2\\Currents.htm", "<p>currents</p>", "3"}};
}

}  // namespace

class TestTableSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sharesOneReading();
    void readsReplacedTable_data();
    void readsReplacedTable();
    void reportsHalfWrittenTable_data();
    void reportsHalfWrittenTable();
    void keepsTableOrder_data();
    void keepsTableOrder();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    // Declared after m_root and so destroyed before it: the folder outlasts the session that reads
    // from it.
    std::unique_ptr<TableSession> m_session;
    QString databaseDir() const { return m_root->filePath(QStringLiteral(u"光盘SJK")); }
    // Must lead to the same folder as databaseDir(), since the tests write through that path and
    // the queries read through this one.
    LibraryPath databaseFolder() const {
        return LibraryPath(QFile::encodeName(m_root->path()) + '/', names::kDatabaseFolder);
    }
    // The `file` field of the records titled `title`, as a click reads them.
    QByteArrayList pagesTitled(Query& query, const QByteArray& title) const {
        // One query serves click after click, so it is closed and cleared before each new search.
        // If open() throws, the close at the end is not reached.
        query.close();
        query.clearStatement();
        query.setDatabaseName(databaseFolder());
        query.setStatement(Statement::titleEquals(title));
        query.open();
        QByteArrayList pages;
        for (query.first(); !query.eof(); query.next()) pages.append(query.fieldByName("file"));
        query.close();
        return pages;
    }
};

// QtTest calls this before each test and each data row, so the files start at version one and the
// count of readings starts afresh.
void TestTableSession::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_session = std::make_unique<TableSession>();
    m_session->addPassword(kPassword);
    writeTable(databaseDir(), versionOne());
}

void TestTableSession::sharesOneReading() {
    Query query1(*m_session);
    Query searchTitle(*m_session);
    Query searchContent(*m_session);
    for (int click = 0; click < 5; ++click) {
        QCOMPARE(pagesTitled(query1, "Tide"), QByteArrayList{versionOne()[1][2]});
        searchTitle.setDatabaseName(databaseFolder());
        // The pattern % matches any title, so both records of version one are expected.
        searchTitle.setStatement(Statement::titleLike("%"));
        searchTitle.open();
        QCOMPARE(searchTitle.recordCount(), 2);
        searchContent.setDatabaseName(databaseFolder());
        searchContent.setStatement(Statement::contentScan());
        searchContent.open();
        QCOMPARE(searchContent.recordCount(), 2);
    }
    // Five rounds of three queries open the table 15 times, yet it may be read only once.
    QCOMPARE(m_session->tableReads(), 1);
}

// Without memoOnly both files are replaced by version two; with it only the memo file changes.
void TestTableSession::readsReplacedTable_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("memoOnly");
    QTest::newRow("renamed over the old files") << false << false;
    QTest::newRow("rewritten in place") << true << false;
    // The table file stays as it was, and the new memo file has the old
    // one's size and time: only what file it is tells them apart.
    QTest::newRow("only the memo file renamed over the old one") << false << true;
}

// A book replaced while the reader runs: the next click shows the new page.
void TestTableSession::readsReplacedTable() {
    QFETCH(bool, inPlace);
    QFETCH(bool, memoOnly);
    const Records next = memoOnly ? versionOneOtherMemos() : versionTwo();
    Query query(*m_session);
    QCOMPARE(pagesTitled(query, "Intro"), QByteArrayList{versionOne()[0][2]});
    // A query still open on the old reading keeps reading it.
    Query held(*m_session);
    // Opened before the files change, but its field is first read at the end of the test.
    held.setDatabaseName(databaseFolder());
    held.setStatement(Statement::titleEquals("Tide"));
    held.open();

    // The staging folder lies under the same root as the database, so a rename can move a file in
    // without copying it.
    const QString staging = m_root->filePath(QStringLiteral("staging"));
    writeTable(staging, next);
    const QStringList names =
        memoOnly ? QStringList{QStringLiteral("/TOC1.MB")}
                 : QStringList{QStringLiteral("/TOC1.DB"), QStringLiteral("/TOC1.MB")};
    if (memoOnly) {
        // These checks secure what the row is about: equal table files and memo files of equal
        // size. If either differed, the change could be noticed without looking at which file it
        // is.
        QCOMPARE(paradox_fixture::readAll(staging + QStringLiteral("/TOC1.DB")),
                 paradox_fixture::readAll(databaseDir() + QStringLiteral("/TOC1.DB")));
        QCOMPARE(QFileInfo(staging + names[0]).size(), QFileInfo(databaseDir() + names[0]).size());
        struct stat old {};
        QCOMPARE(::stat(QFile::encodeName(databaseDir() + names[0]).constData(), &old), 0);
        // utimensat takes the access time first and the modification time second. Both are read
        // from the old memo file while it is still in place.
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(staging + names[0]).constData(), times, 0),
                 0);
    }
    for (const QString& name : names) {
        if (inPlace) {
            QVERIFY(paradox_fixture::writeAll(databaseDir() + name,
                                              paradox_fixture::readAll(staging + name)));
        } else {
            // QFile::rename does not overwrite an existing file, so the old one has to go first.
            QFile::remove(databaseDir() + name);
            QVERIFY(QFile::rename(staging + name, databaseDir() + name));
        }
    }

    QCOMPARE(pagesTitled(query, "Intro"), QByteArrayList{next[0][2]});
    QCOMPARE(pagesTitled(query, "Tide"), QByteArrayList{next[1][2]});
    if (!memoOnly) QCOMPARE(pagesTitled(query, "Currents"), QByteArrayList{next[2][2]});
    // One reading before the change and one after it: the later searches share the second.
    QCOMPARE(m_session->tableReads(), 2);
    // Checked only after a rename, where the old file's data can outlive its name for whoever has
    // it open; writing in place destroys the old bytes. The query was never moved, so it stands on
    // its first record.
    if (!inPlace) QCOMPARE(held.fieldByName("file"), versionOne()[1][2]);
}

// The part is the share of the whole file that has arrived: of 10000 bytes, 0.02 would leave the
// first 200.
void TestTableSession::reportsHalfWrittenTable_data() {
    QTest::addColumn<double>("part");
    QTest::newRow("header only") << 0.02;
    QTest::newRow("half the blocks") << 0.5;
    QTest::newRow("all but the last bytes") << 0.97;
}

// A copy of a new book stopped part way: a clear error, and once the copy
// completes the next click reads the new book.
void TestTableSession::reportsHalfWrittenTable() {
    QFETCH(double, part);
    Query query(*m_session);
    QCOMPARE(pagesTitled(query, "Intro"), QByteArrayList{versionOne()[0][2]});

    Records big;
    for (int i = 0; i < 300; ++i)
        big.append({"Topic " + QByteArray::number(i), "p\\" + QByteArray::number(i) + ".htm",
                    "<p>page " + QByteArray::number(i) + "</p>", "memo"});
    // Only the table file is replaced below, while the memo file stays that of version one. The
    // pages are short, so they are expected to come back without a new memo file.
    const QByteArray whole = tableBytes(big);
    // Makes sure the cuts fall in a table of some size, and also fails if tableBytes() returned
    // nothing.
    QVERIFY(whole.size() > 8192);
    const QString table = databaseDir() + QStringLiteral("/TOC1.DB");
    QVERIFY(paradox_fixture::writeAll(table, whole.left(qsizetype(whole.size() * part))));

    const QString error = errorOf([&] { pagesTitled(query, "Intro"); });
    QVERIFY2(error.contains(QStringLiteral("TOC1.DB")), qPrintable(error));
    // A failed open must leave the query closed, so that it can be used again.
    QVERIFY(!query.isOpen());
    // Asking again while the file is still cut short gives the error again.
    QCOMPARE(errorOf([&] { pagesTitled(query, "Intro"); }), error);

    QVERIFY(paradox_fixture::writeAll(table, whole));
    QCOMPARE(pagesTitled(query, "Topic 7"), QByteArrayList{"<p>page 7</p>"});
}

void TestTableSession::keepsTableOrder_data() {
    QTest::addColumn<Records>("records");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArrayList>("expected");

    // The second field numbers the records in the order written, so the expected lists show both
    // which records match and in what order.
    const Records shared{{"A", "1", "a1", ""},   {"B", "2", "b1", ""}, {"A", "3", "a2", ""},
                         {"", "4", "blank", ""}, {"A", "5", "a3", ""}, {"a", "6", "lower", ""},
                         {"B", "7", "b2", ""}};
    QTest::newRow("shared title") << shared << QByteArray("A") << QByteArrayList{"1", "3", "5"};
    QTest::newRow("other shared title") << shared << QByteArray("B") << QByteArrayList{"2", "7"};
    QTest::newRow("case counts") << shared << QByteArray("a") << QByteArrayList{"6"};
    // The fourth record does have an empty title, so finding nothing is a rule of the search and
    // not a lack of such records.
    QTest::newRow("blank title matches nothing") << shared << QByteArray() << QByteArrayList{};
    QTest::newRow("no such title") << shared << QByteArray("C") << QByteArrayList{};

    // Enough records for several blocks, so that table order is block order.
    Records many;
    QByteArrayList everyFifth;
    for (int i = 0; i < 500; ++i) {
        // Takes records 0, 5, 10 and so on up to 495: 100 of the 500, spread over the whole table.
        const bool chosen = i % 5 == 0;
        many.append(
            {chosen ? "Same" : "Other " + QByteArray::number(i), QByteArray::number(i), "p", ""});
        if (chosen) everyFifth.append(QByteArray::number(i));
    }
    QTest::newRow("many blocks") << many << QByteArray("Same") << everyFifth;
}

void TestTableSession::keepsTableOrder() {
    QFETCH(Records, records);
    QFETCH(QByteArray, title);
    QFETCH(QByteArrayList, expected);
    // Replaces the table from init() before the session has read anything, so no earlier reading
    // plays a part.
    writeTable(databaseDir(), records);

    Query query(*m_session);
    query.setDatabaseName(databaseFolder());
    query.setStatement(Statement::titleEquals(title));
    query.open();
    QCOMPARE(query.recordCount(), expected.size());
    QByteArrayList order;
    for (query.first(); !query.eof(); query.next()) {
        // Titles are compared byte for byte, so a match in another letter case would fail here.
        QCOMPARE(query.fieldByName("Title"), title);
        order.append(query.fieldByName("filepath"));
    }
    QCOMPARE(order, expected);
}

// The table's path differs from run to run, so the expected error carries a marker that the test
// fills in. For the memo file, too, the error names the table.
void TestTableSession::refusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");   // pipe, device
    QTest::addColumn<QString>("error");  // {table}: the table's path

    QTest::newRow("table is a pipe") << QStringLiteral("TOC1.DB") << QStringLiteral("pipe")
                                     << QStringLiteral("Cannot open table {table}");
    QTest::newRow("table is a device") << QStringLiteral("TOC1.DB") << QStringLiteral("device")
                                       << QStringLiteral("Cannot open table {table}");
    QTest::newRow("memo file is a pipe")
        << QStringLiteral("TOC1.MB") << QStringLiteral("pipe")
        << QStringLiteral("The memo file of table {table} is missing");
}

// A pipe has no writer and a device no end: opening the table gives an
// error at once, it does not wait.
void TestTableSession::refusesWhatIsNoFile() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString path = databaseDir() + QLatin1Char('/') + name;
    // The real file must go first, because neither mkfifo nor a link can be made at a path that
    // exists. It also proves that the row names a file the table really has.
    QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));

    // Must be running before the open it guards, because an open that waits for a writer would
    // never reach a later line.
    test_support::PipeWatchdog watchdog(path);
    Query query(*m_session);
    const QString text = errorOf([&] { pagesTitled(query, "Intro"); });
    // Asked before the text is compared: an error that came only after the watchdog opened the
    // pipe does not count as one given at once.
    QVERIFY2(!watchdog.finish(), "the open waited for a writer");
    QCOMPARE(text, QString(error).replace(QLatin1String("{table}"),
                                          databaseDir() + QStringLiteral("/TOC1.DB")));
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestTableSession)
#include "tst_table_session.moc"
