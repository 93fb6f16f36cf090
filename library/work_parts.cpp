#include "library/work_parts.h"

#include <QThreadPool>
#include <atomic>
#include <exception>
#include <latch>
#include <thread>
#include <vector>

namespace library {

namespace {

// Beyond this the memory bus, not the cores, sets the pace.
constexpr int kMostParts = 8;

// The threads the parts run on beside the caller's, kept between two jobs:
// starting a thread costs about as much as a part of a small job, and a
// table read runs several jobs one after the other. They end after a while
// without work, as the pool's threads do.
QThreadPool& partThreads() {
    static QThreadPool* const pool = [] {
        static QThreadPool threads;
        threads.setMaxThreadCount(kMostParts - 1);
        return &threads;
    }();
    return *pool;
}

// Runs run(0) here and run(1) .. run(helpers - 1) each on a thread of the
// pool, and returns once all have ended: the number of them that found no
// thread (the pool is busy with another caller's job), the highest ones,
// which did not run.
int runOnHelpers(int helpers, const std::function<void(int helper)>& run) {
    if (helpers <= 0) return 0;
    std::latch done(helpers - 1);
    int started = 1;
    for (; started < helpers; ++started) {
        if (!partThreads().tryStart([&run, &done, started] {
                run(started);
                done.count_down();
            }))
            break;
    }
    done.count_down(helpers - started);
    run(0);
    done.wait();
    return helpers - started;
}

}  // namespace

int workPartsFor(qint64 bytes, qint64 bytesPerPart) {
    const int processors = qMax(1, int(std::thread::hardware_concurrency()));
    const qint64 wanted = bytes / qMax(bytesPerPart, qint64(1));
    return int(qBound(qint64(1), wanted, qint64(qMin(processors, kMostParts))));
}

void runWorkParts(int parts, const std::function<void(int part)>& work) {
    std::vector<std::exception_ptr> failures(size_t(qMax(parts, 1)));
    const auto runPart = [&](int part) {
        try {
            work(part);
        } catch (...) {
            failures[size_t(part)] = std::current_exception();
        }
    };
    // A part whose thread cannot be had runs here, after the others.
    const int missing = runOnHelpers(parts, runPart);
    for (int part = parts - missing; part < parts; ++part) runPart(part);
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

void runWorkPieces(int pieces, int threads,
                   const std::function<void(int piece, int thread)>& work) {
    std::vector<std::exception_ptr> failures(size_t(qMax(pieces, 1)));
    // Each thread takes the next piece nobody has taken yet, so that a
    // thread slowed by the rest of the system does less of the work; one
    // that cannot be had leaves its pieces to the others.
    std::atomic<int> next = 0;
    const auto runPieces = [&](int thread) {
        for (int piece = next++; piece < pieces; piece = next++) {
            try {
                work(piece, thread);
            } catch (...) {
                failures[size_t(piece)] = std::current_exception();
            }
        }
    };
    runOnHelpers(qBound(1, threads, qMax(pieces, 1)), runPieces);
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace library
