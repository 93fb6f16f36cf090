/*
 * Pins down how library::Gbk turns bytes into text and back, and how it searches and replaces in
 * raw GBK bytes. Table-driven tests fetch one row at a time and compare a single result, while the
 * round trip loops over the whole two-byte code range instead. The search and replace rows rest on
 * one idea: bytes are paired up from the start of the text, because a trail byte may have the
 * value of an ASCII letter or a backslash. The tests share no state, so their order does not
 * matter.
 */
#include <QTest>

#include "library/gbk.h"

using library::Gbk;

// Qt Test finds the private slots by name: a slot ending in _data fills the table, then the slot
// without the suffix runs once for each row. Renaming one of the two without the other breaks that
// link.
class TestGbk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void encodes_data();
    void encodes();
    void roundTripsEveryCode();
    void leadBytes_data();
    void leadBytes();
    void findsAtCharacterBoundaries_data();
    void findsAtCharacterBoundaries();
    void replacesAtCharacterBoundaries_data();
    void replacesAtCharacterBoundaries();
};

void TestGbk::decodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArrayLiteral("TOC1.DB") << QStringLiteral("TOC1.DB");
    QTest::newRow("chinese") << QByteArrayLiteral("\xB9\xE2\xC5\xCC\x53\x4A\x4B")
                             << QStringLiteral(u"光盘SJK");
    QTest::newRow("trail byte is a letter")
        << QByteArrayLiteral("\xB1\x73x") << QStringLiteral(u"眘x");
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one: "\xFFb" would be read as a single escape.
    QTest::newRow("invalid byte") << QByteArrayLiteral(
                                         "a\xFF"
                                         "b")
                                  << QStringLiteral(u"a\uFFFDb");
    // A lead byte at the very end must not vanish.
    QTest::newRow("truncated at end") << QByteArrayLiteral("A\x81") << QStringLiteral(u"A\uFFFD");
    // The quote is 0x22, below the lowest trail byte 0x40, so it cannot complete the pair. Only
    // the lead byte becomes U+FFFD and the quote is decoded on its own.
    QTest::newRow("lead before ascii")
        << QByteArrayLiteral("\x81\"x") << QStringLiteral(u"\uFFFD\"x");
    // D7 37 starts a four-byte GB18030 form, which is no GBK: the digit stays.
    QTest::newRow("lead before a digit at end")
        << QByteArrayLiteral("\xD7\x37") << QStringLiteral(u"\uFFFD7");
    QTest::newRow("lead before a digit mid-text")
        << QByteArrayLiteral("\xD7\x37x") << QStringLiteral(u"\uFFFD7x");
    // B9 E2 is taken as a pair first, which leaves D7 as a lead byte with nothing after it.
    QTest::newRow("lead at end after a character")
        << QByteArrayLiteral("\xB9\xE2\xD7") << QStringLiteral(u"\u5149\uFFFD");
    QTest::newRow("euro sign") << QByteArrayLiteral("\xA2\xE3") << QStringLiteral(u"\u20AC");
    // The explicit length of 3 carries the NUL into both values; without it the byte array would
    // end after 'a'.
    QTest::newRow("embedded nul") << QByteArray("a\0b", 3) << QStringView(u"a\0b", 3).toString();
}

void TestGbk::decodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Gbk::fromGbk(bytes), text);
}

void TestGbk::encodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");

    QTest::newRow("empty") << QString() << QByteArray() << true;
    QTest::newRow("ascii") << QStringLiteral("images") << QByteArrayLiteral("images") << true;
    QTest::newRow("chinese") << QStringLiteral(u"多媒体目录.TXT")
                             << QByteArrayLiteral(
                                    "\xB6\xE0\xC3\xBD\xCC\xE5\xC4\xBF\xC2\xBC\x2E\x54\x58\x54")
                             << true;
    // The emoji takes two UTF-16 units but gives a single '?', so replacement goes by code point.
    QTest::newRow("no gbk form") << QStringLiteral(u"a\U0001F600") << QByteArrayLiteral("a?")
                                 << false;
    QTest::newRow("euro sign") << QStringLiteral(u"C:\\\u20AC\\")
                               << QByteArrayLiteral("C:\\\xA2\xE3\\") << true;
    QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) << QByteArrayLiteral("?") << false;
}

