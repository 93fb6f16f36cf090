#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace app {

// Every modal message box of the program goes through here, so that the
// boxes look alike and tests can take them over instead of blocking.
class MessageBox {
public:
    // Shows a box and returns the button chosen. Tests install one; without
    // one a real QMessageBox is shown.
    using Presenter = std::function<QMessageBox::StandardButton(
        QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons)>;

    // A plain box captioned with the application title, with an OK button.
    static void information(QWidget* parent, const QString& text);
    // Captioned "Warning", buttons "OK" and "Cancel". Returns QMessageBox::Ok
    // when the reader chose OK, QMessageBox::Cancel otherwise (closing the box included).
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& text);
    // An error icon, captioned with the application title, with an OK button;
    // the text is shown as given.
    static void error(QWidget* parent, const QString& text);

    // An empty presenter restores the real boxes.
    static void setPresenter(Presenter presenter);

private:
    static QMessageBox::StandardButton present(QWidget* parent, const QString& title,
                                               const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons);
};

}  // namespace app
