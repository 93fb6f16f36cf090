#pragma once

#include <QString>
#include <utility>

class QWidget;

namespace app {

// The default error display: what leaves a handler is shown in an error box
// captioned with the application title, and the program goes on.
class ErrorDisplay {
public:
    // The text as the box shows it: a full stop is added when the last
    // character sorts after the full stop.
    static QString messageText(const QString& errorText);

    static void show(QWidget* parent, const QString& errorText);

    // Shows the exception being handled. Call it only inside a catch block.
    static void showCurrentException(QWidget* parent);

    // Runs f; an error that leaves it is shown. Returns whether f ran to its end.
    template <class F>
    static bool guard(QWidget* parent, F&& f) {
        try {
            std::forward<F>(f)();
            return true;
        } catch (...) {
            showCurrentException(parent);
            return false;
        }
    }
};

}  // namespace app
