// A job for a print queue that will not print it is reported, not lost: a
// queue that refuses jobs gets none, one that stops keeps the job and the
// reader is told it waits, and a job the queue drops after it was sent is
// reported when the queue has dropped it. Each test makes a queue of its own.

#include <QMessageBox>
#include <QtTest>

#include "print/cups_queue.h"
#include "print/job_watch.h"
#include "print/viewer_printing.h"
#include "print_fixture.h"
#include "print_queue.h"
#include "print_window.h"

namespace {

const QString kOwnQueue = QStringLiteral("QuillmereRefusal");

// Prints a page of its own to the queue through the window's print command.
struct QueuePrinting {
    explicit QueuePrinting(const QString& queue, const QString& title = QString()) {
        QString page = fixture::longPage(3, word);
        if (!title.isEmpty())
            page.replace(QStringLiteral("<head>"),
                         QStringLiteral("<head><title>%1</title>").arg(title));
        p.showPage(page);
        dialog.answer = [queue](QPrinter& printer) {
            return fixture::printToQueue(printer, 0, 0, queue);
        };
    }
    void print() { p.click("TeThemeSpeedButton26"); }
    QList<QMessageBox::Icon> icons() const {
        QList<QMessageBox::Icon> out;
        for (const auto& m : p.messages.messages) out << m.icon;
        return out;
    }
    const QString word = fixture::ownWord(QStringLiteral("Refusal"));
    fixture::Printing p;
    fixture::DialogAnswer dialog;
};

}  // namespace

class TestQueueRefusal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void queueState_data();
    void queueState();
    void unknownQueue();
    void refusingQueueGetsNoJob_data();
    void refusingQueueGetsNoJob();
    void stoppedQueueKeepsTheJobAndSaysItWaits();
    void queueThatRefusesWhileTheJobIsSent();
    void printedJobIsNotReported_data();
    void printedJobIsNotReported();

private:
    std::unique_ptr<fixture::OwnQueue> m_queue;
};

void TestQueueRefusal::init() {
    m_queue = std::make_unique<fixture::OwnQueue>(kOwnQueue);
    if (QByteArray(QTest::currentTestFunction()) == "printedJobIsNotReported") {
        // The normal path, on the queue the test command sets up.
        m_queue.reset();
        if (!fixture::queueInstalled())
            QSKIP("No QuillmerePDF print queue: scripts/test.sh sets one up");
        return;
    }
    if (!m_queue->made()) QSKIP("The print system does not let this user add a queue");
}

void TestQueueRefusal::cleanup() { m_queue.reset(); }

void TestQueueRefusal::queueState_data() {
    QTest::addColumn<QString>("command");  // empty: as made
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("message");  // empty: any
    QTest::newRow("as made") << QString() << QString() << true << false << QString();
    QTest::newRow("rejecting") << QStringLiteral("cupsreject") << QString() << false << false
                               << QStringLiteral("Rejecting Jobs");
    QTest::newRow("rejecting, with a reason")
        << QStringLiteral("cupsreject") << QStringLiteral("Out of paper") << false << false
        << QStringLiteral("Out of paper");
    QTest::newRow("stopped, with a reason")
        << QStringLiteral("cupsdisable") << QStringLiteral("Paper jam") << true << true
        << QStringLiteral("Paper jam");
}

void TestQueueRefusal::queueState() {
    QFETCH(QString, command);
    QFETCH(QString, reason);
    QFETCH(bool, accepting);
    QFETCH(bool, stopped);
    QFETCH(QString, message);
    if (!command.isEmpty()) QVERIFY(m_queue->set(command, reason));
    const print::CupsQueue::State state = print::CupsQueue(m_queue->name()).state();
    QVERIFY(state.found);
    QCOMPARE(state.accepting, accepting);
    QCOMPARE(state.stopped, stopped);
    if (!message.isEmpty()) QCOMPARE(state.message, message);
}

void TestQueueRefusal::unknownQueue() {
    QVERIFY(!print::CupsQueue(QStringLiteral("QuillmereNoSuchQueue")).state().found);
    // An instance of a queue stands for the queue.
    QVERIFY(print::CupsQueue(m_queue->name() + QStringLiteral("/copy")).state().found);
}

void TestQueueRefusal::refusingQueueGetsNoJob_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("told");
    QTest::newRow("no reason given") << QString() << QStringLiteral("Rejecting Jobs.");
    QTest::newRow("the administrator's reason")
        << QStringLiteral("Out of paper") << QStringLiteral("Out of paper.");
}

