/*
 * Dresses the reader's window in code: fonts, pictures, toolbar glyphs, splitter and tab colours,
 * names for screen readers, and a style sheet read from the library. Font requests go through
 * pixelFont(), which settles each family name once, so installFontSubstitutions() has to run
 * before anything here asks for a font. apply() covers the main form and applySearchPage() repeats
 * the shared steps for a page whose controls are made later. applySkin() sets a sheet on the whole
 * window, while sheets set on single widgets here keep precedence over it.
 */
#include "app/window_look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTextBrowser>

#include "app/asset_paths.h"
#include "app/search_page.h"
#include "app/window_commands.h"
#include "library/file_bytes.h"
#include "settings/product_settings.h"
#include "ui_tmain.h"

namespace app {

namespace {

// The form names Windows families; each stands for the first of its
// substitutes this system has. Naming that family spares every font request a
// failed match and a fallback list of its own per name.
QString installedFamily(const QString& family) {
    // Answers are kept for the whole run. A family looked up before its substitutes are registered
    // would stay under its own name even after they are.
    static QHash<QString, QString> resolved;
    if (const auto it = resolved.constFind(family); it != resolved.cend()) return *it;
    // With neither the family nor a substitute installed, the asked name stays and Qt's own font
    // matching decides.
    QString found = family;
    if (!QFontDatabase::hasFamily(family)) {
        // List order is the order of preference. If only Noto Sans CJK SC and DejaVu Serif are
        // installed, 宋体 becomes Noto Sans CJK SC, the second entry of its list, and the search
        // stops there.
        for (const QString& substitute : QFont::substitutes(family)) {
            if (QFontDatabase::hasFamily(substitute)) {
                found = substitute;
                break;
            }
        }
    }
    resolved.insert(family, found);
    return found;
}

// Sizes are in pixels, not points, so text does not grow with the screen's logical DPI.
QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(installedFamily(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A picture stretched over its place; it never asks for its own size, so a
// 1014-pixel header strip still fits an 800-pixel screen.
void setPicture(QLabel* label, QLatin1String asset) {
    label->setPixmap(QPixmap(QString(asset)));
    label->setScaledContents(true);
    // Ignored makes a layout disregard the picture's width; the vertical policy stays as the form
    // set it.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    // A minimum width would still bind under an Ignored policy, so it is cleared too.
    label->setMinimumWidth(0);
}

struct Glyph {
    ThemeSpeedButton* button;
    QLatin1String asset;
    int images;
    bool showHint;
};

void setGlyph(const Glyph& g) {
    g.button->setNumGlyphs(g.images);
    g.button->setGlyph(QPixmap(QString(g.asset)));
    g.button->setShowHint(g.showHint);
}

void setBandLook(QLabel* band) {
    band->setFont(pixelFont(QStringLiteral("宋体"), 21, true));
    // Recessed text: light below, dark on top.
    band->setStyleSheet(QStringLiteral("background: transparent; color: rgb(90,90,96);"));
}

// Every control that a screen reader can reach gets a name: its caption, or
// else its hint.
void nameForScreenReaders(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A name already given is kept. This lets apply() name some widgets by hand beforehand,
        // and makes a second pass over the same controls harmless.
        if (!w->accessibleName().isEmpty()) continue;
        QString name;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            name = button->text();
        else if (auto* label = qobject_cast<QLabel*>(w))
            name = label->text();
        // Picture buttons without a caption end up here, as do widgets that are neither button nor
        // label. With no hint either, the widget stays unnamed.
        if (name.isEmpty()) name = w->toolTip();
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
}

}  // namespace

// Must come before the first pixelFont() call, because installedFamily() remembers what it found.
void WindowLook::installFontSubstitutions() {
    const QStringList sans{QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")};
    // A sans face with Chinese glyphs stands ahead of DejaVu Serif, which has none: readable
    // Chinese matters more here than serifs.
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Serif")};
    const QStringList mono{QStringLiteral("Noto Sans Mono CJK SC"),
                           QStringLiteral("DejaVu Sans Mono"),
                           QStringLiteral("WenQuanYi Micro Hei Mono")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitutions(QStringLiteral("黑体"), sans);
    QFont::insertSubstitutions(QStringLiteral("宋体"), serif);
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), serif);
    QFont::insertSubstitutions(QStringLiteral("Courier New"), mono);
}

// Needs a form that is already set up, since the window itself is found through one of its
// widgets.
void WindowLook::apply(Ui::TMain& u) {
    AssetPaths::init();
    QWidget* window = u.Image1->window();
    const QString formFont = QStringLiteral("MS Sans Serif");
    const QString hei = QStringLiteral("黑体");
    // Child widgets inherit this font unless given their own, so the setFont() calls below only
    // mark the exceptions.
    window->setFont(pixelFont(formFont, 11));
    QIcon icon;
    icon.addFile(QString(AssetPaths::appIcon32), QSize(32, 32));
    icon.addFile(QString(AssetPaths::appIcon16), QSize(16, 16));
    window->setWindowIcon(icon);

    setPicture(u.Image1, AssetPaths::headerStrip);
    setPicture(u.Image4, AssetPaths::titleBand);
    setPicture(u.Image5, AssetPaths::bandContents);
    setPicture(u.Image6, AssetPaths::edgeLine);
    u.Label7->setFont(pixelFont(QStringLiteral("宋体"), 19, true));
    // The size follows from the font, so this has to come after setFont().
    u.Label7->adjustSize();
    setBandLook(u.RzLabel2);
    u.RzTreeView1->setFont(pixelFont(formFont, 13));
    u.Label12->setFont(pixelFont(hei, 11));

    // Both buttons of a command are dressed whichever layout is showing, so neither lacks its
    // glyph when the layout changes.
    for (const WindowCommand& c : WindowCommands::all()) {
        setGlyph({WindowCommands::largeButton(u, c), c.largeGlyph, c.glyphImages, c.showHint});
        setGlyph({WindowCommands::compactButton(u, c), c.compactGlyph, c.glyphImages, c.showHint});
    }
    // Reaches the buttons at any depth that exist now; one added to the panel later would keep the
    // window's font.
    for (ThemeSpeedButton* b : u.Panel13->findChildren<ThemeSpeedButton*>()) {
        b->setFont(pixelFont(hei, 11));
    }

    u.RzSplitter1->setSplitterWidth(7);
    u.RzSplitter1->setColor(QColor(239, 239, 239));
    u.RzSplitter1->setHotSpotHighlight(QColor(128, 128, 192));
    u.RzSplitter1->setHotSpotVisible(true);
    u.RzSplitter1->setInitialPercent(26);

    // In Qt a widget's own sheet wins over one inherited from an ancestor, so these tab rules hold
    // against conflicting rules in the skin.
    u.RzPageControl1->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: 1px solid rgb(145,155,156); background: rgb(247,246,245); }"
        "QTabBar::tab { height: 19px; padding: 0 8px; background: rgb(247,246,245);"
        " border: 1px solid rgb(145,155,156); border-top-left-radius: 5px;"
        " border-top-right-radius: 5px; }"
        "QTabBar::tab:selected { border-top: 3px solid rgb(255,199,60); }"
        "QTabBar::tab:hover { background: rgb(255,236,190); }"));
    u.Panel14->setBackgroundRole(QPalette::Base);
    u.Panel13->setBackgroundRole(QPalette::Base);

