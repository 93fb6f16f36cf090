// Finding a text where a GBK character begins, and the LIKE pattern of the
// title search built on it.

#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <memory>

#include "code_path_fixture.h"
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

// Whether the text's characters from the character start p are the
// needle's, found the slow way: character by character.
bool wholeCharactersAt(const QByteArray& text, const QByteArray& needle, qsizetype p) {
    using library::Gbk;
    qsizetype t = p;
    qsizetype n = 0;
    while (n < needle.size() && t < text.size()) {
        const qsizetype length = Gbk::charLength(text, t);
        if (length != Gbk::charLength(needle, n) || text.mid(t, length) != needle.mid(n, length))
            break;
        t += length;
        n += length;
    }
    return n == needle.size();
}

// From a character start `from`, every hit in turn, walking the text
// character by character: the next search starts at the character after a
// hit.
QList<qsizetype> wholeCharacterHits(const QByteArray& text, const QByteArray& needle,
                                    qsizetype from) {
    QList<qsizetype> hits;
    for (qsizetype p = from; p < text.size(); p += library::Gbk::charLength(text, p))
        if (!needle.isEmpty() && wholeCharactersAt(text, needle, p)) hits.append(p);
    return hits;
}

// The first character start where the text's characters are the needle's.
qsizetype wholeCharacterIndex(const QByteArray& text, const QByteArray& needle) {
    for (qsizetype p = 0; p < text.size(); p += library::Gbk::charLength(text, p))
        if (wholeCharactersAt(text, needle, p)) return p;
    return -1;
}

// Text that sits at the very end of a heap block of its own size, at a
// chosen distance from a 64-byte boundary: a read past its end is caught
// by the address sanitizer, and the blocks of a vector scan start anywhere.
class ExactBuffer {
public:
    ExactBuffer(const QByteArray& text, int offset)
        : m_block(new char[size_t(text.size() + offset)]), m_offset(offset), m_size(text.size()) {
        std::memcpy(m_block.get() + offset, text.constData(), size_t(text.size()));
    }
    QByteArrayView view() const { return QByteArrayView(m_block.get() + m_offset, m_size); }

private:
    std::unique_ptr<char[]> m_block;
    int m_offset;
    qsizetype m_size;
};

QList<qsizetype> searchHits(const ByteSearch& search, QByteArrayView text, qsizetype from) {
    QList<qsizetype> hits;
    for (qsizetype hit = search.find(text, from); hit >= 0;
         hit = search.find(text, hit + library::Gbk::charLength(text, hit)))
        hits.append(hit);
    return hits;
}

// Chinese-like bytes where one pair of bytes is common across the halves of
// two characters (the halves of 的, B5 C4), with the bytes that end runs of
// lead bytes: ASCII, trail bytes that look like ASCII, 0x80, 0xFF, 0x7F.
QByteArray denseBytes(QRandomGenerator& rng, int size, int otherOneIn) {
    static const char kLeads[] = {'\xB5', '\xC4', '\xB5', '\xC4', '\xD6', '\xFE', '\x81'};
    static const char kOther[] = {'a', '@', '\x80', '\xFF', '\x7F', ' ', '\\', '\0'};
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < size; ++i)
        out += rng.bounded(otherOneIn) == 0 ? kOther[rng.bounded(int(sizeof kOther))]
                                            : kLeads[rng.bounded(int(sizeof kLeads))];
    return out;
}

}  // namespace

class TestByteSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test on each code path: a processor without AVX2 takes the
    // portable one.
    void initTestCase_data();
    void init();
    void cleanupTestCase();
    void find_data();
    void find();
    void agreesWithCharacterWalk();
    void blockEdges_data();
    void blockEdges();
    void longTextsAgreeWithCharacterWalk();
    void findBytesAgreesWithIndexOf();
    void followsLeadAgreesWithWalk();
    void like_data();
    void like();
    void likeAgreesWithStatement();
};

