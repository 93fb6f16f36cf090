#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstring>
#include <memory>
#include <optional>

#include "library/library_paths.h"

namespace library {

// One entry of the contents file. Nodes are kept flat in file order; every
// node is added as the last child of a node on the current ancestor chain,
// so file order is also the depth-first order of the tree.
struct ContentsNode {
    // GBK bytes as in the file. A node handed out by ContentsNodes shares the
    // file's one buffer (a reference, not a copy) and is NUL-terminated in
    // it, so it behaves as any other QByteArray and keeps that buffer alive.
    QByteArray text;
    int parent = -1;  // index of the parent node, -1 for a top-level node
    int depth = 0;    // number of ancestors
};

// The nodes of a contents tree as one array over one buffer of texts: for
// each node the place of its text in the buffer, its parent, its depth and
// the end of its subtree (one past its last descendant). Nodes are in
// depth-first order, so a node's subtree is the run of nodes after it up to
// its subtree end. No node holds a string of its own: a text is decoded
// only when someone asks for it. Copies share the arrays (read-only).
class ContentsNodes {
public:
    ContentsNodes() = default;

    // From nodes that need not have come from the contents file. A parent
    // that is not on the ancestor chain of the node before is taken as none,
    // so the order stays a depth-first one whatever comes in; depths are
    // worked out from the parents.
    static ContentsNodes fromList(const QList<ContentsNode>& nodes);
    // The same for a tree without texts (every text empty).
    static ContentsNodes fromParents(const QList<int>& parents);

    int size() const { return m_data ? m_data->count : 0; }
    bool isEmpty() const { return size() == 0; }
    // The node's GBK bytes; the byte after them is a NUL.
    QByteArrayView text(int node) const {
        const char* const bytes = m_data->buffer.constData() + m_data->entries[node].start;
        // A text of the contents file ends at its NUL: no size is kept.
        return m_data->sizes.isEmpty() ? QByteArrayView(bytes, qsizetype(std::strlen(bytes)))
                                       : QByteArrayView(bytes, m_data->sizes[node]);
    }
    int parent(int node) const { return m_data->entries[node].parent; }
    int depth(int node) const { return m_data->entries[node].depth; }
    int subtreeEnd(int node) const { return m_data->entries[node].end; }
    bool hasChildren(int node) const { return m_data->entries[node].end > node + 1; }

    // The node with its text as a QByteArray that shares the buffer.
    ContentsNode node(int node) const;
    QList<ContentsNode> toList() const;

private:
    friend class ContentsFile;
    friend class ContentsNodesBuilder;
    struct Entry {
        quint32 start;  // of the text in the buffer
        int parent;
        int depth;
        int end;
    };
    struct Data {
        Data() = default;
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        ~Data();
        QByteArray buffer;
        Entry* entries = nullptr;  // malloc'ed, `count` of them
        int count = 0;
        // The size of each text when the texts may hold NULs; empty when
        // they come from the contents file, which ends each at its NUL.
        QList<int> sizes;
    };
    explicit ContentsNodes(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    std::shared_ptr<const Data> m_data;
};

// The contents file: one node per line, indentation for depth.
class ContentsFile {
public:
    struct Contents {
        ContentsNodes nodes;
        // Set when a line is more than one level deeper than the node before
        // it; nodes then holds the nodes of the lines before that one.
        std::optional<QString> error;
    };
    struct Result {
        QList<ContentsNode> nodes;
        std::optional<QString> error;  // as in Contents
    };

    // Takes the bytes by value: a buffer that no one else holds (as a file
    // just read) becomes the nodes' storage without a copy.
    static Contents read(QByteArray bytes);
    // Reads the file through the library resolver; throws
    // Error("Cannot open file " + path.text()) when it cannot be opened.
    static Contents load(const LibraryPath& path);

    // The same as a list of nodes, each text sharing the one buffer.
    static Result parse(QByteArray bytes);
    static Result loadFile(const LibraryPath& path);
};

}  // namespace library
