/*
 * Holds one process-wide path choice, which set() stores only after has() accepts it and current()
 * resolves against the processor on each call.
 */
#include "search/code_path.h"

#include <atomic>

namespace search {

namespace {

using Path = CodePath::Path;

bool processorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor is probed once, on the first call; later calls reuse the answer.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

std::atomic<Path> g_chosen{Path::Best};

}  // namespace

bool CodePath::has(Path path) { return path != Path::Avx2 || processorHasAvx2(); }

bool CodePath::set(Path path) {
    if (!has(path)) return false;
    g_chosen.store(path, std::memory_order_relaxed);
    return true;
}

CodePath::Path CodePath::current() {
    const Path chosen = g_chosen.load(std::memory_order_relaxed);
    // A stored Avx2 already passed has() in set(), so it needs no second test.
    if (chosen != Path::Best) return chosen;
    return processorHasAvx2() ? Path::Avx2 : Path::Portable;
}

}  // namespace search
