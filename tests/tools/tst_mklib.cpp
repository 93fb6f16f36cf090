/*
 * Builds the sample book once into a temporary folder and checks the result against values worked
 * out again from the book's own source files. initTestCase() fills m_sample and m_sampleResult,
 * and the other slots only read them, so each of them can also run alone. Records are read back
 * through allRows() and readRows(), while contents, pages and pictures are compared byte by byte.
 * Several minimum counts stand beside the comparisons, because two empty results would otherwise
 * compare equal.
 */
#include <QTemporaryDir>
#include <algorithm>

#include "library/contents_file.h"
#include "library/error.h"
#include "library/paradox_table.h"
#include "tests/tools/mklib_test_support.h"
#include "tools/mklib/library_builder.h"
#include "tools/mklib/page_text.h"

using namespace mklib_test;
using mklib::BuildResult;
using mklib::LibraryBuilder;

namespace {

// The macro has to be defined by the build as a string literal, the path of the book's source
// folder.
QString sampleBook() { return QStringLiteral(QM_SAMPLE_SOURCE); }

// What the sample book's sources say the table must hold, worked out from
// the source files directly: the header, the page after the empty line
// with CR LF and its charset declaration turned to GBK, the memo.
QList<Row> expectedSampleRows() {
    // Holds the full place of each node, joined by backslashes. The lines "A", TAB "B", TAB TAB
    // "C", TAB "D" give A, A\B, A\B\C and A\D.
    QStringList chains;  // contents order
    QStringList stack;
    const QString contents =
        QString::fromUtf8(readBytes(sampleBook() + QStringLiteral("/contents.txt")));
    for (const QString& line : contents.split(QLatin1Char('\n'))) {
        // This check also guards the loop below: a line that is not blank has a character other
        // than TAB, so the count of TABs stops inside the line.
        if (line.trimmed().isEmpty()) continue;
        int depth = 0;
        while (line[depth] == QLatin1Char('\t')) ++depth;
        // Keeps just the ancestors of this line. After A\B\C a line of depth 1 cuts the stack back
        // to A before its own text is added.
        stack = stack.mid(0, depth);
        stack.append(line.mid(depth).trimmed());
        chains.append(stack.join(QLatin1Char('\\')));
    }
    // The folder walk gives the topics in no dependable order, so they are collected by place
    // first and put into contents order at the end.
    QMap<QString, Row> byChain;
    QDirIterator it(sampleBook() + QStringLiteral("/topics"), {QStringLiteral("*.htm")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString text = QString::fromUtf8(readBytes(it.next()));
        // With LF alone, the searches for the empty line and for the memo marker work for either
        // kind of line ending in the sources.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The first empty line ends the header. Its two LF characters belong to neither part,
        // hence the + 2 where the page is cut out.
        const qsizetype split = text.indexOf(QStringLiteral("\n\n"));
        QString title, path;
        for (const QString& line : text.left(split).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("title: "))) title = line.mid(7);
            if (line.startsWith(QStringLiteral("path: "))) path = line.mid(6);
        }
        // A topic without a path line is placed by its title. The backslash in front makes the
        // last part match as a whole, so "B" does not match A\XB; it also means that a top-level
        // node is not found this way. The last match wins, so a title that occurs more than once
        // needs a path line.
        if (path.isEmpty())
            for (const QString& chain : chains)
                if (chain.endsWith(QLatin1Char('\\') + title)) path = chain;
        QString page = text.mid(split + 2);
        // Optional, so that a memo section with nothing in it counts as an empty memo and does not
        // fall back to the page's text.
        std::optional<QString> memo;
        // The marker with its two line breaks is 14 characters long. Cutting the page at m + 1
        // leaves it the line break that ends its last line.
        if (const qsizetype m = page.indexOf(QStringLiteral("\n=== memo ===\n")); m >= 0) {
            memo = page.mid(m + 14).trimmed();
            page = page.left(m + 1);
        }
        // Done after the memo was copied out, so line breaks within a hand-written memo stay LF
        // while those of the page become CR LF.
        page.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        // Without a memo section the builder's own conversion supplies the expected text, so this
        // column then checks only that the text was stored. The conversion itself is tested in
        // tst_mklib_page_text.cpp.
        const QString plain = memo ? *memo : mklib::PageText::plainText(page);
        // A plain replacement over the whole page, for just these two spellings in lower case. A
        // sample page must not use them in its running text, where the builder leaves them as they
        // are.
        page.replace(QStringLiteral("charset=utf-8"), QStringLiteral("charset=GBK"));
        page.replace(QStringLiteral("charset=\"utf-8\""), QStringLiteral("charset=\"GBK\""));
        // The filepath is the place followed by ".htm", as the product's tables write it.
        byChain.insert(path,
                       {gbk(title), gbk(path + QStringLiteral(".htm")), gbk(page), gbk(plain)});
    }
    QList<Row> rows;
    // take() empties the map as the rows are placed, so whatever remains afterwards is a topic
    // whose place is not in the contents.
    for (const QString& chain : chains)
        if (byChain.contains(chain)) rows.append(byChain.take(chain));
    // Only a hint in the log. Such a topic is left out of the expected rows, and the comparisons
    // in the tests decide.
    if (!byChain.isEmpty()) qWarning() << "topics without a node:" << byChain.keys();
    return rows;
}

