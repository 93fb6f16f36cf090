#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "tools/mklib/diagnostics.h"
#include "tools/mklib/source_text.h"

namespace mklib {

// One entry of the book's contents.
struct ContentsNode {
    QString text;
    int depth = 0;
    qsizetype parent = -1;  // index into the node list, -1 for a top-level node
    qsizetype line = 0;     // line index in contents.txt
    // The node texts from the top of the tree down to this node, joined by
    // '\': the node's place in the book, and the `filepath` of its topic.
    QString place;
};

// contents.txt: one node per line, indented with one TAB per level.
class ContentsTree {
public:
    // Returns nothing when a line breaks the rules; the reasons go to `diagnostics`.
    static std::optional<ContentsTree> parse(const SourceText& source, Diagnostics& diagnostics);

    const QList<ContentsNode>& nodes() const { return m_nodes; }
    const QString& sourceName() const { return m_sourceName; }
    QString where(const ContentsNode& node) const;

    // The library's contents file: a TAB per level, the GBK text, CR LF.
    QByteArray libraryFile() const;

private:
    QString m_sourceName;
    QList<ContentsNode> m_nodes;
};

}  // namespace mklib
