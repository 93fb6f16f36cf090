#pragma once

#include <QString>
#include <QStringList>
#include <ctime>
#include <memory>
#include <optional>

namespace print {

// One print queue of the CUPS scheduler, asked through libcups: whether it
// takes jobs, and what became of a job sent to it. Qt's print layer sends
// jobs but tells nothing of either. Every question is one short request to
// the scheduler, bounded by a time-out, so that a scheduler that does not
// answer holds the window for seconds, not for good.
class CupsQueue {
public:
    struct State {
        bool found = false;  // false as well when the scheduler cannot be asked
        bool accepting = false;
        bool stopped = false;
        // The queue's own reason, as its administrator or its driver gave it.
        QString message;
    };

    struct Job {
        enum Stage { Unknown, Pending, Held, Processing, Stopped, Cancelled, Aborted, Completed };
        int id = 0;
        Stage stage = Unknown;
        // What the queue last said about the job, or its state's reasons.
        QString message;
    };

    // The name as Qt's printer names it; an instance ("queue/instance")
    // stands for its queue.
    explicit CupsQueue(const QString& name);
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    const QString& name() const { return m_name; }
    State state() const;
    // The newest job of this user on the queue with that title, created at
    // or after since; 0 when there is none, nothing when the scheduler
    // cannot be asked.
    std::optional<int> newestJob(const QString& title, std::time_t since) const;
    // Stage Unknown when the scheduler does not know the job (any more).
    Job job(int id) const;

private:
    class Connection;
    QString m_name;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace print
