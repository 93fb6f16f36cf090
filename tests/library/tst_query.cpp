/*
 * Writes small Paradox tables into temporary folders and checks what a Query answers when a
 * Statement is run on them through a TableSession. A test sets the database folder and the
 * statement, calls open(), then walks the records with first(), next() and eof() while reading
 * fields by name. The data functions give the numbers of the expected records, which index the
 * list that was written to the table. One library and one session, filled in initTestCase(), serve
 * the reading tests; tests that damage, rename or move files build a Library of their own, so the
 * shared one keeps its content.
 */
#include <QDir>
#include <QFile>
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

using namespace library;

namespace {

// Writing the table and registering the password with the session use this same value; the error
// rows leave it out of their session to make open() fail.
const QByteArray kPassword = paradox_fixture::kContentPassword;
const QList<ParadoxFieldSpec> kFields = paradox_fixture::kContentFields;

// 潮汐表 and 潮汐 in GBK; \x81\x41 is one character whose trail byte is 'A'.
const QByteArray kTideChinese = QByteArrayLiteral("\xB3\xB1\xCF\xAB\xB1\xED");
// These are the first four of the six bytes of kTideChinese. Equality must therefore tell records
// 7 and 11 apart, while LIKE with percent signs on both sides finds both.
const QByteArray kTideShort = QByteArrayLiteral("\xB3\xB1\xCF\xAB");

// The content records of the fixture; filepath tells them apart.
QList<QList<QByteArray>> contentRecords() {
    // The position in this list is the record number the tests expect, so a record inserted in the
    // middle shifts the numbers in selects_data() and the direct uses of [1] and [7]. Titles 1, 2
    // and 9 are equal and 3 differs from them by case alone. Record 8 has a blank title and record
    // 9 blank texts, and record 1 carries texts of several thousand bytes.
    return {
        {"Intro", "p0\\Intro.htm", "<html>intro</html>", "intro text"},
        {"Tide table", "p1\\Chapter 3\\Tide table.htm", "<p>" + QByteArray(3000, 'f') + "</p>",
         "high water " + QByteArray(5000, 'm')},
        {"Tide table", "p2\\Chapter 1\\Tide table.htm", "<p>second</p>", "low water"},
        {"tide table", "p3\\lower.htm", "<p>lower</p>", "lower case"},
        {"O'Brien's tide", "p4\\apostrophe.htm", "<p>o'brien</p>", "it's"},
        {"  Tide  ", "p5\\blanks.htm", "<p>blanks</p>", "  "},
        {"100% sure_thing", "p6\\wild.htm", "<p>wild</p>", "percent"},
        {kTideChinese, "p7\\chinese.htm", "<p>" + kTideChinese + "</p>", kTideChinese + " text"},
        {"", "p8\\untitled.htm", "", ""},
        {"Tide table", "p9\\empty.htm", "", ""},
        {QByteArrayLiteral("\x81\x41"), "p10\\trail.htm", "<p>trail</p>", "trail"},
        {kTideShort, "p11\\short.htm", "<p>short</p>", "short"},
    };
}

// Where a fixture's program folder holds its database folder.
struct Library {
    QTemporaryDir root;
    // The path is handled as bytes and ends in a slash, because the database folder's name is
    // appended directly to it.
    QByteArray programFolder() const { return QFile::encodeName(root.path()) + '/'; }
    LibraryPath databaseFolder() const {
        return LibraryPath(programFolder(), names::kDatabaseFolder);
    }
    // This is the Unicode spelling for Qt's file calls, while databaseFolder() passes
    // names::kDatabaseFolder as bytes. Most tests write through the one and read through the
    // other, so both have to lead to the same folder.
    QString databaseDir() const { return root.filePath(QStringLiteral(u"光盘SJK")); }
};

// The defaults give the regular fixture; the error rows replace the records and fields to get a
// table that lacks a column. Writing also produces TOC1.MB beside the table, which other tests
// remove or rename.
void writeContentTable(const QString& folder, const QByteArray& password = kPassword,
                       const QList<QList<QByteArray>>& records = contentRecords(),
                       const QList<ParadoxFieldSpec>& fields = kFields) {
    QDir().mkpath(folder);
    ParadoxWriteOptions options;
    options.password = password;
    options.tableName = "TOC1.DB";
    writeParadoxTable(folder + QStringLiteral("/TOC1.DB"), fields, records, options);
}

// A null string means that the step threw nothing, which is why callers test isNull() when any
// error will do. Only library::Error is caught; another exception passes through and is not
// mistaken for the expected failure.
QString errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& error) {
        return error.text();
    }
    return {};
}

