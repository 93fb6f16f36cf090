#pragma once

#include <QByteArray>
#include <QByteArrayView>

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

    bool matches(QByteArrayView title) const;

    // "%" + text + "%": what the title search looks for.
    static QByteArray containsPattern(QByteArrayView text);

private:
    QByteArray m_pattern;
    QByteArrayView m_contained;
    QByteArrayView m_required;
    ByteSearch m_search;
};

}  // namespace search
