#include "library/contents_file.h"

#include "library/error.h"
#include "library/file_bytes.h"
#include "library/gbk.h"

namespace library {

namespace {

// Number of leading TABs and blanks; each counts one level.
qsizetype levelOf(QByteArrayView line)
{
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    while (p != end && (*p == '\t' || *p == ' '))
        ++p;
    return p - begin;
}

// End of the line that starts at p: the next CR or LF, or end.
const char* lineEnd(const char* p, const char* end)
{
    while (p != end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

}  // namespace

ContentsFile::Result ContentsFile::parse(const QByteArray& bytes)
{
    Result result;

    QByteArrayView text(bytes);
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text = text.first(nul);

    // chain[d] is the latest node of depth d: the ancestor chain of the node
    // added last, so the parent of a new node of depth L is chain[L - 1]
    // without walking up.
    QList<int> chain;
    // One node per line: sized once rather than grown a hundred thousand times.
    result.nodes.reserve(text.count('\n') + 1);

    auto addLine = [&](QByteArrayView line) {
        const qsizetype level = levelOf(line);
        const QByteArrayView nodeText = line.sliced(level);
        qsizetype depth = 0;
        if (!result.nodes.isEmpty()) {
            const int previousDepth = result.nodes.last().depth;
            if (level > previousDepth + 1) {
                result.error = QStringLiteral("Invalid level (%1) for item \"%2\"")
                                   .arg(QString::number(level), Gbk::fromGbk(nodeText));
                return false;
            }
            depth = level;
        }
        const int index = int(result.nodes.size());
        result.nodes.append({nodeText.toByteArray(), depth == 0 ? -1 : chain[depth - 1], int(depth)});
        chain.resize(depth + 1);
        chain[depth] = index;
        return true;
    };

    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* const breakAt = lineEnd(p, end);
        if (!addLine(QByteArrayView(p, breakAt - p)))
            return result;
        if (breakAt == end)
            break;
        p = breakAt + ((*breakAt == '\r' && breakAt + 1 != end && breakAt[1] == '\n') ? 2 : 1);
    }
    return result;
}

ContentsFile::Result ContentsFile::loadFile(const LibraryPath& path)
{
    const QString displayPath = path.text();
    const std::optional<QByteArray> nativePath = path.resolve();
    if (!nativePath)
        throw Error(QStringLiteral("Cannot open file ") + displayPath);
    return parse(FileBytes::read(*nativePath, displayPath));
}

}  // namespace library
