// Finding a text where a GBK character begins, and the LIKE pattern of the
// title search built on it.

#include <QRandomGenerator>
#include <QTest>

#include "library/gbk.h"
#include "library/statement.h"
#include "search/byte_search.h"
#include "search/like_matcher.h"

using search::ByteSearch;
using search::LikeMatcher;

namespace {

// GBK bytes of the characters the cases use.
const QByteArray kZhongWen = QByteArrayLiteral("\xD6\xD0\xCE\xC4");  // 中文
const QByteArray kXing = QByteArrayLiteral("\xD0\xCE");              // 形
// A lead byte whose trail is an ASCII letter or a backslash.
const QByteArray kLeadA = QByteArrayLiteral(
    "\x81"
    "a");
const QByteArray kLeadSlash = QByteArrayLiteral("\x81\\");

// Bytes from a small alphabet full of traps: lead bytes, trail bytes that
// are ASCII, the halves of 形 and a byte that is no trail.
QByteArray trapBytes(QRandomGenerator& rng, int size, bool longRuns = false) {
    static const char kAlphabet[] = {'\x81', '\xD0', '\xCE', '\xD6', 'a', '\\', '<', '\xFF'};
    QByteArray out;
    for (int i = 0; i < size; ++i) {
        // Long runs: lead-range bytes with a rare other byte, as in Chinese text.
        const int pick = longRuns ? (rng.bounded(64) == 0 ? 4 + rng.bounded(4) : rng.bounded(4))
                                  : rng.bounded(int(sizeof kAlphabet));
        out += kAlphabet[pick];
    }
    return out;
}

// The first character start where the text's characters are the needle's,
// found the slow way: walking the text character by character.
qsizetype wholeCharacterIndex(const QByteArray& text, const QByteArray& needle) {
    using library::Gbk;
    for (qsizetype p = 0; p < text.size(); p += Gbk::charLength(text, p)) {
        qsizetype t = p;
        qsizetype n = 0;
        while (n < needle.size() && t < text.size()) {
            const qsizetype length = Gbk::charLength(text, t);
            if (length != Gbk::charLength(needle, n) ||
                text.mid(t, length) != needle.mid(n, length))
                break;
            t += length;
            n += length;
        }
        if (n == needle.size()) return p;
    }
    return -1;
}

}  // namespace

class TestByteSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data();
    void find();
    void agreesWithCharacterWalk();
    void like_data();
    void like();
    void likeAgreesWithStatement();
};

void TestByteSearch::find_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("found");

    QTest::newRow("形 inside 中文 is no hit") << kZhongWen << kXing << 0 << -1;
    QTest::newRow("形 after 中文") << kZhongWen + "x" + kXing << kXing << 0 << 5;
    QTest::newRow("ASCII trail byte is no letter") << kLeadA << QByteArray("a") << 0 << -1;
    QTest::newRow("the letter after it is") << kLeadA + "a" << QByteArray("a") << 0 << 2;
    QTest::newRow("backslash trail byte") << kLeadSlash << QByteArray("\\") << 0 << -1;
    QTest::newRow("backslash after it") << kLeadSlash + "\\" << QByteArray("\\") << 0 << 2;
    QTest::newRow("lead byte before a non-trail stands alone")
        << QByteArray("\x81<") << QByteArray("<") << 0 << 1;
    QTest::newRow("even run of lead bytes") << QByteArray("x\xD6\xD0\xD0\xCE") << kXing << 0 << 3;
    QTest::newRow("odd run of lead bytes") << QByteArray("x\xD6\xD0\xCE\xC4") << kXing << 0 << -1;
    QTest::newRow("lone lead byte does not take half a character")
        << QByteArray("\xD6\xD0 \xD6") << QByteArray("\xD6") << 0 << 3;
    QTest::newRow("case-sensitive") << QByteArray("Tide") << QByteArray("tide") << 0 << -1;
    QTest::newRow("from skips earlier hits") << QByteArray("ab ab") << QByteArray("ab") << 2 << 3;
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray() << 0 << -1;
    QTest::newRow("needle longer than text") << QByteArray("ab") << QByteArray("abc") << 0 << -1;
    // Long enough for the vector loop, with the real hit past its end.
    QTest::newRow("long text, misaligned hits only") << kZhongWen.repeated(100) << kXing << 0 << -1;
    QTest::newRow("long text, hit at the end")
        << kZhongWen.repeated(100) + kXing << kXing << 0 << 400;
    QTest::newRow("long text, hit in the middle")
        << kZhongWen.repeated(40) + "tide table" + kZhongWen.repeated(40)
        << QByteArray("tide table") << 0 << 160;
}

