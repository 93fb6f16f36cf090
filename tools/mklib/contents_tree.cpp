/*
 * Parses TAB-indented contents into a flat list of nodes and writes that list back as GBK text for
 * the library. Nodes keep their source order and refer to parents by index, so a parent always
 * precedes its children. Bad lines are reported one by one, and a single one makes the parse
 * return nothing.
 */
#include "tools/mklib/contents_tree.h"

#include "tools/mklib/gbk_codec.h"

namespace mklib {

namespace {

// Gives the length without trailing spaces and TABs; 0 marks a blank line.
qsizetype trailingSpaceStart(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t')))
        --end;
    return end;
}

}  // namespace

std::optional<ContentsTree> ContentsTree::parse(const SourceText& source,
                                                Diagnostics& diagnostics) {
    ContentsTree tree;
    tree.m_sourceName = source.name();
    bool ok = true;
    for (qsizetype i = 0; i < source.lines().size(); ++i) {
        const QString& line = source.lines()[i];
        const qsizetype end = trailingSpaceStart(line);
        // Blank lines only space the source out; in the library every line
        // is a node, so they are left out.
        if (end == 0) continue;
        // Needs no bounds check: `end` above 0 means that some character other than a space or TAB
        // stops the scan.
        int level = 0;
        while (line[level] == QLatin1Char('\t')) ++level;
        if (line[level] == QLatin1Char(' ')) {
            diagnostics.error(source.where(i),
                              QStringLiteral("indent with TABs only; the reader counts a blank "
                                             "before the title as one more level"));
            ok = false;
            continue;
        }
        ContentsNode node;
        node.text = line.mid(level, end - level);
        node.line = i;
        if (tree.m_nodes.isEmpty()) {
            if (level > 0) {
                diagnostics.error(
                    source.where(i),
                    QStringLiteral("the first line of the contents must not be indented"));
                ok = false;
                // Kept as a root so that the following lines have a node to be measured against.
                level = 0;
            }
        } else {
            const ContentsNode& previous = tree.m_nodes.constLast();
            if (level > previous.depth + 1) {
                diagnostics.error(
                    source.where(i),
                    QStringLiteral(
                        "\u201C%1\u201D is indented %2 levels, more than one level deeper "
                        "than the line before it")
                        .arg(node.text)
                        .arg(level));
                ok = false;
                continue;
            }
            if (level == previous.depth + 1) {
                node.parent = tree.m_nodes.size() - 1;
            } else {
                // Climbs from the last node to the nearest one at this level and shares its
                // parent. From depth 3 to level 1 takes two steps. It must arrive, since each
                // parent is exactly one level shallower.
                qsizetype sibling = tree.m_nodes.size() - 1;
                while (tree.m_nodes[sibling].depth > level) sibling = tree.m_nodes[sibling].parent;
                node.parent = tree.m_nodes[sibling].parent;
            }
        }
        node.depth = level;
        // The parent's path is already complete here, so "B" under "A" gets "A\B".
        node.place = node.parent < 0
                         ? node.text
                         : tree.m_nodes[node.parent].place + QLatin1Char('\\') + node.text;
        tree.m_nodes.append(node);
    }
    if (!ok) return std::nullopt;
    return tree;
}

QString ContentsTree::where(const ContentsNode& node) const {
    // Stored line numbers count from 0, shown ones from 1.
    return QStringLiteral("%1, line %2").arg(m_sourceName).arg(node.line + 1);
}

QByteArray ContentsTree::libraryFile() const {
    QByteArray out;
    // Each node gives one line, its depth written as TABs, and the last line ends in CR LF too.
    for (const ContentsNode& node : m_nodes) {
        out += QByteArray(node.depth, '\t');
        out += GbkCodec::encode(node.text);
        out += "\r\n";
    }
    return out;
}

}  // namespace mklib
