#include "display/page_finder.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace display {

namespace {

// A no-break space looks like a space and the reader types a space for it.
QString asTyped(QString text) {
    text.replace(QChar::Nbsp, u' ');
    return text;
}

}  // namespace

QList<PageMatch> PageFinder::findAll(const QTextDocument& document, const QString& text,
                                     Qt::CaseSensitivity sensitivity) {
    QList<PageMatch> found;
    if (text.isEmpty()) return found;
    const QString needle = asTyped(text);
    const int length = int(needle.size());
    // Block by block: a match never spans two paragraphs, and a block's text
    // holds its pieces of differently formatted text joined, as shown.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString shown = block.text();
        if (shown.size() < length) continue;
        const QString haystack = shown.contains(QChar::Nbsp) ? asTyped(shown) : shown;
        for (qsizetype at = haystack.indexOf(needle, 0, sensitivity); at >= 0;
             at = haystack.indexOf(needle, at + length, sensitivity))
            found.append({block.position() + int(at), length});
    }
    return found;
}

void PageFinder::search(const QTextDocument& document, const QString& text,
                        Qt::CaseSensitivity sensitivity, int from) {
    m_matches = findAll(document, text, sensitivity);
    if (m_matches.isEmpty()) {
        m_current = -1;
        return;
    }
    const auto at =
        std::lower_bound(m_matches.cbegin(), m_matches.cend(), from,
                         [](const PageMatch& m, int position) { return m.start < position; });
    m_current = at == m_matches.cend() ? 0 : int(at - m_matches.cbegin());
}

bool PageFinder::next() {
    if (m_matches.isEmpty()) return false;
    const bool wrapped = m_current + 1 >= count();
    m_current = wrapped ? 0 : m_current + 1;
    return wrapped;
}

bool PageFinder::previous() {
    if (m_matches.isEmpty()) return false;
    const bool wrapped = m_current <= 0;
    m_current = wrapped ? count() - 1 : m_current - 1;
    return wrapped;
}

void PageFinder::clear() {
    m_matches.clear();
    m_current = -1;
}

}  // namespace display