void TestByteSearch::find() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(int, from);
    QFETCH(int, found);
    QCOMPARE(ByteSearch(needle).find(text, from), qsizetype(found));
}

void TestByteSearch::agreesWithCharacterWalk() {
    // The backward look at a hit must decide as a walk from the start does,
    // with lead bytes, ASCII-looking trail bytes and lone bytes mixed.
    QRandomGenerator rng(7);
    for (int round = 0; round < 3000; ++round) {
        const bool longRuns = round % 2 == 1;
        const QByteArray text = trapBytes(rng, rng.bounded(1, longRuns ? 600 : 200), longRuns);
        const QByteArray needle = trapBytes(rng, rng.bounded(1, 4));
        QCOMPARE(ByteSearch(needle).find(text), wholeCharacterIndex(text, needle));
    }
}

void TestByteSearch::like_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QByteArray>("contained");

    QTest::newRow("contained") << QByteArray("%tide%") << QByteArray("a tide table") << true
                               << QByteArray("tide");
    QTest::newRow("case-sensitive")
        << QByteArray("%tide%") << QByteArray("Tide") << false << QByteArray("tide");
    QTest::newRow("形 not inside 中文") << "%" + kXing + "%" << kZhongWen << false << kXing;
    QTest::newRow("blanks as typed")
        << QByteArray("% %") << QByteArray("a b") << true << QByteArray(" ");
    QTest::newRow("apostrophe") << QByteArray("%it's%") << QByteArray("it's") << true
                                << QByteArray("it's");
    QTest::newRow("underscore is one character")
        << QByteArray("%a_c%") << "a" + kXing.left(2) + "c" << true << QByteArray();
    QTest::newRow("underscore is not two")
        << QByteArray("%a_c%") << QByteArray("a12c") << false << QByteArray();
    QTest::newRow("percent inside")
        << QByteArray("%a%c%") << QByteArray("abbbc") << true << QByteArray();
    // '_' is also a trail byte: after a lead byte it is half of a character.
    QTest::newRow("underscore as trail byte")
        << QByteArray("%\x81_%") << QByteArray("x\x81_") << true << QByteArray("\x81_");
    QTest::newRow("trail underscore is no wildcard")
        << QByteArray("%\x81_%") << QByteArray("x\x81y") << false << QByteArray("\x81_");
}

void TestByteSearch::like() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, title);
    QFETCH(bool, matches);
    QFETCH(QByteArray, contained);
    const LikeMatcher matcher(pattern);
    QCOMPARE(matcher.matches(title), matches);
    QCOMPARE(matcher.containedText().toByteArray(), contained);
}

void TestByteSearch::likeAgreesWithStatement() {
    // The quick path gives what the table's own LIKE gives.
    QRandomGenerator rng(11);
    for (int round = 0; round < 3000; ++round) {
        const QByteArray title = trapBytes(rng, rng.bounded(0, 40));
        const QByteArray pattern = LikeMatcher::containsPattern(trapBytes(rng, rng.bounded(1, 4)));
        QCOMPARE(LikeMatcher(pattern).matches(title), library::Statement::like(title, pattern));
    }
}

QTEST_APPLESS_MAIN(TestByteSearch)
#include "tst_byte_search.moc"
