/*
 * Prints each label to stderr with the milliseconds since the previous call, zero at first, if
 * QM_TRACE was set at the first call.
 */
#pragma once
#include <time.h>
#include <cstdio>
#include <cstdlib>
inline void qmTrace(const char* what) {
    static const bool on = std::getenv("QM_TRACE") != nullptr;
    if (!on) return;
    static double last = 0;
    timespec ts; clock_gettime(CLOCK_MONOTONIC, &ts);
    const double now = ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    std::fprintf(stderr, "%-24s %7.2f ms\n", what, last == 0 ? 0.0 : now - last);
    last = now;
}