void TestByteSearch::initTestCase_data() { fixture::codePathRows(); }
void TestByteSearch::init() { fixture::chooseCodePath(); }
void TestByteSearch::cleanupTestCase() { fixture::restoreCodePath(); }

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
    QTest::newRow("blank after a lone lead byte")
        << QByteArray("\x81 x") << QByteArray(" x") << 0 << 1;
    QTest::newRow("even run of lead bytes") << QByteArray("x\xD6\xD0\xD0\xCE") << kXing << 0 << 3;
    QTest::newRow("odd run of lead bytes") << QByteArray("x\xD6\xD0\xCE\xC4") << kXing << 0 << -1;
    QTest::newRow("形 across the halves of two characters")
        << QByteArray("\xD6\xD0\xCE\xD0\xCE") << kXing << 0 << -1;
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

void TestByteSearch::blockEdges_data() {
    // Texts long enough for the vector scan, each searched at every distance
    // from a 64-byte boundary, so hits and traps fall on the first and last
    // position of a block, on the block before the padded tail and in it.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<qsizetype>>("hits");

    const QByteArray de = QByteArrayLiteral("\xB5\xC4");     // 的
    const QByteArray trap = QByteArrayLiteral("\xC4\xB5");   // its halves, read across
    const QByteArray zhong = QByteArrayLiteral("\xD6\xD0");  // 中
    for (const int at : {0, 1, 62, 63, 64, 65, 126, 127, 128, 190, 191, 192}) {
        // An even run of lead bytes up to the hit: it begins a character.
        QTest::newRow(qPrintable(QStringLiteral("x after a run of %1 lead bytes").arg(at)))
            << QByteArray(at, '\xD6') + "x" << QByteArray("x") << 0
            << (at % 2 == 0 ? QList<qsizetype>{at} : QList<qsizetype>{});
        QTest::newRow(qPrintable(QStringLiteral("trap after 的 x %1").arg(at)))
            << de.repeated(at) + "x" + trap << trap << 0 << QList<qsizetype>{2 * at + 1};
        QTest::newRow(qPrintable(QStringLiteral("3 bytes at %1 after ASCII").arg(at)))
            << QByteArray(at, 'a') +
                   "\xD6\xD0"
                   "a"
            << QByteArray(
                   "\xD6\xD0"
                   "a")
            << 0 << QList<qsizetype>{at};
    }
    for (const int size : {63, 64, 65, 66, 127, 128, 129, 200}) {
        // 的 after an odd run of lead bytes is its bytes read across.
        QByteArray odd = "a" + QByteArray(size - 2, '\xD6');
        if (odd.size() % 2 == 1) odd.chop(1);
        QTest::newRow(qPrintable(QStringLiteral("no hit at the end, %1").arg(size)))
            << odd + de << de << 0 << QList<qsizetype>{};
        QTest::newRow(qPrintable(QStringLiteral("hit ends the text, %1").arg(size)))
            << odd + "\xD6" + de << de << 0 << QList<qsizetype>{odd.size() + 1};
        QTest::newRow(qPrintable(QStringLiteral("hit starts the text, %1").arg(size)))
            << de + QByteArray(size, 'a') << de << 0 << QList<qsizetype>{0};
        QTest::newRow(qPrintable(QStringLiteral("lone lead needle at the end, %1").arg(size)))
            << zhong.repeated(size / 2) + "\xD6" << QByteArray("\xD6") << 0
            << QList<qsizetype>{size / 2 * 2};
    }
    // A trail byte that looks like ASCII, in every block.
    QTest::newRow("ASCII trail bytes")
        << kLeadA.repeated(100) + "a" << QByteArray("a") << 0 << QList<qsizetype>{200};
    QTest::newRow("backslash trail bytes")
        << kLeadSlash.repeated(100) + "\\\\" << QByteArray("\\\\") << 0 << QList<qsizetype>{200};
    // One lead byte repeated: every other position begins a character.
    QList<qsizetype> everyOther;
    for (qsizetype p = 0; p <= 296; p += 2) everyOther.append(p);
    QTest::newRow("lead byte repeated")
        << QByteArray(301, '\xD6') << QByteArray(4, '\xD6') << 0 << everyOther;
    QTest::newRow("lead byte repeated, from an odd start") << "a" + QByteArray(150, '\xD6') + "a"
                                                           << QByteArray(
                                                                  "\xD6\xD6"
                                                                  "a")
                                                           << 99 << QList<qsizetype>{149};
    // Many candidates in a row: the scan works out every block.
    QTest::newRow("misaligned candidates in every block, hit far on")
        << de.repeated(2000) + "a" + trap + de.repeated(100) << trap << 0 << QList<qsizetype>{4001};
    QTest::newRow("misaligned candidates, hits between")
        << de.repeated(300) + "a" + trap + de.repeated(300) + "a" + trap + de.repeated(7) << trap
        << 0 << QList<qsizetype>{601, 1204};
    QTest::newRow("from inside a long run")
        << de.repeated(300) + "a" + trap + de.repeated(300) << trap << 64 << QList<qsizetype>{601};
}

