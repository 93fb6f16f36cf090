#include "library/contents_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/error.h"
#include "library/file_bytes.h"
#include "library/gbk.h"

namespace library {

namespace {

// Number of leading TABs and blanks; each counts one level.
qsizetype levelOf(const char* begin, const char* end) {
    const char* p = begin;
    while (p != end && (*p == '\t' || *p == ' ')) ++p;
    return p - begin;
}

// End of the line that starts at p: the next CR or LF, or end. Sixteen bytes
// at a time where the machine allows: a line is short, so the first block
// mostly holds its end.
char* lineEnd(char* p, char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int breaks =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
        if (breaks != 0) return p + __builtin_ctz(unsigned(breaks));
        p += 16;
    }
#endif
    while (p != end && *p != '\r' && *p != '\n') ++p;
    return p;
}

// Texts inside one buffer that share its storage instead of a copy each.
// References are taken in blocks, as one atomic add per node costs more than
// the rest of the parse; the ones left over go back when the parse ends,
// however it ends.
class SharedTexts {
public:
    explicit SharedTexts(QByteArray& buffer) : m_data(buffer.data_ptr().d_ptr()) {}
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
    // The buffer itself still holds its own reference here, so this never frees it.
    ~SharedTexts() { m_data->ref_.fetchAndSubRelaxed(m_spare); }

    QByteArray text(char* begin, qsizetype size) {
        if (size == 0) return QByteArray();
        if (m_spare == 0) {
            m_data->ref_.fetchAndAddRelaxed(kBlock);
            m_spare = kBlock;
        }
        --m_spare;
        return QByteArray(QByteArray::DataPointer(m_data, begin, size));
    }

private:
    static constexpr int kBlock = 4096;
    QTypedArrayData<char>* m_data;
    int m_spare = 0;
};

}  // namespace

ContentsFile::Result ContentsFile::parse(QByteArray bytes) {
    Result result;

    qsizetype size = bytes.size();
    if (const void* nul = std::memchr(bytes.constData(), '\0', size_t(size)))
        size = static_cast<const char*>(nul) - bytes.constData();
    if (size == 0) return result;
    // The line ends are overwritten with NULs, so every text ends in one as
    // a QByteArray's own would; the last line ends at the buffer's own NUL
    // or at the first NUL of the bytes, where the text stops.
    char* const begin = bytes.data();
    char* const end = begin + size;

    // chain[d] is the latest node of depth d: the ancestor chain of the node
    // added last, so the parent of a new node of depth L is chain[L - 1]
    // without walking up. Only chain[0 .. depth of the last node] is live;
    // the vector grows to the deepest level seen and never shrinks.
    std::vector<int> chain;
    SharedTexts texts(bytes);
    // One node per line: sized once rather than grown a hundred thousand times.
    result.nodes.reserve(std::count(begin, end, '\n') + 1);

    char* p = begin;
    int previousDepth = -1;
    while (true) {
        char* const breakAt = lineEnd(p, end);
        const qsizetype level = levelOf(p, breakAt);
        char* const nodeText = p + level;
        const qsizetype textSize = breakAt - nodeText;
        qsizetype depth = 0;
        if (previousDepth >= 0) {
            if (level > previousDepth + 1) {
                result.error = QStringLiteral("Invalid level (%1) for item \"%2\"")
                                   .arg(QString::number(level),
                                        Gbk::fromGbk(QByteArrayView(nodeText, textSize)));
                return result;
            }
            depth = level;
        }
        const bool last = breakAt == end;
        const bool crlf = !last && *breakAt == '\r' && breakAt + 1 != end && breakAt[1] == '\n';
        if (!last) *breakAt = '\0';
        const int index = int(result.nodes.size());
        result.nodes.append({texts.text(nodeText, textSize),
                             depth == 0 ? -1 : chain[size_t(depth) - 1], int(depth)});
        if (size_t(depth) >= chain.size()) chain.resize(size_t(depth) + 1);
        chain[size_t(depth)] = index;
        previousDepth = int(depth);
        if (last) break;
        p = breakAt + (crlf ? 2 : 1);
        if (p == end) break;
    }
    return result;
}

ContentsFile::Result ContentsFile::loadFile(const LibraryPath& path) {
    const QString displayPath = path.text();
    const std::optional<QByteArray> nativePath = path.resolve();
    if (!nativePath) throw Error(QStringLiteral("Cannot open file ") + displayPath);
    return parse(FileBytes::read(*nativePath, displayPath));
}

}  // namespace library
