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
        QVERIFY(n.parent >= -1 && n.parent < i);
        QCOMPARE(n.depth, n.parent < 0 ? 0 : nodes[n.parent].depth + 1);
    }
}

bool writeFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

}  // namespace

class TestContentsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void deepFile();
    void manyLines();
    void textsOutliveTheirSource();
    void loadsThroughResolver();
    void loadFailures_data();
    void loadFailures();
};

void TestContentsFile::parses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("nodes");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("empty file") << QByteArray() << QByteArrayList() << none;
    QTest::newRow("one level down per line, back to the top")
        << QByteArrayLiteral("A\r\n\tB\r\n\t\tC\r\nD\r\n")
        << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "-1 0 D"} << none;
    QTest::newRow("two levels down fails, earlier lines kept")
        << QByteArrayLiteral("A\r\n\t\tX\r\nY\r\n") << QByteArrayList{"-1 0 A"}
        << QStringLiteral("Invalid level (2) for item \"X\"");
    QTest::newRow("first line's indentation ignored")
        << QByteArrayLiteral("\t\tA\r\n\tB") << QByteArrayList{"-1 0 A", "0 1 B"} << none;
    QTest::newRow("tab and blank are one level each")
        << QByteArrayLiteral("A\n\tB\n\t C\n \tD\n  E")
        << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "1 2 D", "1 2 E"} << none;
    QTest::newRow("same level is a sibling")
        << QByteArrayLiteral("A\n\tB\n\tC") << QByteArrayList{"-1 0 A", "0 1 B", "0 1 C"} << none;
    QTest::newRow("several levels up")
        << QByteArrayLiteral("A\n\tB\n\t\tC\n\t\t\tD\n\tE\n\t\tF")
        << QByteArrayList{"-1 0 A", "0 1 B", "1 2 C", "2 3 D", "0 1 E", "4 2 F"} << none;
    QTest::newRow("empty line is a top-level node with children")
        << QByteArrayLiteral("A\r\n\tB\r\n\r\n\tC\r\n")
        << QByteArrayList{"-1 0 A", "0 1 B", "-1 0 ", "2 1 C"} << none;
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
    QTest::newRow("CR CR LF is two breaks")
        << QByteArrayLiteral("A\r\r\nB") << QByteArrayList{"-1 0 A", "-1 0 ", "-1 0 B"} << none;
    QTest::newRow("CR at the very end")
        << QByteArrayLiteral("A\r") << QByteArrayList{"-1 0 A"} << none;
    QTest::newRow("NUL ends the text")
        << QByteArray("A\nB\0\nC\n", 7) << QByteArrayList{"-1 0 A", "-1 0 B"} << none;
    QTest::newRow("NUL first") << QByteArray("\0A", 2) << QByteArrayList() << none;
    QTest::newRow("no byte-order mark") << QByteArrayLiteral("\xEF\xBB\xBF" "A\n\tB")
                                        << QByteArrayList{"-1 0 \xEF\xBB\xBF" "A", "0 1 B"} << none;
    QTest::newRow("gbk text byte for byte")
        << QByteArrayLiteral("\xB6\xE0\xC3\xBD\xCC\xE5\n\t\xFF\x80\x81")
        << QByteArrayList{"-1 0 \xB6\xE0\xC3\xBD\xCC\xE5", "0 1 \xFF\x80\x81"} << none;
    QTest::newRow("message text decoded from gbk")
        << QByteArrayLiteral("A\n\t\t\t\xB8\xDF\xBC\xB6 x") << QByteArrayList{"-1 0 A"}
        << QStringLiteral(u"Invalid level (3) for item \"高级 x\"");
    QTest::newRow("message keeps a percent sign in the text")
        << QByteArrayLiteral("A\n\t\t%1 %2") << QByteArrayList{"-1 0 A"}
        << QStringLiteral("Invalid level (2) for item \"%1 %2\"");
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
    QCOMPARE(result.error.has_value(), !error.isEmpty());
    checkStructure(result.nodes);
}

