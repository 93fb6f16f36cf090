#include "app/clock_status.h"

#include <QDate>
#include <QEvent>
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
    return QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
}

void ClockStatus::refresh() {
    const QString today = todayText();
    // Assigning the same text still relayouts the label; skip it.
    if (today == text()) return;
    setText(today);
    fitText();
}

void ClockStatus::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitText();
}

void ClockStatus::showEvent(QShowEvent* event) {
    fitText();
    QLabel::showEvent(event);
}

// The pane keeps its set width; a long date in some languages' long format
// does not fit it, and then the pane widens to show the whole date rather
// than cut it off.
void ClockStatus::fitText() {
    const int needed = fontMetrics().horizontalAdvance(text()) + 2 * (margin() + kTextPadding);
    if (needed > maximumWidth()) setFixedWidth(needed);
}

}  // namespace app
