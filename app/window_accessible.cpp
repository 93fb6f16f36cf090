/*
 * Gives Qt a factory that answers for the main window's class alone with an interface in the
 * Window role; null for other objects lets Qt try its remaining factories.
 */
#include "app/window_accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace app {

namespace {

QAccessibleInterface* mainWindowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("app::TMain") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

void WindowAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(mainWindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace app
