#pragma once

#include <QApplication>

namespace app {

// The application object. An error that leaves an event handler ends that
// handler only: it is shown by the error display and the event loop goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace app
