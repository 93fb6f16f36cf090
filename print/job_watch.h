#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <ctime>
#include <functional>

#include "print/cups_queue.h"

namespace print {

// Follows a job sent to a CUPS queue until the queue has printed it or has
// not taken it, and tells the reader when nothing will come out or when the
// job waits on a stopped queue. It looks on the GUI thread's timer, one short
// question at a time, so the window stays usable meanwhile; when done it
// deletes itself.
class JobWatch : public QObject {
    Q_OBJECT
public:
    struct Report {
        // Nothing comes out: the queue did not take the job, or dropped it.
        std::function<void(const QString& text)> fail;
        // The job is kept, but waits.
        std::function<void(const QString& text)> inform;
    };

    // How often the queue is asked, and for how long the job is followed.
    static constexpr int kIntervalMs = 500;
    static constexpr int kFollowMs = 10 * 60 * 1000;

    // The job is known by its title and the time it was sent at: its id is
    // the newest of this user's jobs that match.
    JobWatch(const QString& queue, const QString& title, std::time_t sentAt, Report report,
             QObject* parent);

    // What to tell the reader before a job goes to a queue that takes none;
    // empty when it takes jobs or cannot be asked.
    static QString refusal(const QString& queue);

Q_SIGNALS:
    void done();

private:
    void look();
    void finish();

    CupsQueue m_queue;
    QString m_title;
    std::time_t m_sentAt = 0;
    int m_id = 0;
    bool m_toldWaiting = false;
    Report m_report;
    QTimer m_timer;
    QElapsedTimer m_age;
};

}  // namespace print