void TestContentsFile::deepFile() {
    // The depth a file can reach grows with the square root of its size:
    // 10,000 levels take about 50 MB of TABs.
    const int levels = 10000;
    QByteArray bytes;
    bytes.reserve(qsizetype(levels) * (levels + 1) / 2 + qsizetype(levels) * 8 + 16);
    for (int depth = 0; depth < levels; ++depth) {
        bytes.append(depth, '\t');
        bytes.append("n\n");
    }
    bytes.append("top\n");
    bytes.append("\tchild");

    const ContentsFile::Result result = ContentsFile::parse(bytes);
    QVERIFY(!result.error);
    QCOMPARE(result.nodes.size(), qsizetype(levels + 2));
    for (int i = 0; i < levels; ++i) {
        QCOMPARE(result.nodes[i].depth, i);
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
        bytes.append(depth, i % 2 ? '\t' : ' ');
        bytes.append(text);
        bytes.append(i % 5 ? "\r\n" : "\n");
        expectedTexts.append(text);
    }
    const ContentsFile::Result result = ContentsFile::parse(bytes);
    QVERIFY(!result.error);
    QCOMPARE(result.nodes.size(), qsizetype(lines));
    checkStructure(result.nodes);
    for (int i = 0; i < lines; i += 997) QCOMPARE(result.nodes[i].text, expectedTexts[i]);
}

void TestContentsFile::textsOutliveTheirSource() {
    // The texts share one buffer with each other: each must stay whole and
    // NUL-terminated after everything else that held it is gone, and a change
    // to one must reach neither the others nor the bytes that were parsed.
    QByteArray bytes = QByteArrayLiteral("first\r\n\tsecond\r\tthird\n\nlast");
    const QByteArray original = bytes;
    QByteArray kept;
    {
        ContentsFile::Result result = ContentsFile::parse(bytes);
        QVERIFY(!result.error);
        QCOMPARE(describe(result.nodes),
                 (QByteArrayList{"-1 0 first", "0 1 second", "0 1 third", "-1 0 ", "-1 0 last"}));
        kept = result.nodes[1].text;
        result.nodes[2].text.append("ly");
        result.nodes[0].text[0] = 'F';
        QCOMPARE(result.nodes[2].text, QByteArrayLiteral("thirdly"));
        QCOMPARE(result.nodes[1].text, QByteArrayLiteral("second"));
        QCOMPARE(result.nodes[4].text, QByteArrayLiteral("last"));
    }
    QCOMPARE(bytes, original);
    bytes.fill('x');
    QCOMPARE(kept, QByteArrayLiteral("second"));
    QCOMPARE(qstrlen(kept.constData()), size_t(kept.size()));
    kept.append(" half");
    QCOMPARE(kept, QByteArrayLiteral("second half"));
}

void TestContentsFile::loadsThroughResolver() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Stored under another case and in UTF-8, as a copied library may be.
    const QByteArray onDisk = QStringLiteral(u"多媒体目录.txt").toUtf8();
    QVERIFY(writeFile(folder + onDisk, QByteArrayLiteral("A\r\n\tB\r\n")));

    const ContentsFile::Result result =
        ContentsFile::loadFile(library::LibraryPaths(folder).path(library::names::kContentsFile));
    QVERIFY(!result.error);
    QCOMPARE(describe(result.nodes), (QByteArrayList{"-1 0 A", "0 1 B"}));
}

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
    if (makeFolder) QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(u"多媒体目录.TXT")));

    const library::LibraryPath path =
        library::LibraryPaths(folder).path(library::names::kContentsFile);
    try {
        ContentsFile::loadFile(path);
        QFAIL("no error");
    } catch (const library::Error& error) {
        QCOMPARE(error.text(), QStringLiteral(u"Cannot open file ") + dir.path() +
                                   QStringLiteral(u"/多媒体目录.TXT"));
    }
}

QTEST_GUILESS_MAIN(TestContentsFile)
#include "tst_contents_file.moc"
