/*
 * Fills a combo box with fixed colours followed by entries that stand for palette roles, and
 * translates between entries and colours. The order matters: m_firstSystemEntry marks where the
 * palette entries begin, and colorAt uses it to choose between a stored colour and a palette
 * lookup. The swatches of the palette entries are pictures of a past lookup, so
 * refreshSystemColors renews them on palette events and before the list opens. A pick by the
 * reader emits colorChanged; setSelected does not.
 */
#include "app/named_color_box.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSignalBlocker>

namespace app {

namespace {

// Fixed entries carry their colour under kColorRole. It has to stay Qt::UserRole, because that is
// where addItem puts the data addEntry gives it. System entries carry a palette group and role
// instead.
constexpr int kColorRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kPaletteRole = Qt::UserRole + 2;
// The colour a system entry's swatch shows.
constexpr int kSwatchColorRole = Qt::UserRole + 3;
const QSize kSwatchSize(22, 11);

// The colour in a one-pixel dark frame. A box makes dozens of these as the
// window is built, so the pixels are set directly rather than painted.
QIcon swatch(const QColor& color) {
    // Both formats use 32 bits per pixel, which the QRgb writes below depend on; an opaque colour
    // needs no alpha channel.
    QImage image(kSwatchSize,
                 color.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    const QRgb frame = qRgb(64, 64, 64);
    // For 22 x 11 pixels the frame is columns 0 and 21 and rows 0 and 10. The two outer rows are
    // written whole, the rows between only at their ends.
    const int right = kSwatchSize.width() - 1;
    const int bottom = kSwatchSize.height() - 1;
    QRgb* top = reinterpret_cast<QRgb*>(image.scanLine(0));
    QRgb* last = reinterpret_cast<QRgb*>(image.scanLine(bottom));
    for (int x = 0; x <= right; ++x) top[x] = last[x] = frame;
    for (int y = 1; y < bottom; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        line[0] = line[right] = frame;
    }
    return QIcon(QPixmap::fromImage(std::move(image)));
}

}  // namespace

NamedColorBox::NamedColorBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setIconSize(kSwatchSize);
    setMaxVisibleItems(16);

    addEntry(QStringLiteral("Black"), QColor(0, 0, 0));
    addEntry(QStringLiteral("Maroon"), QColor(128, 0, 0));
    addEntry(QStringLiteral("Green"), QColor(0, 128, 0));
    addEntry(QStringLiteral("Olive"), QColor(128, 128, 0));
    addEntry(QStringLiteral("Navy"), QColor(0, 0, 128));
    addEntry(QStringLiteral("Purple"), QColor(128, 0, 128));
    addEntry(QStringLiteral("Teal"), QColor(0, 128, 128));
    addEntry(QStringLiteral("Gray"), QColor(128, 128, 128));
    addEntry(QStringLiteral("Silver"), QColor(192, 192, 192));
    addEntry(QStringLiteral("Red"), QColor(255, 0, 0));
    addEntry(QStringLiteral("Lime"), QColor(0, 255, 0));
    addEntry(QStringLiteral("Yellow"), QColor(255, 255, 0));
    addEntry(QStringLiteral("Blue"), QColor(0, 0, 255));
    addEntry(QStringLiteral("Fuchsia"), QColor(255, 0, 255));
    addEntry(QStringLiteral("Aqua"), QColor(0, 255, 255));
    addEntry(QStringLiteral("White"), QColor(255, 255, 255));

    addEntry(QStringLiteral("Money Green"), QColor(192, 220, 192));
    addEntry(QStringLiteral("Sky Blue"), QColor(166, 202, 240));
    addEntry(QStringLiteral("Cream"), QColor(255, 251, 240));
    addEntry(QStringLiteral("Medium Gray"), QColor(160, 160, 164));

