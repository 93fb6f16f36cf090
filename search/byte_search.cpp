#include "search/byte_search.h"

#include <cstring>

#include "library/gbk.h"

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
// Compares 32 positions at once with the needle's first and last byte and
// checks the rest only where both agree: few false candidates, and the loop
// runs at the speed of the memory.
__attribute__((target("avx2"))) qsizetype findAvx2(const char* text, qsizetype size, qsizetype from,
                                                   const char* needle, qsizetype n) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[n - 1]);
    qsizetype i = from;
    // Two blocks a round while no candidate shows: fewer branches per byte.
    for (; i + n - 1 + 64 <= size; i += 64) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + n - 1));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32));
        const __m256i b1 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32 + n - 1));
        const __m256i m0 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last));
        const __m256i m1 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last));
        if (_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) continue;
        qsizetype hit = verifyCandidates(text, i, unsigned(_mm256_movemask_epi8(m0)), needle, n);
        if (hit >= 0) return hit;
        hit = verifyCandidates(text, i + 32, unsigned(_mm256_movemask_epi8(m1)), needle, n);
        if (hit >= 0) return hit;
    }
    for (; i + n - 1 + 32 <= size; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + n - 1));
        const unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        if (mask != 0) {
            const qsizetype hit = verifyCandidates(text, i, mask, needle, n);
            if (hit >= 0) return hit;
        }
    }
    return findTail(text, size, i, needle, n);
}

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

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The last position in [stop, from] whose byte cannot lead a character, or
// stop - 1. Chinese text runs long between such bytes, so this looks at 32
// bytes a time: lead bytes are 0x81..0xFE, that is 1..126 after flipping the
// top bit and reading the byte as signed.
__attribute__((target("avx2"))) qsizetype lastNonLeadAvx2(const char* text, qsizetype stop,
                                                          qsizetype from) {
    const __m256i flip = _mm256_set1_epi8(char(0x80));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi8(126);
    qsizetype q = from;
    while (q - 31 >= stop) {
        const __m256i x = _mm256_xor_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + q - 31)), flip);
        const __m256i lead =
            _mm256_andnot_si256(_mm256_cmpgt_epi8(x, top), _mm256_cmpgt_epi8(x, zero));
        const unsigned other = ~unsigned(_mm256_movemask_epi8(lead));
        if (other != 0) return q - 31 + (31 - __builtin_clz(other));
        q -= 32;
    }
    while (q >= stop && library::Gbk::isLeadByte(uchar(text[q]))) --q;
    return q;
}
#endif

}  // namespace

ByteSearch::ByteSearch(QByteArrayView needle) : m_needle(needle) {
    qsizetype pos = 0;
    qsizetype lastLength = 0;
    while (pos < needle.size()) {
        lastLength = library::Gbk::charLength(needle, pos);
        pos += lastLength;
    }
    m_endsWithLoneLead =
        lastLength == 1 && library::Gbk::isLeadByte(uchar(needle[needle.size() - 1]));
}

qsizetype ByteSearch::findBytes(QByteArrayView text, qsizetype from) const {
    const qsizetype n = m_needle.size();
    if (from < 0) from = 0;
    if (n == 0 || from + n > text.size()) return -1;
    if (n == 1) {
        const void* hit = std::memchr(text.data() + from, m_needle[0], size_t(text.size() - from));
        return hit ? static_cast<const char*>(hit) - text.data() : -1;
    }
#ifdef QM_X86_SEARCH
    if (kHasAvx2) return findAvx2(text.data(), text.size(), from, m_needle.data(), n);
    return findSse2(text.data(), text.size(), from, m_needle.data(), n);
#else
    return findTail(text.data(), text.size(), from, m_needle.data(), n);
#endif
}

qsizetype ByteSearch::find(QByteArrayView text, qsizetype from) const {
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
#ifdef QM_X86_SEARCH
    if (q >= known && q == near - 1 && kHasAvx2) q = lastNonLeadAvx2(text.data(), known, q);
#endif
    while (q >= known && library::Gbk::isLeadByte(uchar(text[q]))) --q;
    const qsizetype run = pos - 1 - q;
    if (run % 2 == 0) return true;
    return pos >= text.size() || !library::Gbk::isTrailByte(uchar(text[pos]));
}

}  // namespace search
