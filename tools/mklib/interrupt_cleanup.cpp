/*
 * Deletes the registered staging folder when SIGINT or SIGTERM arrives, then lets the signal end
 * the program. watch() copies the path into a static buffer and sets the flag last; the handler
 * reads both and calls removeTree(), which works with bare system calls. A Deferral blocks both
 * signals on the calling thread, which keeps the handler there from seeing a half-copied path.
 */
#include "tools/mklib/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace mklib {

namespace {

// A plain static array, so that the handler needs no heap object; the extra byte holds the
// terminator.
char g_folder[PATH_MAX + 1];
volatile sig_atomic_t g_watching = 0;

// The records getdents64 fills in; readdir() may allocate, which a signal
// handler must not.
struct DirEntry {
    // The fields must match the kernel's record layout. `name` runs on past its one declared byte,
    // and `length` leads to the next record.
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Each level holds an open descriptor and a 2048-byte buffer on the stack, so the depth is
// bounded.
constexpr int kDeepest = 64;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the open folder `folder`; true when nothing stayed.
bool removeContents(int folder, int depth) {
    if (depth > kDeepest) return false;
    for (;;) {
        bool removed = false;
        bool stayed = false;
        ::lseek(folder, 0, SEEK_SET);
        alignas(8) char buffer[2048];
        for (;;) {
            const long read = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (read <= 0) break;
            for (long at = 0; at < read;) {
                const auto* entry = reinterpret_cast<const DirEntry*>(buffer + at);
                at += entry->length;
                if (isDotOrDotDot(entry->name)) continue;
                // Tried as a file first. A link goes by itself, its target untouched; a folder
                // fails here and is opened below.
                if (::unlinkat(folder, entry->name, 0) == 0) {
                    removed = true;
                    continue;
                }
                const int child =
                    ::openat(folder, entry->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) {
                    removeContents(child, depth + 1);
                    ::close(child);
                }
                // The result of the nested call is not needed: a folder that still holds something
                // cannot be removed here and counts as stayed.
                if (::unlinkat(folder, entry->name, AT_REMOVEDIR) == 0)
                    removed = true;
                else
                    stayed = true;
            }
        }
        // Entries removed while the folder is read may hide others from
        // that reading; another pass finds them.
        if (!removed) return !stayed;
    }
}

void onSignal(int signal) {
    if (g_watching) InterruptCleanup::removeTree(g_folder);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

sigset_t bothSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void InterruptCleanup::install() {
    struct sigaction action {};
    action.sa_handler = &onSignal;
    // Both signals wait while the handler runs, so a second Ctrl+C does not cut the removal short.
    // The signal raised at its end is delivered once the handler returns, by then with the default
    // action.
    action.sa_mask = bothSignals();
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void InterruptCleanup::watch(const QByteArray& nativeFolder) {
    const Deferral deferral;
    if (nativeFolder.size() > PATH_MAX) return;
    std::memcpy(g_folder, nativeFolder.constData(), size_t(nativeFolder.size()));
    g_folder[nativeFolder.size()] = '\0';
    g_watching = 1;
}

void InterruptCleanup::forget() { g_watching = 0; }

// The former mask is kept and put back, so a Deferral inside another one, as in watch(), does not
// release the signals early.
InterruptCleanup::Deferral::Deferral() {
    const sigset_t set = bothSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

InterruptCleanup::Deferral::~Deferral() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

bool InterruptCleanup::removeTree(const char* nativeFolder) {
    const int folder = ::open(nativeFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    const bool emptied = removeContents(folder, 0);
    ::close(folder);
    return emptied && ::rmdir(nativeFolder) == 0;
}

}  // namespace mklib
