#include "search/title_search.h"

#include <algorithm>
#include <cstring>

#include "library/gbk.h"
#include "search/like_matcher.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_X86_TITLES 1
#endif

namespace search {

namespace {

// Whether the needle's last character is a lead byte standing alone: a hit
// followed by a trail byte would end inside a character.
bool endsWithLoneLead(QByteArrayView needle) {
    qsizetype pos = 0;
    qsizetype length = 0;
    while (pos < needle.size()) {
        length = library::Gbk::charLength(needle, pos);
        pos += length;
    }
    return length == 1 && library::Gbk::isLeadByte(uchar(needle.back()));
}

#ifdef QM_X86_TITLES
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// Lead-range bytes (0x81..0xFE) of 32 bytes, one bit each.
__attribute__((target("avx2"), always_inline)) inline quint32 leadBits(__m256i bytes) {
    const __m256i shifted = _mm256_sub_epi8(bytes, _mm256_set1_epi8(char(0x81)));
    const __m256i top = _mm256_set1_epi8(0x7D);
    return quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(shifted, top), top)));
}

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
    const bool loneLead = endsWithLoneLead(needle);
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
#endif

}  // namespace

ResultList TitleSearch::run(QByteArrayView text) {
    if (!m_table || !m_table->isCurrent()) {
        m_table.reset();
        m_table = TableText::read(m_query, m_folder, TableText::Part::Titles);
        const QByteArrayView all = m_table->titleBytes();
        m_nulEndsTitles = std::count(all.begin(), all.end(), '\0') == m_table->recordCount();
    }
    const TableText& table = *m_table;
    const LikeMatcher matcher(LikeMatcher::containsPattern(text));
    QList<int> hits;
    hits.reserve(qMin(table.recordCount(), 4096));
    const QByteArrayView plain = matcher.containedText();
    const QByteArrayView anchor = matcher.anchorText();
#ifdef QM_X86_TITLES
    if (kHasAvx2 && table.recordCount() > 0) {
        if (!plain.isEmpty() && !plain.contains('\0')) {
            scanTitlesAvx2<true>(
                table, m_nulEndsTitles, plain, 0, [](int, qsizetype) { return true; }, hits);
            return ResultList(m_table, std::move(hits));
        }
        if (!anchor.isEmpty() && !anchor.contains('\0')) {
            scanTitlesAvx2<false>(
                table, m_nulEndsTitles, anchor, matcher.bytesAfterAnchor(),
                [&](int record, qsizetype at) {
                    // The title runs up to the NUL before the next one.
                    const qsizetype start = table.titleStart(record);
                    return matcher.matchesAt(
                        table.titleBytes().sliced(start, table.titleStart(record + 1) - 1 - start),
                        at);
                },
                hits);
            return ResultList(m_table, std::move(hits));
        }
    }
#endif
    const QByteArrayView required = plain.isEmpty() ? matcher.requiredText() : plain;
    if (required.isEmpty() || required.contains('\0')) {
        for (int record = 0; record < table.recordCount(); ++record)
            if (matcher.matches(table.title(record))) hits.append(record);
        return ResultList(m_table, std::move(hits));
    }
    // One pass over all titles for the text every match holds; after a hit
    // the search goes on with the next title, so each title is looked at once.
    const ByteSearch search(required);
    const QByteArrayView all = table.titleBytes();
    int record = 0;
    for (qsizetype hit = search.find(all, 0); hit >= 0;) {
        record = table.recordAtTitleByte(hit, record);
        if (!plain.isEmpty() || matcher.matches(table.title(record))) hits.append(record);
        if (record + 1 >= table.recordCount()) break;
        hit = search.find(all, table.titleStart(record + 1));
    }
    return ResultList(m_table, std::move(hits));
}

}  // namespace search