// Test rows carry the kind as an int, which is cast back here. A content scan takes no parameter,
// so its case leaves the switch and the parameter is ignored.
Statement statementOf(int kind, const QByteArray& parameter) {
    switch (Statement::Kind(kind)) {
        case Statement::Kind::TitleEquals:
            return Statement::titleEquals(parameter);
        case Statement::Kind::TitleLike:
            return Statement::titleLike(parameter);
        case Statement::Kind::ContentScan:
            break;
    }
    return Statement::contentScan();
}

// Prepares a database folder (and the session) for an error case.
using Setup = std::function<void(const QString& folder, TableSession& session)>;

}  // namespace

// QTest passes column values through Qt's meta-type system, and this macro has to stand at global
// scope, outside the unnamed namespace that holds Setup.
Q_DECLARE_METATYPE(Setup)

class TestQuery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other slots, and calls a slot ending in _data to fill the
    // rows of the test with the same name.
    void initTestCase();
    void like_data();
    void like();
    void selects_data();
    void selects();
    void readsFieldsByName();
    void scansContent();
    void walksRecords();
    void answersEmptyResult();
    void needsOpenQuery();
    void reportsErrors_data();
    void reportsErrors();
    void findsFilesIgnoringCase();
    void opensGbkNamedFolder();

private:
    // Tests only read from this library. The session is also used with other folders, in
    // findsFilesIgnoringCase() and opensGbkNamedFolder(), so it has to keep tables of different
    // folders apart.
    Library m_library;
    TableSession m_session;
};

void TestQuery::initTestCase() {
    QVERIFY(m_library.root.isValid());
    writeContentTable(m_library.databaseDir());
    // Another password goes in ahead of the table's own, so opening has to work with more than one
    // password registered.
    m_session.addPassword("abc");
    m_session.addPassword(kPassword);
}

// Matching covers the whole text, counts GBK characters rather than bytes, and distinguishes case.
// The rows call the matcher directly, without a table.
void TestQuery::like_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("equal") << QByteArray("abc") << QByteArray("abc") << true;
    QTest::newRow("prefix only") << QByteArray("abc") << QByteArray("ab") << false;
    QTest::newRow("percent alone") << QByteArray("abc") << QByteArray("%") << true;
    QTest::newRow("percent on empty") << QByteArray("") << QByteArray("%") << true;
    QTest::newRow("underscore needs a character") << QByteArray("") << QByteArray("_") << false;
    QTest::newRow("underscore one") << QByteArray("abc") << QByteArray("a_c") << true;
    QTest::newRow("underscore exactly one") << QByteArray("abc") << QByteArray("a__c") << false;
    QTest::newRow("contains") << QByteArray("abc") << QByteArray("%b%") << true;
    QTest::newRow("case-sensitive") << QByteArray("abc") << QByteArray("%B%") << false;
    // The final "pi" has to end the text. The first 'p', at index 8, is followed by another 'p',
    // so the matcher must go on and try the one at index 9.
    QTest::newRow("backtracks") << QByteArray("mississippi") << QByteArray("%iss%pi") << true;
    // Taking the first X lets '_' match 'b' and leaves "Xc" over. Only the second X, with '_' on
    // 'c', reaches the end of the text.
    QTest::newRow("suffix after repeats") << QByteArray("aXbXc") << QByteArray("%X_") << true;
    QTest::newRow("double percent") << QByteArray("ab") << QByteArray("a%%b") << true;
    // There is no escape: '%' in the pattern stands for any run of characters even where the text
    // has a percent sign. Here the second one covers "0%" before " s".
    QTest::newRow("percent is always a wildcard")
        << QByteArray("100% sure") << QByteArray("%0% s%") << true;
    QTest::newRow("apostrophe") << QByteArray("O'Brien") << QByteArray("%'B%") << true;
    QTest::newRow("blanks count") << QByteArray(" a ") << QByteArray("% a %") << true;
    QTest::newRow("blanks required") << QByteArray("a") << QByteArray("% a %") << false;
    QTest::newRow("chinese contains") << kTideChinese << QByteArray("%\xCF\xAB%") << true;
    QTest::newRow("one chinese character")
        << kTideChinese << QByteArray("_\xCF\xAB\xB1\xED") << true;
    // Two underscores would have to cover the first character alone, since the remaining four
    // bytes are fixed. Matching by bytes would wrongly accept this, as that character has two.
    QTest::newRow("not two") << kTideChinese << QByteArray("__\xCF\xAB\xB1\xED") << false;
    QTest::newRow("three characters") << kTideChinese << QByteArray("___") << true;
    QTest::newRow("trail byte is no letter")
        << QByteArray("\x81\x41") << QByteArray("%A%") << false;
    // In the pattern, \x81 and '_' form one double-byte character, so the underscore is a trail
    // byte here and does not match \x41.
    QTest::newRow("trail byte is no wildcard")
        << QByteArray("\x81\x41") << QByteArray("\x81_") << false;
    QTest::newRow("double-byte literal with '_' trail")
        << QByteArray("\x81_") << QByteArray("\x81_") << true;
    // A lead byte with nothing after it counts as one character, so the matcher must not read past
    // the end for its trail byte.
    QTest::newRow("lone lead byte") << QByteArray("ab\x81") << QByteArray("ab_") << true;
    // Trying every way to place the four 'a' among 2000 would take about 6.6e11 combinations
    // before failing. The row finishes in reasonable time only if the matcher does not retry
    // earlier percent signs once a later one is reached.
    QTest::newRow("many percents fail")
        << QByteArray(2000, 'a') << QByteArray("%a%a%a%a%b") << false;
}

