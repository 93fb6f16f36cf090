#pragma once

#include <QLabel>
#include <QTimer>

namespace app {

// A status pane showing today's date in the system's long date format,
// centred, kept current by a short refresh interval.
class ClockStatus : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)

public:
    explicit ClockStatus(QWidget* parent = nullptr);

    int interval() const { return m_timer.interval(); }
    void setInterval(int milliseconds);

    static QString todayText();

public Q_SLOTS:
    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kTextPadding = 3;

    void fitText();

    QTimer m_timer;
};

}  // namespace app
