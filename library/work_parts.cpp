#include "library/work_parts.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace library {

namespace {

// Beyond this the memory bus, not the cores, sets the pace.
constexpr int kMostParts = 8;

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
    std::vector<std::thread> threads;
    threads.reserve(size_t(qMax(parts - 1, 0)));
    // A part whose thread cannot be had (the system is out of them) runs
    // here, after the first.
    int started = 1;
    try {
        for (; started < parts; ++started) threads.emplace_back(runPart, started);
    } catch (const std::system_error&) {
    }
    if (parts > 0) runPart(0);
    for (int part = started; part < parts; ++part) runPart(part);
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace library
