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

// Lead-range bytes (0x81..0xFE) of 32 bytes, one bit each.
__attribute__((target("avx2"), always_inline)) inline quint32 leadBits(__m256i bytes) {
    const __m256i shifted = _mm256_sub_epi8(bytes, _mm256_set1_epi8(char(0x81)));
    const __m256i top = _mm256_set1_epi8(0x7D);
    return quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(shifted, top), top)));
}

// One scan of a text for a needle where a character begins, 64 positions a
// step: the needle's first and last byte are compared at their offsets and
// only positions where both agree go on. Among those, the rest of the needle
// is compared, and then, for the few left, which of the block's positions
// begin a character is worked out for all 64 at once from its lead-range
// bytes, carried on from block to block while candidates come in a row. The
// known character starts (`from`, and each block worked out) bound the look
// back, so each byte is looked at a bounded number of times.
//
// When candidates turn up in many blocks (a needle whose bytes are common
// across the halves of two characters), the scan goes over to working out
// the character starts of every block: no look back, and no branch to
// mispredict on the candidates that fall inside a character.
class Avx2Scan {
public:
    Avx2Scan(const char* text, qsizetype size, const char* needle, qsizetype n, bool whole,
             bool loneLead)
        : m_text(text),
          m_size(size),
          m_needle(needle),
          m_n(n),
          // A first byte that cannot be a trail byte begins a character wherever it is.
          m_checkStart(whole && library::Gbk::isTrailByte(uchar(needle[0]))),
          m_loneLead(whole && loneLead) {}

    __attribute__((target("avx2"))) qsizetype find(qsizetype from) {
        m_carryAt = from;
        m_carry = false;
        qsizetype i = from;
        // The first block unaligned, the others on 64-byte boundaries of the memory.
        qsizetype width = 64 - qsizetype(quintptr(m_text + i) % 64);
        qsizetype blocks = 0;
        qsizetype busy = 0;
        for (; i + m_n - 1 + 64 <= m_size; i += width, width = 64) {
            const Block block = load(i);
            const __m256i any = _mm256_or_si256(block.m0, block.m1);
            ++blocks;
            if (_mm256_testz_si256(any, any)) continue;
            const qsizetype hit =
                settle(i, block, candidatesOf(block) & (~quint64(0) >> (64 - width)), width);
            if (hit >= 0) return hit;
            if (++busy >= 4 && busy * 8 >= blocks) return dense(i + width);
        }
        return tail(i);
    }

private:
    struct Block {
        __m256i a0, a1;  // the 64 bytes from the block's start
        __m256i m0, m1;  // where the needle's first and last byte agree
    };

