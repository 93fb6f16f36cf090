#pragma once

#include "library/library_paths.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace library {

// One entry of the contents file. Nodes are kept flat in file order; every
// node is added as the last child of a node on the current ancestor chain,
// so file order is also the depth-first order of the tree.
struct ContentsNode {
    QByteArray text;  // GBK bytes as in the file
    int parent = -1;  // index of the parent node, -1 for a top-level node
    int depth = 0;    // number of ancestors
};

// The contents file: one node per line, indentation for depth.
class ContentsFile {
public:
    struct Result {
        QList<ContentsNode> nodes;
        // Set when a line is more than one level deeper than the node before
        // it; nodes then holds the nodes of the lines before that one.
        std::optional<QString> error;
    };

    static Result parse(const QByteArray& bytes);
    // Reads the file through the library resolver; throws
    // Error("Cannot open file " + path.text()) when it cannot be opened.
    static Result loadFile(const LibraryPath& path);
};

}  // namespace library
