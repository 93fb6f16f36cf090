#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QRubberBand;

namespace app {

// Two panes side by side with a draggable bar between them. The left pane
// keeps its width in pixels on resize until a percentage is assigned; from
// then on the bar keeps that share of the width. Dragging shows an outline and
// moves the bar on release only; Esc cancels. A click on the hot spot in the
// bar's middle collapses the left pane, a second click brings it back.
//
// The first two child widgets become the panes (left, then right), so a form
// can simply place them inside the splitter; setPane1()/setPane2() do the same
// from code.
class PercentSplitter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(int percent READ percent WRITE setPercent)
    Q_PROPERTY(int initialPercent READ percent WRITE setInitialPercent)
    Q_PROPERTY(bool usePercent READ usePercent)
    Q_PROPERTY(int splitterWidth READ splitterWidth WRITE setSplitterWidth)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor hotSpotHighlight READ hotSpotHighlight WRITE setHotSpotHighlight)
    Q_PROPERTY(bool hotSpotVisible READ hotSpotVisible WRITE setHotSpotVisible)

public:
    explicit PercentSplitter(QWidget* parent = nullptr);

    QWidget* pane1() const { return m_pane1; }
    QWidget* pane2() const { return m_pane2; }
    void setPane1(QWidget* pane);
    void setPane2(QWidget* pane);

    // Width of the left pane, which is also the bar's left edge.
    int position() const { return m_position; }
    void setPosition(int position);

    // The left pane's share in percent as the splitter keeps it. Assigning it
    // places the bar and switches percentage keeping on.
    int percent() const { return m_percent; }
    void setPercent(int percent);
    // Only records the share that percent() reports, as a form stores it next
    // to its position; neither moves the bar nor switches keeping on.
    void setInitialPercent(int percent) { m_percent = percent; }
    bool usePercent() const { return m_usePercent; }

    int splitterWidth() const { return m_splitterWidth; }
    void setSplitterWidth(int width);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor hotSpotHighlight() const { return m_hotSpotHighlight; }
    void setHotSpotHighlight(const QColor& color);
    bool hotSpotVisible() const { return m_hotSpotVisible; }
    void setHotSpotVisible(bool visible);

    QRect barRect() const;
    QRect hotSpotRect() const;
    bool isDragging() const { return m_dragging; }
    // Where the drag outline stands now; empty while no drag runs.
    QRect dragOutline() const;

Q_SIGNALS:
    void positionChanged(int position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int positionForPercent(int percent) const;
    int percentForPosition(int position) const;
    void moveBar(int position);
    void moveBarByUser(int position);
    void toggleCollapsed();
    void endDrag();
    void layoutPanes();
    void adopt(QWidget* child);

    QPointer<QWidget> m_pane1;
    QPointer<QWidget> m_pane2;
    QRubberBand* m_outline = nullptr;
    int m_position = 217;
    int m_percent = 0;
    bool m_usePercent = false;
    int m_splitterWidth = 7;
    int m_reopenPosition = 0;
    QColor m_color{239, 239, 239};
    QColor m_hotSpotHighlight{128, 128, 192};
    bool m_hotSpotVisible = true;
    bool m_hotSpotHovered = false;
    bool m_hotSpotPressed = false;
    bool m_dragging = false;
    bool m_settingPane = false;
    int m_grabOffset = 0;
};

}  // namespace app
