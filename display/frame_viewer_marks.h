#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <climits>

class QTextDocument;

namespace display {

// A search result's page marks each occurrence of the searched text with an
// inline-styled span, and the text document's HTML parser spends far longer
// on thousands of those than on the rest of the page; splitting the parsed
// text into a run of its own for every mark costs nearly as much again. So
// the spans come out before the page is parsed and the viewer paints the
// marks over the same characters: the reader sees the same white on blue,
// and the file keeps its markup.
class FrameViewerMarks {
public:
    // Takes the marks out of `html`. False, with `html` unchanged, when there
    // are none or any is not one this can lay on again exactly: the marked
    // texts must all be one text that the parser shows as it stands.
    bool take(QString& html);
    // The same on the page's bytes, before they are decoded, for a character
    // set in which no byte of a character other than '<' reads as '<' (the
    // book's GBK, UTF-8): the marked texts are compared as bytes, and the
    // decoder, which must hold no state, decodes one to check it.
    bool take(QByteArray& page, QStringDecoder& decoder);

    // Where the marked characters lie in the document parsed from what
    // take() left, in document order. Only when the document shows the
    // marked text exactly as many times as it was marked are those
    // characters the marked ones; otherwise the list is empty and the page
    // must be parsed with its marks.
    QList<int> find(const QTextDocument* document) const;

    // The length of each mark.
    int length() const { return int(m_text.size()); }

private:
    template <typename String, typename Decode>
    bool takeFrom(String& html, const Decode& decode);

    QString m_text;
    qsizetype m_count = 0;
};

// The marks of a shown document, held by the document itself so that a copy
// of it (for paper, for the clipboard) takes them along as the character
// formats the page's markup gives them. A document has them only from the
// viewer that painted them, and loses them with its text.
class PageMarks : public QObject {
    Q_OBJECT
public:
    // The marks of the document; none when it has none.
    static const PageMarks* of(const QTextDocument* document);
    // Gives the document these marks, in place of any it had; none drops them.
    static void set(QTextDocument* document, QList<int> starts, int length);

    // What a mark gives its characters: white on #0000FF.
    static QTextCharFormat format();

    // Starts in document order; every mark is length() characters.
    const QList<int>& starts() const { return m_starts; }
    int length() const { return m_length; }

    // Lays the marks that meet the characters from `from` to `to` onto a copy
    // of the document (same text, same positions) as character formats.
    void layOn(QTextDocument* copy, int from = 0, int to = INT_MAX) const;

private:
    explicit PageMarks(QTextDocument* document);

    QList<int> m_starts;
    int m_length = 0;
};

}  // namespace display