void TestQuery::like() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matches);
    QCOMPARE(Statement::like(text, pattern), matches);
}

// The last column lists positions in contentRecords(), in table order, because selects() compares
// them one by one with the records as the query walks them.
void TestQuery::selects_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QList<int>>("records");
    const int equals = int(Statement::Kind::TitleEquals);
    const int like = int(Statement::Kind::TitleLike);

    QTest::newRow("equal, one") << equals << QByteArray("Intro") << QList<int>{0};
    QTest::newRow("equal, shared title in table order")
        << equals << QByteArray("Tide table") << QList<int>{1, 2, 9};
    QTest::newRow("equal is case-sensitive") << equals << QByteArray("tide table") << QList<int>{3};
    QTest::newRow("equal, no trimming") << equals << QByteArray("Tide") << QList<int>();
    QTest::newRow("equal, blanks kept") << equals << QByteArray("  Tide  ") << QList<int>{5};
    QTest::newRow("equal, apostrophe") << equals << QByteArray("O'Brien's tide") << QList<int>{4};
    QTest::newRow("equal, chinese") << equals << kTideChinese << QList<int>{7};
    QTest::newRow("equal, not a prefix") << equals << kTideShort << QList<int>{11};
    // Record 8 has a blank title, yet asking for an empty title does not find it: blank is treated
    // as no value, not as an equal one.
    QTest::newRow("equal, blank title matches nothing") << equals << QByteArray() << QList<int>();
    QTest::newRow("like, contains") << like << QByteArray("%Tide%") << QList<int>{1, 2, 5, 9};
    QTest::newRow("like, case-sensitive") << like << QByteArray("%tide%") << QList<int>{3, 4};
    QTest::newRow("like, apostrophe") << like << QByteArray("%'s%") << QList<int>{4};
    QTest::newRow("like, blanks") << like << QByteArray("% Tide %") << QList<int>{5};
    QTest::newRow("like, underscore") << like << QByteArray("%T_de%") << QList<int>{1, 2, 5, 9};
    QTest::newRow("like, percent in the text") << like << QByteArray("%0%%") << QList<int>{6};
    // The underscore takes the blank in "Tide table" and "tide table", and the real underscore in
    // "sure_thing", where 'e' and 't' stand on either side of it.
    QTest::newRow("like, underscore between")
        << like << QByteArray("%e_t%") << QList<int>{1, 2, 3, 6, 9};
    QTest::newRow("like, chinese")
        << like << QByteArray("%" + kTideShort + "%") << QList<int>{7, 11};
    // At least one character must follow the two given ones. Record 7 has a third, while record 11
    // ends there and drops out.
    QTest::newRow("like, one chinese character")
        << like << QByteArray("%" + kTideShort + "_%") << QList<int>{7};
    QTest::newRow("like, inside a character") << like << QByteArray("%A%") << QList<int>();
    // The matcher itself accepts an empty text for '%', as a row of like_data() shows, so leaving
    // out record 8 is up to the selection and not to Statement::like().
    QTest::newRow("like, everything but blank titles")
        << like << QByteArray("%%") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
    QTest::newRow("like, nothing") << like << QByteArray("%Ebb%") << QList<int>();
}

