#include "print/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace print {

namespace {

PrintDialog::Presenter& presenterSlot() {
    static PrintDialog::Presenter presenter;
    return presenter;
}

// The page range the dialog offers; "all pages" prints to the document's end.
constexpr int kMinPage = 1;
constexpr int kMaxPage = 9999;

}  // namespace

bool PrintDialog::execute(QPrinter& printer, QWidget* parent) {
    if (const Presenter& presenter = presenterSlot()) return presenter(printer, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // Pages, not a selection: the whole page is what gets printed.
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(kMinPage, kMaxPage);
    return dialog.exec() == QDialog::Accepted;
}

void PrintDialog::setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

}  // namespace print