    __attribute__((target("avx2"), always_inline)) Block load(qsizetype i) const {
        // The hardware's own look-ahead alone leaves the loop waiting on memory.
        _mm_prefetch(m_text + i + 1024, _MM_HINT_T0);
        const __m256i first = _mm256_set1_epi8(m_needle[0]);
        const __m256i last = _mm256_set1_epi8(m_needle[m_n - 1]);
        Block b;
        b.a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_text + i));
        b.a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_text + i + 32));
        b.m0 = _mm256_cmpeq_epi8(b.a0, first);
        b.m1 = _mm256_cmpeq_epi8(b.a1, first);
        if (m_n > 1) {
            const char* at = m_text + i + m_n - 1;
            b.m0 = _mm256_and_si256(
                b.m0,
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), last));
            b.m1 = _mm256_and_si256(
                b.m1, _mm256_cmpeq_epi8(
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), last));
        }
        return b;
    }

    __attribute__((target("avx2"), always_inline)) static quint64 candidatesOf(const Block& b) {
        return quint32(_mm256_movemask_epi8(b.m0)) | quint64(quint32(_mm256_movemask_epi8(b.m1)))
                                                         << 32;
    }

    __attribute__((target("avx2"), always_inline)) static quint64 leadsOf(const Block& b) {
        return leadBits(b.a0) | quint64(leadBits(b.a1)) << 32;
    }

    // Every block from i on, each with its character starts.
    __attribute__((target("avx2"))) qsizetype dense(qsizetype i) {
        bool carry = m_checkStart && carryAt(i);
        for (; i + m_n - 1 + 64 <= m_size; i += 64) {
            const Block block = load(i);
            quint64 hits = candidatesOf(block);
            if (m_checkStart) hits &= ~ByteSearch::followsLead(leadsOf(block), carry);
            if (hits == 0) continue;
            m_carryAt = i + 64;
            m_carry = carry;
            const qsizetype hit = confirm(i, hits);
            if (hit >= 0) return hit;
        }
        m_carryAt = i;
        m_carry = carry;
        return tail(i);
    }

    // The last positions from i: the same step on copies padded with zero
    // bytes, so nothing past the text is read.
    __attribute__((target("avx2"))) qsizetype tail(qsizetype i) {
        const qsizetype left = m_size - m_n + 1 - i;
        if (left <= 0) return -1;
        alignas(32) char head[64] = {};
        alignas(32) char rest[64] = {};
        std::memcpy(head, m_text + i, size_t(qMin<qsizetype>(64, m_size - i)));
        std::memcpy(rest, m_text + i + m_n - 1, size_t(left));
        const __m256i first = _mm256_set1_epi8(m_needle[0]);
        const __m256i last = _mm256_set1_epi8(m_needle[m_n - 1]);
        Block b;
        b.a0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(head));
        b.a1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(head + 32));
        b.m0 = _mm256_and_si256(
            _mm256_cmpeq_epi8(b.a0, first),
            _mm256_cmpeq_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(rest)), last));
        b.m1 = _mm256_and_si256(
            _mm256_cmpeq_epi8(b.a1, first),
            _mm256_cmpeq_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(rest + 32)),
                              last));
        const quint64 candidates = candidatesOf(b) & (~quint64(0) >> (64 - left));
        if (candidates == 0) return -1;
        return settle(i, b, candidates, 64);
    }

    // Whether position i follows a lead byte that begins a character.
    __attribute__((target("avx2"))) bool carryAt(qsizetype i) const {
        if (m_carryAt == i) return m_carry;
        // A known character start, then only lead-range bytes up to i or a
        // byte that ends a character: they pair off from there.
        const qsizetype known = m_carryAt + (m_carry ? 1 : 0);
        qsizetype q = i - 1;
        if (i - known >= 64) {
            // Mostly the 64 bytes before hold such a byte.
            const quint64 other =
                ~(leadBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_text + i - 64))) |
                  quint64(leadBits(
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_text + i - 32))))
                      << 32);
            q = other != 0 ? i - 1 - __builtin_clzll(other)
                           : lastNonLeadAvx2(m_text, known, i - 65);
        } else {
            while (q >= known && library::Gbk::isLeadByte(uchar(m_text[q]))) --q;
        }
        return (i - 1 - q) % 2 == 1;
    }

    // The first of the block's candidates that is a whole hit, or -1; the
    // block's first `width` positions are looked at.
    __attribute__((target("avx2"))) qsizetype settle(qsizetype i, const Block& block,
                                                     quint64 candidates, qsizetype width) {
        quint64 hits = candidates;
        // The first block's candidates are cut to its width, and may be none.
        if (hits == 0) return -1;
        if (m_n > 2) {
            hits = 0;
            for (quint64 rest = candidates; rest != 0; rest &= rest - 1) {
                const int bit = __builtin_ctzll(rest);
                if (std::memcmp(m_text + i + bit + 1, m_needle + 1, size_t(m_n - 2)) == 0)
                    hits |= quint64(1) << bit;
            }
            if (hits == 0) return -1;
        }
        if (m_checkStart) {
            if ((hits & (hits - 1)) == 0) {
                // One hit, mostly beside a byte that ends a character (a
                // blank before a word): the few bytes before it settle it.
                const qsizetype pos = i + __builtin_ctzll(hits);
                const qsizetype stop = qMax(m_carryAt + (m_carry ? 1 : 0), pos - 8);
                qsizetype q = pos - 1;
                while (q >= stop && library::Gbk::isLeadByte(uchar(m_text[q]))) --q;
                if (q >= stop) return confirm(i, (pos - 1 - q) % 2 == 0 ? hits : 0, true);
            }
            bool carry = carryAt(i);
            const quint64 follows = ByteSearch::followsLead(leadsOf(block), carry);
            hits &= ~follows;
            m_carryAt = i + width;
            m_carry = width == 64 ? carry : (follows >> width & 1) != 0;
        }
        return confirm(i, hits, m_n > 2);
    }

    // The first of `hits` (whole needles where a character begins, when
    // `compared`) that does not end inside a character, or -1.
    qsizetype confirm(qsizetype i, quint64 hits, bool compared = false) const {
        for (; hits != 0; hits &= hits - 1) {
            const qsizetype pos = i + __builtin_ctzll(hits);
            if (!compared && m_n > 2 &&
                std::memcmp(m_text + pos + 1, m_needle + 1, size_t(m_n - 2)) != 0)
                continue;
            // A needle ending in a lone lead byte must not take half of a character.
            if (m_loneLead && pos + m_n < m_size &&
                library::Gbk::isTrailByte(uchar(m_text[pos + m_n])))
                continue;
            return pos;
        }
        return -1;
    }

    const char* m_text;
    qsizetype m_size;
    const char* m_needle;
    qsizetype m_n;
    bool m_checkStart;
    bool m_loneLead;
    // Whether the position m_carryAt follows a lead byte that begins a character.
    qsizetype m_carryAt = 0;
    bool m_carry = false;
};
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
#ifdef QM_X86_SEARCH
    if (kHasAvx2)
        return Avx2Scan(text.data(), text.size(), m_needle.data(), n, false, false).find(from);
#endif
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
#ifdef QM_X86_SEARCH
    if (kHasAvx2) {
        const qsizetype n = m_needle.size();
        if (from < 0) from = 0;
        if (n == 0 || from + n > text.size()) return -1;
        return Avx2Scan(text.data(), text.size(), m_needle.data(), n, true, m_endsWithLoneLead)
            .find(from);
    }
#endif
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
