// The title and content searches over a content table written here, and the
// result rows they give.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "library/error.h"
#include "library/library_names.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/table_session.h"
#include "search/content_search.h"
#include "search/result_model.h"
#include "search/title_search.h"

using namespace library;

namespace {

const QByteArray kXing = QByteArrayLiteral("\xD0\xCE");              // 形
const QByteArray kZhongWen = QByteArrayLiteral("\xD6\xD0\xCE\xC4");  // 中文
// A file of this name gets its folder alone as its label: Part2\首页.htm is listed as Part2.
const QByteArray kHome = QByteArrayLiteral("\xCA\xD7\xD2\xB3");      // 首页
const QByteArray kPassword = QByteArrayLiteral("tst");

// One row of the table, as raw bytes in the table's encoding. The memo is stored twice: plain in
// the memo field, and inside a paragraph in the file field.
struct Record {
    QByteArray title;
    QByteArray filepath;
    QByteArray memo;
};

// A program folder with an encrypted TOC1.DB holding the records.
class Table {
public:
    // The session must know the password before a query opens the table, since write() encrypts
    // with the same one.
    explicit Table(const QList<Record>& records) {
        session.addPassword(kPassword);
        write(records);
    }
    void write(const QList<Record>& records) {
        // This must name the same folder as names::kDatabaseFolder, through which the searches
        // look for the table.
        const QString folder = dir.path() + QStringLiteral("/") + QString::fromUtf8("光盘SJK");
        QDir().mkpath(folder);
        QList<QList<QByteArray>> rows;
        for (const Record& r : records)
            rows.append({r.title, r.filepath, "<p>" + r.memo + "</p>", r.memo});
        ParadoxWriteOptions options;
        options.password = kPassword;
        // The fields stand in the order in which each row's values were appended above.
        writeParadoxTable(folder + QStringLiteral("/TOC1.DB"),
                          {{"Title", ParadoxType::Alpha, 255},
                           {"filepath", ParadoxType::Alpha, 255},
                           {"file", ParadoxType::Memo, 60},
                           {"memo", ParadoxType::Memo, 60}},
                          rows, options);
    }
    LibraryPath databaseFolder() const {
        return LibraryPath(QFile::encodeName(dir.path()) + '/', names::kDatabaseFolder);
    }
    // Declared before the session, so it is destroyed after it: the session is gone by the time
    // the folder and its files are removed.
    QTemporaryDir dir;
    TableSession session;
};

// Copies each title out of the results in row order. Tests with a local search named titles must
// call this as ::titles, because the local hides it.
QList<QByteArray> titles(const search::ResultList& results) {
    QList<QByteArray> out;
    for (int i = 0; i < results.size(); ++i) out.append(results.title(i).toByteArray());
    return out;
}

// The searches' expected lists follow this record order. Titles and memos differ on purpose: tide
// is in the title of the second record but only in the memo of the fourth. The third memo is 11 +
// 6000 + 3 = 6014 bytes, with ebb as its last three.
const QList<Record> kBook = {
    {"Tide table", "Part1\\Chapter 1\\Tide table.htm", "high water " + kZhongWen},
    {"tide pools", "Part1\\Chapter 1\\tide pools.HTM", "low water " + kXing},
    // Too long for its record: kept in the memo file.
    {"Overview", "Part1\\Chapter 1\\Overview.htm", "it's a Tide" + QByteArray(6000, '.') + "ebb"},
    {"Overview", "Part1\\Chapter 2\\Overview.htm", "tide"},
    {kZhongWen, "Part2\\" + kHome + ".htm", "100% sure_"},
    {"a_b", "Part2\\a_b.html", "x"},
};

}  // namespace

// Each test function builds its own Table, so one that rewrites or deletes the file leaves the
// others untouched.
class TestSearches : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleSearch_data();
    void titleSearch();
    void contentSearch_data();
    void contentSearch();
    void rowsCarryTheirLabels();
    void changedTableIsReadAgain();
    void missingTableIsAnError();
    void modelColumns();
};

void TestSearches::titleSearch_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("found");
    QTest::newRow("case-sensitive") << QByteArray("tide") << QList<QByteArray>{"tide pools"};
    QTest::newRow("record order, shared titles twice")
        << QByteArray("e") << QList<QByteArray>{"Tide table", "tide pools", "Overview", "Overview"};
    QTest::newRow("形 is not inside 中文") << kXing << QList<QByteArray>{};
    // The last two bytes of 中文 are CE C4, the whole character 文, so this begins on a character and
    // is found.
    QTest::newRow("a whole character") << kZhongWen.right(2) << QList<QByteArray>{kZhongWen};
    // The underscore stands for the blank in "tide pools". In "Tide table" the blank is followed
    // by t, so that title fails.
    QTest::newRow("underscore is a wildcard")
        << QByteArray("e_p") << QList<QByteArray>{"tide pools"};
    QTest::newRow("percent is a wildcard") << QByteArray("T%b") << QList<QByteArray>{"Tide table"};
    QTest::newRow("blank as typed")
        << QByteArray(" ") << QList<QByteArray>{"Tide table", "tide pools"};
    QTest::newRow("no hit") << QByteArray("zebra") << QList<QByteArray>{};
}

