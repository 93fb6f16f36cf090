#include "app/window_accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace app {

namespace {

QAccessibleInterface* mainWindowFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("app::TMain"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    // The status bar is a plain frame, which assistive tools would take for
    // a window of its own; its text panes are read as text.
    if (className == QLatin1String("QFrame") && object->objectName() == QLatin1String("StsMain"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    if (className == QLatin1String("app::MarqueeStatus") ||
        className == QLatin1String("app::GlyphStatus"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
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