// A text file of the sample as the library holds it: GBK, CR LF, charset GBK.
QByteArray expectedText(const QString& sourcePath) {
    QString text = QString::fromUtf8(readBytes(sourcePath));
    // Reducing to LF first keeps a source that already has CR LF from ending up with CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("charset=utf-8"), QStringLiteral("charset=GBK"));
    // The style sheet form. Pages are covered by the unquoted form above; a quoted charset in a
    // meta tag is not handled here.
    text.replace(QStringLiteral("@charset \"utf-8\""), QStringLiteral("@charset \"GBK\""));
    return gbk(text);
}

// The text only has to contain one of the section names; it need not equal it.
bool isSectionText(const QByteArray& text) {
    return text.contains(library::names::kSectionBasics) ||
           text.contains(library::names::kSectionInsight) ||
           text.contains(library::names::kSectionAdvanced);
}

}  // namespace

// The sample book, built the way the build builds it, read back through the
// reader's query layer and file resolver.
class TestMklib : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the others and skips them if it fails.
    void initTestCase();

    void sampleRecordsRoundTrip();
    void sampleNodesFindTheirRecords();
    void sampleTableFormat();
    void sampleContentsFile();
    void sampleFilesConverted();
    void sampleCoversTheReadersCases();

private:
    // Removes itself with everything in it on destruction. The output is built inside it, so the
    // build's working folders would show up here too.
    QTemporaryDir m_work;
    QString m_sample;
    // Kept for its warnings and its topic count, which sampleRecordsRoundTrip() checks.
    BuildResult m_sampleResult;
};

// Makes the library that the other slots read. The folder does not exist before the build, so the
// build has to create it. The builder's errors are the failure text.
void TestMklib::initTestCase() {
    QVERIFY(m_work.isValid());
    m_sample = m_work.filePath(QStringLiteral("sample"));
    m_sampleResult = LibraryBuilder::build(sampleBook(), m_sample);
    QVERIFY2(m_sampleResult.succeeded, qPrintable(joined(m_sampleResult.errors)));
}

void TestMklib::sampleRecordsRoundTrip() {
    // The sample is the book the build ships; it warns about nothing.
    QVERIFY2(m_sampleResult.warnings.isEmpty(), qPrintable(joined(m_sampleResult.warnings)));
    const QList<Row> expected = expectedSampleRows();
    // Keeps the comparison from passing on nothing, should the source folder not be found and both
    // lists be empty.
    QVERIFY(expected.size() >= 40);
    const QList<Row> rows = allRows(m_sample);
    QCOMPARE(rows.size(), expected.size());
    // Compared by position, so the order of the records in the table has to be the order of the
    // contents.
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i], expected[i]);
    QCOMPARE(m_sampleResult.topics, expected.size());
}

