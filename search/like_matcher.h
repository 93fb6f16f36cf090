#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include "search/byte_search.h"

namespace search {

// The title search's LIKE pattern, prepared once for many titles: '%' any
// run of characters, '_' one character, anything else itself, case-sensitive,
// whole GBK characters. The usual pattern, a text between two '%', is a
// plain search for that text where a character begins.
class LikeMatcher {
public:
    explicit LikeMatcher(QByteArray pattern);
    LikeMatcher(const LikeMatcher&) = delete;
    LikeMatcher& operator=(const LikeMatcher&) = delete;

    const QByteArray& pattern() const { return m_pattern; }
    // The text every match contains at a character start, when the pattern
    // is '%' text '%' with no other wildcard; empty otherwise.
    QByteArrayView containedText() const { return m_contained; }

    // The longest run of characters between wildcards: every match holds it
    // where a character begins. Empty when the pattern has none.
    QByteArrayView requiredText() const { return m_required; }

    // The text a match begins with, when the pattern is '%' text '%' whose
    // only wildcards are '_' and whose text begins with a character: matches
    // are found by looking for it. Empty otherwise.
    QByteArrayView anchorText() const { return m_anchor; }

    // How many bytes a match holds at least after its anchor text.
    qsizetype bytesAfterAnchor() const { return m_body.size() - m_anchorChars; }

    bool matches(QByteArrayView title) const;

    // With an anchor text that occurs in `title` at pos, a character start:
    // whether a match begins there.
    bool matchesAt(QByteArrayView title, qsizetype pos) const;

    // "%" + text + "%": what the title search looks for.
    static QByteArray containsPattern(QByteArrayView text);

private:
    QByteArray m_pattern;
    QByteArrayView m_contained;
    QByteArrayView m_required;
    // The pattern between its outer '%' as characters, a '_' as an empty
    // view, when the anchor text is set.
    QList<QByteArrayView> m_body;
    QByteArrayView m_anchor;
    // How many characters of m_body the anchor text is.
    qsizetype m_anchorChars = 0;
    ByteSearch m_search;
};

}  // namespace search
