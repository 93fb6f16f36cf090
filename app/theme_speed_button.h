#pragma once

#include <QPixmap>
#include <QToolButton>

namespace app {

// A flat toolbar button with its glyph above its caption. The glyph image may
// hold several images side by side (numGlyphs): the first is the normal look,
// the second the disabled one. The hint is the tooltip, shown only while
// showHint is on.
class ThemeSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(int numGlyphs READ numGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint)
    Q_PROPERTY(QString hint READ hint WRITE setHint)

public:
    explicit ThemeSpeedButton(QWidget* parent = nullptr);

    QPixmap glyph() const { return m_glyph; }
    void setGlyph(const QPixmap& glyph);
    int numGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int count);

    bool showHint() const { return m_showHint; }
    void setShowHint(bool show) { m_showHint = show; }
    QString hint() const { return toolTip(); }
    void setHint(const QString& hint);

protected:
    bool event(QEvent* event) override;

private:
    void rebuildIcon();
    void updateAccessibleName();

    QPixmap m_glyph;
    int m_numGlyphs = 1;
    bool m_showHint = true;
    QString m_derivedName;
};

}  // namespace app
