#include "app/theme_speed_button.h"

#include <QEvent>
#include <QIcon>
#include <algorithm>

namespace app {

ThemeSpeedButton::ThemeSpeedButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setAutoFillBackground(false);
    // A stop on the Tab round, as a tool button on its own is, so that every
    // command of the toolbar has a keyboard route (Space presses it); a click
    // leaves the focus where it was, on the page or the tree.
    setFocusPolicy(Qt::TabFocus);
}

void ThemeSpeedButton::setGlyph(const QPixmap& glyph) {
    m_glyph = glyph;
    rebuildIcon();
}

void ThemeSpeedButton::setNumGlyphs(int count) {
    m_numGlyphs = std::clamp(count, 1, 4);
    rebuildIcon();
}

void ThemeSpeedButton::setHint(const QString& hint) {
    setToolTip(hint);
    updateAccessibleName();
}

// The images stand side by side in one strip, in the order normal, disabled,
// pressed, down.
void ThemeSpeedButton::rebuildIcon() {
    if (m_glyph.isNull()) {
        setIcon(QIcon());
        return;
    }
    const int count = std::min(m_numGlyphs, std::max(1, m_glyph.width()));
    const int w = m_glyph.width() / count;
    const int h = m_glyph.height();
    const auto part = [&](int i) { return m_glyph.copy(i * w, 0, w, h); };
    QIcon icon;
    icon.addPixmap(part(0), QIcon::Normal, QIcon::Off);
    if (count >= 2) icon.addPixmap(part(1), QIcon::Disabled, QIcon::Off);
    if (count >= 3) icon.addPixmap(part(2), QIcon::Active, QIcon::Off);
    if (count >= 4) icon.addPixmap(part(3), QIcon::Normal, QIcon::On);
    setIcon(icon);
    setIconSize(QSize(w, h));
}

// A name the form gave explicitly is left alone; one we derived follows the
// caption and hint.
void ThemeSpeedButton::updateAccessibleName() {
    if (!accessibleName().isEmpty() && accessibleName() != m_derivedName) return;
    m_derivedName = text().isEmpty() ? toolTip() : text();
    setAccessibleName(m_derivedName);
}

bool ThemeSpeedButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            if (!m_showHint) {
                event->ignore();
                return true;
            }
            break;
        // The caption comes from the form after construction; by the time the
        // button is polished or shown it is final.
        case QEvent::Polish:
        case QEvent::Show:
            updateAccessibleName();
            break;
        default:
            break;
    }
    return QToolButton::event(event);
}

}  // namespace app
