#include "app/message_box.h"

#include <QAbstractButton>

#include "app/application_title.h"

namespace app {

namespace {

// Built on first use, so it can be set at any point of start-up; it begins empty, which means real
// boxes.
MessageBox::Presenter& presenterSlot() {
    static MessageBox::Presenter presenter;
    return presenter;
}

}  // namespace

void MessageBox::information(QWidget* parent, const QString& text) {
    present(parent, QString::fromLatin1(kApplicationTitle), text, QMessageBox::NoIcon,
            QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::warning(QWidget* parent, const QString& text) {
    const QMessageBox::StandardButton chosen =
        present(parent, QStringLiteral("Warning"), text, QMessageBox::Warning,
                QMessageBox::Ok | QMessageBox::Cancel);
    // A presenter may return some other button; callers still get one of these two.
    return chosen == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Cancel;
}

void MessageBox::error(QWidget* parent, const QString& text) {
    present(parent, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Critical,
            QMessageBox::Ok);
}

void MessageBox::setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

QMessageBox::StandardButton MessageBox::present(QWidget* parent, const QString& title,
                                                const QString& text, QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons) {
    if (const Presenter& presenter = presenterSlot())
        return presenter(parent, title, text, icon, buttons);

    QMessageBox box(icon, title, text, buttons, parent);
    // Error texts carry paths and page text; never let them be taken for markup.
    box.setTextFormat(Qt::PlainText);
    // A confirmation's buttons are its own texts, as its caption is; the OK
    // of a plain box is the desktop's, in the desktop's language.
    if (buttons.testFlag(QMessageBox::Cancel)) {
        if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(QStringLiteral("OK"));
        if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
            cancel->setText(QStringLiteral("Cancel"));
    }
    box.setDefaultButton(QMessageBox::Ok);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace app
