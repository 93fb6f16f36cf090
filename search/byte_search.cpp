#include "search/byte_search.h"

#include <cstring>

#include "library/gbk.h"
#include "search/avx2_scans.h"
#include "search/code_path.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_X86_SEARCH 1
#endif

namespace search {

namespace {

qsizetype verifyCandidates(const char* text, qsizetype block, unsigned mask, const char* needle,
                           qsizetype n) {
    while (mask != 0) {
        const int bit = __builtin_ctz(mask);
        const char* at = text + block + bit;
        // First and last byte matched already.
        if (n <= 2 || std::memcmp(at + 1, needle + 1, size_t(n - 2)) == 0) return block + bit;
        mask &= mask - 1;
    }
    return -1;
}

qsizetype findTail(const char* text, qsizetype size, qsizetype from, const char* needle,
                   qsizetype n) {
    for (qsizetype i = from; i + n <= size; ++i) {
        if (text[i] == needle[0] && std::memcmp(text + i, needle, size_t(n)) == 0) return i;
    }
    return -1;
}

#ifdef QM_X86_SEARCH
qsizetype findSse2(const char* text, qsizetype size, qsizetype from, const char* needle,
                   qsizetype n) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    qsizetype i = from;
    for (; i + n - 1 + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + n - 1));
        const unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        if (mask != 0) {
            const qsizetype hit = verifyCandidates(text, i, mask, needle, n);
            if (hit >= 0) return hit;
        }
    }
    return findTail(text, size, i, needle, n);
}

#endif

}  // namespace

ByteSearch::ByteSearch(QByteArrayView needle)
    : m_needle(needle), m_endsWithLoneLead(endsWithLoneLead(needle)) {}

bool ByteSearch::endsWithLoneLead(QByteArrayView needle) {
    qsizetype pos = 0;
    qsizetype length = 0;
    while (pos < needle.size()) {
        length = library::Gbk::charLength(needle, pos);
        pos += length;
    }
    return length == 1 && library::Gbk::isLeadByte(uchar(needle.back()));
}

qsizetype ByteSearch::findBytes(QByteArrayView text, qsizetype from) const {
    const qsizetype n = m_needle.size();
    if (from < 0) from = 0;
    if (n == 0 || from + n > text.size()) return -1;
    if (CodePath::avx2()) return Avx2Scans::find(text, from, m_needle, false, false);
    if (n == 1) {
        const void* hit = std::memchr(text.data() + from, m_needle[0], size_t(text.size() - from));
        return hit ? static_cast<const char*>(hit) - text.data() : -1;
    }
#ifdef QM_X86_SEARCH
    return findSse2(text.data(), text.size(), from, m_needle.data(), n);
#else
    return findTail(text.data(), text.size(), from, m_needle.data(), n);
#endif
}

qsizetype ByteSearch::find(QByteArrayView text, qsizetype from) const {
    if (CodePath::avx2()) {
        if (from < 0) from = 0;
        if (m_needle.isEmpty() || from + m_needle.size() > text.size()) return -1;
        return Avx2Scans::find(text, from, m_needle, true, m_endsWithLoneLead);
    }
    qsizetype known = from;
    for (qsizetype hit = findBytes(text, from); hit >= 0; hit = findBytes(text, hit + 1)) {
        if (!isCharStart(text, known, hit)) {
            // The hit fell on a trail byte, so the byte before it begins a character.
            known = hit - 1;
            continue;
        }
        // A needle ending in a lone lead byte must not take half of a character.
        const qsizetype end = hit + m_needle.size();
        if (!m_endsWithLoneLead || end >= text.size() ||
            !library::Gbk::isTrailByte(uchar(text[end])))
            return hit;
        known = hit;
    }
    return -1;
}

bool ByteSearch::isCharStart(QByteArrayView text, qsizetype known, qsizetype pos) {
    // A byte that cannot lead a character ends one, so the position after it
    // begins one. Between there and pos only lead-range bytes stand, and
    // those pair off; an odd count leaves the byte before pos leading a
    // character that pos completes, unless pos cannot be a trail byte.
    qsizetype q = pos - 1;
    // Most hits are settled within a few bytes.
    const qsizetype near = qMax(known, pos - 16);
    while (q >= near && library::Gbk::isLeadByte(uchar(text[q]))) --q;
    if (q >= known && q == near - 1 && CodePath::avx2())
        q = Avx2Scans::lastNonLead(text.data(), known, q);
    while (q >= known && library::Gbk::isLeadByte(uchar(text[q]))) --q;
    const qsizetype run = pos - 1 - q;
    if (run % 2 == 0) return true;
    return pos >= text.size() || !library::Gbk::isTrailByte(uchar(text[pos]));
}

}  // namespace search
