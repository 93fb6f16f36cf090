#include "app/start_up.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "app/single_instance.h"
#include "app/tabout.h"
#include "app/tmain.h"
#include "app/window_look.h"

namespace app {

namespace {

// Within a second start's patience (SingleInstance::tryHandOver).
constexpr int kListenAtTheLatestMs = 500;

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> work)
        : QObject(window), m_work(std::move(work)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            // Queued: the paint that is under way completes and reaches the
            // screen first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> work = std::move(m_work);
                    deleteLater();
                    work();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_work;
    bool m_seen = false;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> work) {
    window->installEventFilter(new FirstPaintWatch(window, std::move(work)));
}

int runReader(const library::LibraryPaths& paths, const std::function<void()>& firstPainted) {
    // A second start under the same executable name hands over to the one
    // that runs and ends without a word. The lock decides at once; the first
    // instance serves the hand-over once its window is on the screen, and a
    // second start keeps trying to reach it until then.
    SingleInstance guard(QFileInfo(QApplication::applicationFilePath()).fileName());
    if (guard.tryHandOver()) return 0;
    // Should the window not be painted soon (not exposed), it serves anyway.
    QTimer::singleShot(kListenAtTheLatestMs, &guard, [&guard] { guard.listen(); });

    WindowLook::installFontSubstitutions();
    TMain::Environment environment;
    environment.paths = paths;
    environment.hiddenPagesLater = true;
    TMain main(std::move(environment));
    QObject::connect(&guard, &SingleInstance::raiseRequested, &main,
                     [&main] { SingleInstance::raiseWindow(&main); });
    // The about box and the search pages' controls are hidden until asked
    // for, and nothing can ask before the window shows: they are made once
    // the window is on the screen, before the reader's first input is read.
    afterFirstPaint(&main, [&main, &guard, firstPainted] {
        if (firstPainted) firstPainted();
        guard.listen();
        main.buildHiddenPages();
        main.setAbout(new TAbout(&main));
    });
    main.showMaximized();
    main.activateWindow();
    return QApplication::exec();
}

}  // namespace app
