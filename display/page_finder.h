#pragma once

#include <QList>
#include <QString>

class QTextDocument;

namespace display {

// One occurrence of the text looked for: document positions.
struct PageMatch {
    int start = 0;
    int length = 0;
    friend bool operator==(const PageMatch&, const PageMatch&) = default;
};

// Finding a text in the page shown: every occurrence over the whole
// document, in document order, and the one the reader is at. Matching is on
// the text as shown, character by character, so a word never matches across
// the halves of a character; a no-break space matches a space.
class PageFinder {
public:
    static QList<PageMatch> findAll(const QTextDocument& document, const QString& text,
                                    Qt::CaseSensitivity sensitivity);

    // Finds the text anew; the current match is the first at or after
    // `from` (a document position), or the first of all when none is.
    void search(const QTextDocument& document, const QString& text, Qt::CaseSensitivity sensitivity,
                int from);
    // Steps to the next or the previous match; true when the step went round
    // from one end of the page to the other.
    bool next();
    bool previous();
    void clear();

    const QList<PageMatch>& matches() const { return m_matches; }
    // Index of the current match, -1 when there is none.
    int current() const { return m_current; }
    int count() const { return int(m_matches.size()); }

private:
    QList<PageMatch> m_matches;
    int m_current = -1;
};

}  // namespace display
