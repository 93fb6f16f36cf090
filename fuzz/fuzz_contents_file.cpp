// The contents file: the nodes form a tree in file order, each node one line
// of the file, and an error stops at the line that causes it.

#include "fuzz/fuzz_support.h"
#include "library/contents_file.h"

using namespace library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ContentsFile::Result result = ContentsFile::parse(bytes);
    const QByteArray text = bytes.left(bytes.indexOf('\0') >= 0 ? bytes.indexOf('\0') : size);

    // Lines end at LF, CR or CR LF; an empty end after the last break is no
    // line.
    qsizetype lines = 0;
    for (qsizetype pos = 0; pos < text.size();) {
        ++lines;
        while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
        if (pos < text.size()) pos += text.sliced(pos).startsWith("\r\n") ? 2 : 1;
    }
    if (!result.error) {
        fuzz::check(result.nodes.size() == lines, "one node per line");
    } else {
        fuzz::check(result.nodes.size() < lines, "an error stops before its line");
    }

    for (int i = 0; i < result.nodes.size(); ++i) {
        const ContentsNode& node = result.nodes[i];
        fuzz::check(!node.text.contains('\n') && !node.text.contains('\r'), "a node is one line");
        fuzz::check(!node.text.startsWith('\t') && !node.text.startsWith(' '),
                    "indentation is not part of the text");
        if (node.parent < 0) {
            fuzz::check(node.depth == 0, "a top-level node has depth 0");
        } else {
            fuzz::check(node.parent < i, "a parent comes before its children");
            fuzz::check(node.depth == result.nodes[node.parent].depth + 1,
                        "a child is one level below its parent");
        }
        if (i > 0) fuzz::check(node.depth <= result.nodes[i - 1].depth + 1, "no level is skipped");
    }
    return 0;
}
