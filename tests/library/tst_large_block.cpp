/*
 * Checks a byte buffer that takes small sizes from the heap and large ones from a memory mapping,
 * as the row names put it. One test fills and reads back blocks of sizes on both sides of 8 MiB;
 * the other moves a block twice and checks that the same memory changes hands.
 */
#include <QTest>
#include <cstring>
#include <utility>

#include "library/large_block.h"

using namespace library;

class TestLargeBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsWhatIsWritten_data();
    void holdsWhatIsWritten();
    void movesItsBytes();
};

void TestLargeBlock::holdsWhatIsWritten_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("small, from the heap") << qsizetype(1000);
    // One byte under 8 MiB, so this row is excluded from the alignment check at the end of the
    // test.
    QTest::newRow("just below a mapping of its own") << qsizetype(8 * 1024 * 1024 - 1);
    QTest::newRow("mapped, not a whole number of huge pages") << qsizetype(9 * 1024 * 1024 + 17);
    QTest::newRow("mapped, whole huge pages") << qsizetype(10 * 1024 * 1024);
}

// Every byte of the block can be written and read back, the last included;
// a mapped block starts on a huge page.
void TestLargeBlock::holdsWhatIsWritten() {
    QFETCH(qsizetype, size);
    LargeBlock block(size);
    QCOMPARE(block.size(), size);
    QCOMPARE(block.isEmpty(), size == 0);
    QCOMPARE(block.view().size(), size);
    // An empty block has no last byte, so the index size - 1 and the call to back() below would be
    // out of range.
    if (size == 0) return;
    // A step just under 4096 touches each 4 KiB page at least once without writing each byte.
    for (qsizetype i = 0; i < size; i += 4093) block.data()[i] = char(i % 251);
    block.data()[size - 1] = 'z';
    // The bound i + 1 < size leaves out the last byte, which now holds 'z' and not the pattern.
    for (qsizetype i = 0; i + 1 < size; i += 4093) QCOMPARE(block.constData()[i], char(i % 251));
    QCOMPARE(block.view().back(), 'z');
    if (size >= 8 * 1024 * 1024) QCOMPARE(quintptr(block.data()) % (2 * 1024 * 1024), quintptr(0));
}

void TestLargeBlock::movesItsBytes() {
    // One size lies on each side of the 8 MiB limit, so both kinds of storage are moved.
    for (const qsizetype size : {qsizetype(64), qsizetype(9 * 1024 * 1024)}) {
        LargeBlock first(size);
        std::memset(first.data(), 'q', size_t(size));
        // Compared as addresses: the bytes are not a string.
        const void* const bytes = first.data();
        LargeBlock second(std::move(first));
        QCOMPARE(static_cast<const void*>(second.data()), bytes);
        QCOMPARE(second.size(), size);
        QVERIFY(first.isEmpty());
        // The target already owns 16 bytes, so the assignment has to replace existing storage and
        // not just fill an empty block.
        LargeBlock third(16);
        third = std::move(second);
        QCOMPARE(static_cast<const void*>(third.constData()), bytes);
        QCOMPARE(third.view().count('q'), size);
        QVERIFY(second.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestLargeBlock)
#include "tst_large_block.moc"
