#pragma once

// A guard for tests of reads that must not wait for a writer: a pipe with
// none holds an open for reading until one comes.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test_support {

// Opens the pipe for writing, and so ends a read that waits for a writer,
// if the read has not come back within a few seconds. Without it a read
// that blocks would hang the test instead of failing it.
class PipeWatchdog {
public:
    explicit PipeWatchdog(const QString& pipe, int seconds = 3)
        : m_thread([this, seconds, path = QFile::encodeName(pipe)]() {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, std::chrono::seconds(seconds),
                                  [this] { return m_finished; }))
                  return;
              const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                  m_fired = true;
                  ::close(fd);
              }
          }) {}
    ~PipeWatchdog() { finish(); }

    // Whether the read had to be set free.
    bool finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable()) m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

}  // namespace test_support
