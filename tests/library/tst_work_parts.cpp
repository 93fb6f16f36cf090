#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "library/error.h"
#include "library/work_parts.h"

using namespace library;

class TestWorkParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsEveryPartOnce_data();
    void runsEveryPartOnce();
    void rethrowsLowestPartsError();
    void sizesPartsByWork();
    void runsEveryPieceOnce_data();
    void runsEveryPieceOnce();
    void rethrowsLowestPiecesError();
    void keepsGoingWhileAnotherJobRuns();
};

void TestWorkParts::runsEveryPartOnce_data() {
    QTest::addColumn<int>("parts");
    QTest::newRow("none") << 0;
    QTest::newRow("one, on the calling thread") << 1;
    QTest::newRow("several") << 7;
}

void TestWorkParts::runsEveryPartOnce() {
    QFETCH(int, parts);
    std::vector<std::atomic<int>> runs(size_t(qMax(parts, 1)));
    std::atomic<int> onCaller = 0;
    const std::thread::id caller = std::this_thread::get_id();
    runWorkParts(parts, [&](int part) {
        ++runs[size_t(part)];
        if (std::this_thread::get_id() == caller) ++onCaller;
    });
    for (int part = 0; part < parts; ++part) QCOMPARE(runs[size_t(part)].load(), 1);
    // The first part runs on the calling thread; the others beside it.
    QCOMPARE(onCaller.load(), parts > 0 ? 1 : 0);
}

// The other parts still run to their end, and the error the caller sees is
// the one of the earliest part: the one a pass in order would have met first.
void TestWorkParts::rethrowsLowestPartsError() {
    std::atomic<int> finished = 0;
    QString seen;
    try {
        runWorkParts(6, [&](int part) {
            if (part == 2 || part == 4) throw Error(QStringLiteral("part %1").arg(part));
            ++finished;
        });
    } catch (const Error& error) {
        seen = error.text();
    }
    QCOMPARE(seen, QStringLiteral("part 2"));
    QCOMPARE(finished.load(), 4);
}

void TestWorkParts::sizesPartsByWork() {
    QCOMPARE(workPartsFor(0), 1);
    QCOMPARE(workPartsFor(64 * 1024), 1);
    const int many = workPartsFor(qint64(1) << 40);
    QVERIFY(many >= 1 && many <= qMax(1, int(std::thread::hardware_concurrency())));
    QVERIFY(workPartsFor(qint64(1) << 30) <= many);
}

void TestWorkParts::runsEveryPieceOnce_data() {
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("threads");
    QTest::newRow("none") << 0 << 4;
    QTest::newRow("one thread for many pieces") << 9 << 1;
    QTest::newRow("more pieces than threads") << 40 << 5;
    QTest::newRow("more threads than pieces") << 3 << 8;
}

// Every piece runs once; a thread number is never used by two pieces at
// once (what a thread keeps by its number is its own) and stays below the
// number of threads asked for.
void TestWorkParts::runsEveryPieceOnce() {
    QFETCH(int, pieces);
    QFETCH(int, threads);
    std::vector<std::atomic<int>> runs(size_t(qMax(pieces, 1)));
    std::vector<std::atomic<int>> busy(size_t(qMax(threads, 1)));
    std::atomic<int> overlaps = 0;
    std::atomic<int> badThread = 0;
    runWorkPieces(pieces, threads, [&](int piece, int thread) {
        if (thread < 0 || thread >= threads) {
            ++badThread;
            return;
        }
        if (busy[size_t(thread)]++ != 0) ++overlaps;
        ++runs[size_t(piece)];
        std::this_thread::yield();
        --busy[size_t(thread)];
    });
    for (int piece = 0; piece < pieces; ++piece) QCOMPARE(runs[size_t(piece)].load(), 1);
    QCOMPARE(overlaps.load(), 0);
    QCOMPARE(badThread.load(), 0);
}

// As with parts: every other piece still runs, and the caller sees the
// error of the lowest piece that failed, whichever thread met it and when.
void TestWorkParts::rethrowsLowestPiecesError() {
    std::atomic<int> finished = 0;
    QString seen;
    try {
        runWorkPieces(30, 4, [&](int piece, int) {
            // The later failure is met first.
            if (piece == 25) throw Error(QStringLiteral("piece 25"));
            if (piece == 11) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                throw Error(QStringLiteral("piece 11"));
            }
            ++finished;
        });
    } catch (const Error& error) {
        seen = error.text();
    }
    QCOMPARE(seen, QStringLiteral("piece 11"));
    QCOMPARE(finished.load(), 28);
}

// A job started while another holds the threads still runs every part, on
// the threads it can have and its caller's.
void TestWorkParts::keepsGoingWhileAnotherJobRuns() {
    std::atomic<bool> release = false;
    std::atomic<int> outerRuns = 0;
    std::vector<std::atomic<int>> innerRuns(16);
    std::thread other([&] {
        runWorkParts(8, [&](int) {
            ++outerRuns;
            while (!release) std::this_thread::yield();
        });
    });
    // Wait until the other job holds what it could get.
    while (outerRuns == 0) std::this_thread::yield();
    runWorkParts(16, [&](int part) { ++innerRuns[size_t(part)]; });
    release = true;
    other.join();
    for (int part = 0; part < 16; ++part) QCOMPARE(innerRuns[size_t(part)].load(), 1);
    QCOMPARE(outerRuns.load(), 8);
}

QTEST_GUILESS_MAIN(TestWorkParts)
#include "tst_work_parts.moc"
