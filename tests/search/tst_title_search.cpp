// The title search and its LIKE matcher against the table's own LIKE, over
// titles made to trip them: lead-range runs longer than a block of the scan,
// '_' and '%' as trail bytes, lone lead bytes at the ends.

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "code_path_fixture.h"
#include "library/library_names.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "search/like_matcher.h"
#include "search/title_search.h"

using namespace library;
using search::LikeMatcher;

namespace {

const QByteArray kPassword = QByteArrayLiteral("tst");

QByteArray trapBytes(QRandomGenerator& rng, int size, bool wildcards) {
    static const char kAlphabet[] = {'\x81', '\xD0', '\xCE', '\xB5', '\xC4',
                                     'a',    '\\',   '\xFF', '_',    '%'};
    const int choices = wildcards ? int(sizeof kAlphabet) : int(sizeof kAlphabet) - 2;
    QByteArray out;
    for (int i = 0; i < size; ++i) {
        // Mostly lead-range bytes, as in Chinese text.
        const int pick = rng.bounded(3) != 0 ? rng.bounded(5) : rng.bounded(choices);
        out += kAlphabet[pick];
    }
    return out;
}

// A typed search text: some characters and now and then a wildcard.
QByteArray typedText(QRandomGenerator& rng) {
    QByteArray text = trapBytes(rng, rng.bounded(1, 4), false);
    for (int i = rng.bounded(3); i > 0; --i)
        text.insert(rng.bounded(int(text.size()) + 1), rng.bounded(4) == 0 ? '%' : '_');
    return text;
}

// A table of the titles, each record's filepath its number, so that each
// row's location label names its record; returns the library's table folder.
LibraryPath writeTitles(const QTemporaryDir& dir, const QList<QByteArray>& titles,
                        const ParadoxWriteOptions& options = {}) {
    const QString folder = dir.path() + QStringLiteral("/") + QString::fromUtf8("光盘SJK");
    QDir().mkpath(folder);
    QList<QList<QByteArray>> rows;
    for (int i = 0; i < titles.size(); ++i)
        rows.append({titles[i], QByteArray::number(i) + ".htm"});
    writeParadoxTable(folder + QStringLiteral("/TOC1.DB"),
                      {{"Title", ParadoxType::Alpha, 255}, {"filepath", ParadoxType::Alpha, 255}},
                      rows, options);
    return LibraryPath(QFile::encodeName(dir.path()) + '/', names::kDatabaseFolder);
}

}  // namespace

class TestTitleSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test on each code path: a processor without AVX2 takes the
    // portable one.
    void initTestCase_data() { fixture::codePathRows(); }
    void init() { fixture::chooseCodePath(); }
    void cleanupTestCase() { fixture::restoreCodePath(); }

    void matcherAgreesWithTheTablesLike() {
        QRandomGenerator rng(23);
        for (int round = 0; round < 20000; ++round) {
            const QByteArray title = trapBytes(rng, rng.bounded(0, 40), true);
            const QByteArray pattern = LikeMatcher::containsPattern(typedText(rng));
            if (LikeMatcher(pattern).matches(title) != Statement::like(title, pattern))
                QFAIL(("pattern " + pattern.toHex() + " title " + title.toHex()).constData());
        }
    }

    void anchorIsTheTextBeforeTheFirstWildcard_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("anchor");
        QTest::newRow("text then one") << QByteArray("ab_") << QByteArray("ab");
        QTest::newRow("between") << QByteArray("a_b") << QByteArray("a");
        QTest::newRow("wildcard first") << QByteArray("_ab") << QByteArray();
        QTest::newRow("percent inside") << QByteArray("a_b%c") << QByteArray();
        QTest::newRow("no wildcard") << QByteArray("abc") << QByteArray();
        // After a lead byte '_' is the character's second half.
        QTest::newRow("trail underscore") << QByteArray("\xD0_") << QByteArray();
        QTest::newRow("trail underscore then one") << QByteArray("\xD0__") << QByteArray("\xD0_");
    }

    void anchorIsTheTextBeforeTheFirstWildcard() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, anchor);
        QCOMPARE(LikeMatcher(LikeMatcher::containsPattern(text)).anchorText().toByteArray(),
                 anchor);
    }

    // A title may hold NUL bytes before its end (only trailing ones are
    // padding): the NULs between the titles then no longer count records.
    void searchOverTitlesHoldingNuls_data() {
        QTest::addColumn<QList<QByteArray>>("titles");
        QTest::addColumn<QByteArray>("text");
        const QByteArray nuls(120, '\0');
        QTest::newRow("one after the text")
            << QList<QByteArray>{"ab" + QByteArray(1, '\0') + "c"} << QByteArray("ab_");
        // More NULs than records before a block of the scan without a hit.
        QTest::newRow("more than records, then a block without a hit")
            << QList<QByteArray>{QByteArray("y\0\0x", 4), QByteArray(150, 'q') + "y"}
            << QByteArray("y");
        QTest::newRow("many, then a title without a hit")
            << QList<QByteArray>{"y" + nuls + "x", QByteArray(100, 'q') + "y"} << QByteArray("y");
        QTest::newRow("many, then one with the anchor")
            << QList<QByteArray>{"yza" + nuls + "x", QByteArray(100, 'q') + "yzw"}
            << QByteArray("yz_");
    }

    void searchOverTitlesHoldingNuls() {
        QFETCH(QList<QByteArray>, titles);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        TableSession session;
        Query query(session);
        search::TitleSearch search(query, writeTitles(dir, titles));
        const QByteArray pattern = LikeMatcher::containsPattern(text);
        QList<QByteArray> expected;
        for (int i = 0; i < titles.size(); ++i)
            if (Statement::like(titles[i], pattern)) expected.append(QByteArray::number(i));
        const search::ResultList results = search.run(text);
        QList<QByteArray> found;
        for (int row = 0; row < results.size(); ++row)
            found.append(results.label(row).toByteArray());
        QCOMPARE(found, expected);
    }

    void searchAgreesWithTheTablesLike() {
        QRandomGenerator rng(5);
        QList<QByteArray> titles;
        for (int i = 0; i < 800; ++i) {
            // Some longer than a step of the scan, some of one byte.
            const int size = i % 7 == 0 ? rng.bounded(33, 120) : rng.bounded(1, 20);
            // Now and then the title before again: each hit is its own record.
            titles.append(i % 10 == 9 ? titles.back() : trapBytes(rng, size, true));
        }
        // Hits in the last title and in its last bytes.
        titles.append(QByteArray("\xB5\xC4\xB5\xC4\xB5"));
        QTemporaryDir dir;
        ParadoxWriteOptions options;
        options.password = kPassword;
        TableSession session;
        session.addPassword(kPassword);
        Query query(session);
        search::TitleSearch search(query, writeTitles(dir, titles, options));
        QList<QByteArray> texts = {"\xB5\xC4", "\xC4\xB5", "\xB5", "\xC4", "\xB5\xC4_", "\xB5_\xC4",
                                   "a",        "\\",       "_",    "%",    "\x81",      "\xFF_"};
        for (int i = 0; i < 300; ++i) texts.append(typedText(rng));
        for (const QByteArray& text : texts) {
            const QByteArray pattern = LikeMatcher::containsPattern(text);
            QList<QByteArray> expected;
            for (int i = 0; i < titles.size(); ++i)
                if (Statement::like(titles[i], pattern))
                    expected.append(titles[i] + '|' + QByteArray::number(i));
            const search::ResultList results = search.run(text);
            QList<QByteArray> found;
            for (int row = 0; row < results.size(); ++row)
                found.append(results.title(row).toByteArray() + '|' +
                             results.label(row).toByteArray());
            if (found != expected)
                QFAIL(("text " + text.toHex() + ": " + QByteArray::number(found.size()) +
                       " found, " + QByteArray::number(expected.size()) + " expected")
                          .constData());
        }
    }
};

QTEST_APPLESS_MAIN(TestTitleSearch)
#include "tst_title_search.moc"
