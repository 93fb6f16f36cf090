#include "app/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <memory>

#include "app/application_title.h"
#include "app/error_display.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Not the display name: Qt would append that to every window caption.
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    // The system's language, as the desktop gives it (LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG), for Qt's dialogs and menus.
    loadQtTranslations(QLocale());
}

bool Application::loadQtTranslations(const QLocale& locale) {
    static QPointer<QTranslator> loaded;
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
    }
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    loaded = translator.release();
    QCoreApplication::installTranslator(loaded);
    // A right-to-left language's translation would mirror the window; its
    // own texts are Chinese and read left to right, whatever Qt's speak.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    return true;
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