void TestQuery::selects() {
    QFETCH(int, kind);
    QFETCH(QByteArray, parameter);
    QFETCH(QList<int>, records);
    const QList<QList<QByteArray>> content = contentRecords();

    Query query(m_session);
    // Closing and clearing a fresh query must do no harm; callers can thus run the same sequence
    // of calls for the first use and for later ones.
    query.close();
    query.clearStatement();
    query.setDatabaseName(m_library.databaseFolder());
    query.setStatement(statementOf(kind, parameter));
    query.open();
    QVERIFY(query.isOpen());
    // The count is checked before the walk, so a missing or extra record shows up here and not as
    // a mismatch of some field.
    QCOMPARE(query.recordCount(), int(records.size()));
    query.first();
    for (const int r : records) {
        QVERIFY(!query.eof());
        // The filepath goes first because it is unique in the fixture: records 1, 2 and 9 share a
        // title, and a wrong order would not show there.
        QCOMPARE(query.fieldByName("filepath"), content[r][1]);
        QCOMPARE(query.fieldByName("Title"), content[r][0]);
        QCOMPARE(query.fieldByName("file"), content[r][2]);
        QCOMPARE(query.fieldByName("memo"), content[r][3]);
        query.next();
    }
    QVERIFY(query.eof());
    query.close();
    QVERIFY(!query.isOpen());
}

void TestQuery::readsFieldsByName() {
    Query query(m_session);
    query.setDatabaseName(m_library.databaseFolder());
    query.setStatement(Statement::titleEquals("Intro"));
    query.open();
    for (const QByteArray name : {"TITLE", "title", "Title", "tItLe"})
        QCOMPARE(query.fieldByName(name), QByteArrayLiteral("Intro"));
    QCOMPARE(query.fieldByName("FILEPATH"), QByteArrayLiteral("p0\\Intro.htm"));
    QCOMPARE(query.fieldByName("File"), QByteArrayLiteral("<html>intro</html>"));
    QCOMPARE(query.fieldByName("MEMO"), QByteArrayLiteral("intro text"));
    // A shortened name must not match a field that begins with it, and the error has to quote the
    // name that was asked for.
    const QString error = errorOf([&] { query.fieldByName("Titl"); });
    QVERIFY2(error.contains(QStringLiteral("Titl")), qPrintable(error));

    // Blank fields read as empty bytes.
    query.setStatement(Statement::titleEquals("Tide table"));
    // The query was still open when its statement changed, and open() runs the new one without a
    // close() between. The matches are records 1, 2 and 9, so two steps lead to the record with
    // blank texts.
    query.open();
    query.next();
    query.next();
    QCOMPARE(query.fieldByName("filepath"), QByteArrayLiteral("p9\\empty.htm"));
    QVERIFY(query.fieldByName("file").isEmpty());
    QVERIFY(query.fieldByName("memo").isEmpty());
}

void TestQuery::scansContent() {
    const QList<QList<QByteArray>> content = contentRecords();
    Query query(m_session);
    query.setDatabaseName(m_library.databaseFolder());
    query.setStatement(Statement::contentScan());
    // Before open() the count is zero and asking for it is no error, unlike reading a field.
    QCOMPARE(query.recordCount(), 0);
    query.open();
    // All twelve records count, including number 8 with its blank title, which the title
    // statements leave out.
    QCOMPARE(query.recordCount(), int(content.size()));
    for (const QList<QByteArray>& record : content) {
        QVERIFY(!query.eof());
        QCOMPARE(query.fieldByName("title"), record[0]);
        QCOMPARE(query.fieldByName("filepath"), record[1]);
        QCOMPARE(query.fieldByName("memo"), record[3]);
        query.next();
    }
    QVERIFY(query.eof());
    // The scan selects three fields; the page is not among them.
    const QString error = errorOf([&] { query.fieldByName("file"); });
    QVERIFY2(error.contains(QStringLiteral("file")), qPrintable(error));
}

