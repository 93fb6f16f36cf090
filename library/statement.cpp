#include "library/statement.h"

#include <cstring>

#include "library/gbk.h"

namespace library {

Statement Statement::titleEquals(QByteArray title) {
    return Statement(Kind::TitleEquals, std::move(title));
}

Statement Statement::titleLike(QByteArray pattern) {
    return Statement(Kind::TitleLike, std::move(pattern));
}

Statement Statement::contentScan() { return Statement(Kind::ContentScan, QByteArray()); }

bool Statement::matchesTitle(QByteArrayView title, bool isNull) const {
    switch (m_kind) {
        case Kind::TitleEquals:
            return !isNull && title == QByteArrayView(m_parameter);
        case Kind::TitleLike:
            return !isNull && like(title, m_parameter);
        case Kind::ContentScan:
            return true;
    }
    return false;
}

// Wildcard matching that backtracks only to the last '%': a later '%'
// subsumes every choice made for an earlier one, so the work stays within
// text length times pattern length.
bool Statement::like(QByteArrayView text, QByteArrayView pattern) {
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype resumePattern = -1;
    qsizetype resumeText = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const qsizetype patternLength = Gbk::charLength(pattern, p);
            if (patternLength == 1 && pattern[p] == '%') {
                resumePattern = ++p;
                resumeText = t;
                continue;
            }
            const qsizetype textLength = Gbk::charLength(text, t);
            if (patternLength == 1 && pattern[p] == '_') {
                t += textLength;
                ++p;
                continue;
            }
            if (patternLength == textLength &&
                std::memcmp(pattern.data() + p, text.data() + t, size_t(textLength)) == 0) {
                t += textLength;
                p += patternLength;
                continue;
            }
        }
        if (resumePattern < 0) return false;
        // Let the last '%' take one more character and try again.
        resumeText += Gbk::charLength(text, resumeText);
        t = resumeText;
        p = resumePattern;
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

}  // namespace library
