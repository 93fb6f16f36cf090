#include "search/avx2_scans.h"

#include <cstring>

#include "library/gbk.h"
#include "search/byte_search.h"
#include "search/like_matcher.h"
#include "search/table_text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_X86_SCANS 1
#endif

namespace search {

#ifdef QM_X86_SCANS

namespace {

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

__attribute__((target("avx2"), always_inline)) inline quint64 bitsOf(__m256i low, __m256i high) {
    return quint32(_mm256_movemask_epi8(low)) | quint64(quint32(_mm256_movemask_epi8(high))) << 32;
}

// Whether position i of the titles follows a lead byte that begins a
// character: the lead-range bytes right before it pair off from the last
// byte that is none (a NUL ends every title, so the walk stays short).
__attribute__((target("avx2"))) bool followsLeadAt(const char* text, qsizetype i) {
    qsizetype q = i - 1;
    if (i >= 64) {
        const quint64 other =
            ~(leadBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i - 64))) |
              quint64(leadBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i - 32))))
                  << 32);
        if (other != 0) return __builtin_clzll(other) % 2 == 1;
        q = i - 65;
    }
    while (q >= 0 && library::Gbk::isLeadByte(uchar(text[q]))) --q;
    return (i - 1 - q) % 2 == 1;
}

// One pass over all titles for the needle, 64 positions a step, without
// starting a new search per title: a common text hits most titles, and the
// set-up of a search per hit would cost more than the scan. Each block gets
// its candidates (the needle's first and last byte at their offsets), its
// character starts (ByteSearch::followsLead, carried from block to block)
// and the NUL bytes that end titles, whose count before a hit is its record.
// Candidates in a title that already hit are passed over, and so are those
// with fewer than `minimumAfter` bytes after them in the title. `accept`
// decides a candidate at a character start, given its record and its place
// in the title.
template <bool kEveryHit, typename Accept>
__attribute__((target("avx2"))) void scanTitlesAvx2(const TableText& table, bool nulEndsTitles,
                                                    QByteArrayView needle, qsizetype minimumAfter,
                                                    Accept accept, QList<int>& hits) {
    const QByteArrayView all = table.titleBytes();
    const char* text = all.data();
    const qsizetype size = all.size();
    const qsizetype n = needle.size();
    const int records = table.recordCount();
    const bool loneLead = ByteSearch::endsWithLoneLead(needle);
    // A first byte that cannot be a trail byte begins a character wherever it is.
    const bool checkStart = library::Gbk::isTrailByte(uchar(needle[0]));
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[n - 1]);
    const __m256i zero = _mm256_setzero_si256();
    // The character starts and the record are carried from one block with
    // candidates to the next; a block without any is passed over, and the
    // next with some finds them again from the bytes before it.
    bool carry = false;
    qsizetype carryAt = 0;
    int record = 0;  // of the byte at recordAt
    qsizetype recordAt = 0;
    int lastHit = -1;
    // Room for every record, written without a check per hit.
    const qsizetype already = hits.size();
    hits.resize(already + records);
    int* out = hits.data() + already;
    for (qsizetype i = 0; i + n <= size; i += 64) {
        __m256i a0, a1, b0, b1;
        const char* after;  // the byte after the needle for each position
        quint64 inside = ~quint64(0);
        alignas(32) char head[64];
        alignas(32) char rest[128];
        if (i + n + 64 <= size) {
            a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
            a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32));
            b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + n - 1));
            b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + n - 1 + 32));
            const __m256i any = _mm256_or_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last)),
                _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last)));
            if (_mm256_testz_si256(any, any)) continue;
            after = text + i + n;
        } else {
            // The last positions, from copies padded with NUL bytes.
            const qsizetype left = size - n + 1 - i;
            std::memset(head, 0, sizeof head);
            std::memset(rest, 0, sizeof rest);
            std::memcpy(head, text + i, size_t(qMin<qsizetype>(64, size - i)));
            std::memcpy(rest, text + i + n - 1, size_t(left));
            a0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(head));
            a1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(head + 32));
            b0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rest));
            b1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rest + 32));
            inside = ~quint64(0) >> (64 - left);
            after = rest + 1;
        }
        if (recordAt != i) {
            // A count of NULs that are not all title ends runs ahead of the
            // records: the last hit is then the record to look on from.
            record = table.recordAtTitleByte(i, nulEndsTitles ? record : qMax(lastHit, 0));
            recordAt = i;
        }
        if (checkStart && carryAt != i) carry = followsLeadAt(text, i);
        quint64 found =
            bitsOf(_mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last)),
                   _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last))) &
            inside;
        const quint64 ends = bitsOf(_mm256_cmpeq_epi8(a0, zero), _mm256_cmpeq_epi8(a1, zero));
        if (checkStart) {
            found &= ~ByteSearch::followsLead(leadBits(a0) | quint64(leadBits(a1)) << 32, carry);
            carryAt = i + 64;
        }
        if (minimumAfter > 0 && nulEndsTitles) {
            // A title that ends right after the needle holds no match; a NUL
            // inside a title is a character '_' takes.
            found &= ~bitsOf(
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(after)),
                                  zero),
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(after + 32)),
                                  zero));
        }
        if (n > 2 || loneLead) {
            // The rest of the needle, and that it does not end inside a character.
            for (quint64 rest = found; rest != 0; rest &= rest - 1) {
                const int bit = __builtin_ctzll(rest);
                const qsizetype pos = i + bit;
                if ((n > 2 && std::memcmp(text + pos + 1, needle.data() + 1, size_t(n - 2)) != 0) ||
                    (loneLead && pos + n < size && library::Gbk::isTrailByte(uchar(text[pos + n]))))
                    found &= ~(quint64(1) << bit);
            }
        }
        if (kEveryHit && nulEndsTitles) {
            // Every candidate left is a hit: keep the first of each title,
            // the lowest between two NULs. Adding a title's hits to its
            // bytes (all ones between the NULs) carries the lowest one's bit
            // away and leaves the others standing.
            const quint64 bytes = ~ends;
            found &= (bytes + found) ^ bytes;
            // The title the block begins in may have had its hit.
            if (record == lastHit) found &= ~((ends & (quint64(0) - ends)) - 1);
            const int* const was = out;
            for (; found != 0; found &= found - 1)
                *out++ = record + __builtin_popcountll(ends & ((found & (quint64(0) - found)) - 1));
            if (out != was) lastHit = out[-1];
        } else {
            for (; found != 0; found &= found - 1) {
                const int bit = __builtin_ctzll(found);
                const qsizetype pos = i + bit;
                int hit = record + __builtin_popcountll(ends & ((quint64(1) << bit) - 1));
                if (hit == lastHit) continue;
                // A NUL inside a title would count as the end of one: then the
                // record is looked up by its place.
                if (!nulEndsTitles && (hit >= records || table.titleStart(hit) > pos ||
                                       table.titleStart(hit + 1) <= pos)) {
                    hit = table.recordAtTitleByte(pos, qMax(lastHit, 0));
                    if (hit == lastHit) continue;
                }
                if (!accept(hit, pos - table.titleStart(hit))) continue;
                *out++ = hit;
                lastHit = hit;
            }
        }
        record += __builtin_popcountll(ends);
        recordAt = i + 64;
    }
    hits.resize(out - hits.data());
    // The list is kept with the results: not twice the room it needs.
    if (hits.capacity() > 2 * hits.size() + 1024) hits.squeeze();
}

}  // namespace

