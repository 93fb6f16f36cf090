/*
 * Runs the library builder on small books and checks what it writes, reports and leaves untouched.
 * A test starts from goodBook(), lays its changes over that set of files, and has fixture() write
 * the result to a fresh folder below the shared m_work. LibraryBuilder::build() or, in
 * commandLine(), the mklib program then works on that folder, and the test looks at the messages
 * and at the output folder. The slots ending in _data supply the rows for the slot of the same
 * name. Output folders take their number from the m_fixtures counter, so the order in which a name
 * is formed and fixture() is called matters.
 */
#include <sys/stat.h>

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cstdio>

#include "tests/tools/mklib_test_support.h"
#include "tools/mklib/library_builder.h"

using namespace mklib_test;
using mklib::BuildResult;
using mklib::LibraryBuilder;

// Small books written in code: what a build makes of them, what it refuses,
// what it warns about, and what it leaves alone.
class TestMklibSources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the other slots and skips them when it fails, so no test runs
    // without a work folder.
    void initTestCase() { QVERIFY(m_work.isValid()); }

    void fixtureRecordsAsGiven();
    void replacesOnlyTheLibrary();

    // Qt Test runs a _data slot first and then calls the test once for each row; QFETCH finds a
    // column by the name given to addColumn, so the two spellings must agree.
    void brokenSourceWritesNothing_data();
    void brokenSourceWritesNothing();
    void authorWarnings_data();
    void authorWarnings();
    void nameNotUtf8WritesNothing_data();
    void nameNotUtf8WritesNothing();
    void refusesToReplaceTheSource();
    void outputThatCannotBeMade();

    void commandLine_data();
    void commandLine();

private:
    // Writes the files to a new numbered folder below m_work and returns its path.
    QString fixture(const Files& files);

    // Holds sources and outputs side by side and removes them when the test object goes away.
    QTemporaryDir m_work;
    // Number of source folders made so far; it never goes back, so rows of one test do not share a
    // source.
    int m_fixtures = 0;
};

// The counter goes up before the name is made: the first call gives src1, the second src2. After
// the call, m_fixtures is the number of the folder just returned.
QString TestMklibSources::fixture(const Files& files) {
    const QString root = m_work.filePath(QStringLiteral("src%1").arg(++m_fixtures));
    writeTree(root, files);
    return root;
}

