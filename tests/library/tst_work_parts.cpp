#include <QTest>
#include <atomic>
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

QTEST_GUILESS_MAIN(TestWorkParts)
#include "tst_work_parts.moc"
