#include "search/like_matcher.h"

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

}  // namespace

LikeMatcher::LikeMatcher(QByteArray pattern)
    : m_pattern(std::move(pattern)),
      m_contained(plainInner(m_pattern)),
      m_required(longestLiteral(m_pattern)),
      m_search(m_contained) {}

bool LikeMatcher::matches(QByteArrayView title) const {
    if (!m_contained.isEmpty()) return m_search.find(title) >= 0;
    return library::Statement::like(title, m_pattern);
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