void TestGbk::encodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // Starting from the opposite of the expected value makes the flag comparison fail if toGbk
    // leaves the flag untouched.
    bool encoded = !ok;
    QCOMPARE(Gbk::toGbk(text, &encoded), bytes);
    QCOMPARE(encoded, ok);
    // Rows with a loss are left out, since a '?' cannot be turned back into the character it
    // replaced.
    if (ok) QCOMPARE(Gbk::fromGbk(bytes), text);
}

// Every two-byte code decodes to a character of its own that encodes back
// to the same two bytes.
void TestGbk::roundTripsEveryCode() {
    int codes = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // 0x7F is the one gap in the trail range: 0x40 to 0xFE is 191 values, less this one is
            // 190.
            if (trail == 0x7F) continue;
            const char pair[] = {char(lead), char(trail)};
            const QByteArray code(pair, 2);
            const QString text = Gbk::fromGbk(code);
            // A size of 1 rules out a pair that was decoded as two separate characters, and also a
            // result outside the Basic Multilingual Plane.
            QVERIFY2(text.size() == 1 && text[0] != QChar::ReplacementCharacter,
                     code.toHex().constData());
            bool ok = false;
            // If two codes decoded to the same character, at least one of them would come back as
            // the other and fail here.
            QVERIFY2(Gbk::toGbk(text, &ok) == code && ok, code.toHex().constData());
            ++codes;
        }
    }
    // 0x81 to 0xFE is 126 lead bytes, so the loops must visit 126 * 190 = 23940 codes. The count
    // catches a changed loop bound that would quietly test fewer.
    QCOMPARE(codes, 126 * 190);
}

void TestGbk::leadBytes_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("lead");
    QTest::addColumn<bool>("trail");

    QTest::newRow("0x3F") << 0x3F << false << false;
    QTest::newRow("0x40") << 0x40 << false << true;
    QTest::newRow("0x5C backslash") << 0x5C << false << true;
    QTest::newRow("0x7F") << 0x7F << false << false;
    // The two ranges start apart: 0x80 can end a character but cannot begin one, while 0x81 can do
    // both.
    QTest::newRow("0x80") << 0x80 << false << true;
    QTest::newRow("0x81") << 0x81 << true << true;
    QTest::newRow("0xFE") << 0xFE << true << true;
    QTest::newRow("0xFF") << 0xFF << false << false;
}

void TestGbk::leadBytes() {
    QFETCH(int, byte);
    QFETCH(bool, lead);
    QFETCH(bool, trail);
    QCOMPARE(Gbk::isLeadByte(uchar(byte)), lead);
    QCOMPARE(Gbk::isTrailByte(uchar(byte)), trail);
}

