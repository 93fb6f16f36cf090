/*
 * Puts an error text, or the exception being handled, in front of the reader; both routes end in
 * show, which passes the text through messageText first.
 */
#include "app/error_display.h"

#include <exception>

#include "app/message_box.h"
#include "library/error.h"

namespace app {

QString ErrorDisplay::messageText(const QString& errorText) {
    // Letters sort after the full stop, so "Not found" gains one, while "Done." and "Failed!" stay
    // as they are. The empty check comes first because back() needs a character.
    if (!errorText.isEmpty() && errorText.back() > QLatin1Char('.'))
        return errorText + QLatin1Char('.');
    return errorText;
}

void ErrorDisplay::show(QWidget* parent, const QString& errorText) {
    MessageBox::error(parent, messageText(errorText));
}

void ErrorDisplay::showCurrentException(QWidget* parent) {
    try {
        // Throws the current exception again to sort it by type; with none being handled this
        // would end the program.
        throw;
    } catch (const library::Error& error) {
        show(parent, error.text());
    } catch (const std::exception& error) {
        show(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        // Nothing of ours throws anything else; the reader still learns that the step failed.
        show(parent, QStringLiteral("Unknown error"));
    }
}

}  // namespace app
