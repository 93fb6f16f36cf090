#include "library/contents_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/error.h"
#include "library/file_bytes.h"
#include "library/gbk.h"

namespace library {

namespace {

// Number of leading TABs and blanks at p; each counts one level. Neither is
// a line break, so the run stops at the line's end by itself. `limit` is the
// end of the readable bytes, not of the line.
qsizetype levelAt(const char* p, const char* limit) {
    const char* const begin = p;
#if defined(__SSE2__)
    // Sixteen bytes at once: the count comes out without a branch per level.
    while (limit - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned indent =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8(' ')))));
        if (indent != 0xFFFF) return p + __builtin_ctz(~indent) - begin;
        p += 16;
    }
#endif
    while (p != limit && (*p == '\t' || *p == ' ')) ++p;
    return p - begin;
}

// Bit i stands for byte p[i] of a 64-byte block, set for a CR or an LF;
// bytes at or past `limit` have no bit.
quint64 breakMaskAt(const char* p, const char* limit) {
    quint64 mask = 0;
#if defined(__SSE2__)
    if (limit - p >= 64) {
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        for (int i = 0; i < 4; ++i) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const unsigned breaks = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr))));
            mask |= quint64(breaks) << (16 * i);
        }
        return mask;
    }
#endif
    const qsizetype n = std::min<qsizetype>(64, limit - p);
    for (qsizetype i = 0; i < n; ++i) mask |= quint64(p[i] == '\n' || p[i] == '\r') << i;
    return mask;
}

// The number of lines in [begin, end): line breaks plus one, a CR LF pair
// counting once. Sixteen bytes at a time, counted in byte lanes that are
// summed before they can overflow: the nodes are then allocated once, at
// their size, for far less than a pass over the lines costs.
qsizetype lineCount(const char* begin, const char* end) {
    qsizetype breaks = 0;
    qsizetype pairs = 0;
    const char* p = begin;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    // A pair is a CR whose next byte is an LF, so each step reads one byte on.
    while (end - p >= 17) {
        __m128i breakLanes = zero;
        __m128i pairLanes = zero;
        for (int i = 0; i < 255 && end - p >= 17; ++i, p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i isCr = _mm_cmpeq_epi8(block, cr);
            breakLanes = _mm_sub_epi8(breakLanes, _mm_or_si128(_mm_cmpeq_epi8(block, lf), isCr));
            pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf)));
        }
        const __m128i breakSums = _mm_sad_epu8(breakLanes, zero);
        const __m128i pairSums = _mm_sad_epu8(pairLanes, zero);
        breaks += _mm_cvtsi128_si64(breakSums) +
                  _mm_cvtsi128_si64(_mm_unpackhi_epi64(breakSums, breakSums));
        pairs +=
            _mm_cvtsi128_si64(pairSums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(pairSums, pairSums));
    }
#endif
    for (; p != end; ++p) {
        if (*p == '\n') {
            ++breaks;
        } else if (*p == '\r') {
            ++breaks;
            if (p + 1 != end && p[1] == '\n') ++pairs;
        }
    }
    return breaks - pairs + 1;
}

// The CR and LF bytes of [begin, end) in order, found 64 bytes at a time as
// a bit mask: a line then costs a few bit operations, not a scan of its own.
class LineBreaks {
public:
    LineBreaks(const char* begin, const char* end) : m_base(begin), m_end(end) {
        m_mask = breaksAt(begin);
    }

    // The first break at `from` or after it, or the end. `from` never goes
    // back; it may lie in the block before the current one.
    const char* next(const char* from) {
        for (;;) {
            const qsizetype offset = std::max<qsizetype>(0, from - m_base);
            if (offset < 64) {
                const quint64 bits = m_mask & (~quint64(0) << offset);
                if (bits != 0) return m_base + __builtin_ctzll(bits);
            }
            m_base += 64;
            if (m_base >= m_end) return m_end;
            m_mask = breaksAt(m_base);
        }
    }

private:
    quint64 breaksAt(const char* p) const { return breakMaskAt(p, m_end); }

    const char* m_base;
    const char* m_end;
    quint64 m_mask;
};

}  // namespace

