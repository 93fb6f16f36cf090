#include "print/job_watch.h"

namespace print {

namespace {

QString because(const QString& reason) {
    return reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
}

}  // namespace

QString JobWatch::refusal(const QString& queue) {
    const CupsQueue cups(queue);
    const CupsQueue::State state = cups.state();
    if (!state.found || state.accepting) return {};
    return QStringLiteral("Printer %1 is not accepting jobs").arg(cups.name()) +
           because(state.message);
}

JobWatch::JobWatch(const QString& queue, const QString& title, std::time_t sentAt, Report report,
                   QObject* parent)
    : QObject(parent),
      m_queue(queue),
      m_title(title),
      m_sentAt(sentAt),
      m_report(std::move(report)) {
    m_age.start();
    connect(&m_timer, &QTimer::timeout, this, &JobWatch::look);
    // The first look comes as soon as the command has returned.
    m_timer.start(0);
}

void JobWatch::look() {
    m_timer.setInterval(kIntervalMs);
    if (m_age.elapsed() > kFollowMs) return finish();
    const QString& name = m_queue.name();
    if (m_id == 0) {
        const std::optional<int> id = m_queue.newestJob(m_title, m_sentAt);
        if (!id) return;  // the scheduler does not answer now; ask again
        if (*id == 0) {
            // Sent, yet the queue holds no such job: it did not take it.
            if (m_report.fail)
                m_report.fail(QStringLiteral("Printer %1 did not take the job").arg(name) +
                              because(m_queue.state().message));
            return finish();
        }
        m_id = *id;
    }
    const CupsQueue::Job job = m_queue.job(m_id);
    switch (job.stage) {
        case CupsQueue::Job::Unknown:
            // Not answered now; or the job has left the scheduler's records
            // since it was seen, which it only does when done.
            return;
        case CupsQueue::Job::Pending:
        case CupsQueue::Job::Stopped: {
            if (m_toldWaiting) return;
            const CupsQueue::State queue = m_queue.state();
            if (!queue.found || !queue.stopped) return;
            m_toldWaiting = true;
            if (m_report.inform)
                m_report.inform(QStringLiteral("The job waits: printer %1 is stopped").arg(name) +
                                because(queue.message));
            return;
        }
        case CupsQueue::Job::Processing:
            return;
        case CupsQueue::Job::Held:
        case CupsQueue::Job::Completed:
            return finish();
        case CupsQueue::Job::Cancelled:
            if (m_report.fail)
                m_report.fail(QStringLiteral("The job on printer %1 was cancelled").arg(name) +
                              because(job.message));
            return finish();
        case CupsQueue::Job::Aborted:
            if (m_report.fail)
                m_report.fail(QStringLiteral("Printer %1 could not print the job").arg(name) +
                              because(job.message));
            return finish();
    }
}

void JobWatch::finish() {
    m_timer.stop();
    Q_EMIT done();
    deleteLater();
}

}  // namespace print
