#pragma once

#include <QWidget>

namespace app {

// A group separator for a toolbar row: an etched vertical line along its
// right edge and nothing else.
class BorderSeparator : public QWidget {
    Q_OBJECT

public:
    explicit BorderSeparator(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(8, 41); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