// Appends nodes in depth-first order. chain[d] is the latest node of depth
// d: the ancestor chain of the node added last, so the parent of a new node
// of depth d is chain[d - 1]. Only chain[0 .. live) is the chain; it grows
// to the deepest level seen and never shrinks. The subtree ends come at the
// end, from the subtree sizes: one pass backwards adds each node's size to
// its parent's, which is all done by then, as descendants come after their
// ancestors. That costs less than ending the subtrees on the chain line by
// line, whose work varies from one line to the next.
class ContentsNodesBuilder {
public:
    using Entry = ContentsNodes::Entry;

    // At most `capacity` nodes.
    explicit ContentsNodesBuilder(qsizetype capacity)
        : m_data(std::make_shared<ContentsNodes::Data>()) {
        if (capacity < 0 || capacity > kMaxNodes) throw std::bad_alloc();
        // Uninitialised on purpose: every entry is written once, when added.
        // One more for the sizes of the top-level nodes to go to.
        m_data->entries = static_cast<Entry*>(std::malloc(sizeof(Entry) * size_t(capacity + 1)));
        if (!m_data->entries) throw std::bad_alloc();
        m_capacity = int(capacity);
        m_chain.resize(16);
    }

    ContentsNodes::Data& data() { return *m_data; }

    // The parent if it lies on the ancestor chain of the node before, else -1.
    int checkedParent(int parent) const {
        if (parent < 0 || parent >= m_count) return -1;
        const size_t depth = size_t(m_data->entries[parent].depth);
        return depth < m_live && m_chain[depth] == parent ? parent : -1;
    }
    int depthOf(int node) const { return m_data->entries[node].depth; }
    // The latest node of the depth, which must be on the chain.
    int chainAt(int depth) const { return m_chain[size_t(depth)]; }

    // The parent must be on the chain and the depth one below it.
    void append(quint32 start, int parent, int depth) {
        // The capacity given is the exact count; growing is only a safety net.
        if (Q_UNLIKELY(m_count == m_capacity)) grow();
        const int index = m_count++;
        const size_t level = size_t(depth);
        if (level >= m_chain.size()) m_chain.resize(level * 2);
        m_chain[level] = index;
        m_live = level + 1;
        // The end holds the subtree's size until finish().
        m_data->entries[index] = Entry{start, parent, depth, 1};
    }

    ContentsNodes finish() {
        Entry* const entries = m_data->entries;
        const int roots = m_capacity;
        for (int i = m_count - 1; i >= 0; --i) {
            const int size = entries[i].end;
            const int parent = entries[i].parent;
            entries[parent >= 0 ? parent : roots].end += size;
            entries[i].end = i + size;
        }
        m_live = 0;
        m_data->count = m_count;
        return ContentsNodes(std::move(m_data));
    }

private:
    // Node numbers are ints throughout.
    static constexpr qsizetype kMaxNodes = INT_MAX / 2;

    void grow() {
        const qsizetype capacity = std::min<qsizetype>(qsizetype(m_capacity) * 2 + 16, kMaxNodes);
        if (capacity <= m_capacity) throw std::bad_alloc();
        void* const grown = std::realloc(m_data->entries, sizeof(Entry) * size_t(capacity + 1));
        if (!grown) throw std::bad_alloc();
        m_data->entries = static_cast<Entry*>(grown);
        m_capacity = int(capacity);
    }

    std::shared_ptr<ContentsNodes::Data> m_data;
    int m_count = 0;
    int m_capacity = 0;
    std::vector<int> m_chain;
    size_t m_live = 0;
};

ContentsNodes::Data::~Data() { std::free(entries); }

ContentsNode ContentsNodes::node(int index) const {
    const Entry& e = m_data->entries[index];
    const QByteArrayView bytes = text(index);
    QByteArray text;
    if (!bytes.isEmpty()) {
        // A reference to the buffer, as a copy of it would take.
        QByteArray& buffer = const_cast<QByteArray&>(m_data->buffer);
        if (QTypedArrayData<char>* const shared = buffer.data_ptr().d_ptr()) {
            shared->ref();
            text = QByteArray(
                QByteArray::DataPointer(shared, const_cast<char*>(bytes.data()), bytes.size()));
        } else {
            text = bytes.toByteArray();
        }
    }
    return ContentsNode{std::move(text), e.parent, e.depth};
}