void TestMklibSources::fixtureRecordsAsGiven() {
    // The four topics of the good book stay, but three of them and the contents are replaced with
    // untidy spellings that the build has to accept.
    Files files = goodBook();
    // CR LF source with a byte-order mark, trailing blanks and blank lines.
    files[QStringLiteral("contents.txt")] = QByteArray(
        "\xEF\xBB\xBF"
        "1-基础 知识篇\r\n\r\n\t第一章 数组  \r\n\t\t概述\r\n\t第二章 链表\r\n\t\t概述\t\r\n");
    // Header keys count in either case and blanks around the title are dropped. The page declares
    // utf-8 here, while the expected row declares GBK, because the build changes the encoding of
    // the text as well.
    files[QStringLiteral("topics/ch1/overview.htm")] = QByteArray(
        "Title:  概述 \r\nPATH: 1-基础 知识篇\\第一章 数组\\概述\r\n\r\n"
        "<html><head><meta charset=\"utf-8\"><title>概述</title></head>\r\n"
        "<body><p>数组&amp;<b>下</b>标</p></body></html>\r\n");
    // Text after the memo line replaces the plain text that would be taken from the page: the row
    // must hold 自写的正文 and not 链表. Blank lines and blanks around it are dropped.
    files[QStringLiteral("topics/ch2/overview.htm")] = QByteArray(
        "title: 概述\npath: 1-基础 知识篇\\第二章 链表\\概述\n\n<p>链表</p>\n=== memo ===\n\n  "
        "自写的正文  \n\n");
    files[QStringLiteral("topics/ch2.htm")] =
        QByteArray("title: 第二章 链表\n\n<p>章</p>");  // no final line break
    // The suffix is not that of a topic, so this file must cause a warning and no row.
    files[QStringLiteral("topics/notes.txt")] = QByteArray("not a topic");
    const QString out = m_work.filePath(QStringLiteral("fixture-out"));
    const BuildResult result = LibraryBuilder::build(fixture(files), out);
    // QVERIFY2 prints the build's own messages on failure, which tell more than a bare false.
    QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));
    QVERIFY2(joined(result.warnings).contains(u("topics/notes.txt: not a topic")),
             qPrintable(joined(result.warnings)));

    // Byte-order mark, empty line and trailing blanks are gone, and what is left is GBK with TAB
    // indentation and CR LF line ends.
    QCOMPARE(readBytes(out + QLatin1Char('/') + fromGbk(library::names::kContentsFile)),
             gbk("1-基础 知识篇\r\n\t第一章 数组\r\n\t\t概述\r\n\t第二章 链表\r\n\t\t概述\r\n"));
    // One row for each node that has a topic; the section on the first line has none. The path is
    // made of the titles from the section down, joined by backslashes, plus .htm. A line feed in a
    // page becomes CR LF, but the page that had no final line break does not gain one. Entities
    // are resolved in the plain text, so &amp; turns into a bare ampersand.
    const QList<Row> expected = {
        {gbk("第一章 数组"), gbk("1-基础 知识篇\\第一章 数组.htm"), gbk("<p>数组章</p>\r\n"),
         gbk("数组章")},
        {gbk("概述"), gbk("1-基础 知识篇\\第一章 数组\\概述.htm"),
         gbk("<html><head><meta charset=\"GBK\"><title>概述</title></head>\r\n"
             "<body><p>数组&amp;<b>下</b>标</p></body></html>\r\n"),
         gbk("数组&下标")},
        {gbk("第二章 链表"), gbk("1-基础 知识篇\\第二章 链表.htm"), gbk("<p>章</p>"), gbk("章")},
        {gbk("概述"), gbk("1-基础 知识篇\\第二章 链表\\概述.htm"), gbk("<p>链表</p>\r\n"),
         gbk("自写的正文")},
    };
    QCOMPARE(allRows(out), expected);
    // Two chapters have a node called 概述, so a search by title alone has to find both rows.
    QCOMPARE(readRows(out, library::Statement::titleEquals(gbk("概述"))).size(), 2);
}

void TestMklibSources::replacesOnlyTheLibrary() {
    // Output into a folder that already holds an old library and files that do not belong to it:
    // the former must go, the latter must stay.
    const QString out = m_work.filePath(QStringLiteral("replace-out"));
    // The first literal is split after \x7F because E and F are hexadecimal digits and would
    // otherwise be read as part of the escape.
    const Files others = {
        {QStringLiteral("quillmere"), QByteArray("\x7F"
                                                 "ELF the reader")},
        {QStringLiteral("notes/readme.txt"), QByteArray("kept")},
    };
    // Written before the build, so that the build finds them in place.
    writeTree(out, others);
    // An old library whose folders are spelt in other cases, with a help
    // file that the new book no longer has.
    writeTree(out, {{QStringLiteral("web/old.htm"), QByteArray("old")},
                    {QStringLiteral("IMAGES/old.png"), QByteArray("old")},
                    {fromGbk(library::names::kHelpFile), QByteArray("old help")},
                    {fromGbk(library::names::kDatabaseFolder) + QStringLiteral("/TOC1.DB"),
                     QByteArray("old table")}});
    const BuildResult result = LibraryBuilder::build(fixture(goodBook()), out);
    QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));

    // Hidden entries are listed as well, so a leftover whose name starts with a dot would also
    // make the comparison fail.
    QStringList entries =
        QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Both lists are sorted the same way, since the order of a folder listing does not matter
    // here.
    entries.sort();
    // The folders appear once, in the library's own spelling: where case counts, a surviving web
    // or IMAGES would be an extra entry. The old help file is missing from the list because
    // goodBook() brings none.
    QStringList expected = {QStringLiteral("quillmere"),
                            QStringLiteral("notes"),
                            QStringLiteral("Web"),
                            QStringLiteral("images"),
                            fromGbk(library::names::kDatabaseFolder),
                            fromGbk(library::names::kContentsFile)};
    expected.sort();
    QCOMPARE(entries, expected);
    QCOMPARE(readBytes(out + QStringLiteral("/quillmere")), others[QStringLiteral("quillmere")]);
    QCOMPARE(readBytes(out + QStringLiteral("/notes/readme.txt")), QByteArray("kept"));
    // The old folder must be replaced as a whole; merging new files into it would leave this page
    // behind.
    QVERIFY(!QFile::exists(out + QStringLiteral("/Web/old.htm")));
    // The four topics of goodBook(), with nothing taken over from the old table.
    QCOMPARE(allRows(out).size(), 4);
    // Looks next to the output, not in it: no work folder with .mklib- in its name may remain once
    // the build has ended.
    QCOMPARE(QDir(m_work.path())
                 .entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(u(".mklib-")),
             QStringList());
}

