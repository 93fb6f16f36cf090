#pragma once

#include <QLatin1String>
#include <QString>

namespace app {

// Resource paths of the window's pictures and glyphs (assets.qrc). The
// two-image glyphs hold a normal and a disabled image side by side.
class AssetPaths {
public:
    // The assets live in a static library, so they must be registered once
    // before the first use (in main, or in a test's initTestCase).
    static void init();

    static constexpr QLatin1String headerStrip{":/assets/header_strip.jpg"};    // 1014 x 58
    static constexpr QLatin1String titleBand{":/assets/title_band.jpg"};        // 992 x 49
    static constexpr QLatin1String bandContents{":/assets/band_contents.png"};  // 283 x 24
    static constexpr QLatin1String bandTitleSearch{":/assets/band_title_search.png"};
    static constexpr QLatin1String bandContentSearch{":/assets/band_content_search.png"};
    static constexpr QLatin1String edgeLine{":/assets/edge_line.png"};          // 7 x 600
    static constexpr QLatin1String aboutPicture{":/assets/about_picture.jpg"};  // 580 x 383
    static constexpr QLatin1String appIcon32{":/assets/app_icon_32.png"};
    static constexpr QLatin1String appIcon16{":/assets/app_icon_16.png"};
    static constexpr QLatin1String comboArrow{":/assets/combo_arrow.png"};
    static constexpr QLatin1String menuSidebar{":/assets/menu_sidebar.png"};

    // Large layout 22 x 22, compact layout 16 x 16 per image.
    static constexpr QLatin1String glyphContentsLarge{
        ":/assets/glyph_contents_large.png"};  // 2 images
    static constexpr QLatin1String glyphContentsCompact{
        ":/assets/glyph_contents_compact.png"};  // 2
    static constexpr QLatin1String glyphBackLarge{":/assets/glyph_back_large.png"};
    static constexpr QLatin1String glyphBackCompact{":/assets/glyph_back_compact.png"};
    static constexpr QLatin1String glyphForwardLarge{":/assets/glyph_forward_large.png"};
    static constexpr QLatin1String glyphForwardCompact{":/assets/glyph_forward_compact.png"};
    static constexpr QLatin1String glyphPreviewLarge{":/assets/glyph_preview_large.png"};
    static constexpr QLatin1String glyphPreviewCompact{":/assets/glyph_preview_compact.png"};
    static constexpr QLatin1String glyphPrintLarge{":/assets/glyph_print_large.png"};
    static constexpr QLatin1String glyphPrintCompact{":/assets/glyph_print_compact.png"};
    static constexpr QLatin1String glyphCopyLarge{":/assets/glyph_copy_large.png"};      // 2 images
    static constexpr QLatin1String glyphCopyCompact{":/assets/glyph_copy_compact.png"};  // 2
    static constexpr QLatin1String glyphFontColourLarge{":/assets/glyph_font_colour_large.png"};
    static constexpr QLatin1String glyphFontColourCompact{":/assets/glyph_font_colour_compact.png"};
    static constexpr QLatin1String glyphHelpLarge{":/assets/glyph_help_large.png"};      // 2 images
    static constexpr QLatin1String glyphHelpCompact{":/assets/glyph_help_compact.png"};  // 2
    static constexpr QLatin1String glyphAboutLarge{":/assets/glyph_about_large.png"};    // 2 images
    static constexpr QLatin1String glyphAboutCompact{":/assets/glyph_about_compact.png"};     // 2
    static constexpr QLatin1String glyphHomePageLarge{":/assets/glyph_home_page_large.png"};  // 2
    static constexpr QLatin1String glyphHomePageCompact{
        ":/assets/glyph_home_page_compact.png"};  // 2
    static constexpr QLatin1String glyphExitLarge{":/assets/glyph_exit_large.png"};
    static constexpr QLatin1String glyphExitCompact{":/assets/glyph_exit_compact.png"};
    static constexpr QLatin1String glyphSearch{":/assets/glyph_search.png"};  // 20 x 20

    // The shared 16 x 16 images: 0 is the contents tree's node image, 6 the
    // status bar's vendor pane.
    static constexpr int imageListCount = 7;
    static QString imageListEntry(int index);
};

}  // namespace app