QList<ContentsNode> ContentsNodes::toList() const {
    QList<ContentsNode> nodes;
    nodes.reserve(size());
    for (int i = 0; i < size(); ++i) nodes.append(node(i));
    return nodes;
}

ContentsNodes ContentsNodes::fromList(const QList<ContentsNode>& nodes) {
    qsizetype bytes = 0;
    for (const ContentsNode& n : nodes) bytes += n.text.size() + 1;
    if (bytes > qsizetype(UINT32_MAX)) throw std::bad_alloc();
    ContentsNodesBuilder builder(nodes.size());
    ContentsNodes::Data& data = builder.data();
    data.buffer.reserve(bytes);
    // A text from elsewhere may hold a NUL, so each keeps its size.
    data.sizes.reserve(nodes.size());
    for (const ContentsNode& n : nodes) {
        const int parent = builder.checkedParent(n.parent);
        const int depth = parent < 0 ? 0 : builder.depthOf(parent) + 1;
        const quint32 start = quint32(data.buffer.size());
        // Each text ends in a NUL of its own, as a QByteArray's does.
        data.buffer.append(n.text);
        data.buffer.append('\0');
        data.sizes.append(int(n.text.size()));
        builder.append(start, parent, depth);
    }
    return builder.finish();
}

ContentsNodes ContentsNodes::fromParents(const QList<int>& parents) {
    ContentsNodesBuilder builder(parents.size());
    for (const int p : parents) {
        const int parent = builder.checkedParent(p);
        builder.append(0, parent, parent < 0 ? 0 : builder.depthOf(parent) + 1);
    }
    return builder.finish();
}

ContentsFile::Contents ContentsFile::read(QByteArray bytes) {
    Contents result;
    if (bytes.isEmpty()) return result;
    qsizetype size = bytes.size();
    if (const void* nul = std::memchr(bytes.constData(), '\0', size_t(size)))
        size = static_cast<const char*>(nul) - bytes.constData();
    if (size == 0) return result;
    if (size > qsizetype(UINT32_MAX)) {
        result.error = QStringLiteral("The contents file is larger than 4 GB");
        return result;
    }
    // The line ends are overwritten with NULs, so every text ends in one as
    // a QByteArray's own would; the last line ends at the buffer's own NUL
    // or at the first NUL of the bytes, where the text stops.
    char* const begin = bytes.data();
    char* const end = begin + size;

    ContentsNodesBuilder builder(lineCount(begin, end));
    LineBreaks breaks(begin, end);
    char* p = begin;
    int previousDepth = -1;
    while (true) {
        char* const breakAt = begin + (breaks.next(p) - begin);
        const qsizetype level = levelAt(p, end);
        char* const nodeText = p + level;
        int depth = 0;
        if (previousDepth >= 0) {
            if (level > previousDepth + 1) {
                result.error = QStringLiteral("Invalid level (%1) for item \"%2\"")
                                   .arg(QString::number(level),
                                        Gbk::fromGbk(QByteArrayView(nodeText, breakAt)));
                break;
            }
            depth = int(level);
        }
        const bool last = breakAt == end;
        const bool crlf = !last && *breakAt == '\r' && breakAt + 1 != end && breakAt[1] == '\n';
        if (!last) *breakAt = '\0';
        builder.append(quint32(nodeText - begin), depth == 0 ? -1 : builder.chainAt(depth - 1),
                       depth);
        previousDepth = depth;
        if (last) break;
        p = breakAt + (crlf ? 2 : 1);
        if (p == end) break;
    }
    builder.data().buffer = std::move(bytes);
    result.nodes = builder.finish();
    return result;
}

ContentsFile::Contents ContentsFile::load(const LibraryPath& path) {
    const QString displayPath = path.text();
    const std::optional<QByteArray> nativePath = path.resolve();
    if (!nativePath) throw Error(QStringLiteral("Cannot open file ") + displayPath);
    return read(FileBytes::read(*nativePath, displayPath));
}

ContentsFile::Result ContentsFile::parse(QByteArray bytes) {
    Contents contents = read(std::move(bytes));
    return Result{contents.nodes.toList(), std::move(contents.error)};
}

ContentsFile::Result ContentsFile::loadFile(const LibraryPath& path) {
    Contents contents = load(path);
    return Result{contents.nodes.toList(), std::move(contents.error)};
}

}  // namespace library