void TestQuery::walksRecords() {
    Query query(m_session);
    query.setDatabaseName(m_library.databaseFolder());
    query.setStatement(Statement::titleEquals("Tide table"));
    query.open();
    QVERIFY(!query.eof());
    // open() already stands on the first of the three matches, so two steps reach the last and a
    // third one passes it.
    query.next();
    query.next();
    QVERIFY(!query.eof());
    query.next();
    QVERIFY(query.eof());
    // Past the end the last record stays current.
    QCOMPARE(query.fieldByName("filepath"), QByteArrayLiteral("p9\\empty.htm"));
    // Stepping on at the end changes nothing, and first() still finds its way back from there.
    query.next();
    QVERIFY(query.eof());
    query.first();
    QVERIFY(!query.eof());
    QCOMPARE(query.fieldByName("filepath"), QByteArrayLiteral("p1\\Chapter 3\\Tide table.htm"));
}

void TestQuery::answersEmptyResult() {
    Query query(m_session);
    query.setDatabaseName(m_library.databaseFolder());
    query.setStatement(Statement::titleEquals("No such topic"));
    query.open();
    QVERIFY(query.isOpen());
    QCOMPARE(query.recordCount(), 0);
    QVERIFY(query.eof());
    query.first();
    QVERIFY(query.eof());
    // With no record to read, a field the statement selects gives empty bytes, but an unknown name
    // remains an error.
    QCOMPARE(query.fieldByName("file"), QByteArray());
    QVERIFY(!errorOf([&] { query.fieldByName("nonsense"); }).isNull());
}

void TestQuery::needsOpenQuery() {
    // Without a database folder there is nowhere to look.
    Query unset(m_session);
    // The statement is set here so that the missing folder is the only possible reason for the
    // failure.
    unset.setStatement(Statement::contentScan());
    QVERIFY(!errorOf([&] { unset.open(); }).isNull());

    Query query(m_session);
    query.setDatabaseName(m_library.databaseFolder());
    QVERIFY(!errorOf([&] { query.fieldByName("Title"); }).isNull());
    // Without a statement there is nothing to open.
    QVERIFY(!errorOf([&] { query.open(); }).isNull());
    query.setStatement(Statement::titleEquals("Intro"));
    query.open();
    // Clearing the statement also closes the query. The folder stays set, yet open() fails until a
    // new statement is given.
    query.clearStatement();
    QVERIFY(!query.isOpen());
    QVERIFY(!errorOf([&] { query.fieldByName("Title"); }).isNull());
    QVERIFY(!errorOf([&] { query.open(); }).isNull());
}

// Each row prepares a folder and a session, and names a piece of text that the error must contain.
// The rows move from a missing folder through missing and unreadable files to a readable table
// with the wrong fields.
void TestQuery::reportsErrors_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no database folder")
        << Setup([](const QString&, TableSession&) {}) << QStringLiteral("database folder");
    QTest::newRow("no table") << Setup([](const QString& folder, TableSession&) {
        QDir().mkpath(folder);
    }) << QStringLiteral("Cannot find table");
    QTest::newRow("no memo file") << Setup([](const QString& folder, TableSession&) {
        writeContentTable(folder);
        QFile::remove(folder + QStringLiteral("/TOC1.MB"));
    }) << QStringLiteral("memo file");
    QTest::newRow("not a table") << Setup([](const QString& folder, TableSession&) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/TOC1.DB"));
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(5000, 'x'));
    }) << QStringLiteral("not a Paradox table");
    QTest::newRow("damaged table") << Setup([](const QString& folder, TableSession&) {
        writeContentTable(folder);
        QFile file(folder + QStringLiteral("/TOC1.DB"));
        // ReadWrite keeps the rest of the file, where WriteOnly would cut it to nothing. The
        // length 2 in the next write is needed because the second byte is zero and would otherwise
        // end the string.
        if (file.open(QIODevice::ReadWrite)) {
            file.seek(0x0C);
            file.write(QByteArray("\x50\x00", 2));
        }
    }) << QStringLiteral("damaged");
    QTest::newRow("wrong password") << Setup([](const QString& folder, TableSession& session) {
        writeContentTable(folder);
        session.addPassword("qzy");
    }) << QStringLiteral("password");
    QTest::newRow("no password") << Setup([](const QString& folder, TableSession&) {
        writeContentTable(folder);
    }) << QStringLiteral("password");
    QTest::newRow("no title field") << Setup([](const QString& folder, TableSession& session) {
        // The right password is registered here, so opening gets past decryption and fails on the
        // missing Title column, which the title statement needs.
        session.addPassword(kPassword);
        writeContentTable(folder, kPassword, {{"x", "y", "z", "w"}},
                          {{"Heading", ParadoxType::Alpha, 255},
                           {"filepath", ParadoxType::Alpha, 255},
                           {"file", ParadoxType::Memo, 60},
                           {"memo", ParadoxType::Memo, 250}});
    }) << QStringLiteral("no field Title");
}

