#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace print {

// The desktop's standard print dialog, asked for the printer and the page
// range. Tests take it over to answer it themselves.
class PrintDialog {
public:
    // Returns whether the reader accepted; the printer then holds the choice.
    using Presenter = std::function<bool(QPrinter& printer, QWidget* parent)>;

    static bool execute(QPrinter& printer, QWidget* parent);
    // An empty presenter restores the real dialog.
    static void setPresenter(Presenter presenter);
};

}  // namespace print
