/*
 * Runs the library check over libraries on disk and compares its findings, exit code and printed
 * text with what each data row expects. Most crafted libraries start from clean(), get one change
 * in memory, and go to write(), which puts the files, the contents file and the table in a new
 * folder. The check then runs in this process through LibraryCheck::run, or as the mklib program
 * in commandLine(). Numbers in the expected messages follow from clean() and page(): five contents
 * lines, four records and fixed line breaks, so an edit there shifts what the rows must expect.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "tests/tools/mklib_test_support.h"
#include "tools/mklib/library_builder.h"
#include "tools/mklib/library_check.h"
#include "tools/mklib/table_output.h"

using namespace mklib_test;
using mklib::BookRecord;
using mklib::CheckFinding;
using mklib::CheckResult;
using mklib::LibraryCheck;

namespace {

// A library written file by file, as a book not built by mklib would be:
// the contents file and the records as GBK bytes, the other files by their
// place in the library.
struct Crafted {
    QByteArray contents;
    // The order matters: messages number records from 1 in this order, so a change to records[3]
    // is expected as “record 4”.
    QList<BookRecord> records;
    // Keys are paths below the library folder. The contents file and the table are not among them;
    // write() makes those from the other fields.
    Files files;
    // The default is the password the reader itself tries, so a row that puts another one here
    // gets a table the reader cannot open.
    QByteArray password = tablePassword();
};

QByteArray page(const char* body) {
    return gbk("<html><head><meta charset=\"GBK\">\r\n"
               "<link rel=\"stylesheet\" href=\"web/styles/article.css\">\r\n"
               "</head><body>\r\n") +
           gbk(body) + "\r\n</body></html>\r\n";
}

// Takes UTF-8 literals and stores GBK bytes. A row that needs invalid bytes has to put them in
// after this conversion, since gbk() asserts that the text can be encoded.
BookRecord record(const char* title, const char* filepath, const char* body = "<p>text</p>") {
    return {gbk(title), gbk(filepath), page(body), gbk("text"), {}};
}

// Nothing in it for the check to find: two chapters whose overviews share a
// title, each reached from its own line and its own search rows.
Crafted clean() {
    // Returns a fresh value on each call, so a row can change its copy without touching the
    // library of another row.
    Crafted library;
    library.contents =
        gbk("1-基础 知识篇\r\n\t第一章 数组\r\n\t\t概述\r\n\t第二章 链表\r\n\t\t概述\r\n");
    library.records = {
        record("第一章 数组", "1-基础 知识篇\\第一章 数组.htm", "<img src=\"images/a.png\">"),
        record("概述", "1-基础 知识篇\\第一章 数组\\概述.htm"),
        record("第二章 链表", "1-基础 知识篇\\第二章 链表.htm"),
        record("概述", "1-基础 知识篇\\第二章 链表\\概述.htm"),
    };
    const QByteArray webPage =
        gbk("<html><head><link rel=\"stylesheet\" href=\"styles/article.css\"></head>\r\n"
            "<body><img src=\"../images/a.png\"><a href=\"基础篇.htm#top\">基础</a>"
            "<a href=\"https://example.org/\">x</a><a href=\"#here\">y</a></body></html>\r\n");
    // Each of these pages links to 基础篇.htm, that page itself included, so removing it leaves three
    // pages with a link to no file.
    library.files = {
        {u("Web/软件介绍.htm"), webPage},
        {u("Web/错误提示.htm"), webPage},
        {u("Web/Varnholt介绍.htm"), webPage},
        {u("Web/基础篇.htm"), webPage},
        {u("Web/styles/article.css"), QByteArray("p { margin: 0; }\r\n")},
        {u("images/a.png"), QByteArray("\x89PNG\r\n\x1a\n")},
    };
    return library;
}

// Puts the library on disk in the layout the check reads. The database folder is made before the
// table is written into it. A QVERIFY that fails in here returns from this helper only, and the
// calling test goes on, already marked as failed.
void write(const QString& folder, const Crafted& library) {
    writeTree(folder, library.files);
    // The constant holds the name as GBK bytes, so it is decoded before it can serve as a file
    // name.
    writeTree(folder, {{fromGbk(library::names::kContentsFile), library.contents}});
    const QString database = folder + QLatin1Char('/') + fromGbk(library::names::kDatabaseFolder);
    QVERIFY(QDir().mkpath(database));
    mklib::TableOutput::write(database, library.records, library.password);
}

// One finding to a line. It serves as the text of a failed comparison, and tests that look for a
// message anywhere among the findings search it.
QString messages(const CheckResult& result) {
    QStringList lines;
    for (const CheckFinding& finding : result.findings) lines.append(finding.message());
    return lines.join(QLatin1Char('\n'));
}

using Change = std::function<void(Crafted&)>;

// The table's place relative to the library folder, with a forward slash, which is how messages
// about a record begin.
QString tableName() {
    return fromGbk(library::names::kDatabaseFolder) + QLatin1Char('/') +
           fromGbk(library::names::kContentTable);
}
QString contentsName() { return fromGbk(library::names::kContentsFile); }

}  // namespace

// The data tables keep their columns as QVariant values, so a function type needs to be known to
// the meta-type system before addColumn and QFETCH can carry it. The macro has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Change)

// The check of an existing library: clean on the libraries mklib builds,
// one finding for each fault of a library written by hand, the reader's
// tables from other programs, and what the command prints.
class TestMklibCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions, so they can rely on m_work being
    // there.
    void initTestCase() { QVERIFY(m_work.isValid()); }

    void builtLibrariesAreClean_data();
    void builtLibrariesAreClean();
    void oneFault_data();
    void oneFault();
    void tablesTheReaderCannotRead_data();
    void tablesTheReaderCannotRead();
    void realParadoxTables();
    void commandLine_data();
    void commandLine();

private:
    // Gives a new path on each call (lib1, lib2 and so on) but does not make the folder; whoever
    // writes the library does.
    QString folder() { return m_work.filePath(QStringLiteral("lib%1").arg(++m_libraries)); }

    QTemporaryDir m_work;
    // Counts across all tests and rows, since they share m_work and a reused folder would mix the
    // files of two libraries.
    int m_libraries = 0;
};

void TestMklibCheck::builtLibrariesAreClean_data() {
    // A plain path is checked where it is. A name in angle brackets stands for a library that the
    // test first has to make.
    QTest::addColumn<QString>("library");
    QTest::newRow("the sample library beside the program") << u(QM_SAMPLE_LIBRARY);
    QTest::newRow("the sample book built again") << u("<sample>");
    QTest::newRow("a small book") << u("<small>");
    QTest::newRow("a library written by hand") << u("<crafted>");
}

void TestMklibCheck::builtLibrariesAreClean() {
    QFETCH(QString, library);
    if (library.startsWith(QLatin1Char('<'))) {
        const QString out = folder();
        if (library == u("<crafted>")) {
            write(out, clean());
        } else {
            // Both remaining names go through the builder and differ in the source: the sample's
            // own folder, or the small book written out first.
            QString source = u(QM_SAMPLE_SOURCE);
            if (library == u("<small>")) {
                source = m_work.filePath(QStringLiteral("small"));
                writeTree(source, bookWithItsPages());
            }
            const mklib::BuildResult built = mklib::LibraryBuilder::build(source, out);
            QVERIFY2(built.succeeded, qPrintable(joined(built.errors)));
        }
        library = out;
    }
    // The check must leave the library as it found it; the snapshot is compared again at the end,
    // with names and bytes.
    const Files before = snapshot(library);
    const CheckResult result = LibraryCheck::run(library);
    QVERIFY2(result.findings.isEmpty(), qPrintable(messages(result)));
    QCOMPARE(result.exitCode(), 0);
    // A check that read nothing would have no findings either, so the counts must show that
    // records and contents lines were really read.
    QVERIFY(result.records > 0);
    QVERIFY(result.contentsLines > 0);
    QCOMPARE(snapshot(library), before);
}

// Each row makes one change to a fresh clean() library. `count` covers all findings, because one
// change can be seen from several sides, while `kind` and `message` describe a single one of them.
void TestMklibCheck::oneFault_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");  // the start of the finding's line
    QTest::addColumn<int>("count");        // of all findings

    const QString contents = contentsName();
    const QString table = tableName();
    QTest::newRow("contents line without a record")
        << Change([](Crafted& l) { l.contents += gbk("\t第三章 树\r\n"); })
        << u("line-without-record")
        << contents + u(", line 6: “第三章 树” has no record in the table") << 1;
    // The reverse of the row before: the new record is the fifth, and the contents file stays at
    // its five lines.
    QTest::newRow("record that no contents line has")
        << Change([](Crafted& l) {
               l.records.append(record("第三章 树", "1-基础 知识篇\\第三章 树.htm"));
           })
        << u("record-unreached")
        << table + u(", record 5: no contents line has the title “第三章 树”") << 1;
    QTest::newRow("shared title, no filepath holds the parent's text")
        << Change([](Crafted& l) { l.records[3].filepath = gbk("1-基础 知识篇\\第2章\\概述.htm"); })
        << u("line-without-record")
        << contents + u(", line 5: none of the 2 records titled “概述” (records 2, 4) has a "
                        "filepath containing the parent line's text “第二章 链表”")
        << 2;
    // Chapter 10's overview comes first: the line under Chapter 1 and the
    // title search row labelled Part1\Chapter 1 both open it.
    QTest::newRow("Chapter 1 and Chapter 10")
        << Change([](Crafted& l) {
               l.contents += gbk("\tChapter 1\r\n\t\t首页\r\n\tChapter 10\r\n\t\t首页\r\n");
               // The order of the last two is the point. Record 7 lies under “Chapter 10”, which
               // contains the text “Chapter 1”, so the first match for Chapter 1 is record 7 and
               // record 8 is not reached. With the two swapped, Chapter 1 would find its own page
               // first, and “Chapter 10” would still match just one.
               l.records += {record("Chapter 1", "Part1\\Chapter 1.htm"),
                             record("Chapter 10", "Part1\\Chapter 10.htm"),
                             record("首页", "Part1\\Chapter 10\\首页.htm"),
                             record("首页", "Part1\\Chapter 1\\首页.htm")};
           })
        << u("shared-title")
        << table + u(", record 8: the title search cannot open this record: its row (location "
                     "“Part1\\Chapter 1”) opens record 7 instead, the first of the 2 records "
                     "titled “首页” whose filepath contains it")
        << 2;
    QTest::newRow("shared title without locations")
        << Change([](Crafted& l) {
               // Only the ending changes, from .htm to .html. The parent's text is still in both
               // filepaths, yet the title search is expected to get no location from them.
               l.records[1].filepath = gbk("1-基础 知识篇\\第一章 数组\\概述.html");
               l.records[3].filepath = gbk("1-基础 知识篇\\第二章 链表\\概述.html");
           })
        << u("shared-title")
        << table + u(", record 2: the title search cannot open this record: its filepath") << 4;
    QTest::newRow("picture that finds no file")
        << Change([](Crafted& l) { l.records[0].file = page("<img src=\"images/b.png\">"); })
        << u("link-to-no-file")
        << table + u(", record 1, line 4: the picture “images/b.png” finds no file") << 1;
    QTest::newRow("picture the reader does not rewrite")
        << Change([](Crafted& l) { l.records[0].file = page("<img src=\"pics/a.png\">"); })
        << u("link-to-no-file")
        << table + u(", record 1, line 4: the picture “pics/a.png” finds no file (a topic page is "
                     "shown from the reader's temporary folder")
        << 1;
    QTest::newRow("style sheet spelt otherwise")
        << Change([](Crafted& l) {
               // The style sheet itself is in the library; the leading “./” alone makes the
               // difference. So the row holds the check to the exact spelling in the page, not to
               // the file that a normal path lookup would reach.
               l.records[2].file.replace("href=\"web/styles", "href=\"./web/styles");
           })
        << u("link-to-no-file")
        << table + u(", record 3, line 2: the style sheet “./web/styles/article.css” finds no file")
        << 1;
    QTest::newRow("link in a Web page to no page") << Change([](Crafted& l) {
        l.files[u("Web/错误提示.htm")] += gbk("<a href=\"没有.htm\">x</a>\r\n");
    }) << u("link-to-no-file") << u("Web/错误提示.htm, line 3: the link “没有.htm” finds no file")
                                                   << 1;
    QTest::newRow("picture of a Web page outside the library")
        << Change([](Crafted& l) {
               // From the Web folder two steps up lead to m_work, where oneFault() puts a real
               // outside.png. The file exists, so the finding has to be about leaving the library
               // and not about a missing file.
               l.files[u("Web/基础篇.htm")] += QByteArray("<img src=\"../../outside.png\">");
           })
        << u("link-leaves-library")
        << u("Web/基础篇.htm, line 3: the picture “../../outside.png” leads out of the library, "
             "to ")
        << 1;
    QTest::newRow("link of a topic to a file outside")
        << Change([](Crafted& l) {
               l.records[1].file = page("<a href=\"file:///etc/hostname\">h</a>");
           })
        << u("link-leaves-library")
        << table + u(", record 2, line 4: the link “file:///etc/hostname” leads out of the library")
        << 1;
    QTest::newRow("picture on the network")
        << Change([](Crafted& l) {
               // A picture on the network is a finding, whereas the ordinary link to a web address
               // that each Web page of clean() has is none.
               l.files[u("Web/基础篇.htm")] += QByteArray("<img src=\"http://example.org/a.png\">");
           })
        << u("link-leaves-library")
        << u("Web/基础篇.htm, line 3: the picture “http://example.org/a.png” is on the network")
        << 1;
    // Offset 2 is just after the two ASCII bytes “1-”. The title is intact and belongs to one
    // record only, so its contents line still finds it, and the count stays at 1.
    QTest::newRow("filepath not GBK")
        << Change([](Crafted& l) { l.records[0].filepath.insert(2, '\xFF'); }) << u("not-gbk")
        << table + u(", record 1: filepath: byte offset 2 (0xff) is not valid GBK") << 1;
    // The line holds the title too.
    QTest::newRow("title not GBK") << Change([](Crafted& l) {
        l.contents += "\t\x80" + gbk("第三章\r\n");
        l.records.append({"\x80" + gbk("第三章"),
                          gbk("1-基础 知识篇\\第三章.htm"),
                          page("<p>3</p>"),
                          gbk("3"),
                          {}});
    }) << u("not-gbk") << table + u(", record 5: Title: byte offset 0 (0x80) is not valid GBK")
                                   << 2;
    QTest::newRow("page not GBK") << Change([](Crafted& l) {
        // A lead byte at the very end of the page, with no second byte to complete it.
        l.records[3].file = page("<p>a") + "\x81";
    }) << u("not-gbk") << table + u(", record 4: file (the page): byte offset")
                                  << 1;
    QTest::newRow("contents line not GBK")
        << Change([](Crafted& l) { l.contents.insert(13, '\xFE'); }) << u("not-gbk")
        << contents + u(", line 1: byte offset 13 (0xfe) is not valid GBK") << 1;
    QTest::newRow("Web page not GBK")
        << Change([](Crafted& l) { l.files[u("Web/软件介绍.htm")] += "\xFF"; }) << u("not-gbk")
        << u("Web/软件介绍.htm, line 3: byte offset") << 1;
    QTest::newRow("page declaring another character set is not read as GBK")
        << Change([](Crafted& l) {
               l.records[0].file =
                   QByteArray("<meta charset=\"utf-8\"><p>") + u("数组").toUtf8() + "</p>";
           })
        << QString() << QString() << 0;
    QTest::newRow("line more than one level deeper") << Change([](Crafted& l) {
        // The start of the next line is part of the pattern, so only the first “概述” gets a third
        // tab. Its line goes from level 1 straight to level 3.
        l.contents.replace(gbk("\t\t概述\r\n\t第二"), gbk("\t\t\t概述\r\n\t第二"));
    }) << u("contents-level") << contents + u(", line 3: Invalid level (3) for item")
                                                     << 4;
    QTest::newRow("section page missing")
        << Change([](Crafted& l) { l.files.remove(u("Web/基础篇.htm")); }) << u("missing-file")
        << u("Web/基础篇.htm: missing; the reader shows it for the section line 1")
        << 4;  // and the three pages that link it
}

// The library is changed in memory before anything is written, so a row can alter the table, the
// contents file and the pages alike.
void TestMklibCheck::oneFault() {
    QFETCH(Change, change);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(int, count);
    Crafted library = clean();
    change(library);
    const QString out = folder();
    write(out, library);
    // Lies beside the library folders, not inside `out`, so it is in neither snapshot.
    writeTree(m_work.path(), {{u("outside.png"), QByteArray("\x89PNG\r\n\x1a\n")}});
    const Files before = snapshot(out);
    const CheckResult result = LibraryCheck::run(out);
    QCOMPARE(snapshot(out), before);
    QVERIFY2(result.findings.size() == count, qPrintable(messages(result)));
    // Findings of whatever kind give exit code 1, and a library without findings gives 0.
    QCOMPARE(result.exitCode(), count == 0 ? 0 : 1);
    // The row that expects no finding has an empty kind and message, and there is nothing to look
    // up.
    if (count == 0) return;
    // Searches by the start of the message, so neither the order of the findings nor the text
    // after the tested part matters to a row.
    const auto it =
        std::find_if(result.findings.cbegin(), result.findings.cend(),
                     [&](const CheckFinding& f) { return f.message().startsWith(message); });
    QVERIFY2(it != result.findings.cend(), qPrintable(messages(result)));
    QCOMPARE(CheckFinding::kindName(it->kind), kind);
}

// Exit code 1 means that the library was checked and something was found; 2 means that there was
// nothing to check. Without its table a library still has its contents file, hence 1; with both
// gone it is 2.
void TestMklibCheck::tablesTheReaderCannotRead_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("damage");  // what happens to the written library
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");

    const Change none = [](Crafted&) {};
    QTest::newRow("another password")
        << Change([](Crafted& l) { l.password = "xyz"; }) << QString()
        << tableName() + u(": the reader cannot open the table: ") << 1;
    // Pages long enough for the memo file, whose second half is cut off.
    QTest::newRow("damaged memo file") << Change([](Crafted& l) {
        for (BookRecord& r : l.records) r.file += QByteArray(3000, ' ');
    }) << u("cut memo file") << tableName() + u(", record 4: the reader cannot read its file: ")
                                       << 1;
    QTest::newRow("no table") << none << u("remove table")
                              << tableName() + u(": the reader cannot open the table: Cannot find")
                              << 1;
    QTest::newRow("no table, no contents file") << none << u("remove both") << QString() << 2;
}

void TestMklibCheck::tablesTheReaderCannotRead() {
    QFETCH(Change, change);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    Crafted library = clean();
    change(library);
    const QString out = folder();
    write(out, library);
    const QString database = out + QLatin1Char('/') + fromGbk(library::names::kDatabaseFolder);
    // Cut after the table was written, so the table still points at pages in the lost half. The
    // 3000 added bytes on each page put the pages in the memo file in the first place.
    if (damage == u("cut memo file")) {
        QFile memo(database + QStringLiteral("/TOC1.MB"));
        QVERIFY(memo.resize(memo.size() / 2));
    }
    if (damage.startsWith(u("remove")))
        QVERIFY(QFile::remove(database + QStringLiteral("/TOC1.DB")));
    if (damage == u("remove both")) QVERIFY(QFile::remove(out + QLatin1Char('/') + contentsName()));
    const CheckResult result = LibraryCheck::run(out);
    QCOMPARE(result.exitCode(), exitCode);
    // Here the reason stands in `unreadable`, not among the findings, so there is no message to
    // search.
    if (exitCode == 2) {
        QVERIFY(!result.unreadable.isEmpty());
        return;
    }
    QVERIFY2(messages(result).contains(message), qPrintable(messages(result)));
}

void TestMklibCheck::realParadoxTables() {
    const QString samples = u(QM_SHARED_DIR "/paradox-samples");
    // Skipped, not failed, where the samples are absent; the count at the end guards against a
    // folder that is there but nearly empty.
    if (!QFileInfo(samples).isDir()) QSKIP("the shared Paradox samples are not here");
    QDirIterator it(samples, {u("*.db"), u("*.DB")}, QDir::Files, QDirIterator::Subdirectories);
    int tables = 0;
    while (it.hasNext()) {
        const QFileInfo table(it.next());
        // A library around the table: the table is linked in, never copied.
        const QString out = folder();
        const QString database = out + QLatin1Char('/') + fromGbk(library::names::kDatabaseFolder);
        QVERIFY(QDir().mkpath(database));
        // Linked under the file name that the reader opens, whatever the sample is called. Its
        // memo file has to get the matching name below, or the memo fields could not be found.
        QVERIFY(QFile::link(table.absoluteFilePath(), database + QStringLiteral("/TOC1.DB")));
        for (const QString& suffix : {u(".MB"), u(".mb")}) {
            const QString memo =
                table.absolutePath() + QLatin1Char('/') + table.completeBaseName() + suffix;
            if (QFileInfo::exists(memo))
                QVERIFY(QFile::link(memo, database + QStringLiteral("/TOC1.MB")));
        }
        writeTree(out, {{contentsName(), gbk("1-基础 知识篇\r\n")}});
        // Damaged tables must not keep the check busy without end, so each one has to finish
        // within 20 seconds.
        QElapsedTimer timer;
        timer.start();
        const CheckResult result = LibraryCheck::run(out);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(table.filePath()));
        // None of them is a book: no Title, filepath or file field, a
        // password of their own, or damage; each says what the reader meets.
        QVERIFY2(result.exitCode() == 1, qPrintable(table.filePath() + u("\n") + messages(result)));
        QVERIFY2(messages(result).contains(tableName()), qPrintable(messages(result)));
        ++tables;
    }
    QVERIFY(tables >= 10);
}

void TestMklibCheck::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // in what it prints, stdout and stderr together

    // The figures come from clean(): its five contents lines, its four records, and eight pages,
    // which are the four topic pages and the four Web pages.
    QTest::newRow("clean") << QStringList{u("--check"), u("<clean>")} << 0
                           << u(": no problems (5 contents lines, 4 records, 8 pages)");
    QTest::newRow("a problem") << QStringList{u("--check"), u("<faulty>")} << 1
                               << u(", line 6: “第三章 树” has no record in the table");
    QTest::newRow("summary") << QStringList{u("--check"), u("<faulty>")} << 1
                             << u(": 1 problem (1 line-without-record) in 6 contents lines");
    QTest::newRow("no folder") << QStringList{u("--check"), u("<none>")} << 2
                               << u("cannot be read as a library");
    QTest::newRow("json") << QStringList{u("--check"), u("--json"), u("<faulty>")} << 1
                          << u("\"kind\": \"line-without-record\"");
    QTest::newRow("no library named") << QStringList{u("--check")} << 2 << u("usage: mklib");
}

// Runs the built program itself, to cover its arguments, exit code and output, which the calls to
// LibraryCheck::run do not touch.
void TestMklibCheck::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    for (QString& argument : arguments) {
        // Replaced by a path that does not exist. The next line then passes over it, like the
        // options, so no library is written there.
        if (argument == u("<none>")) argument = m_work.filePath(QStringLiteral("no-such-library"));
        if (argument != u("<clean>") && argument != u("<faulty>")) continue;
        Crafted library = clean();
        if (argument == u("<faulty>")) library.contents += gbk("\t第三章 树\r\n");
        argument = folder();
        write(argument, library);
    }
    QProcess mklib;
    mklib.start(QStringLiteral(QM_MKLIB), arguments);
    QVERIFY(mklib.waitForFinished(60000));
    const QByteArray out = mklib.readAllStandardOutput();
    const QString printed = QString::fromLocal8Bit(out + mklib.readAllStandardError());
    // Compared before the exit code, because that code means something else when the program was
    // ended by a signal.
    QCOMPARE(mklib.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mklib.exitCode(), exitCode);
    QVERIFY2(printed.contains(output), qPrintable(printed));
    if (arguments.contains(u("--json"))) {
        // Parses standard output alone: a message on standard error mixed into it would no longer
        // be a JSON document.
        const QJsonObject root = QJsonDocument::fromJson(out).object();
        QCOMPARE(root.value(u("exit")).toInt(), 1);
        const QJsonObject problem = root.value(u("problems")).toArray().at(0).toObject();
        QCOMPARE(problem.value(u("line")).toInt(), 6);
        QCOMPARE(problem.value(u("file")).toString(), contentsName());
    }
}

QTEST_GUILESS_MAIN(TestMklibCheck)
#include "tst_mklib_check.moc"
