#include "app/clock_status.h"

#include <QDate>
#include <QLocale>

namespace app {

ClockStatus::ClockStatus(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ClockStatus::refresh);
    m_timer.start();
    refresh();
}

void ClockStatus::setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

QString ClockStatus::todayText() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
}

void ClockStatus::refresh() {
    const QString today = todayText();
    // Assigning the same text still relayouts the label; skip it.
    if (today != text()) setText(today);
}

}  // namespace app
