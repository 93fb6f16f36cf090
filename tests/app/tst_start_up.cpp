// Work that waits for the main window's first paint.

#include <QMainWindow>
#include <QtTest>

#include "app/start_up.h"

class TestStartUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterFirstPaint();
    void waitsWhileHidden();
};

void TestStartUp::runsOnceAfterFirstPaint() {
    QMainWindow window;
    window.resize(300, 200);
    int paintsBefore = -1;
    int runs = 0;
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    // Paint events are counted on their way to the window; the filter returns false, so the window
    // still gets them and paints.
    window.installEventFilter(&counter);
    app::afterFirstPaint(&window, [&] {
        ++runs;
        paintsBefore = paints;
    });
    window.show();
    // The callback has to wait for the event loop, so it may not run inside show() itself.
    QCOMPARE(runs, 0);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    QVERIFY(paintsBefore >= 1);
    // Later paints run nothing more.
    window.repaint();
    window.update();
    // Runs the event loop so that the paint queued by update() is delivered before the count is
    // read again.
    QTest::qWait(20);
    QCOMPARE(runs, 1);
}

void TestStartUp::waitsWhileHidden() {
    QMainWindow window;
    int runs = 0;
    app::afterFirstPaint(&window, [&runs] { ++runs; });
    // Idle time in the event loop alone must not set the callback off.
    QTest::qWait(20);
    QCOMPARE(runs, 0);
    window.show();
    QTRY_COMPARE(runs, 1);
}

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