void TestMklib::sampleNodesFindTheirRecords() {
    // Walk the built contents as the reader does: every node other than a
    // section finds, by title and then by its parent's text, the record
    // whose filepath is its own place followed by ".htm".
    const library::ContentsFile::Result contents = library::ContentsFile::parse(
        readBytes(m_sample + QLatin1Char('/') + fromGbk(library::names::kContentsFile)));
    QVERIFY(!contents.error);
    QVERIFY(!contents.nodes.isEmpty());
    int topics = 0;
    for (int i = 0; i < contents.nodes.size(); ++i) {
        const library::ContentsNode& node = contents.nodes[i];
        // Climbs from the node to its top-level ancestor, putting each parent's text in front. A
        // negative parent index marks a top-level node and ends the climb.
        QByteArray place = node.text;
        for (int p = node.parent; p >= 0; p = contents.nodes[p].parent)
            place = contents.nodes[p].text + '\\' + place;
        // Sections stand at the top level and have no record of their own, so they are left out of
        // the topic count.
        if (isSectionText(node.text)) {
            QCOMPARE(node.depth, 0);
            QVERIFY2(readRows(m_sample, library::Statement::titleEquals(node.text)).isEmpty(),
                     place.constData());
            continue;
        }
        const QList<Row> rows = readRows(m_sample, library::Statement::titleEquals(node.text));
        QVERIFY2(!rows.isEmpty(), place.constData());
        // Points into rows, which is const and lives until the end of this pass.
        const Row* chosen = &rows.first();
        // A title found once is taken without looking at the parent. Among several, the first
        // record whose filepath contains the parent's text wins, which could be one from another
        // place; the comparison of the whole filepath below catches that.
        if (rows.size() >= 2) {
            QVERIFY(node.parent >= 0);
            chosen = nullptr;
            for (const Row& row : rows)
                if (!chosen && row.filepath.contains(contents.nodes[node.parent].text))
                    chosen = &row;
            QVERIFY2(chosen, place.constData());
        }
        QCOMPARE(chosen->filepath, place + ".htm");
        ++topics;
    }
    // Each counted node has led to its own record, so a higher number of records would mean one
    // that no node leads to.
    QCOMPARE(topics, int(allRows(m_sample).size()));
}

void TestMklib::sampleTableFormat() {
    const QString db = m_sample + QLatin1Char('/') + fromGbk(library::names::kDatabaseFolder) +
                       QLatin1Char('/') + fromGbk(library::names::kContentTable);
    // Opened directly, without a session, so that the stored header can be examined.
    const library::ParadoxTable table(QFile::encodeName(db));
    // 936 is the Windows code page for GBK.
    QCOMPARE(table.codePage(), 936);
    QVERIFY(table.isEncrypted());
    QVERIFY(table.acceptsPassword(tablePassword()));
    // The counterpart to the line above: a check that accepted whatever it is given would pass
    // there and fail here.
    QVERIFY(!table.acceptsPassword(tablePassword() + "x"));
    const QList<library::ParadoxFieldSpec>& fields = table.fields();
    QCOMPARE(fields.size(), 4);
    // Compared with exact case here, though readRows() asks for the fields as "FILEPATH" and
    // "Memo".
    const QByteArray names[] = {"Title", "filepath", "file", "memo"};
    const library::ParadoxType types[] = {library::ParadoxType::Alpha, library::ParadoxType::Alpha,
                                          library::ParadoxType::Memo, library::ParadoxType::Memo};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(fields[i].name, names[i]);
        QCOMPARE(int(fields[i].type), int(types[i]));
    }
    // Lengths are in bytes, and 255 is the most an Alpha field can have. In GBK that is room for
    // 127 Chinese characters.
    QCOMPARE(fields[0].length, 255);
    QCOMPARE(fields[1].length, 255);
    QVERIFY(QFile::exists(m_sample + QLatin1Char('/') + fromGbk(library::names::kDatabaseFolder) +
                          QLatin1Char('/') + fromGbk(library::names::kMemoFile)));

    // Without the product's password the reader's session cannot open it.
    library::TableSession session;
    // This session gets no addPassword() call, unlike the one in readRows(). The error has to come
    // from open(): the setters stand outside the macro.
    library::Query query(session);
    query.setDatabaseName(
        library::LibraryPaths(QFile::encodeName(m_sample)).path(library::names::kDatabaseFolder));
    query.setStatement(library::Statement::titleLike(QByteArrayLiteral("%")));
    QVERIFY_THROWS_EXCEPTION(library::Error, query.open());
}

