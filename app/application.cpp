#include "app/application.h"

#include <QWidget>

#include "app/application_title.h"
#include "app/error_display.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Not the display name: Qt would append that to every window caption.
    setApplicationName(QString::fromLatin1(kApplicationTitle));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The box goes over the window the event was for, unless that one is
        // hidden (a measuring viewer, say): then over the active window.
        QWidget* parent = nullptr;
        if (receiver != nullptr && receiver->isWidgetType())
            parent = static_cast<QWidget*>(receiver)->window();
        if (parent == nullptr || !parent->isVisible()) parent = QApplication::activeWindow();
        ErrorDisplay::showCurrentException(parent);
        return false;
    }
}

}  // namespace app
