#pragma once

// The small contents file and the deep chain that the tree model, tree
// widget and accessibility tests share.

#include <QByteArray>
#include <QList>

#include "library/contents_file.h"

namespace fixture {

// 0 section / 1 A / 2 A1 / 3 A2 / 4 A2a / 5 B / 6 (empty) / 7 C / 8 D:
// chapters, an empty top-level node and jumps up.
inline const QByteArray kContents = QByteArrayLiteral(
    "1-\xBB\xF9\xB4\xA1 \xD6\xAA\xCA\xB6\xC6\xAA\r\n"  // 1-基础 知识篇
    "\tA\r\n"
    "\t\tA1\r\n"
    "\t\tA2\r\n"
    "\t\t\tA2a\r\n"
    "\tB\r\n"
    "\r\n"
    "\tC\r\n"
    "D\r\n");

inline QList<library::ContentsNode> parsed(const QByteArray& bytes) {
    const library::ContentsFile::Result result = library::ContentsFile::parse(bytes);
    Q_ASSERT(!result.error);
    return result.nodes;
}

// A single branch `length` levels deep: node i is the only child of i - 1.
inline QList<library::ContentsNode> chain(int length) {
    QList<library::ContentsNode> nodes(length);
    for (int i = 0; i < length; ++i) {
        nodes[i].text = QByteArray::number(i);
        nodes[i].parent = i - 1;
        nodes[i].depth = i;
    }
    return nodes;
}

}  // namespace fixture