    u.RzMarqueeStatus1->setScrollDelay(50);
    u.RzMarqueeStatus1->setText(settings::ProductSettings::instance().marquee());
    u.StsNotes->setGlyph(QPixmap(AssetPaths::imageListEntry(6)));
    // Inside the viewer the page takes the keyboard; it answers to the
    // viewer's name.
    for (QTextBrowser* page : u.FrameViewer2->findChildren<QTextBrowser*>())
        page->setAccessibleName(u.FrameViewer2->accessibleName());
    // Runs last, when captions, hints and the page names set just above are in place.
    nameForScreenReaders(window);
}

// These controls may not exist yet when apply() makes its naming pass, so the page's sheet gets a
// pass of its own at the end.
void WindowLook::applySearchPage(const SearchPage& page) {
    setPicture(page.band, page.bandPicture);
    setBandLook(page.bandCaption);
    setGlyph({page.button, AssetPaths::glyphSearch, 1, true});
    // The Enter button stays 1 x 1 whatever the skin says about push buttons.
    page.enter->setStyleSheet(
        QStringLiteral("min-height: 0px; min-width: 0px; padding: 0px; border: none;"));
    page.enter->setFixedSize(1, 1);
    nameForScreenReaders(page.sheet);
}

// When the path does not resolve, the window keeps the sheet it had. Otherwise the new sheet
// replaces the window's old one whole, and sheets set on single widgets stay.
void WindowLook::applySkin(QWidget& window, const library::LibraryPath& skinFile) {
    const auto native = skinFile.resolve();
    if (!native) return;
    window.setStyleSheet(QString::fromUtf8(library::FileBytes::read(*native, skinFile.text())));
}

// Calls init() itself, so the icon can be asked for before apply() has run.
QIcon WindowLook::treeNodeIcon() {
    AssetPaths::init();
    return QIcon(AssetPaths::imageListEntry(0));
}

}  // namespace app