void TestQueueRefusal::refusingQueueGetsNoJob() {
    QFETCH(QString, reason);
    QFETCH(QString, told);
    QVERIFY(m_queue->set(QStringLiteral("cupsreject"), reason));
    QueuePrinting printing(m_queue->name());
    printing.print();
    QCOMPARE(printing.dialog.asked, 1);
    QCOMPARE(printing.p.messages.texts(),
             QStringList{QStringLiteral("Printer %1 is not accepting jobs: ").arg(m_queue->name()) +
                         told});
    QCOMPARE(printing.icons(), QList{QMessageBox::Critical});
    QCOMPARE(printing.p.orientation(), QPageLayout::Portrait);
    // Nothing was sent, and nothing is reported later.
    QTest::qWait(1000);
    QCOMPARE(printing.p.messages.messages.size(), 1);
    QCOMPARE(m_queue->jobs(), QList<int>());
}

void TestQueueRefusal::stoppedQueueKeepsTheJobAndSaysItWaits() {
    QVERIFY(m_queue->set(QStringLiteral("cupsdisable"), QStringLiteral("Paper jam")));
    QueuePrinting printing(m_queue->name());
    printing.print();
    // The command has returned before the queue is asked about the job: the
    // window is the reader's again at once.
    QCOMPARE(printing.p.messages.texts(), QStringList());
    const QString waits =
        QStringLiteral("The job waits: printer %1 is stopped: Paper jam").arg(m_queue->name());
    QTRY_COMPARE_WITH_TIMEOUT(printing.p.messages.texts(), QStringList{waits}, 10000);
    // A plain message, not an error: the job is not lost.
    QCOMPARE(printing.icons(), QList{QMessageBox::NoIcon});
    const QList<int> waiting = m_queue->jobs(QStringLiteral("not-completed"));
    QCOMPARE(waiting.size(), 1);
    // Still followed by its id: when it is dropped, the reader hears of it.
    QVERIFY(fixture::succeeds(QStringLiteral("cancel"),
                              {QStringLiteral("%1-%2").arg(m_queue->name()).arg(waiting.first())}));
    QTRY_COMPARE_WITH_TIMEOUT(printing.p.messages.messages.size(), 2, 10000);
    QVERIFY2(printing.p.messages.texts().last().startsWith(
                 QStringLiteral("The job on printer %1 was cancelled").arg(m_queue->name())),
             qPrintable(printing.p.messages.texts().last()));
    QCOMPARE(printing.icons().last(), QMessageBox::Critical);
}

void TestQueueRefusal::queueThatRefusesWhileTheJobIsSent() {
    QueuePrinting printing(m_queue->name());
    // The queue takes jobs when asked, and refuses them by the time the job
    // reaches it.
    print::setPageEvent(*printing.p.shown->activeViewer(), [this](QObject*, int page, bool&) {
        if (page == 1) m_queue->set(QStringLiteral("cupsreject"), QStringLiteral("Closed"));
    });
    printing.print();
    QTRY_COMPARE_WITH_TIMEOUT(
        printing.p.messages.texts(),
        QStringList{
            QStringLiteral("Printer %1 did not take the job: Closed.").arg(m_queue->name())},
        10000);
    QCOMPARE(printing.icons(), QList{QMessageBox::Critical});
    QCOMPARE(m_queue->jobs(), QList<int>());
}

void TestQueueRefusal::printedJobIsNotReported_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("jobTitle");
    QTest::newRow("untitled page") << QString() << QStringLiteral("Quillmere");
    QTest::newRow("titled page") << QStringLiteral("排序算法比较")
                                 << QStringLiteral("排序算法比较");
    // 100 characters of three bytes each: a job name holds 255 bytes.
    QTest::newRow("title longer than a job name holds")
        << QString(100, QChar(0x6392)) << QString(85, QChar(0x6392));
}

void TestQueueRefusal::printedJobIsNotReported() {
    QFETCH(QString, title);
    QFETCH(QString, jobTitle);
    QueuePrinting printing(fixture::kQueue, title);
    const std::time_t sentAt = std::time(nullptr);
    const QDateTime since = QDateTime::currentDateTime();
    printing.print();
    const QString pdf =
        fixture::waitForJobOutput(since, printing.word + QStringLiteral(" paragraph 3"));
    QVERIFY(!pdf.isEmpty());
    QFile::remove(pdf);
    // The queue knows the job by the title the command gave it.
    QVERIFY(print::CupsQueue(fixture::kQueue).newestJob(jobTitle, sentAt).value_or(0) > 0);
    // Looked at after it was printed, the job is not reported.
    QTest::qWait(2 * print::JobWatch::kIntervalMs);
    QCOMPARE(printing.p.messages.texts(), QStringList());
}

QTEST_MAIN(TestQueueRefusal)
#include "tst_queue_refusal.moc"
