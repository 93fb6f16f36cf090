#include "search/highlighter.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <vector>

#include "library/gbk.h"
#include "search/byte_search.h"

namespace search {

namespace {

using library::Gbk;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether `page` at `pos` starts with `word`, ASCII letters in either case.
bool startsWithNoCase(QByteArrayView page, qsizetype pos, QByteArrayView word) {
    if (pos + word.size() > page.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (upper(page[pos + i]) != upper(word[i])) return false;
    return true;
}

// Position after the first `close` at or after pos, ASCII case ignored; the
// end of the page when there is none.
qsizetype skipPast(QByteArrayView page, qsizetype pos, QByteArrayView close) {
    for (qsizetype i = pos; i + close.size() <= page.size(); ++i)
        if (startsWithNoCase(page, i, close)) return i + close.size();
    return page.size();
}

// End of a tag starting at '<': after its '>', quoted values skipped. The
// bytes looked for are all below 0x40, so no trail byte is taken for one.
qsizetype tagEnd(QByteArrayView page, qsizetype pos) {
    char quote = 0;
    for (qsizetype i = pos + 1; i < page.size(); ++i) {
        const char c = page[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return page.size();
}

// End of the element whose content is not text: its start tag, content and
// the start of its end tag, or -1 when the tag at pos opens no such element.
qsizetype rawElementEnd(QByteArrayView page, qsizetype pos) {
    // A title or a text area shows its content as plain text, so a mark there
    // would be read out as markup.
    for (const QByteArrayView name : {QByteArrayView("script"), QByteArrayView("style"),
                                      QByteArrayView("title"), QByteArrayView("textarea")}) {
        if (!startsWithNoCase(page, pos + 1, name)) continue;
        const qsizetype after = pos + 1 + name.size();
        if (after < page.size() && isAsciiLetter(page[after])) continue;
        const qsizetype contentStart = tagEnd(page, pos);
        const QByteArray close = "</" + name.toByteArray();
        const qsizetype closeEnd = skipPast(page, contentStart, close);
        return closeEnd == page.size() ? closeEnd : closeEnd - close.size();
    }
    return -1;
}

// Where the markup starting at pos ends, or pos when no markup starts there.
qsizetype markupEnd(QByteArrayView page, qsizetype pos) {
    const char c = page[pos];
    if (c == '<') {
        if (startsWithNoCase(page, pos, "<!--")) return skipPast(page, pos + 4, "-->");
        if (pos + 1 >= page.size()) return pos;
        const char next = page[pos + 1];
        if (!isAsciiLetter(next) && next != '/' && next != '!' && next != '?') return pos;
        const qsizetype raw = rawElementEnd(page, pos);
        return raw >= 0 ? raw : tagEnd(page, pos);
    }
    if (c == '&') {
        qsizetype i = pos + 1;
        if (i < page.size() && page[i] == '#') {
            ++i;
            const bool hex = i < page.size() && (page[i] == 'x' || page[i] == 'X');
            if (hex) ++i;
            const qsizetype digits = i;
            while (i < page.size() && (hex ? isHexDigit(page[i]) : isDigit(page[i]))) ++i;
            if (i == digits) return pos;
        } else {
            if (i >= page.size() || !isAsciiLetter(page[i])) return pos;
            while (i < page.size() && (isAsciiLetter(page[i]) || isDigit(page[i]))) ++i;
        }
        return i < page.size() && page[i] == ';' ? i + 1 : pos;
    }
    return pos;
}

// The first '<' or '&' at or after pos, or the end of the page.
qsizetype nextMarkupByte(QByteArrayView page, qsizetype pos) {
    const char* data = page.data();
    const qsizetype size = page.size();
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    for (; pos + 16 <= size; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lt), _mm_cmpeq_epi8(block, amp)));
        if (hits != 0) return pos + __builtin_ctz(unsigned(hits));
    }
#endif
    for (; pos < size; ++pos)
        if (data[pos] == '<' || data[pos] == '&') return pos;
    return size;
}

// Length of the occurrence of `typed` at pos (a character start) inside
// [pos, end), or 0: single bytes match ignoring ASCII case, double-byte
// characters exactly, and character by character so that no match ends or
// begins halfway through one.
qsizetype matchAt(QByteArrayView page, qsizetype pos, qsizetype end, QByteArrayView typed) {
    qsizetype p = pos;
    for (qsizetype t = 0; t < typed.size();) {
        if (p >= end) return 0;
        const qsizetype wanted = Gbk::charLength(typed, t);
        const qsizetype have = Gbk::charLength(page.first(end), p);
        if (wanted != have) return 0;
        if (wanted == 1 ? upper(page[p]) != upper(typed[t])
                        : (page[p] != typed[t] || page[p + 1] != typed[t + 1]))
            return 0;
        p += have;
        t += wanted;
    }
    return p - pos;
}

}  // namespace

QByteArray Highlighter::highlight(const QByteArray& page, QByteArrayView typed) {
    const ByteSearch search(typed);
    if (typed.isEmpty() || search.find(page) < 0) return page;

    // The occurrences are found first and the page is then written once at
    // its final size: a common character marks thousands of places.
    struct Mark {
        qsizetype at;
        qsizetype length;
    };
    std::vector<Mark> marks;
    const QByteArrayView view(page);
    const char first = upper(typed[0]);
    const bool firstIsLetter = isAsciiLetter(typed[0]);
    // Without ASCII letters every occurrence has the typed bytes, so the
    // byte search finds them; letters match in either case and are looked
    // for character by character.
    const bool exact = std::none_of(typed.begin(), typed.end(), isAsciiLetter);
    auto mark = [&](qsizetype at, qsizetype length) { marks.push_back({at, length}); };
    qsizetype pos = 0;
    // Text runs lie between pieces of markup; each starts on a character.
    while (pos < view.size()) {
        // '<' and '&' cannot be the second byte of a character.
        qsizetype runEnd = pos;
        qsizetype markup = view.size();
        while ((runEnd = nextMarkupByte(view, runEnd)) < view.size()) {
            // A '<' or '&' that opens no markup is text like any other.
            if ((markup = markupEnd(view, runEnd)) > runEnd) break;
            ++runEnd;
        }
        const QByteArrayView run = view.first(runEnd);
        if (exact) {
            for (qsizetype i = pos < runEnd ? search.find(run, pos) : -1; i >= 0;) {
                const qsizetype length = matchAt(view, i, runEnd, typed);
                if (length > 0) mark(i, length);
                const qsizetype from = i + (length > 0 ? length : Gbk::charLength(run, i));
                i = from < runEnd ? search.find(run, from) : -1;
            }
        } else {
            for (qsizetype i = pos; i < runEnd;) {
                const char c = view[i];
                const bool candidate = firstIsLetter ? upper(c) == first : c == typed[0];
                const qsizetype length = candidate ? matchAt(view, i, runEnd, typed) : 0;
                if (length > 0) {
                    mark(i, length);
                    i += length;
                } else {
                    i += Gbk::charLength(run, i);
                }
            }
        }
        pos = runEnd < view.size() ? markup : view.size();
    }
    if (marks.empty()) return page;

    const qsizetype added = kOpenTag.size() + typed.size() + kCloseTag.size();
    qsizetype size = page.size();
    for (const Mark& m : marks) size += added - m.length;
    QByteArray out(size, Qt::Uninitialized);
    char* to = out.data();
    auto put = [&to](QByteArrayView bytes) {
        std::memcpy(to, bytes.data(), size_t(bytes.size()));
        to += bytes.size();
    };
    qsizetype copied = 0;
    for (const Mark& m : marks) {
        put(view.sliced(copied, m.at - copied));
        put(kOpenTag);
        put(typed);
        put(kCloseTag);
        copied = m.at + m.length;
    }
    put(view.sliced(copied));
    return out;
}

}  // namespace search
