#pragma once

#include <QString>

class QTextDocument;

namespace display {

// A search result's page marks each occurrence of the searched text with an
// inline-styled span, and the text document's HTML parser spends far longer
// on thousands of those than on the rest of the page. So the spans come out
// before the page is parsed and their format goes onto the same characters
// after: the reader sees the same white on blue, and the file keeps its markup.
class FrameViewerMarks {
public:
    // Takes the marks out of `html`. False, with `html` unchanged, when there
    // are none or any is not one this can lay on again exactly: the marked
    // texts must all be one text that the parser shows as it stands.
    bool take(QString& html);

    // Lays the marks' format on the document parsed from what take() left.
    // Only when the document shows the marked text exactly as many times as
    // it was marked are those characters the marked ones; otherwise nothing
    // changes and false says the page must be parsed with its marks.
    bool apply(QTextDocument* document) const;

private:
    QString m_text;
    qsizetype m_count = 0;
};

}  // namespace display
