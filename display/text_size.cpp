#include "display/text_size.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <algorithm>

namespace display {

namespace {

// Where a document keeps what it was before it was scaled: the percent and
// the book's default size on its root frame, the book's sizes of a piece of
// text or a block on its own format.
constexpr int kPercent = QTextFormat::UserProperty + 0x7100;
constexpr int kBookPointSize = kPercent + 1;
constexpr int kBookPixelSize = kPercent + 2;
constexpr int kBookLineHeight = kPercent + 3;

int percentOf(const QTextDocument& document) {
    const QVariant percent = document.rootFrame()->frameFormat().property(kPercent);
    return percent.isValid() ? percent.toInt() : TextSize::kBookSize;
}

// The format scaled from the book's sizes it carries, or false when nothing
// in it has a size of its own.
bool scaleCharFormat(QTextCharFormat& format, double factor) {
    bool changed = false;
    if (format.hasProperty(QTextFormat::FontPointSize) || format.hasProperty(kBookPointSize)) {
        if (!format.hasProperty(kBookPointSize))
            format.setProperty(kBookPointSize, format.doubleProperty(QTextFormat::FontPointSize));
        format.setProperty(QTextFormat::FontPointSize,
                           format.doubleProperty(kBookPointSize) * factor);
        changed = true;
    }
    if (format.hasProperty(QTextFormat::FontPixelSize) || format.hasProperty(kBookPixelSize)) {
        if (!format.hasProperty(kBookPixelSize))
            format.setProperty(kBookPixelSize, format.intProperty(QTextFormat::FontPixelSize));
        // A pixel size is whole pixels; the smallest still shows.
        format.setProperty(QTextFormat::FontPixelSize,
                           qMax(1, qRound(format.intProperty(kBookPixelSize) * factor)));
        changed = true;
    }
    return changed;
}

// A line height in pixels would hold the lines of larger text on top of
// each other; one in percent follows the text by itself.
bool scaleBlockFormat(QTextBlockFormat& format, double factor) {
    const int type = format.lineHeightType();
    if (type != QTextBlockFormat::FixedHeight && type != QTextBlockFormat::MinimumHeight &&
        type != QTextBlockFormat::LineDistanceHeight)
        return false;
    if (!format.hasProperty(kBookLineHeight))
        format.setProperty(kBookLineHeight, format.lineHeight());
    format.setLineHeight(format.doubleProperty(kBookLineHeight) * factor, type);
    return true;
}

// Every size the document's pieces of text and blocks set of their own,
// at `factor` times the book's, through `cursor` (inside an edit).
void scaleFormats(QTextDocument& document, QTextCursor& cursor, double factor) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (scaleBlockFormat(blockFormat, factor)) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat);
        }
        // A list item's number or bullet is drawn in the block's own format.
        QTextCharFormat blockCharFormat = block.charFormat();
        if (scaleCharFormat(blockCharFormat, factor)) {
            cursor.setPosition(block.position());
            cursor.setBlockCharFormat(blockCharFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!scaleCharFormat(format, factor)) continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

}  // namespace

int TextSize::step(int percent, int steps) {
    const int* const begin = std::begin(kSteps);
    const int* const end = std::end(kSteps);
    // The nearest step at or above the size, so that a size between two
    // steps goes to the next one either way.
    const int* at = std::lower_bound(begin, end, percent);
    if (steps > 0) {
        if (at != end && *at == percent) ++at;
        at = std::min(at + (steps - 1), end - 1);
    } else if (steps < 0) {
        at = at - std::min<std::ptrdiff_t>(-steps, at - begin);
        at = std::max(at, begin);
    } else {
        return percent;
    }
    return *std::min(at, end - 1);
}

int TextSize::of(const QTextDocument& document) { return percentOf(document); }

void TextSize::apply(QTextDocument& document, const QFont& bookFont, int percent) {
    const int shown = percentOf(document);
    const double factor = percent / double(kBookSize);
    QFont font = bookFont;
    if (bookFont.pointSizeF() > 0)
        font.setPointSizeF(bookFont.pointSizeF() * factor);
    else if (bookFont.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(bookFont.pixelSize() * factor)));
    // Sizes relative to the default (headings, <font size>, "large") follow
    // it. Setting it lays the document out again at once, even inside an
    // edit, so a page at the size it already has is left alone.
    if (document.defaultFont() != font) document.setDefaultFont(font);
    if (shown == percent) return;

    // Scaled in one edit, so that the layout hears of it once; no undo step
    // is kept for a change of look.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    scaleFormats(document, cursor, factor);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setProperty(kPercent, percent);
    // The book's default size, kept as a size: the face is the document's.
    if (bookFont.pointSizeF() > 0)
        root.setProperty(kBookPointSize, bookFont.pointSizeF());
    else
        root.setProperty(kBookPixelSize, bookFont.pixelSize());
    document.rootFrame()->setFrameFormat(root);
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

QString TextSize::bookSizeHtml(const QTextDocumentFragment& piece, const QFont& bookFont) {
    QTextDocument copy;
    copy.setDefaultFont(bookFont);
    QTextCursor cursor(&copy);
    cursor.insertFragment(piece);
    // The piece brings the book's sizes beside its scaled ones.
    cursor.beginEditBlock();
    scaleFormats(copy, cursor, 1.0);
    cursor.endEditBlock();
    return copy.toHtml();
}

void TextSize::toBookSize(QTextDocument& document) {
    const QTextFrameFormat root = document.rootFrame()->frameFormat();
    QFont bookFont = document.defaultFont();
    if (root.hasProperty(kBookPointSize))
        bookFont.setPointSizeF(root.doubleProperty(kBookPointSize));
    else if (root.hasProperty(kBookPixelSize))
        bookFont.setPixelSize(root.intProperty(kBookPixelSize));
    else
        return;
    apply(document, bookFont, kBookSize);
}

}  // namespace display
