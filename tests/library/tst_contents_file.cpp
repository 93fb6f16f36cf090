/*
 * Checks how ContentsFile turns indented lines into a tree, how the nodes hold their texts, and
 * how files are loaded from a library folder. Small tables state whole trees as text, while
 * generated input covers great depth, many lines and line breaks at changing offsets. For the
 * generated files with random line breaks, a simple byte-by-byte reader in this file supplies the
 * expected result, so the two readers must agree on every rule. A line that is too deep ends the
 * reading with an error but keeps the nodes before it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "library/contents_file.h"
#include "library/error.h"
#include "library/library_names.h"

using library::ContentsFile;
using library::ContentsNode;

namespace {

// A node as "parent depth text", so that a table row states a whole tree.
QByteArrayList describe(const QList<ContentsNode>& nodes) {
    // The parent is an index into the same list, or -1 for a top-level node: "0 1 B" is B at depth
    // 1 under the first node.
    QByteArrayList lines;
    for (const ContentsNode& n : nodes)
        lines.append(QByteArray::number(n.parent) + ' ' + QByteArray::number(n.depth) + ' ' +
                     n.text);
    return lines;
}

// Every node must hang under a node before it on the current ancestor chain
// with a depth one more than its parent's.
void checkStructure(const QList<ContentsNode>& nodes) {
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const ContentsNode& n = nodes[i];
        // The range is checked first because the next line indexes with the parent. A failed
        // QVERIFY returns from this helper, so a bad index is not used.
        QVERIFY(n.parent >= -1 && n.parent < i);
        QCOMPARE(n.depth, n.parent < 0 ? 0 : nodes[n.parent].depth + 1);
    }
}

// What the contents file says, read the plain way: one byte at a time.
struct Reading {
    // texts and depths run in parallel, one entry per line. After a failure they hold the lines
    // before the bad one.
    QByteArrayList texts;
    QList<int> depths;
    bool failed = false;
};

// The reference for breaksAnywhereInTheBlocks(). It takes the bytes by value because it cuts its
// own copy at the first NUL. A change to the rules of the format has to be made here too.
Reading readPlainly(QByteArray bytes) {
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    Reading reading;
    qsizetype p = 0;
    while (p < bytes.size()) {
        qsizetype breakAt = p;
        while (breakAt < bytes.size() && bytes[breakAt] != '\r' && bytes[breakAt] != '\n')
            ++breakAt;
        // A tab and a blank count as one level each, in any mixture.
        qsizetype level = 0;
        while (p + level < breakAt && (bytes[p + level] == '\t' || bytes[p + level] == ' '))
            ++level;
        int depth = 0;
        // The first line gets depth 0 whatever its indentation, as there is nothing above it to
        // measure against.
        if (!reading.depths.isEmpty()) {
            // A line may go one level below the line before it, but not more: after depth 0, level
            // 1 is a child and level 2 fails. Going up has no limit.
            if (level > reading.depths.last() + 1) {
                reading.failed = true;
                break;
            }
            depth = int(level);
        }
        reading.texts.append(bytes.mid(p + level, breakAt - p - level));
        reading.depths.append(depth);
        // A last line without a break ends here. With a break, p reaches the end of the bytes and
        // the loop stops, so one final break adds no empty node.
        if (breakAt == bytes.size()) break;
        // CR LF is skipped as a pair. Any other CR or LF is a break by itself, so LF CR leaves an
        // empty line between its two breaks.
        p = breakAt +
            (bytes[breakAt] == '\r' && breakAt + 1 < bytes.size() && bytes[breakAt + 1] == '\n'
                 ? 2
                 : 1);
    }
    return reading;
}

bool writeFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    // The result is kept so that the descriptor is closed after a short or failed write as well.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

}  // namespace

// QtTest runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the one without it. The tests build their own input, so they do not depend on that order.
class TestContentsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void deepFile();
    void manyLines();
    void textsOutliveTheirSource();
    void breaksAnywhereInTheBlocks_data();
    void breaksAnywhereInTheBlocks();
    void nodesFromAList();
    void loadsThroughResolver();
    void loadFailures_data();
    void loadFailures();
};

// An empty error column means that parsing must succeed. Where an error is expected, the nodes
// column lists what was read before it.
void TestContentsFile::parses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("nodes");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("empty file") << QByteArray() << QByteArrayList() << none;
    QTest::newRow("one level down per line, back to the top")
        << QByteArrayLiteral("A\r\n\tB\r\n\t\tC\r\nD\r\n")
        << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "-1 0 D"} << none;
    // X stands at level 2 below a node of depth 0. Reading stops there, so the valid line Y is
    // missing from the result too.
    QTest::newRow("two levels down fails, earlier lines kept")
        << QByteArrayLiteral("A\r\n\t\tX\r\nY\r\n") << QByteArrayList{"-1 0 A"}
        << QStringLiteral("Invalid level (2) for item \"X\"");
    // A counts as depth 0 despite its two tabs, so the single tab before B makes it a child and
    // not a step back up.
    QTest::newRow("first line's indentation ignored")
        << QByteArrayLiteral("\t\tA\r\n\tB") << QByteArrayList{"-1 0 A", "0 1 B"} << none;
    QTest::newRow("tab and blank are one level each")
        << QByteArrayLiteral("A\n\tB\n\t C\n \tD\n  E")
        << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "1 2 D", "1 2 E"} << none;
    QTest::newRow("same level is a sibling")
        << QByteArrayLiteral("A\n\tB\n\tC") << QByteArrayList{"-1 0 A", "0 1 B", "0 1 C"} << none;
    // E returns from depth 3 to 1 and so hangs under A again; F then belongs to E, which is node
    // 4.
    QTest::newRow("several levels up")
        << QByteArrayLiteral("A\n\tB\n\t\tC\n\t\t\tD\n\tE\n\t\tF")
        << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "2 3 D", "0 1 E", "4 2 F"} << none;
    // The empty line becomes node 2 at depth 0. C, indented once, belongs to it and not to A.
    QTest::newRow("empty line is a top-level node with children")
        << QByteArrayLiteral("A\r\n\tB\r\n\r\n\tC\r\n")
        << QByteArrayList{"-1 0 A", "0 1 B", "-1 0 ", "2 1 C"} << none;
    // The tab is taken as indentation, which leaves an empty text at depth 1.
    QTest::newRow("line of blanks only")
        << QByteArrayLiteral("A\n\t\nB") << QByteArrayList{"-1 0 A", "0 1 ", "-1 0 B"} << none;
    QTest::newRow("two breaks at the end add an empty node")
        << QByteArrayLiteral("A\r\n\r\n") << QByteArrayList{"-1 0 A", "-1 0 "} << none;
    QTest::newRow("one break at the end adds nothing")
        << QByteArrayLiteral("A\r\n") << QByteArrayList{"-1 0 A"} << none;
    QTest::newRow("a lone break is one empty node")
        << QByteArrayLiteral("\n") << QByteArrayList{"-1 0 "} << none;
    QTest::newRow("blanks inside and after the text kept")
        << QByteArrayLiteral("A B  \r\n") << QByteArrayList{"-1 0 A B  "} << none;
    QTest::newRow("lone LF as CR LF")
        << QByteArrayLiteral("A\n\tB\nC") << QByteArrayList{"-1 0 A", "0 1 B", "-1 0 C"} << none;
    QTest::newRow("lone CR") << QByteArrayLiteral("A\r\tB\rC")
                             << QByteArrayList{"-1 0 A", "0 1 B", "-1 0 C"} << none;
    QTest::newRow("LF CR is two breaks")
        << QByteArrayLiteral("A\n\rB") << QByteArrayList{"-1 0 A", "-1 0 ", "-1 0 B"} << none;
    // The first CR stands alone and the second pairs with the LF, so there is one empty line
    // between A and B.
    QTest::newRow("CR CR LF is two breaks")
        << QByteArrayLiteral("A\r\r\nB") << QByteArrayList{"-1 0 A", "-1 0 ", "-1 0 B"} << none;
    QTest::newRow("CR at the very end")
        << QByteArrayLiteral("A\r") << QByteArrayList{"-1 0 A"} << none;
    // The length is given because a plain C string would end at the NUL. The line break and the C
    // after it must not be read.
    QTest::newRow("NUL ends the text")
        << QByteArray("A\nB\0\nC\n", 7) << QByteArrayList{"-1 0 A", "-1 0 B"} << none;
    QTest::newRow("NUL first") << QByteArray("\0A", 2) << QByteArrayList() << none;
    // The literal is split because A is a hex digit and would otherwise be taken into the \xBF
    // escape. The three bytes stay part of the text.
    QTest::newRow("no byte-order mark") << QByteArrayLiteral("\xEF\xBB\xBF" "A\n\tB")
                                        << QByteArrayList{"-1 0 \xEF\xBB\xBF" "A", "0 1 B"} << none;
    // Texts are kept as raw bytes: the second one is not valid GBK and must still come through
    // unchanged.
    QTest::newRow("gbk text byte for byte")
        << QByteArrayLiteral("\xB6\xE0\xC3\xBD\xCC\xE5\n\t\xFF\x80\x81")
        << QByteArrayList{"-1 0 \xB6\xE0\xC3\xBD\xCC\xE5", "0 1 \xFF\x80\x81"} << none;
    QTest::newRow("message text decoded from gbk")
        << QByteArrayLiteral("A\n\t\t\t\xB8\xDF\xBC\xB6 x") << QByteArrayList{"-1 0 A"}
        << QStringLiteral(u"Invalid level (3) for item \"高级 x\"");
    // A text that looks like a placeholder has to appear in the message as it stands, without
    // being filled in.
    QTest::newRow("message keeps a percent sign in the text")
        << QByteArrayLiteral("A\n\t\t%1 %2") << QByteArrayList{"-1 0 A"}
        << QStringLiteral("Invalid level (2) for item \"%1 %2\"");
    // The limit comes from the line just before, D at depth 0, and not from the deeper C earlier
    // on.
    QTest::newRow("too deep after going up") << QByteArrayLiteral("A\n\tB\n\t\tC\nD\n\t\tE")
                                             << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "-1 0 D"}
                                             << QStringLiteral("Invalid level (2) for item \"E\"");
}

void TestContentsFile::parses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, nodes);
    QFETCH(QString, error);

    const ContentsFile::Result result = ContentsFile::parse(bytes);
    QCOMPARE(describe(result.nodes), nodes);
    QCOMPARE(result.error.value_or(QString()), error);
    // value_or() alone cannot tell a missing error from one with an empty text, so presence is
    // checked separately.
    QCOMPARE(result.error.has_value(), !error.isEmpty());
    checkStructure(result.nodes);
}

void TestContentsFile::deepFile() {
    // The depth a file can reach grows with the square root of its size:
    // 10,000 levels take about 50 MB of TABs.
    const int levels = 10000;
    QByteArray bytes;
    // Line d has d tabs, so the tabs add up to levels * (levels - 1) / 2 = 49,995,000. The reserve
    // covers this and the short texts, which avoids regrowing a large buffer.
    bytes.reserve(qsizetype(levels) * (levels + 1) / 2 + qsizetype(levels) * 8 + 16);
    for (int depth = 0; depth < levels; ++depth) {
        bytes.append(depth, '\t');
        bytes.append("n\n");
    }
    // Goes from depth 9999 straight back to the top, then down one: "top" is node 10000 without a
    // parent, and "child" is node 10001 under it.
    bytes.append("top\n");
    bytes.append("\tchild");

    const ContentsFile::Result result = ContentsFile::parse(bytes);
    QVERIFY(!result.error);
    QCOMPARE(result.nodes.size(), qsizetype(levels + 2));
    for (int i = 0; i < levels; ++i) {
        QCOMPARE(result.nodes[i].depth, i);
        // Each node hangs under the one before it; for the first this gives 0 - 1 = -1, the mark
        // of a top-level node.
        QCOMPARE(result.nodes[i].parent, i - 1);
    }
    QCOMPARE(result.nodes[levels].parent, -1);
    QCOMPARE(result.nodes[levels + 1].parent, levels);
    QCOMPARE(result.nodes[levels + 1].text, QByteArrayLiteral("child"));
}

void TestContentsFile::manyLines() {
    // Mixed depths with jumps back up of several levels.
    const int lines = 100000;
    QByteArray bytes;
    QByteArrayList expectedTexts;
    int depth = 0;
    for (int i = 0; i < lines; ++i) {
        depth = (i % 7 == 0) ? 0 : (i % 3 == 0 ? qMax(0, depth - 2) : depth + 1);
        const QByteArray text = "item " + QByteArray::number(i);
        // Lines alternate between tabs and blanks, and every fifth ends in a lone LF. The text
        // starts with a letter, so it adds nothing to the indentation.
        bytes.append(depth, i % 2 ? '\t' : ' ');
        bytes.append(text);
        bytes.append(i % 5 ? "\r\n" : "\n");
        expectedTexts.append(text);
    }
    const ContentsFile::Result result = ContentsFile::parse(bytes);
    QVERIFY(!result.error);
    QCOMPARE(result.nodes.size(), qsizetype(lines));
    checkStructure(result.nodes);
    // The node count and the structure are checked over all lines; the texts are sampled in steps
    // of 997.
    for (int i = 0; i < lines; i += 997) QCOMPARE(result.nodes[i].text, expectedTexts[i]);
}

void TestContentsFile::textsOutliveTheirSource() {
    // The texts share one buffer with each other: each must stay whole and
    // NUL-terminated after everything else that held it is gone, and a change
    // to one must reach neither the others nor the bytes that were parsed.
    QByteArray bytes = QByteArrayLiteral("first\r\n\tsecond\r\tthird\n\nlast");
    const QByteArray original = bytes;
    // Declared outside the block so that it is still there after the result and its other texts
    // are destroyed.
    QByteArray kept;
    {
        ContentsFile::Result result = ContentsFile::parse(bytes);
        QVERIFY(!result.error);
        QCOMPARE(describe(result.nodes),
                 (QByteArrayList{"-1 0 first", "0 1 second", "0 1 third", "-1 0 ", "-1 0 last"}));
        kept = result.nodes[1].text;
        // In a shared buffer the bytes after "third" belong to what follows, so growing it in
        // place would damage "last". It has to move to storage of its own first.
        result.nodes[2].text.append("ly");
        // Writes inside the text instead of growing it. The comparison of `bytes` with `original`
        // below shows that this does not reach the source.
        result.nodes[0].text[0] = 'F';
        QCOMPARE(result.nodes[2].text, QByteArrayLiteral("thirdly"));
        QCOMPARE(result.nodes[1].text, QByteArrayLiteral("second"));
        QCOMPARE(result.nodes[4].text, QByteArrayLiteral("last"));
    }
    QCOMPARE(bytes, original);
    bytes.fill('x');
    QCOMPARE(kept, QByteArrayLiteral("second"));
    // qstrlen() stops at the first NUL, so equal lengths mean that the terminator sits right after
    // the text, where the source had a line break.
    QCOMPARE(qstrlen(kept.constData()), size_t(kept.size()));
    kept.append(" half");
    QCOMPARE(kept, QByteArrayLiteral("second half"));
}

// `longest` bounds the length of a line's text and `start` seeds the generator, so a failing row
// fails the same way on each run.
void TestContentsFile::breaksAnywhereInTheBlocks_data() {
    QTest::addColumn<int>("longest");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<bool>("withNul");

    // Lines short and long against the 16- and 64-byte steps of the reader,
    // so that breaks, CR LF pairs and indentation fall on every boundary.
    QTest::newRow("short lines") << 8 << 1u << false;
    QTest::newRow("lines about a block") << 70 << 2u << false;
    QTest::newRow("long lines") << 300 << 3u << false;
    QTest::newRow("mixed, cut by a NUL") << 140 << 4u << true;
    // The value 40 also switches on the deep jumps, since the test compares `longest` with it.
    // Changing the number here alone would turn them off.
    QTest::newRow("deep indentation") << 40 << 5u << false;
}

void TestContentsFile::breaksAnywhereInTheBlocks() {
    QFETCH(int, longest);
    QFETCH(quint32, start);
    QFETCH(bool, withNul);

    quint32 state = start;
    // Gives a value from 0 to bound - 1; bound must be above zero. The unsigned state wraps around
    // by definition, and the low 8 bits are dropped because they repeat soonest in a generator of
    // this kind.
    auto next = [&state](int bound) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(bound));
    };
    const bool deep = longest == 40;
    for (int file = 0; file < 40; ++file) {
        QByteArray bytes;
        int depth = 0;
        const int lines = 1 + next(120);
        for (int line = 0; line < lines; ++line) {
            // Mostly valid levels, now and then one too deep.
            const int roll = next(100);
            // 40 in 100 lines go one level down, 30 pick a level from 0 to the current one, and
            // the rest stay where they are.
            depth = roll < 40 ? depth + 1 : roll < 70 ? next(depth + 1) : depth;
            // Adds runs of 20 extra levels of indentation. Such a jump is often too deep, so
            // failing files are compared as well.
            if (deep && roll < 60) depth += next(3) == 0 ? 20 : 0;
            if (next(200) == 0) depth += 2;
            for (int d = 0; d < depth; ++d) bytes.append(next(4) == 0 ? ' ' : '\t');
            const int length = next(longest + 1);
            // The bytes lie between 0x80 and 0xFE, so a text cannot contain a tab, blank, break or
            // NUL by accident and the indentation is exactly `depth`.
            for (int i = 0; i < length; ++i) bytes.append(char(0x80 + next(0x7F)));
            // The last two entries are two breaks each and so put in an empty line at level 0. The
            // next line may then be too deep, which readPlainly() judges by the same rule.
            static const char* const kBreaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
            // The last line goes without a break about half of the time, which covers both ways a
            // file can end.
            if (line + 1 < lines || next(2) == 0) bytes.append(kBreaks[next(5)]);
            if (withNul && next(150) == 0) bytes.append('\0');
        }
        const Reading expected = readPlainly(bytes);
        const ContentsFile::Contents read = ContentsFile::read(bytes);
        const library::ContentsNodes& nodes = read.nodes;
        // Only the presence of an error is compared, because the plain reader forms no message;
        // parses() covers the wording.
        QCOMPARE(read.error.has_value(), expected.failed);
        QCOMPARE(nodes.size(), int(expected.texts.size()));
        for (int i = 0; i < nodes.size(); ++i) {
            QCOMPARE(nodes.text(i).toByteArray(), expected.texts[i]);
            QCOMPARE(nodes.depth(i), expected.depths[i]);
            // The parent is the nearest node before one level up; the
            // subtree runs up to the next node at the same level or above.
            int parent = i - 1;
            while (parent >= 0 && nodes.depth(parent) >= nodes.depth(i)) --parent;
            QCOMPARE(nodes.parent(i), nodes.depth(i) == 0 ? -1 : parent);
            int end = i + 1;
            while (end < nodes.size() && nodes.depth(end) > nodes.depth(i)) ++end;
            // The end is one past the last descendant. With depths 0 1 2 1, the subtree of node 1
            // ends at 3 and that of node 0 at 4.
            QCOMPARE(nodes.subtreeEnd(i), end);
            // Children follow their parent directly, so a node has some exactly when its subtree
            // reaches beyond itself.
            QCOMPARE(nodes.hasChildren(i), end > i + 1);
        }
    }
}

void TestContentsFile::nodesFromAList() {
    // Nodes that did not come from the file: a parent off the ancestor chain
    // is taken as none, depths follow the parents, and a text keeps a NUL.
    const QList<ContentsNode> list{{"A", -1, 0}, {QByteArray("B\0b", 3), 0, 1},
                                   {"C", -1, 5}, {"D", 1, 2},
                                   {"E", 2, 0},  {"F", 4, 1},
                                   {"G", 9, 1}};
    // C closes the chain of A and B, so D cannot hang under B; D in turn closes C, so E loses its
    // parent too. G names a node 9 that does not exist. C's given depth of 5 becomes 0.
    const library::ContentsNodes nodes = library::ContentsNodes::fromList(list);
    QCOMPARE(describe(nodes.toList()),
             (QByteArrayList{"-1 0 A", QByteArray("0 1 B\0b", 7), "-1 0 C", "-1 0 D", "-1 0 E",
                             "4 1 F", "-1 0 G"}));
    // A and B both end at 2, as B is the last node under A. E runs to 6 because F belongs to it.
    const QList<int> ends{2, 2, 3, 4, 6, 6, 7};
    for (int i = 0; i < nodes.size(); ++i) QCOMPARE(nodes.subtreeEnd(i), ends[i]);
    QCOMPARE(nodes.text(1), QByteArrayView("B\0b", 3));
    // Index 3 is just past the three bytes of the text: the terminator must be there even though
    // the text has a NUL inside.
    QCOMPARE(nodes.text(1).data()[3], '\0');
}

void TestContentsFile::loadsThroughResolver() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder is passed with its closing slash, as the viewer fixture does for its program
    // folder.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Stored under another case and in UTF-8, as a copied library may be.
    const QByteArray onDisk = QStringLiteral(u"多媒体目录.txt").toUtf8();
    QVERIFY(writeFile(folder + onDisk, QByteArrayLiteral("A\r\n\tB\r\n")));

    // The name is looked up through LibraryPaths and not joined to the folder by hand, since the
    // stored name differs from it.
    const ContentsFile::Result result =
        ContentsFile::loadFile(library::LibraryPaths(folder).path(library::names::kContentsFile));
    QVERIFY(!result.error);
    QCOMPARE(describe(result.nodes), (QByteArrayList{"-1 0 A", "0 1 B"}));
}

// Both rows expect the same message, so the test takes only the set-up from here.
void TestContentsFile::loadFailures_data() {
    QTest::addColumn<bool>("makeFolder");

    QTest::newRow("missing") << false;
    QTest::newRow("a folder of that name") << true;
}

void TestContentsFile::loadFailures() {
    QFETCH(bool, makeFolder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // On POSIX systems a folder can be opened for reading, so a successful open alone does not
    // prove that there is a file to load.
    if (makeFolder) QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(u"多媒体目录.TXT")));

    const library::LibraryPath path =
        library::LibraryPaths(folder).path(library::names::kContentsFile);
    // Only library::Error is caught. If loadFile() returns normally, QFAIL ends the test.
    try {
        ContentsFile::loadFile(path);
        QFAIL("no error");
    } catch (const library::Error& error) {
        // The message gives the full path with the name in its .TXT form, even when there is
        // nothing of that name on disk.
        QCOMPARE(error.text(), QStringLiteral(u"Cannot open file ") + dir.path() +
                                   QStringLiteral(u"/多媒体目录.TXT"));
    }
}

QTEST_GUILESS_MAIN(TestContentsFile)
#include "tst_contents_file.moc"
