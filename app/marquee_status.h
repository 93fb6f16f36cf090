#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>

namespace app {

// A status pane whose text scrolls in from the right edge, one pixel per
// step, and starts again at the right edge once it has left on the left.
class MarqueeStatus : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int scrollDelay READ scrollDelay WRITE setScrollDelay)

public:
    explicit MarqueeStatus(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Milliseconds between two steps.
    int scrollDelay() const { return m_timer.interval(); }
    void setScrollDelay(int milliseconds);

    // Steps taken since the text last entered at the right edge: the text
    // starts offset() pixels left of the pane's right edge.
    int offset() const { return m_offset; }
    int textWidth() const;
    QSize sizeHint() const override;

public Q_SLOTS:
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_text;
    QTimer m_timer;
    int m_offset = 0;
};

}  // namespace app
