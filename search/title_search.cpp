#include "search/title_search.h"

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

// ByteSearch::isCharStart for a hit in a title, from one load of the 32
// bytes before it: Chinese titles are lead-range bytes from their start, so
// the general walk back would read every byte of the title for each hit.
// The NUL before a title cannot lead a character, so the run of lead bytes
// never reaches into the title before.
__attribute__((target("avx2"), always_inline)) inline bool startsCharacter(QByteArrayView all,
                                                                           qsizetype start,
                                                                           qsizetype pos) {
    if (pos < 32) return ByteSearch::isCharStart(all, start, pos);
    const __m256i x = _mm256_xor_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(all.data() + pos - 32)),
        _mm256_set1_epi8(char(0x80)));
    // Lead bytes 0x81..0xFE are 1..126 once the top bit is flipped.
    const __m256i lead = _mm256_andnot_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(126)),
                                             _mm256_cmpgt_epi8(x, _mm256_setzero_si256()));
    const unsigned other = ~unsigned(_mm256_movemask_epi8(lead));
    if (other == 0) return ByteSearch::isCharStart(all, start, pos);
    if (__builtin_clz(other) % 2 == 0) return true;
    return !library::Gbk::isTrailByte(uchar(all[pos]));
}

// One pass over all titles for the needle, 32 positions a step, without
// starting a new search per title: a common text hits most titles, and the
// set-up of a search per hit would cost more than the scan. Candidates in a
// title that already hit are passed over. `accept` decides a candidate at a
// character start, given its record and its place in the title.
template <typename Accept>
__attribute__((target("avx2"))) void scanTitlesAvx2(const TableText& table, QByteArrayView needle,
                                                    Accept accept, QList<int>& hits) {
    const QByteArrayView all = table.titleBytes();
    const char* text = all.data();
    const qsizetype size = all.size();
    const qsizetype n = needle.size();
    const int records = table.recordCount();
    const bool loneLead = endsWithLoneLead(needle);
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[n - 1]);
    qsizetype next = 0;
    int record = 0;
    qsizetype i = 0;
    bool block = true;
    while (true) {
        // Two steps at once while neither holds a candidate: a rare text
        // passes most of the titles this way.
        if (block && i + n - 1 + 64 <= size) {
            const __m256i m0 = _mm256_and_si256(
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)),
                                  first),
                _mm256_cmpeq_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + n - 1)), last));
            const __m256i m1 = _mm256_and_si256(
                _mm256_cmpeq_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32)), first),
                _mm256_cmpeq_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32 + n - 1)),
                    last));
            const __m256i both = _mm256_or_si256(m0, m1);
            if (_mm256_testz_si256(both, both)) {
                i += 64;
                continue;
            }
        }
        unsigned mask;
        if (block && i + n - 1 + 32 <= size) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + n - 1));
            mask = unsigned(_mm256_movemask_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        } else {
            // The last bytes, one at a time.
            block = false;
            if (i + n > size) return;
            mask = text[i] == needle[0] && text[i + n - 1] == needle[n - 1] ? 1u : 0u;
        }
        const qsizetype width = block ? 32 : 1;
        if (next > i) mask &= next - i >= 32 ? 0u : ~0u << (next - i);
        while (mask != 0) {
            const qsizetype pos = i + __builtin_ctz(mask);
            mask &= mask - 1;
            if (n > 2 && std::memcmp(text + pos + 1, needle.data() + 1, size_t(n - 2)) != 0)
                continue;
            // The next hit is mostly in one of the next few titles.
            qsizetype after = table.titleStart(record + 1);
            for (int step = 0; after <= pos; ++step) {
                if (step == 4) {
                    record = table.recordAtTitleByte(pos, record);
                    after = table.titleStart(record + 1);
                    break;
                }
                after = table.titleStart(++record + 1);
            }
            const qsizetype start = table.titleStart(record);
            if (!startsCharacter(all, start, pos)) continue;
            if (loneLead && pos + n < size && library::Gbk::isTrailByte(uchar(text[pos + n])))
                continue;
            if (!accept(record, pos - start)) continue;
            hits.append(record);
            if (record + 1 >= records) return;
            next = after;
            mask &= next - i >= 32 ? 0u : ~0u << (next - i);
        }
        i = qMax(i + width, next);
    }
}
#endif

}  // namespace

ResultList TitleSearch::run(QByteArrayView text) {
    if (!m_table || !m_table->isCurrent()) {
        m_table.reset();
        m_table = TableText::read(m_query, m_folder, TableText::Part::Titles);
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
            scanTitlesAvx2(
                table, plain, [](int, qsizetype) { return true; }, hits);
            return ResultList(m_table, std::move(hits));
        }
        if (!anchor.isEmpty() && !anchor.contains('\0')) {
            scanTitlesAvx2(
                table, anchor,
                [&](int record, qsizetype at) {
                    return matcher.matchesAt(table.title(record), at);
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