qsizetype Avx2Scans::find(QByteArrayView text, qsizetype from, QByteArrayView needle, bool whole,
                          bool loneLead) {
    return Avx2Scan(text.data(), text.size(), needle.data(), needle.size(), whole, loneLead)
        .find(from);
}

qsizetype Avx2Scans::lastNonLead(const char* text, qsizetype stop, qsizetype from) {
    return lastNonLeadAvx2(text, stop, from);
}

void Avx2Scans::titlesContaining(const TableText& table, bool nulEndsTitles, QByteArrayView text,
                                 QList<int>& hits) {
    scanTitlesAvx2<true>(
        table, nulEndsTitles, text, 0, [](int, qsizetype) { return true; }, hits);
}

void Avx2Scans::titlesLike(const TableText& table, bool nulEndsTitles, const LikeMatcher& matcher,
                           QList<int>& hits) {
    scanTitlesAvx2<false>(
        table, nulEndsTitles, matcher.anchorText(), matcher.bytesAfterAnchor(),
        [&](int record, qsizetype at) {
            // The title runs up to the NUL before the next one.
            const qsizetype start = table.titleStart(record);
            return matcher.matchesAt(
                table.titleBytes().sliced(start, table.titleStart(record + 1) - 1 - start), at);
        },
        hits);
}

#else

// No AVX2 here: CodePath never chooses these.
qsizetype Avx2Scans::find(QByteArrayView, qsizetype, QByteArrayView, bool, bool) { return -1; }
qsizetype Avx2Scans::lastNonLead(const char*, qsizetype stop, qsizetype) { return stop - 1; }
void Avx2Scans::titlesContaining(const TableText&, bool, QByteArrayView, QList<int>&) {}
void Avx2Scans::titlesLike(const TableText&, bool, const LikeMatcher&, QList<int>&) {}

#endif

}  // namespace search
