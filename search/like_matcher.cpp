#include "search/like_matcher.h"

#include <cstring>

#include "library/gbk.h"
#include "library/statement.h"

namespace search {

namespace {

// The text between a leading and a trailing '%' when nothing else in the
// pattern is a wildcard. A '%' or '_' byte that is the trail of a character
// is no wildcard.
QByteArrayView plainInner(const QByteArray& pattern) {
    if (pattern.size() < 3 || !pattern.startsWith('%')) return {};
    qsizetype pos = 1;
    qsizetype end = -1;
    while (pos < pattern.size()) {
        const qsizetype length = library::Gbk::charLength(pattern, pos);
        if (length == 1 && (pattern[pos] == '%' || pattern[pos] == '_')) {
            if (pattern[pos] != '%' || pos + 1 != pattern.size()) return {};
            end = pos;
        }
        pos += length;
    }
    if (end < 0) return {};
    return QByteArrayView(pattern).sliced(1, end - 1);
}

QByteArrayView longestLiteral(const QByteArray& pattern) {
    QByteArrayView best;
    qsizetype start = 0;
    qsizetype pos = 0;
    while (pos <= pattern.size()) {
        const bool end = pos == pattern.size();
        const qsizetype length = end ? 1 : library::Gbk::charLength(pattern, pos);
        if (end || (length == 1 && (pattern[pos] == '%' || pattern[pos] == '_'))) {
            if (pos - start > best.size())
                best = QByteArrayView(pattern).sliced(start, pos - start);
            start = pos + 1;
        }
        pos += length;
    }
    return best;
}

// The characters between the outer '%' of a pattern whose other wildcards
// are all '_', each '_' as an empty view; empty for any other pattern.
QList<QByteArrayView> underscoreBody(const QByteArray& pattern) {
    QList<QByteArrayView> body;
    if (pattern.size() < 3 || !pattern.startsWith('%') || !pattern.endsWith('%')) return {};
    bool wildcard = false;
    const QByteArrayView inner = QByteArrayView(pattern).sliced(1, pattern.size() - 2);
    for (qsizetype pos = 0; pos < inner.size();) {
        // The pattern's characters as the table's LIKE reads them: the
        // closing '%' cannot be a trail byte.
        const qsizetype length = library::Gbk::charLength(pattern, pos + 1);
        if (pos + length > inner.size()) return {};
        const QByteArrayView c = inner.sliced(pos, length);
        if (length == 1 && c[0] == '%') return {};
        const bool any = length == 1 && c[0] == '_';
        wildcard = wildcard || any;
        body.append(any ? QByteArrayView() : c);
        pos += length;
    }
    if (!wildcard || body.first().isEmpty()) return {};
    return body;
}

QByteArrayView anchorOf(const QList<QByteArrayView>& body) {
    qsizetype length = 0;
    for (const QByteArrayView c : body) {
        if (c.isEmpty()) break;
        length += c.size();
    }
    return body.isEmpty() ? QByteArrayView() : QByteArrayView(body.first().data(), length);
}

qsizetype anchorChars(const QList<QByteArrayView>& body) {
    qsizetype count = 0;
    while (count < body.size() && !body[count].isEmpty()) ++count;
    return count;
}

// Gbk::charLength, here where the matcher's inner loop can inline it.
qsizetype charLength(QByteArrayView text, qsizetype pos) {
    return pos + 1 < text.size() && library::Gbk::isLeadByte(uchar(text[pos])) &&
                   library::Gbk::isTrailByte(uchar(text[pos + 1]))
               ? 2
               : 1;
}

}  // namespace

LikeMatcher::LikeMatcher(QByteArray pattern)
    : m_pattern(std::move(pattern)),
      m_contained(plainInner(m_pattern)),
      m_required(longestLiteral(m_pattern)),
      m_body(m_contained.isEmpty() ? underscoreBody(m_pattern) : QList<QByteArrayView>()),
      m_anchor(anchorOf(m_body)),
      m_anchorChars(anchorChars(m_body)),
      m_search(m_contained.isEmpty() ? m_anchor : m_contained) {}

bool LikeMatcher::matches(QByteArrayView title) const {
    if (!m_contained.isEmpty()) return m_search.find(title) >= 0;
    if (!m_anchor.isEmpty()) {
        for (qsizetype pos = m_search.find(title); pos >= 0;
             pos = m_search.find(title, pos + charLength(title, pos)))
            if (matchesAt(title, pos)) return true;
        return false;
    }
    return library::Statement::like(title, m_pattern);
}

bool LikeMatcher::matchesAt(QByteArrayView title, qsizetype pos) const {
    // The anchor's characters are there already: its bytes where a
    // character begins are its characters, as it ends before a '_' and so
    // cannot end in a lead byte standing alone.
    pos += m_anchor.size();
    for (qsizetype at = m_anchorChars; at < m_body.size(); ++at) {
        if (pos >= title.size()) return false;
        const qsizetype length = charLength(title, pos);
        const QByteArrayView c = m_body[at];
        if (!c.isEmpty() &&
            (length != c.size() || title[pos] != c[0] || (length == 2 && title[pos + 1] != c[1])))
            return false;
        pos += length;
    }
    return true;
}

QByteArray LikeMatcher::containsPattern(QByteArrayView text) {
    QByteArray pattern;
    pattern.reserve(text.size() + 2);
    pattern += '%';
    pattern += text;
    pattern += '%';
    return pattern;
}

}  // namespace search