void TestGbk::findsAtCharacterBoundaries_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("index");

    QTest::newRow("ascii") << QByteArrayLiteral("a src=") << QByteArrayLiteral("src") << 0 << 2;
    QTest::newRow("absent") << QByteArrayLiteral("abc") << QByteArrayLiteral("x") << 0 << -1;
    // 0xB1 0x73 is one character; the 's' after the lead byte is its trail.
    QTest::newRow("inside a character only")
        << QByteArrayLiteral("\xB1src") << QByteArrayLiteral("src") << 0 << -1;
    // B1 73 takes bytes 0 and 1, then 'r', 'c' and the blank take 2 to 4, so the first real "src"
    // starts at 5.
    QTest::newRow("inside a character, then real")
        << QByteArrayLiteral("\xB1src src") << QByteArrayLiteral("src") << 0 << 5;
    QTest::newRow("after a character")
        << QByteArrayLiteral("\xB1\xB1src") << QByteArrayLiteral("src") << 0 << 2;
    // Pairs are walked from the start: the second 0xB1 is a trail, so the
    // third byte starts a character.
    QTest::newRow("lead-like trail")
        << QByteArrayLiteral("\xB1\xB1\xB1s") << QByteArrayLiteral("\xB1s") << 0 << 2;
    QTest::newRow("backslash trail")
        << QByteArrayLiteral("\x81\x5C\\") << QByteArrayLiteral("\\") << 0 << 2;
    // 0x81 finds no valid trail byte and counts as one byte, so the quote at index 1 is still a
    // character start.
    QTest::newRow("lead without trail")
        << QByteArrayLiteral("\x81\"x") << QByteArrayLiteral("\"") << 0 << 1;
    QTest::newRow("chinese needle")
        << QByteArrayLiteral("ab\xC8\xED\xBC\xFE") << QByteArrayLiteral("\xBC\xFE") << 0 << 4;
    // The text pairs up as C8 BC and FE ED. The needle BC FE occurs at byte 1, but straddles the
    // two characters.
    QTest::newRow("chinese needle across characters")
        << QByteArrayLiteral("\xC8\xBC\xFE\xED") << QByteArrayLiteral("\xBC\xFE") << 0 << -1;
    QTest::newRow("from skips earlier")
        << QByteArrayLiteral("src src") << QByteArrayLiteral("src") << 1 << 4;
    // Offset 1 is the trail byte of B1 73. Pairing from the offset itself would report 1; pairing
    // from the start of the text skips to the 's' at 4.
    QTest::newRow("from inside a character")
        << QByteArrayLiteral("\xB1sx s") << QByteArrayLiteral("s") << 1 << 4;
    QTest::newRow("from at match") << QByteArrayLiteral("ab") << QByteArrayLiteral("b") << 1 << 1;
    // A start beyond the two bytes of the text is allowed and simply finds nothing.
    QTest::newRow("from past end") << QByteArrayLiteral("ab") << QByteArrayLiteral("b") << 3 << -1;
    QTest::newRow("needle at end")
        << QByteArrayLiteral("\xB1\x73s") << QByteArrayLiteral("s") << 0 << 2;
}

void TestGbk::findsAtCharacterBoundaries() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(int, from);
    QFETCH(int, index);
    QCOMPARE(Gbk::indexOfGbk(haystack, needle, from), qsizetype(index));
    // containsGbk takes no start offset, so it can only be held against rows that search from 0.
    if (from == 0) QCOMPARE(Gbk::containsGbk(haystack, needle), index >= 0);
}

void TestGbk::replacesAtCharacterBoundaries_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("none") << QByteArrayLiteral("abc") << QByteArrayLiteral("x")
                          << QByteArrayLiteral("y") << QByteArrayLiteral("abc");
    QTest::newRow("every one") << QByteArrayLiteral("a-b-c") << QByteArrayLiteral("-")
                               << QByteArrayLiteral("+-") << QByteArrayLiteral("a+-b+-c");
    // A match uses up its bytes: "aa" at 0 becomes "b", and the search goes on at the last 'a',
    // which is too short to match.
    QTest::newRow("no overlap") << QByteArrayLiteral("aaa") << QByteArrayLiteral("aa")
                                << QByteArrayLiteral("b") << QByteArrayLiteral("ba");
    QTest::newRow("inserted text not searched again")
        << QByteArrayLiteral("xx") << QByteArrayLiteral("x") << QByteArrayLiteral("xx")
        << QByteArrayLiteral("xxxx");
    QTest::newRow("skips trail bytes") << QByteArrayLiteral("\xB1s s") << QByteArrayLiteral("s")
                                       << QByteArrayLiteral("S") << QByteArrayLiteral("\xB1s S");
    QTest::newRow("at both ends") << QByteArrayLiteral("s\xB1\xB1s") << QByteArrayLiteral("s")
                                  << QByteArrayLiteral("[s]")
                                  << QByteArrayLiteral("[s]\xB1\xB1[s]");
}

void TestGbk::replacesAtCharacterBoundaries() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, result);
    QCOMPARE(Gbk::replaceAll(text, needle, replacement), result);
}

// No application object is created, so the tests here must not depend on one.
QTEST_APPLESS_MAIN(TestGbk)
#include "tst_gbk.moc"
