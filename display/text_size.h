#pragma once

#include <QFont>

class QTextDocument;
class QTextDocumentFragment;

namespace display {

// The reader's text size: a percentage of the book's own sizes, taken in
// steps. It scales the laid-out document, never the page's source: the
// document's default face and every size a page sets in pixels or points
// (its style sheet's among them); sizes relative to the default follow the
// default. Pictures keep the size the page gives them. A scaled document
// keeps its book sizes beside the scaled ones, so that a copy of it (for
// paper) can be put back at the book's size.
class TextSize {
public:
    static constexpr int kBookSize = 100;
    static constexpr int kSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

    // The step after `percent` (`steps` > 0) or before it (< 0), held at the
    // smallest and the largest step.
    static int step(int percent, int steps);

    // Sets the document's text to `percent` of its book sizes, `bookFont`
    // being its default face at the book's size. A document loaded anew is
    // at the book's size.
    static void apply(QTextDocument& document, const QFont& bookFont, int percent);
    // Puts a scaled document, or a copy of one, back at the book's size.
    static void toBookSize(QTextDocument& document);
    // A piece of a scaled document as it reads at the book's size: what the
    // clipboard gets, so that pasted text is not the screen's size.
    static QString bookSizeHtml(const QTextDocumentFragment& piece, const QFont& bookFont);
    // The percent the document is shown at.
    static int of(const QTextDocument& document);
};

}  // namespace display