void TestQuery::reportsErrors() {
    QFETCH(Setup, setup);
    QFETCH(QString, expected);
    // A new folder and session for each row keep a password or table of one row from hiding the
    // error of the next. The folder is declared first and so is removed last, after the query and
    // session are gone.
    Library library;
    TableSession session;
    setup(library.databaseDir(), session);

    Query query(session);
    query.setDatabaseName(library.databaseFolder());
    query.setStatement(Statement::titleLike("%Tide%"));
    // Only open() is inside the guarded step, so the failure has to come from there and not from
    // setting the folder or the statement.
    const QString error = errorOf([&] { query.open(); });
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY2(error.contains(library.databaseFolder().text()), qPrintable(error));
    QVERIFY(!query.isOpen());
}

void TestQuery::findsFilesIgnoringCase() {
    Library library;
    // The last three letters of the folder differ in case from the name asked for, and the renames
    // below do the same to both files. All three names must be found.
    const QString folder = library.root.filePath(QStringLiteral(u"光盘sjk"));
    writeContentTable(folder);
    QVERIFY(
        QFile::rename(folder + QStringLiteral("/TOC1.DB"), folder + QStringLiteral("/toc1.db")));
    QVERIFY(
        QFile::rename(folder + QStringLiteral("/TOC1.MB"), folder + QStringLiteral("/Toc1.Mb")));

    Query query(m_session);
    query.setDatabaseName(library.databaseFolder());
    query.setStatement(Statement::titleEquals("Tide table"));
    query.open();
    QCOMPARE(query.recordCount(), 3);
    // This memo is 5011 bytes long, so the comparison also covers finding the renamed memo file.
    QCOMPARE(query.fieldByName("memo"), contentRecords()[1][3]);
}

// A library copied from a Chinese system keeps its folder name in GBK bytes.
void TestQuery::opensGbkNamedFolder() {
    Library library;
    const QString staging = library.root.filePath(QStringLiteral("staging"));
    writeContentTable(staging);
    const QByteArray gbkFolder = library.programFolder() + names::kDatabaseFolder;
    // Qt's file calls would encode a QString name in the local encoding. std::rename() takes the
    // raw bytes, which is how the folder gets its GBK name.
    QCOMPARE(std::rename(QFile::encodeName(staging).constData(), gbkFolder.constData()), 0);
    // QTemporaryDir cannot remove a name that is not UTF-8: give it back its name.
    struct RenameBack {
        QByteArray from;
        QByteArray to;
        // The destructor also runs when a failed check returns early. Being declared after
        // `library`, this object is destroyed before it, so the old name is back when the
        // temporary folder is removed.
        ~RenameBack() { std::rename(from.constData(), to.constData()); }
    } renameBack{gbkFolder, QFile::encodeName(staging)};

    Query query(m_session);
    query.setDatabaseName(library.databaseFolder());
    query.setStatement(Statement::titleLike("%" + kTideShort + "%"));
    query.open();
    QCOMPARE(query.recordCount(), 2);
    QCOMPARE(query.fieldByName("file"), contentRecords()[7][2]);
}

// The tests need a core application but no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
