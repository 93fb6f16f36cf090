#pragma once

#include <signal.h>

#include <QByteArray>

namespace mklib {

// Ctrl+C or SIGTERM during a build removes the build's staging folder before
// the program ends, so that an interrupted build leaves nothing behind. The
// removal runs in the signal handler itself, with calls that are safe there;
// the program then ends by the signal as it would have without the handler.
class InterruptCleanup {
public:
    // Installs the handlers (the command does; tests that build in-process
    // do not).
    static void install();

    // The folder to remove when interrupted; one at a time. Until forget()
    // the folder's native path is kept in a buffer of its own.
    static void watch(const QByteArray& nativeFolder);
    static void forget();

    // Holds the two signals back while it lives: a step that must not be cut
    // in two (moving the new library in) runs inside one. A signal that
    // came meanwhile is handled when it ends.
    class Deferral {
    public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;

    private:
        sigset_t m_previous;
    };

    // Removes a folder and everything in it without following links, with
    // calls safe in a signal handler. Returns false when something stayed.
    static bool removeTree(const char* nativeFolder);
};

}  // namespace mklib