    // The system colours follow the desktop's palette, so they are looked up
    // from it rather than fixed here.
    m_firstSystemEntry = count();
    using P = QPalette;
    // Several entries share a palette role, Menu Background and Menu Bar for instance. They have
    // the same colour, so setSelected can reach only the first of them.
    addSystemEntry(QStringLiteral("Scroll Bar"), P::Active, P::Midlight);
    addSystemEntry(QStringLiteral("Background"), P::Active, P::Dark);
    addSystemEntry(QStringLiteral("Active Caption"), P::Active, P::Highlight);
    addSystemEntry(QStringLiteral("Inactive Caption"), P::Inactive, P::Highlight);
    addSystemEntry(QStringLiteral("Menu Background"), P::Active, P::Window);
    addSystemEntry(QStringLiteral("Window Background"), P::Active, P::Base);
    addSystemEntry(QStringLiteral("Window Frame"), P::Active, P::Shadow);
    addSystemEntry(QStringLiteral("Menu Text"), P::Active, P::WindowText);
    addSystemEntry(QStringLiteral("Window Text"), P::Active, P::Text);
    addSystemEntry(QStringLiteral("Caption Text"), P::Active, P::HighlightedText);
    addSystemEntry(QStringLiteral("Active Border"), P::Active, P::Button);
    addSystemEntry(QStringLiteral("Inactive Border"), P::Inactive, P::Button);
    addSystemEntry(QStringLiteral("Application Workspace"), P::Active, P::Mid);
    addSystemEntry(QStringLiteral("Highlight Background"), P::Active, P::Highlight);
    addSystemEntry(QStringLiteral("Highlight Text"), P::Active, P::HighlightedText);
    addSystemEntry(QStringLiteral("Button Face"), P::Active, P::Button);
    addSystemEntry(QStringLiteral("Button Shadow"), P::Active, P::Dark);
    addSystemEntry(QStringLiteral("Gray Text"), P::Disabled, P::Text);
    addSystemEntry(QStringLiteral("Button Text"), P::Active, P::ButtonText);
    addSystemEntry(QStringLiteral("Inactive Caption Text"), P::Inactive, P::HighlightedText);
    addSystemEntry(QStringLiteral("Button Highlight"), P::Active, P::Light);
    addSystemEntry(QStringLiteral("3D Dark Shadow"), P::Active, P::Shadow);
    addSystemEntry(QStringLiteral("3D Light"), P::Active, P::Midlight);
    addSystemEntry(QStringLiteral("Info Text"), P::Active, P::ToolTipText);
    addSystemEntry(QStringLiteral("Info Background"), P::Active, P::ToolTipBase);
    addSystemEntry(QStringLiteral("Hot Light"), P::Active, P::Link);
    addSystemEntry(QStringLiteral("Menu Highlight"), P::Active, P::Highlight);
    addSystemEntry(QStringLiteral("Menu Bar"), P::Active, P::Window);
    // The system entries have no icons yet; this first pass gives them their swatches.
    refreshSystemColors();

    // A combo box makes its first item current by itself, so the selection is cleared once the
    // list is filled.
    setCurrentIndex(-1);
    // activated comes from the reader's choice only, even when the same entry is picked again;
    // setCurrentIndex does not send it.
    connect(this, &QComboBox::activated, this, [this] { Q_EMIT colorChanged(); });
}

QColor NamedColorBox::selected() const { return colorAt(currentIndex()); }

void NamedColorBox::setSelected(const QColor& color) {
    // Silences the other signals of the box too, so currentIndexChanged is not heard either.
    const QSignalBlocker blocker(this);
    int found = -1;
    // An invalid colour has the RGB value of black; without this check it would select Black
    // instead of clearing the selection.
    for (int i = 0; color.isValid() && i < count(); ++i) {
        // rgb() leaves the alpha out of the comparison. White selects entry 15 even if Window
        // Background is white as well, since the fixed entries come first.
        if (colorAt(i).rgb() == color.rgb()) {
            found = i;
            break;
        }
    }
    setCurrentIndex(found);
}

// System entries are read from the palette each time, so they stay right even
// when no palette event reached the box.
QColor NamedColorBox::colorAt(int index) const {
    // Covers -1, the index when nothing is selected, which is how selected() comes to return an
    // invalid colour.
    if (index < 0 || index >= count()) return QColor();
    if (index < m_firstSystemEntry) return itemData(index, kColorRole).value<QColor>();
    const auto group = static_cast<QPalette::ColorGroup>(itemData(index, kGroupRole).toInt());
    const auto role = static_cast<QPalette::ColorRole>(itemData(index, kPaletteRole).toInt());
    // This is the application's palette, so a palette set on the box alone does not change the
    // colours it offers.
    return QGuiApplication::palette().color(group, role);
}

void NamedColorBox::showPopup() {
    // colorAt is up to date without this, but the swatches are not until they are redrawn.
    refreshSystemColors();
    QComboBox::showPopup();
}

bool NamedColorBox::event(QEvent* event) {
    // The event still goes on to QComboBox, which has its own work to do on a palette change.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        refreshSystemColors();
    return QComboBox::event(event);
}

void NamedColorBox::addEntry(const QString& name, const QColor& color) {
    addItem(swatch(color), name, color);
}

void NamedColorBox::addSystemEntry(const QString& name, QPalette::ColorGroup group,
                                   QPalette::ColorRole role) {
    // Added without an icon and without a kSwatchColorRole value, so the next refresh takes the
    // entry as not yet drawn.
    addItem(name);
    const int index = count() - 1;
    setItemData(index, static_cast<int>(group), kGroupRole);
    setItemData(index, static_cast<int>(role), kPaletteRole);
}

void NamedColorBox::refreshSystemColors() {
    // Most palette events change none of the application's colours.
    for (int i = m_firstSystemEntry; i < count(); ++i) {
        const QColor color = colorAt(i);
        const QVariant shown = itemData(i, kSwatchColorRole);
        // No colour is recorded on the first pass, so no entry is skipped then; later only entries
        // whose colour changed get a new icon.
        if (shown.isValid() && shown.value<QColor>() == color) continue;
        setItemIcon(i, swatch(color));
        // Must match the icon just set, or later passes would skip an outdated swatch.
        setItemData(i, color, kSwatchColorRole);
    }
}

}  // namespace app