void TestByteSearch::blockEdges() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(int, from);
    QFETCH(QList<qsizetype>, hits);
    // The table is checked against the walk too, so a wrong row cannot pass.
    QCOMPARE(wholeCharacterHits(text, needle, from), hits);
    const ByteSearch search(needle);
    for (int offset = 0; offset < 64; ++offset) {
        const ExactBuffer buffer(text, offset);
        QCOMPARE(searchHits(search, buffer.view(), from), hits);
    }
}

void TestByteSearch::longTextsAgreeWithCharacterWalk() {
    // Texts of many blocks, with runs of lead bytes of every length and
    // needles of one to six bytes (often taken from the text, so they hit),
    // searched from character starts inside them, every hit in turn.
    QRandomGenerator rng(2026);
    for (int round = 0; round < 600; ++round) {
        const int size = rng.bounded(1, round % 3 == 0 ? 5000 : 700);
        const QByteArray text = denseBytes(rng, size, round % 2 == 0 ? 40 : 6);
        const int length = rng.bounded(1, 7);
        QByteArray needle = denseBytes(rng, length, 4);
        if (round % 2 == 0 && size > length) needle = text.mid(rng.bounded(size - length), length);
        qsizetype from = 0;
        for (qsizetype skip = rng.bounded(qMax(1, size / 2)); skip > 0 && from < size; --skip)
            from += library::Gbk::charLength(text, from);
        const ExactBuffer buffer(text, rng.bounded(64));
        QCOMPARE(searchHits(ByteSearch(needle), buffer.view(), from),
                 wholeCharacterHits(text, needle, from));
    }
}

void TestByteSearch::findBytesAgreesWithIndexOf() {
    // The plain byte search, for every start, hit or not, at any alignment.
    QRandomGenerator rng(5);
    for (int round = 0; round < 400; ++round) {
        const QByteArray text = denseBytes(rng, rng.bounded(1, 400), 5);
        const QByteArray needle = denseBytes(rng, rng.bounded(1, 5), 5);
        const ExactBuffer buffer(text, rng.bounded(64));
        const ByteSearch search(needle);
        for (qsizetype from = 0; from < text.size(); from += rng.bounded(1, 40))
            QCOMPARE(search.findBytes(buffer.view(), from), text.indexOf(needle, from));
    }
}

void TestByteSearch::followsLeadAgreesWithWalk() {
    // The 64 positions at once against one position after the other: a
    // position follows a lead byte that begins a character when the byte
    // before it is lead-range and does not itself follow one. Lead bytes of
    // every density, a block all of lead bytes, with and without a carry in.
    QRandomGenerator rng(64);
    for (int round = 0; round < 20000; ++round) {
        const int percent = QList<int>{0, 50, 90, 98, 100}[round % 5];
        quint64 lead = 0;
        for (int bit = 0; bit < 64; ++bit)
            if (int(rng.bounded(100)) < percent) lead |= quint64(1) << bit;
        const bool carryIn = round % 2 == 1;
        quint64 expected = 0;
        bool follows = carryIn;
        for (int bit = 0; bit < 64; ++bit) {
            if (follows) expected |= quint64(1) << bit;
            follows = (lead >> bit & 1) != 0 && !follows;
        }
        bool carry = carryIn;
        QCOMPARE(ByteSearch::followsLead(lead, carry), expected);
        QCOMPARE(carry, follows);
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
    // A failed match at the anchor's first place: the next may begin inside it.
    QTest::newRow("anchor found again inside itself")
        << QByteArray("%aa_c%") << QByteArray("aaaxc") << true << QByteArray();
    QTest::newRow("letters after the anchor in their case")
        << QByteArray("%Ti_E%") << QByteArray("Tide") << false << QByteArray();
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