// Each row lays its changes over goodBook() and lists pieces of text that must all occur in the
// errors. A file given as an empty QByteArray() is left out of the source, which is how a row
// takes a file away.
void TestMklibSources::brokenSourceWritesNothing_data() {
    QTest::addColumn<Files>("changes");
    QTest::addColumn<QStringList>("messages");

    // Columns count characters, not bytes: <p> fills columns 1 to 3, 笑 is column 4 despite its
    // three UTF-8 bytes, and the character without a GBK code is column 5. The message also offers
    // the entity to write instead.
    QTest::newRow("topic text without GBK code")
        << Files{{QStringLiteral("topics/ch1.htm"),
                  QByteArray("title: 第一章 数组\n\n<p>笑\xF0\x9F\x98\x80</p>\n")}}
        << QStringList{u("topics/ch1.htm, line 3, column 5"), u("U+1F600"), u("&#x1F600;")};
    // A TAB counts as one column: two TABs and x come first, so the bad character is at column 4.
    QTest::newRow("contents text without GBK code")
        << Files{{QStringLiteral("contents.txt"),
                  QByteArray("1-基础 知识篇\n\t第一章 数组\n\t\t概述\n\t第二章 "
                             "链表\n\t\tx\xE2\x81\xB6\n")}}
        << QStringList{u("contents.txt, line 5, column 4"), u("\u201C\u2076\u201D (U+2076)")};
    // Pages below web are converted as topics are, so they are held to the same rule.
    QTest::newRow("page text without GBK code")
        << Files{{QStringLiteral("web/软件介绍.htm"),
                  QByteArray("<p>ok</p>\n<p>\xE2\x88\x92</p>\n")}}
        << QStringList{u("web/软件介绍.htm, line 2, column 4"), u("U+2212")};
    // The seven characters of the key, colon and blank are fine; the byte B5 at column 8 cannot
    // start a UTF-8 character.
    QTest::newRow("not UTF-8") << Files{{QStringLiteral("topics/ch2.htm"),
                                         QByteArray("title: \xB5\xDA\xB6\xFE\n\n<p></p>\n")}}
                               << QStringList{u("topics/ch2.htm, line 1, column 8"),
                                              u("not UTF-8")};
    // 128 characters of two GBK bytes each make the 256 bytes named in the message. The limit
    // therefore concerns the encoded length, not the number of characters.
    QTest::newRow("title too long for the table")
        << Files{{QStringLiteral("topics/ch2.htm"),
                  QByteArray("title: " + QString(128, QChar(0x7AE0)).toUtf8() + "\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2.htm, line 1"), u("256 bytes")};
    // The title starts with that of an existing node, which is not enough: the whole title has to
    // match.
    QTest::newRow("title not in the contents")
        << Files{{QStringLiteral("topics/ch2.htm"),
                  QByteArray("title: 第二章 链表结构\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2.htm, line 1: no node of contents.txt has the title "
                         "\u201C第二章 链表结构\u201D")};
    QTest::newRow("shared title without a path")
        << Files{{QStringLiteral("topics/ch2/overview.htm"),
                  QByteArray("title: 概述\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2/overview.htm, line 1"), u("2 times (lines 3, 5)"), u("path")};
    // The path leaves out the section; it has to start at the top level of the contents.
    QTest::newRow("path to no place")
        << Files{{QStringLiteral("topics/ch2/overview.htm"),
                  QByteArray("title: 概述\npath: 第二章 链表\\概述\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2/overview.htm, line 2"),
                       u("\u201C第二章 链表\\概述\u201D is no place")};
    QTest::newRow("path with slashes")
        << Files{{QStringLiteral("topics/ch2/overview.htm"),
                  QByteArray("title: 概述\npath: 1-基础 知识篇/第二章 链表/概述\n\n<p></p>\n")}}
        << QStringList{u("joined by \\ (not by /)")};
    // The path does exist, but its last part is the chapter and not the 概述 that the title names.
    QTest::newRow("path to another title")
        << Files{{QStringLiteral("topics/ch2/overview.htm"),
                  QByteArray("title: 概述\npath: 1-基础 知识篇\\第二章 链表\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2/overview.htm, line 2"), u("leads to \u201C第二章 链表\u201D")};
    // again.htm is taken before overview.htm, so the later file gets the error and the message
    // names the earlier one.
    QTest::newRow("two topics for one place")
        << Files{{QStringLiteral("topics/ch2/again.htm"),
                  QByteArray("title: 概述\npath: 1-基础 知识篇\\第二章 链表\\概述\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2/overview.htm, line 1: topics/ch2/again.htm is already the "
                         "topic of this place")};
    QTest::newRow("parent text inside another path")
        << Files{{QStringLiteral("contents.txt"),
                  QByteArray("1-基础 知识篇\n\t第一章 数组\n\t\t概述\n\t第二章 "
                             "链表\n\t\t概述\n\t数组\n\t\t概述\n")},
                 {QStringLiteral("topics/x.htm"), QByteArray("title: 数组\n\n<p></p>\n")},
                 {QStringLiteral("topics/x/overview.htm"),
                  QByteArray("title: 概述\npath: 1-基础 知识篇\\数组\\概述\n\n<p></p>\n")}}
        << QStringList{u("contents.txt, line 7: the reader would show topics/ch1/overview.htm for "
                         "this node instead of "
                         "topics/x/overview.htm")};
    QTest::newRow("indented two levels at once")
        << Files{{QStringLiteral("contents.txt"),
                  QByteArray(
                      "1-基础 知识篇\n\t第一章 数组\n\t\t\t概述\n\t第二章 链表\n\t\t概述\n")}}
        << QStringList{u("contents.txt, line 3: \u201C概述\u201D is indented 3 levels")};
    QTest::newRow("blank indentation")
        << Files{{QStringLiteral("contents.txt"), QByteArray("1-基础 知识篇\n    第一章 数组\n")}}
        << QStringList{u("contents.txt, line 2: indent with TABs only")};
    QTest::newRow("first line indented")
        << Files{{QStringLiteral("contents.txt"), QByteArray("\t1-基础 知识篇\n")}}
        << QStringList{
               u("contents.txt, line 1: the first line of the contents must not be indented")};
    QTest::newRow("no contents") << Files{{QStringLiteral("contents.txt"), QByteArray()}}
                                 << QStringList{u("contents.txt: missing")};
    QTest::newRow("header without empty line")
        << Files{{QStringLiteral("topics/ch2.htm"), QByteArray("title: 第二章 链表\n<p></p>\n")}}
        << QStringList{u("topics/ch2.htm, line 2: expected a \u201Ctitle: ...\u201D or \u201Cpath: "
                         "...\u201D line")};
    // A path does not stand in for the title, even though its last part names the node.
    QTest::newRow("header without title")
        << Files{{QStringLiteral("topics/ch2.htm"),
                  QByteArray("path: 1-基础 知识篇\\第二章 链表\n\n<p></p>\n")}}
        << QStringList{u("topics/ch2.htm: the header has no \u201Ctitle: ...\u201D line")};
    // Both sources lead to the folder Web/styles, and their names differ only in case, so one
    // would overwrite the other in the library.
    QTest::newRow("two files for one library file")
        << Files{{QStringLiteral("styles/article.css"), QByteArray("p{}\n")},
                 {QStringLiteral("web/Styles/Article.css"), QByteArray("p{}\n")}}
        << QStringList{u("both become Web/styles/article.css")};
}

// Builds the same broken source twice: into a folder that does not exist, then over a finished
// library.
void TestMklibSources::brokenSourceWritesNothing() {
    QFETCH(Files, changes);
    QFETCH(QStringList, messages);
    Files files = goodBook();
    // Assignment replaces a file of the good book or adds a new one, so a row states only what
    // differs.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) files[it.key()] = it.value();
    const QString source = fixture(files);

    // No library appears where there was none ...
    const QString fresh = m_work.filePath(QStringLiteral("fresh%1").arg(m_fixtures));
    // The fresh folder bears the number of the source just written, which no earlier row has used.
    const BuildResult result = LibraryBuilder::build(source, fresh);
    QVERIFY(!result.succeeded);
    // A row passes only if all of its pieces occur; they may come from different messages.
    for (const QString& message : messages)
        QVERIFY2(joined(result.errors).contains(message), qPrintable(joined(result.errors)));
    // Not even an empty folder may be left, so the output must not be created before the source
    // has been checked.
    QVERIFY(!QFileInfo::exists(fresh));

    // ... and an existing one stays as it was.
    const QString existing = m_work.filePath(QStringLiteral("existing%1").arg(m_fixtures));
    QVERIFY(LibraryBuilder::build(fixture(goodBook()), existing).succeeded);
    // A file of another kind joins the library before the snapshot, so the comparison covers it
    // too.
    writeTree(existing, {{QStringLiteral("quillmere"), QByteArray("reader")}});
    const Files before = snapshot(existing);
    QVERIFY(!LibraryBuilder::build(source, existing).succeeded);
    // Compares the whole folder, so a partly replaced library would show up here.
    QCOMPARE(snapshot(existing), before);
    // A failed build has to clear away its work folders just as a successful one does.
    QCOMPARE(QDir(m_work.path())
                 .entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(u(".mklib-")),
             QStringList());
}

// These rows describe books that are still built; the single text is the warning the author must
// get.
void TestMklibSources::authorWarnings_data() {
    QTest::addColumn<Files>("changes");
    QTest::addColumn<QString>("warning");

    QTest::newRow("node without topic") << Files{{QStringLiteral("topics/ch2.htm"), QByteArray()}}
                                        << u("contents.txt, line 4: \u201C第二章 链表\u201D has no "
                                             "topic; the reader shows an empty page for it");
    // Without a topic of its own the second 概述 is found by its title, and the reader ends up at
    // the one of chapter one.
    QTest::newRow("node showing another chapter's topic")
        << Files{{QStringLiteral("topics/ch2/overview.htm"), QByteArray()}}
        << u("contents.txt, line 5: \u201C概述\u201D has no topic of its own; the reader shows the "
             "one at "
             "\u201C1-基础 知识篇\\第一章 数组\\概述\u201D (topics/ch1/overview.htm)");
    QTest::newRow("topic for a section")
        << Files{{QStringLiteral("topics/section.htm"),
                  QByteArray("title: 1-基础 知识篇\n\n<p></p>\n")}}
        << u("topics/section.htm, line 1: \u201C1-基础 知识篇\u201D is a section of the book");
    QTest::newRow("same place twice")
        << Files{{QStringLiteral("contents.txt"),
                  QByteArray("1-基础 知识篇\n\t第一章 数组\n\t\t概述\n\t\t概述\n\t第二章 "
                             "链表\n\t\t概述\n")}}
        << u("contents.txt, line 4: \u201C概述\u201D stands twice under the same parent (first at "
             "line 3)");
    QTest::newRow("top-level shared title")
        << Files{{QStringLiteral("contents.txt"),
                  QByteArray(
                      "1-基础 知识篇\n\t第一章 数组\n\t\t概述\n\t第二章 链表\n\t\t概述\n概述\n")},
                 {QStringLiteral("topics/top.htm"),
                  QByteArray("title: 概述\npath: 概述\n\n<p></p>\n")}}
        << u("contents.txt, line 6: \u201C概述\u201D is a top-level node whose title other topics "
             "share");
    QTest::newRow("missing fixed page")
        << Files{{QStringLiteral("web/软件介绍.htm"), QByteArray()}}
        << u("web/软件介绍.htm: missing; the reader shows this page at start-up");
    // No changes at all: goodBook() itself lacks this page, as it lacks the skin in a later row.
    QTest::newRow("missing section page")
        << Files{}
        << u("web/基础篇.htm: missing; the reader shows this page for the section 1-基础 知识篇");
    QTest::newRow("missing skin") << Files{} << u("images/mxskin.skn: missing");
    // The message repeats the link as the author wrote it, backslashes included, so that it can be
    // searched for in the topic file.
    QTest::newRow("missing picture")
        << Files{{QStringLiteral("topics/ch2.htm"),
                  QByteArray("title: 第二章 链表\n\n<img src=\".\\images\\list.png\">\n")}}
        << u("topics/ch2.htm: the picture src=\".\\images\\list.png\" is not in the images folder");
    // The link differs from the accepted spelling only in its capital W, and that is enough for
    // the warning.
    QTest::newRow("style sheet link the reader does not rewrite")
        << Files{{QStringLiteral("topics/ch2.htm"),
                  QByteArray("title: 第二章 链表\n\n<link rel=\"stylesheet\" "
                             "href=\"Web/styles/article.css\">\n")}}
        << u("topics/ch2.htm: the style sheet link <link rel=\"stylesheet\" "
             "href=\"Web/styles/article.css\"> will "
             "not be found");
    // The file exists and its header is complete, but nothing follows the empty line.
    QTest::newRow("empty page") << Files{{QStringLiteral("topics/ch2.htm"),
                                          QByteArray("title: 第二章 链表\n\n")}}
                                << u("topics/ch2.htm: the page is empty");
}

void TestMklibSources::authorWarnings() {
    QFETCH(Files, changes);
    QFETCH(QString, warning);
    Files files = goodBook();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) files[it.key()] = it.value();
    // The name is formed before fixture() raises the counter, so 1 is added to give the output the
    // number of its source.
    const QString out = m_work.filePath(QStringLiteral("warn%1").arg(m_fixtures + 1));
    const BuildResult result = LibraryBuilder::build(fixture(files), out);
    // A warning must not stop the build; this is what sets these rows apart from the broken
    // sources.
    QVERIFY2(result.succeeded, qPrintable(joined(result.errors)));
    QVERIFY2(joined(result.warnings).contains(warning), qPrintable(joined(result.warnings)));
    QVERIFY(QFile::exists(out + QLatin1Char('/') + fromGbk(library::names::kContentsFile)));
}

// The messages show each byte that is not text as \x and two digits, since such a name cannot be
// printed as it is.
void TestMklibSources::nameNotUtf8WritesNothing_data() {
    QTest::addColumn<QByteArray>("file");  // below the source, as bytes on disk
    QTest::addColumn<QString>("message");

    // Names saved in GBK, as files copied from an older machine are (some
    // GBK names happen to be UTF-8 too; these are not).
    QTest::newRow("topic file")
        << QByteArray("topics/ch2/\xB8\xC5\xCA\xF6.htm")
        << u("topics/ch2/\\xB8\\xC5\\xCA\\xF6.htm: the file name is not UTF-8");
    QTest::newRow("picture") << QByteArray("images/\xB5\xDA.png")
                             << u("images/\\xB5\\xDA.png: the file name is not UTF-8");
    // The error names the folder, not the page in it: the name is already unusable at that level.
    QTest::newRow("folder of pages")
        << QByteArray("web/\xD5\xC2/a.htm") << u("web/\\xD5\\xC2: the folder name is not UTF-8");
}

void TestMklibSources::nameNotUtf8WritesNothing() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    Files files = goodBook();
    // The file written below takes the place of this topic, so the two do not compete for one
    // node.
    files.remove(QStringLiteral("topics/ch2/overview.htm"));
    const QString source = fixture(files);
    // QDir and QFile take names as text, which these are not.
    const QByteArray path = QFile::encodeName(source) + '/' + file;
    // Makes the folders of the path from the top down, starting after the leading slash. Most
    // exist already, and mkdir then fails without harm; a folder that could not be made shows when
    // the file is opened.
    for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    // Nor can QTemporaryDir remove them.
    const auto cleanUp = qScopeGuard([&] {
        // The file goes first, because rmdir removes empty folders only.
        std::remove(path.constData());
        // Works upwards from the deepest folder and stops before the source folder itself. Folders
        // that still hold files of the good book stay, as rmdir fails on them.
        for (qsizetype slash = path.lastIndexOf('/'); slash > QFile::encodeName(source).size();
             slash = path.lastIndexOf('/', slash - 1))
            ::rmdir(path.left(slash).constData());
    });
    // The guard is already set up, so the clean-up also runs when the next check leaves the
    // function early.
    std::FILE* out = std::fopen(path.constData(), "wb");
    QVERIFY(out);
    // A complete topic with a valid path, so that in the topic row nothing but the file name is at
    // fault.
    const QByteArray topic(
        "title: 概述\npath: 1-基础 知识篇\\第二章 链表\\概述\n\n<p>链表概述</p>\n");
    std::fwrite(topic.constData(), 1, size_t(topic.size()), out);
    std::fclose(out);

    const QString fresh = m_work.filePath(QStringLiteral("fresh%1").arg(m_fixtures));
    const BuildResult result = LibraryBuilder::build(source, fresh);
    QVERIFY(!result.succeeded);
    QVERIFY2(joined(result.errors).contains(message), qPrintable(joined(result.errors)));
    QVERIFY(!QFileInfo::exists(fresh));
}

// Building replaces folders of the output, so an output that covers the source would destroy the
// author's book.
void TestMklibSources::refusesToReplaceTheSource() {
    const QString source = fixture(goodBook());
    const Files before = snapshot(source);
    BuildResult result = LibraryBuilder::build(source, source);
    QVERIFY(!result.succeeded);
    QVERIFY2(joined(result.errors).contains(u("must not be the source folder")),
             qPrintable(joined(result.errors)));
    // The refusal has to come before anything is changed.
    QCOMPARE(snapshot(source), before);

    // A book kept in a folder that the build would replace ("web" is the
    // library's "Web" to a reader that ignores case).
    const QString out = m_work.filePath(QStringLiteral("holder"));
    // Here the two paths differ, and the source is at risk only because it lies in a folder that
    // gets replaced.
    writeTree(out + QStringLiteral("/web/book"), goodBook());
    const Files held = snapshot(out);
    result = LibraryBuilder::build(out + QStringLiteral("/web/book"), out);
    QVERIFY(!result.succeeded);
    QVERIFY2(joined(result.errors).contains(u("the source folder lies inside web")),
             qPrintable(joined(result.errors)));
    QCOMPARE(snapshot(out), held);
}

void TestMklibSources::outputThatCannotBeMade() {
    const QString blocker = m_work.filePath(QStringLiteral("blocker"));
    // A plain file stands where a parent folder is needed, so bin cannot be created below it.
    writeTree(m_work.path(), {{QStringLiteral("blocker"), QByteArray("a file, not a folder")}});
    const BuildResult result =
        LibraryBuilder::build(fixture(goodBook()), blocker + QStringLiteral("/bin"));
    QVERIFY(!result.succeeded);
    QVERIFY2(joined(result.errors).contains(u("cannot create the folder")),
             qPrintable(joined(result.errors)));
    // The obstacle must neither be removed nor be turned into a folder.
    QCOMPARE(readBytes(blocker), QByteArray("a file, not a folder"));
}

// Words in angle brackets stand for folders that do not exist yet; commandLine() puts the real
// paths in.
void TestMklibSources::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrText");

    // An absolute path, so the message can be compared with the argument as given.
    const QString missing = QDir::tempPath() + QStringLiteral("/mklib-no-such-source-folder");
    QTest::newRow("no arguments") << QStringList{} << 1 << u("usage: mklib SOURCE OUTPUT");
    QTest::newRow("three arguments")
        << QStringList{u("a"), u("b"), u("c")} << 1 << u("usage: mklib SOURCE OUTPUT");
    QTest::newRow("missing source")
        << QStringList{missing, u("out")} << 1
        << u("mklib: error: the source folder %1 does not exist").arg(missing);
    // The good book lacks a skin and a section page, so it gives warnings; the exit code must
    // still be 0.
    QTest::newRow("good source") << QStringList{u("<good>"), u("<out>")} << 0
                                 << u("mklib: warning: ");
    // Both folders as an author types them, from the folder the command runs in.
    QTest::newRow("relative folders")
        << QStringList{u("<good-here>"), u("<out-here>")} << 0 << u("mklib: warning: ");
    QTest::newRow("broken source")
        << QStringList{u("<broken>"), u("<out>")} << 1
        << u("mklib: error: topics/ch2.htm, line 3, column 4: the character");
}

// Runs the real program, to cover what the direct calls cannot: arguments, exit code and the text
// on standard error.
void TestMklibSources::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrText);
    Files broken = goodBook();
    broken[QStringLiteral("topics/ch2.htm")] =
        QByteArray("title: 第二章 链表\n\n<p>\xE2\x88\x92</p>\n");
    // Formed before a source is written, hence the added 1. Rows that write no source can share a
    // name, which does no harm because they make no output.
    const QString out = m_work.filePath(QStringLiteral("cli%1").arg(m_fixtures + 1));
    // The arguments are changed in place. A replaced one is a path and matches none of the tests
    // after it.
    for (QString& argument : arguments) {
        if (argument == QLatin1String("<good>")) argument = fixture(goodBook());
        if (argument == QLatin1String("<broken>")) argument = fixture(broken);
        if (argument == QLatin1String("<out>")) argument = out;
        if (argument == QLatin1String("<good-here>"))
            argument = QDir(m_work.path()).relativeFilePath(fixture(goodBook()));
        if (argument == QLatin1String("<out-here>"))
            argument = QDir(m_work.path()).relativeFilePath(out);
    }
    QProcess mklib;
    // The relative paths above are worked out from this folder, so the program has to start in it.
    mklib.setWorkingDirectory(m_work.path());
    mklib.start(QStringLiteral(QM_MKLIB), arguments);
    QVERIFY(mklib.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(mklib.readAllStandardError());
    // Checked before the exit code, which means nothing if the program crashed.
    QCOMPARE(mklib.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mklib.exitCode(), exitCode);
    QVERIFY2(err.contains(stderrText), qPrintable(err));
    // The contents file must exist after exit code 0 and must be absent after a failure.
    QCOMPARE(QFile::exists(out + QLatin1Char('/') + fromGbk(library::names::kContentsFile)),
             exitCode == 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMklibSources)
#include "tst_mklib_sources.moc"
