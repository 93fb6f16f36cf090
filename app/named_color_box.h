#pragma once

#include <QColor>
#include <QComboBox>
#include <QPalette>

namespace app {

// A combo box of named colours: the standard colours, a few extended ones and
// the system colours (taken from the application palette), each with a swatch.
// It offers nothing else: no custom colour, no "none", no default entry.
class NamedColorBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QColor selected READ selected WRITE setSelected)

public:
    explicit NamedColorBox(QWidget* parent = nullptr);

    // The colour of the current entry; invalid when no entry is selected.
    QColor selected() const;
    // Selects the first entry of that colour, or no entry when none has it.
    // Never emits colorChanged().
    void setSelected(const QColor& color);

    QColor colorAt(int index) const;
    void showPopup() override;

Q_SIGNALS:
    // The reader picked an entry.
    void colorChanged();

protected:
    bool event(QEvent* event) override;

private:
    void addEntry(const QString& name, const QColor& color);
    void addSystemEntry(const QString& name, QPalette::ColorGroup group, QPalette::ColorRole role);
    void refreshSystemColors();

    int m_firstSystemEntry = 0;
};

}  // namespace app