void TestSearches::titleSearch() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, found);
    Table table(kBook);
    Query query(table.session);
    search::TitleSearch titles(query, table.databaseFolder());
    QCOMPARE(::titles(titles.run(text)), found);
    // A run must leave the shared query closed, while its results stay readable.
    QVERIFY(!query.isOpen());
    // The second search runs over what the first kept.
    QCOMPARE(::titles(titles.run(text)), found);
}

void TestSearches::contentSearch_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("found");
    // Only memos are searched: the record titled "tide pools" is not found, and the first Overview
    // has only a capital Tide.
    QTest::newRow("case-sensitive") << QByteArray("tide") << QList<QByteArray>{"Overview"};
    QTest::newRow("形 is not inside 中文") << kXing << QList<QByteArray>{"tide pools"};
    QTest::newRow("percent is no wildcard here")
        << QByteArray("0% s") << QList<QByteArray>{kZhongWen};
    QTest::newRow("apostrophe") << QByteArray("it's") << QList<QByteArray>{"Overview"};
    QTest::newRow("several") << QByteArray("water")
                             << QList<QByteArray>{"Tide table", "tide pools"};
    QTest::newRow("no hit") << QByteArray("zebra") << QList<QByteArray>{};
    // Found only if the memo is read through to its end, past the 6000 dots.
    QTest::newRow("at the end of a long memo")
        << QByteArray(".ebb") << QList<QByteArray>{"Overview"};
}

void TestSearches::contentSearch() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, found);
    Table table(kBook);
    Query query(table.session);
    search::ContentSearch content(query, table.databaseFolder());
    QCOMPARE(titles(content.run(text)), found);
    // The search still holds the table after the run, though the query is closed.
    QVERIFY(content.table());
    QVERIFY(!query.isOpen());
    // The second search reads the memos again from the session's table,
    // which is not read from disk again.
    const int reads = table.session.tableReads();
    QCOMPARE(titles(content.run(text)), found);
    QCOMPARE(table.session.tableReads(), reads);
}

void TestSearches::rowsCarryTheirLabels() {
    Table table(kBook);
    Query query(table.session);
    search::TitleSearch titles(query, table.databaseFolder());
    const search::ResultList rows = titles.run("%");
    // Checked before the loop, so that labels[i] stays within its six entries.
    QCOMPARE(rows.size(), kBook.size());
    const QList<QByteArray> labels = {"Part1\\Chapter 1\\Tide table",
                                      "Part1\\Chapter 1\\tide pools",
                                      "Part1\\Chapter 1\\Overview",
                                      "Part1\\Chapter 2\\Overview",
                                      "Part2",
                                      ""};
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows.label(i).toByteArray(), labels[i]);
}

// Both searches run once before the rewrite, so that each has something old to keep; afterwards
// each must notice the new file without being told.
void TestSearches::changedTableIsReadAgain() {
    Table table(kBook);
    Query query(table.session);
    search::TitleSearch titles(query, table.databaseFolder());
    search::ContentSearch content(query, table.databaseFolder());
    QCOMPARE(::titles(titles.run("Tide")), QList<QByteArray>{"Tide table"});
    QCOMPARE(::titles(content.run("water")), (QList<QByteArray>{"Tide table", "tide pools"}));
    const search::ResultList kept = content.run("water");

    // Same sizes, another text: only the file times tell.
    QThread::msleep(20);
    QList<Record> changed = kBook;
    changed[0].title = "Tidy table";
    changed[0].memo = "dry water " + kZhongWen;
    changed[1].memo = "low wader " + kXing;
    table.write(changed);
    QCOMPARE(::titles(titles.run("Tide")), QList<QByteArray>{});
    // The first record still has water in its memo and must show its new title; the second now
    // says wader and drops out.
    QCOMPARE(::titles(content.run("water")), QList<QByteArray>{"Tidy table"});
    // Rows listed before the change still read what they listed.
    QCOMPARE(kept.title(0).toByteArray(), QByteArray("Tide table"));
}

void TestSearches::missingTableIsAnError() {
    Table table(kBook);
    Query query(table.session);
    search::ContentSearch content(query, table.databaseFolder());
    // This run makes the search hold a table, so the last check shows that the failed run let it
    // go.
    content.run("water");
    // Checking the removal makes a wrong path fail here and not at the exception below.
    QVERIFY(QFile::remove(table.dir.path() + QStringLiteral("/") + QString::fromUtf8("光盘SJK") +
                          QStringLiteral("/TOC1.DB")));
    QVERIFY_THROWS_EXCEPTION(library::Error, content.run("water"));
    // Nothing of the old table is kept.
    QVERIFY(!content.table());
}

void TestSearches::modelColumns() {
    Table table(kBook);
    Query query(table.session);
    search::TitleSearch titles(query, table.databaseFolder());
    search::ResultModel model;
    // The table's bytes must come out of the model as Unicode text, in the title and in the
    // combined text for screen readers. That text covers the whole row, though it is asked of the
    // second column.
    model.setResults(titles.run(kZhongWen));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("位置"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("中文"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Part2"));
    QCOMPARE(model.index(0, 1).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("中文, Part2"));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

// No application object is created, so the searches and the model must work without one.
QTEST_APPLESS_MAIN(TestSearches)
#include "tst_searches.moc"
