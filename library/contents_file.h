#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "library/library_paths.h"

namespace library {

// One entry of the contents file. Nodes are kept flat in file order; every
// node is added as the last child of a node on the current ancestor chain,
// so file order is also the depth-first order of the tree.
struct ContentsNode {
    // GBK bytes as in the file. A parsed node's text shares the file's one
    // buffer (a reference, not a copy) and is NUL-terminated in it, so it
    // behaves as any other QByteArray and keeps that buffer alive.
    QByteArray text;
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

    // Takes the bytes by value: a buffer that no one else holds (as a file
    // just read) becomes the nodes' storage without a copy.
    static Result parse(QByteArray bytes);
    // Reads the file through the library resolver; throws
    // Error("Cannot open file " + path.text()) when it cannot be opened.
    static Result loadFile(const LibraryPath& path);
};

}  // namespace library
