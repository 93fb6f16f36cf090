#include "app/border_separator.h"

#include <QPainter>

namespace app {

BorderSeparator::BorderSeparator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Shadow then light, one pixel each, so that the line looks cut into the panel.
void BorderSeparator::paintEvent(QPaintEvent*) {
    if (width() < 2) return;
    QPainter p(this);
    const int right = width() - 1;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(right - 1, 0, right - 1, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(right, 0, right, height() - 1);
}

}  // namespace app
