#pragma once

#include <QDialog>

namespace app {

// The about box: the product's picture with its title and information. It
// has no buttons; the reader closes it with its close box or Esc.
class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);
};

}  // namespace app