void TestMklib::sampleContentsFile() {
    QByteArray expected;
    const QString source =
        QString::fromUtf8(readBytes(sampleBook() + QStringLiteral("/contents.txt")));
    for (QString line : source.split(QLatin1Char('\n'))) {
        // Strips the end of the line only, since the TABs at its start are the node's depth. TAB
        // TAB "x" TAB CR becomes TAB TAB "x".
        while (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')) ||
               line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A line of blanks has been chopped down to nothing by now and is dropped, as the library
        // has no blank lines.
        if (!line.isEmpty()) expected += gbk(line) + "\r\n";
    }
    const QByteArray contents =
        readBytes(m_sample + QLatin1Char('/') + fromGbk(library::names::kContentsFile));
    QCOMPARE(contents, expected);
    QVERIFY(contents.startsWith(library::names::kSectionBasics));
    // With the next line, shows that no LF lacks its CR and no CR stands without an LF.
    QCOMPARE(contents.count('\n'), contents.count("\r\n"));
    QCOMPARE(contents.count('\r'), contents.count("\r\n"));
}

void TestMklib::sampleFilesConverted() {
    // Pages and style sheets: GBK with CR LF, charset GBK.
    const QString web = sampleBook() + QStringLiteral("/web");
    const QStringList pages = QDir(web).entryList(QDir::Files);
    QVERIFY(pages.size() >= 6);
    for (const QString& page : pages)
        QCOMPARE(readBytes(m_sample + QStringLiteral("/Web/") + page),
                 expectedText(web + QLatin1Char('/') + page));
    // The source keeps its style sheets in a folder beside web; the library has them below Web.
    const QByteArray css = readBytes(m_sample + QStringLiteral("/Web/styles/article.css"));
    QCOMPARE(css, expectedText(sampleBook() + QStringLiteral("/styles/article.css")));
    // Checked against a literal as well, so the result does not rest on expectedText() alone.
    QVERIFY(css.startsWith("@charset \"GBK\";\r\n"));

    // Pictures, skin and help file: as they are.
    const QString images = sampleBook() + QStringLiteral("/images");
    const QStringList pictures = QDir(images).entryList(QDir::Files);
    QVERIFY(pictures.size() >= 4);
    for (const QString& picture : pictures)
        QCOMPARE(readBytes(m_sample + QStringLiteral("/images/") + picture),
                 readBytes(images + QLatin1Char('/') + picture));
    const QString help = fromGbk(library::names::kHelpFile);
    // readBytes() returns an empty array for a file it cannot open, so without this check a help
    // file absent on both sides would compare as equal.
    QVERIFY(!readBytes(sampleBook() + QLatin1Char('/') + help).isEmpty());
    QCOMPARE(readBytes(m_sample + QLatin1Char('/') + help),
             readBytes(sampleBook() + QLatin1Char('/') + help));

    // Exactly the library's entries, nothing of the build's own.
    QStringList entries =
        QDir(m_sample).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Both lists are sorted before the comparison, as only the set of names matters.
    QStringList expected = LibraryBuilder::libraryEntries();
    entries.sort();
    expected.sort();
    QCOMPARE(entries, expected);
    // The build's working folders have ".mklib-" in their names. Hidden entries are listed because
    // a name that starts with a dot is hidden on Unix.
    QCOMPARE(QDir(m_work.path())
                 .entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(u(".mklib-")),
             QStringList());
}

void TestMklib::sampleCoversTheReadersCases() {
    // The other parts' tests lean on these properties of the sample.
    const QList<Row> rows = allRows(m_sample);
    QHash<QByteArray, int> titles;
    for (const Row& row : rows) ++titles[row.title];
    // value() gives 0 for a title that is not there. Titles that occur more than once are needed
    // for the choice by parent.
    QVERIFY(titles.value(gbk("概述")) >= 3);
    QVERIFY(titles.value(gbk("小结")) >= 3);
    QVERIFY(titles.value(gbk("首页")) >= 2);
    QCOMPARE(titles.value(gbk("Dijkstra's 算法")), 1);

    // Searches the stored page bytes. The texts passed in are plain ASCII, which has the same
    // bytes in GBK.
    auto anyPage = [&](const QByteArray& text) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const Row& row) { return row.file.contains(text); });
    };
    // The links have to occur in exactly these spellings, including the lower-case "web" and the
    // backslashes below.
    QVERIFY(anyPage("<link rel=\"stylesheet\" href=\"web/styles/article.css\">"));
    QVERIFY(anyPage("src=\"images/"));
    QVERIFY(anyPage("src=\"./images/"));
    QVERIFY(anyPage("src=\".\\images\\"));
    QVERIFY(anyPage("<table"));
    QVERIFY(anyPage("<pre>"));
    // Counted in GBK bytes, where a Chinese character takes two, so 8000 bytes are about 4000 such
    // characters.
    qsizetype longest = 0;
    for (const Row& row : rows) longest = qMax(longest, row.memo.size());
    QVERIFY2(longest > 8000, QByteArray::number(longest).constData());  // several printed pages

    // Every page the reader opens by name is where it looks, found the way
    // it finds them (ignoring case).
    const library::LibraryPaths paths(QFile::encodeName(m_sample));
    for (const char* name :
         {library::names::kIntroPage, library::names::kBasicsPage, library::names::kInsightPage,
          library::names::kAdvancedPage, library::names::kCompanyPage,
          library::names::kErrorNoticePage, library::names::kStyleSheet,
          library::names::kImagesFolder, library::names::kHelpFile, library::names::kContentsFile})
        QVERIFY2(paths.path(name).resolve().has_value(), qPrintable(fromGbk(name)));
}

QTEST_GUILESS_MAIN(TestMklib)
#include "tst_mklib.moc"
