// Writes the starting inputs of every fuzz target, built from the sample
// book's sources and from tables written the way the tests write theirs,
// and the regression inputs of the faults found so far.
//
//   make_corpus SAMPLE_BOOK OUTPUT      (OUTPUT/<target>/<input>)

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "library/gbk.h"
#include "library/library_names.h"
#include "library/paradox_writer.h"

using namespace library;

namespace {

QString g_output;

void put(const char* target, const char* name, const QByteArray& bytes) {
    const QString folder = g_output + QLatin1Char('/') + QString::fromLatin1(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_corpus: cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gbk(const QByteArray& utf8) { return Gbk::toGbk(QString::fromUtf8(utf8)); }

QByteArray u16(quint32 v) {
    QByteArray bytes;
    bytes.append(char(v & 0xFF));
    bytes.append(char((v >> 8) & 0xFF));
    return bytes;
}
QByteArray u32(quint32 v) { return u16(v & 0xFFFF) + u16(v >> 16); }

struct Topic {
    QByteArray title;
    QByteArray path;
    QByteArray page;
};

// The sample book's topics, GBK, in file name order.
QList<Topic> sampleTopics(const QString& book) {
    QStringList files;
    QDirIterator it(book + QStringLiteral("/topics"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    files.sort();
    QList<Topic> topics;
    for (const QString& file : std::as_const(files)) {
        const QByteArray text = readFile(file);
        const qsizetype split = text.indexOf("\n\n");
        if (split < 0) continue;
        Topic topic;
        for (const QByteArray& line : text.left(split).split('\n')) {
            if (line.startsWith("title: ")) topic.title = gbk(line.mid(7));
            if (line.startsWith("path: ")) topic.path = gbk(line.mid(6));
        }
        topic.page = gbk(text.mid(split + 2));
        topics.append(topic);
    }
    return topics;
}

struct Table {
    QByteArray db;
    QByteArray mb;
};

Table writeTable(const QList<ParadoxFieldSpec>& fields, const QList<QList<QByteArray>>& records,
                 const QByteArray& password = {}) {
    QTemporaryDir dir;
    ParadoxWriteOptions options;
    options.password = password;
    writeParadoxTable(dir.filePath(QStringLiteral("T.DB")), fields, records, options);
    return {readFile(dir.filePath(QStringLiteral("T.DB"))),
            readFile(dir.filePath(QStringLiteral("T.MB")))};
}

QByteArray tableInput(const Table& table, quint8 flags = 0, quint16 cutChunks = 0) {
    return QByteArray(1, char(flags)) + u16(cutChunks) + u32(quint32(table.db.size())) + table.db +
           table.mb;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus SAMPLE_BOOK OUTPUT\n");
        return 2;
    }
    const QString book = QString::fromLocal8Bit(argv[1]);
    g_output = QString::fromLocal8Bit(argv[2]);
    QDir(g_output).removeRecursively();
    const QList<Topic> topics = sampleTopics(book);
    const QByteArray contents = gbk(readFile(book + QStringLiteral("/contents.txt")));
    if (topics.size() < 4 || contents.isEmpty()) {
        std::fprintf(stderr, "make_corpus: no sample book at %s\n", argv[1]);
        return 1;
    }

    // Tables: a small one with a memo in every place a memo can be (none,
    // in the record, a shared block, a block of its own, several blocks),
    // plain and encrypted, and a content table of sample topics.
    const QList<ParadoxFieldSpec> small{{"ID", ParadoxType::Long, 4},
                                        {"Title", ParadoxType::Alpha, 40},
                                        {"Body", ParadoxType::Memo, 20}};
    QList<QList<QByteArray>> smallRecords;
    const QByteArray pages = topics[0].page + topics[1].page + topics[2].page + topics[3].page;
    for (const qsizetype length : {0, 5, 100, 1500, 3000, 5000}) {
        smallRecords.append({u32(0x80000000u + quint32(smallRecords.size())),
                             topics[smallRecords.size()].title.left(40), pages.left(length)});
    }
    const Table plain = writeTable(small, smallRecords);
    const Table encrypted = writeTable(small, smallRecords, "abc");
    QList<QList<QByteArray>> contentRecords;
    for (qsizetype i = 0; i < 4; ++i)
        contentRecords.append(
            {topics[i].title, topics[i].path, topics[i].page, topics[i].page.left(300)});
    const Table content = writeTable({{"Title", ParadoxType::Alpha, 255},
                                      {"filepath", ParadoxType::Alpha, 255},
                                      {"file", ParadoxType::Memo, 60},
                                      {"memo", ParadoxType::Memo, 250}},
                                     contentRecords, "qmb");
    const Table inlineOnly = writeTable({{"Body", ParadoxType::Memo, 30}}, {{"fits"}, {""}});

    put("paradox_table", "small-plain", tableInput(plain));
    put("paradox_table", "small-encrypted", tableInput(encrypted));
    put("paradox_table", "content-table", tableInput(content));
    put("paradox_table", "no-memo-file", tableInput({inlineOnly.db, {}}));
    // The memo file shrinks after the open: emptied, and cut inside a blob.
    put("paradox_table", "regression-memo-shrinks", tableInput(plain, 1, 0));
    put("paradox_table", "regression-memo-shrinks-encrypted", tableInput(encrypted, 1, 19));
    // A damaged memo file header must not reject the table.
    Table damaged = plain;
    damaged.mb[0x0C] = 0;
    put("paradox_table", "regression-memo-header-damaged", tableInput(damaged));

    // Memo files with the blob tails of the small table's records.
    const qsizetype headerSize = quint8(plain.db[2]) | (quint8(plain.db[3]) << 8);
    constexpr qsizetype recordSize = 4 + 40 + 20;
    for (int r = 1; r < smallRecords.size(); ++r) {
        const QByteArray tail = plain.db.mid(headerSize + 6 + r * recordSize + 4 + 40 + 10, 10);
        const QByteArray head = u32(0x0A25E09Au) + tail;
        put("paradox_memo", qPrintable(QStringLiteral("blob-%1").arg(r)),
            head + QByteArray(1, '\0') + u16(0) + plain.mb);
        if (r == 4) {
            // The file shrinks after the open: emptied, and cut inside the blob.
            put("paradox_memo", "regression-memo-shrinks",
                head + QByteArray(1, 1) + u16(0) + plain.mb);
            put("paradox_memo", "regression-memo-cut-in-blob",
                head + QByteArray(1, 1) + u16(19) + plain.mb);
        }
    }

    put("contents_file", "sample-contents", contents);
    put("contents_file", "crlf", gbk("a\r\n\tb\r\n\t\tc\r\nd"));
    put("contents_file", "skipped-level", gbk("a\n\t\t\tb\n"));

    const QByteArray folders[] = {"/opt/quillmere/", "/home/\xE8\xAF\xBB\xE8\x80\x85/",
                                  // A folder with the euro sign: its GBK bytes must
                                  // decode back to it.
                                  "/media/\xE2\x82\xAC 100%/"};
    for (int i = 0; i < 4; ++i) {
        const QByteArray& folder = folders[i % 3];
        put("link_rewriter", qPrintable(QStringLiteral("topic-%1").arg(i)),
            QByteArray(1, char(folder.size())) + folder + topics[i].page);
    }
    put("link_rewriter", "regression-euro-folder",
        QByteArray(1, char(folders[2].size())) + folders[2] +
            gbk("<img src=\"images/a.png\"><link href=\"web/styles/article.css\">"));

    // Pages as the viewer reads them: the book's own (GBK, LF), a topic page
    // with CR LF line ends, the style sheet, a picture, and pages that
    // declare a character set, link sheets in every form and open mail.
    QDirIterator webPages(book + QStringLiteral("/web"), QDir::Files);
    for (int n = 0; webPages.hasNext();)
        put("page_source", qPrintable(QStringLiteral("web-%1").arg(++n)),
            gbk(readFile(webPages.next())));
    put("page_source", "topic-crlf", QByteArray(topics[0].page).replace("\n", "\r\n"));
    put("page_source", "style-sheet",
        "@charset \"GBK\";\n" + gbk(readFile(book + QStringLiteral("/styles/article.css"))));
    put("page_source", "picture", readFile(book + QStringLiteral("/images/logo.png")).left(600));
    put("page_source", "declared-utf8",
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "</head><body><p>\xE4\xB8\xAD</p></body></html>");
    put("page_source", "links",
        "<head><link rel=stylesheet href=a.css><LINK REL='StyleSheet alternate' HREF='b.css'/>"
        "<link type=\"text/css\" href=\"c\\d.css\"><!-- <link rel=stylesheet href=e.css> -->"
        "<style>p{}</style><script>var s='<link rel=stylesheet href=f.css>';</script>"
        "<link rel=\"stylesheet\" href=\"\"><link rel=stylesheet href=g.css</head>");
    put("page_source", "mail",
        "subject=Hi&from=c@d&body=A%20line&attach=/etc/passwd&To=x@y&CC=&bcc=z");

    put("gbk", "sample-contents",
        QByteArray(1, '\x04') + gbk("\xE7\xAC\xAC\xE4\xB8\x80") + contents.left(2000));
    put("gbk", "lead-and-ascii", QByteArray(1, '\x01') + "s" + QByteArray("\xB1s s\x81\"x\xFF"));
    // D7 37 at the end: the 7 must stay.
    put("gbk", "regression-lead-before-digit", QByteArray(1, '\0') + QByteArray("\xD7\x37"));
    // A2 E3 is the euro sign both ways.
    put("gbk", "regression-euro",
        QByteArray(1, '\x02') + QByteArray("\xA2\xE3") + QByteArray("x\xA2\xE3"));

    const QList<QByteArray> lines = contents.split('\n');
    QByteArray titles;
    for (qsizetype i = 0; i < qMin<qsizetype>(10, lines.size()); ++i)
        titles += lines[i].trimmed() + '\n';
    for (const QByteArray& pattern : {gbk("%\xE7\xAB\xA0%"), QByteArray("%_%"),
                                      gbk("_\xE9\xA1\xB5"), QByteArray(), topics[0].title}) {
        static int n = 0;
        put("query", qPrintable(QStringLiteral("titles-%1").arg(++n)),
            QByteArray(1, char(pattern.size())) + pattern + titles);
    }

    // Search inputs: u8 flags, u8 length of the texts, the texts and then
    // the titles or memos, each list separated by LF.
    const auto searchInput = [](quint8 flags, const QList<QByteArray>& texts,
                                const QList<QByteArray>& items) {
        const QByteArray joined = texts.join('\n');
        return QByteArray(1, char(flags)) + char(joined.size()) + joined + items.join('\n');
    };
    const QList<QByteArray> sampleTitles = titles.split('\n');
    put("title_search", "sample-titles",
        searchInput(0, {gbk("\xE7\xAB\xA0"), "_", gbk("\xE7\xAC\xAC_")}, sampleTitles));
    put("title_search", "sample-titles-encrypted-repeated",
        searchInput(0x32, {gbk("\xE7\xAC\xAC"), "%"}, sampleTitles));
    // Titles holding NUL bytes before their end: a '_' takes one, and the
    // NULs run ahead of the records.
    const QByteArray nuls(120, '\0');
    put("title_search", "regression-nul-after-anchor",
        searchInput(0, {"ab_"}, {QByteArray("ab\0c", 4)}));
    put("title_search", "regression-nuls-ahead-of-records",
        searchInput(0, {"y"}, {QByteArray("y\0\0x", 4), QByteArray(150, 'q') + "y"}));
    put("title_search", "regression-many-nuls-then-no-hit",
        searchInput(0, {"y"}, {"y" + nuls + "x", QByteArray(100, 'q') + "y"}));
    put("title_search", "regression-many-nuls-then-anchor",
        searchInput(0, {"yz_"}, {"yza" + nuls + "x", QByteArray(100, 'q') + "yzw"}));
    // Bytes of the small alphabet, long titles among short ones.
    QByteArray mixed;
    // (0x1A: a NUL; 0x0A would part the titles.)
    for (int i = 0; i < 600; ++i) {
        const int pick = (i * 7 + i / 5) % 16;
        mixed += char(i % 37 == 36 ? '\n' : pick == 10 ? 0x1A : pick);
    }
    put("title_search", "alphabet", searchInput(0x11, {"\x01\x02", "\x03\x08\x04"}, {mixed}));

    QList<QByteArray> memos;
    for (qsizetype i = 0; i < 4; ++i) memos.append(QByteArray(topics[i].page).replace('\n', ' '));
    // 形 is not found inside 中文.
    memos.append(gbk("\xE4\xB8\xAD\xE6\x96\x87"));
    put("content_search", "sample-pages",
        searchInput(0, {gbk("\xE7\xAB\xA0"), gbk("\xE5\xBD\xA2"), "<p>"}, memos));
    put("content_search", "sample-pages-encrypted-small-field",
        searchInput(0x16, {gbk("\xE7\xAC\xAC"), "%"}, memos));
    put("content_search", "alphabet", searchInput(0x21, {"\x01\x02", "\x03\x1A\x04"}, {mixed}));

    const char* const paths[] = {names::kDatabaseFolder, names::kContentTable, names::kContentsFile,
                                 names::kIntroPage,      names::kStyleSheet,   names::kSkinFile};
    for (const char* path : paths) {
        static int n = 0;
        put("library_paths", qPrintable(QStringLiteral("name-%1").arg(++n)), QByteArray(path));
    }
    put("library_paths", "dot-dot", "Web\\..\\..\\outside\\secret.txt");
    // "..", then a NUL: the system would stop at the NUL and climb out.
    put("library_paths", "regression-dot-dot-nul", QByteArray("..\0", 3));
    put("library_paths", "regression-nul-in-name", QByteArray("Web\0\\readme.txt", 15));
    return 0;
}
