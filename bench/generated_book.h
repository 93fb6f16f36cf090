#pragma once

// A generated book for the benchmarks: a contents file of parts, chapters and
// topics, the encrypted content table holding a page and a text per topic,
// and a style sheet of the size a real book carries. The first topic of every
// chapter shares its title with the first topics of up to 199 other chapters,
// so lookups meet shared titles as in a real book.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <optional>

#include "library/library_names.h"
#include "library/paradox_writer.h"
#include "settings/product_settings.h"

namespace bench {

constexpr int kTopicsPerChapter = 20;
constexpr int kChaptersPerPart = 50;
constexpr int kChaptersPerSharedTitle = 200;

struct Topic {
    QByteArray title;
    QByteArray parent;  // the chapter's text in the contents tree
    int node = 0;       // its node in the contents file
};

inline QByteArray chapterText(int chapter) {
    return "Chapter " + QByteArray::number(chapter).rightJustified(6, '0');
}

inline QByteArray topicTitle(int topic) {
    const int chapter = topic / kTopicsPerChapter;
    if (topic % kTopicsPerChapter == 0)
        return "Overview " + QByteArray::number(chapter / kChaptersPerSharedTitle);
    return "Topic " + QByteArray::number(topic);
}

// GBK text: double-byte characters with ASCII words.
inline QByteArray bookText(qsizetype size, int variant) {
    static const QByteArray piece = QByteArrayLiteral(
        "\xB3\xB1\xCF\xAB\xB1\xED\xCA\xC7\xD2\xBB\xB8\xF6 tide table \xC0\xFD\xD7\xD3\xA3\xAC"
        "\xBA\xA3\xCB\xAE\xD5\xC7\xC2\xE4 high water, low water. ");
    QByteArray text = QByteArray::number(variant) + ' ';
    while (text.size() < size) text.append(piece);
    text.truncate(size);
    return text;
}

// A topic page's head and its first lines: where it is, its title.
inline QByteArray pageStart(int topic) {
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
           "<title>" +
           topicTitle(topic) +
           "</title><link rel=\"stylesheet\" href=\"web/styles/article.css\"></head><body>"
           "<p class=\"crumb\">" +
           chapterText(topic / kTopicsPerChapter) + "</p><h1>" + topicTitle(topic) + "</h1>";
}

inline QByteArray topicPage(int topic) {
    QByteArray page = pageStart(topic);
    for (int p = 0; p < 4; ++p)
        page += "<p class=\"c" + QByteArray::number((topic + p) % 400) + "\">" +
                bookText(300, topic * 4 + p) + "</p>";
    return page + "</body></html>";
}

// One long chapter, some thirty screens in the reader's window: sections of
// headings, paragraphs of the classes the sheet styles, lists, a table and
// preformatted text, as a reference book's largest topic holds them.
inline QByteArray chapterPage(int topic) {
    QByteArray page = pageStart(topic);
    for (int section = 0; section < 24; ++section) {
        const QByteArray n = QByteArray::number(section + 1);
        page += "<h2 id=\"s" + n + "\">" + n + ". " + bookText(40, section) + "</h2>";
        for (int p = 0; p < 3; ++p)
            page += "<p class=\"c" + QByteArray::number((section * 7 + p) % 400) + "\">" +
                    bookText(360, section * 3 + p) + " <b>" + bookText(16, p) +
                    "</b> <a href=\"#s" + n + "\">" + n + "</a></p>";
        page += "<ul>";
        for (int item = 0; item < 3; ++item) page += "<li>" + bookText(60, item) + "</li>";
        page += "</ul><table border=\"1\" cellpadding=\"3\"><tr><th>" + bookText(12, 1) +
                "</th><th>" + bookText(12, 2) + "</th></tr>";
        for (int row = 0; row < 2; ++row)
            page +=
                "<tr><td>" + bookText(20, row) + "</td><td>" + bookText(50, row + 1) + "</td></tr>";
        page += "</table><pre>for (int i = 0; i &lt; n; ++i)\n    sum += a[i];</pre>";
    }
    return page + "</body></html>";
}

// About 27 KB of rules, most of them for classes a page may use.
inline QByteArray styleSheet() {
    QByteArray css =
        "body { font-family: SimSun, serif; font-size: 14px; margin: 8px 12px; }\n"
        "h1 { font-size: 20px; color: #1a3c6e; margin: 4px 0 10px 0; }\n"
        "p { line-height: 150%; margin: 6px 0; }\n"
        "p.crumb { color: #808080; font-size: 12px; }\n";
    for (int i = 0; css.size() < 27 * 1024; ++i)
        css += ".c" + QByteArray::number(i) + " { color: #" +
               QByteArray::number(0x100000 + i * 2654435 % 0xEFFFFF, 16) +
               "; margin-left: " + QByteArray::number(i % 9) + "px; }\n";
    return css;
}

// The text the content search finds in the long chapter only.
constexpr const char* kChapterWords = "long chapter";

// Writes the contents file, the content table (encrypted with `password`)
// and the style sheet into the program folder `root`. Returns the topics.
// The topic `longChapter`, when one is given, holds chapterPage().
inline QList<Topic> writeBook(const QString& root, int topics, const QByteArray& password,
                              int longChapter = -1) {
    const QString database =
        root + QLatin1Char('/') + QString::fromUtf8("\xE5\x85\x89\xE7\x9B\x98SJK");  // 光盘SJK
    QDir().mkpath(database);
    QDir().mkpath(root + QStringLiteral("/Web/styles"));

    QList<Topic> out;
    QByteArray contents = QByteArrayLiteral("\xB5\xDA 1\r\n");  // 第 1
    QList<QList<QByteArray>> rows;
    rows.reserve(topics);
    int node = 1;
    for (int topic = 0; topic < topics; ++topic) {
        const int chapter = topic / kTopicsPerChapter;
        if (topic % kTopicsPerChapter == 0) {
            if (chapter % kChaptersPerPart == 0) {
                contents += "\tPart " + QByteArray::number(chapter / kChaptersPerPart) + "\r\n";
                ++node;
            }
            contents += "\t\t" + chapterText(chapter) + "\r\n";
            ++node;
        }
        contents += "\t\t\t" + topicTitle(topic) + "\r\n";
        out.append({topicTitle(topic), chapterText(chapter), node++});
        rows.append({topicTitle(topic),
                     "Part " + QByteArray::number(chapter / kChaptersPerPart) + "\\" +
                         chapterText(chapter) + "\\" + topicTitle(topic) + ".htm",
                     topic == longChapter ? chapterPage(topic) : topicPage(topic),
                     topic == longChapter ? bookText(3000, topic) + ' ' + kChapterWords
                                          : bookText(3000, topic)});
    }
    const QList<library::ParadoxFieldSpec> fields{{"Title", library::ParadoxType::Alpha, 255},
                                                  {"filepath", library::ParadoxType::Alpha, 255},
                                                  {"file", library::ParadoxType::Memo, 64},
                                                  {"memo", library::ParadoxType::Memo, 64}};
    library::ParadoxWriteOptions options;
    options.password = password;
    options.codePage = 936;
    options.tableName = "TOC1.DB";
    library::writeParadoxTable(database + QStringLiteral("/TOC1.DB"), fields, rows, options);

    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    };
    write(root + QLatin1Char('/') +
              QString::fromUtf8("\xE5\xA4\x9A\xE5\xAA\x92\xE4\xBD\x93"
                                "\xE7\x9B\xAE\xE5\xBD\x95.TXT"),  // 多媒体目录
          contents);
    write(root + QStringLiteral("/Web/styles/article.css"), styleSheet());
    return out;
}

// A benchmark writes its book in a process of its own, started as
// `PROGRAM --write ROOT TOPICS`, so that the writing leaves nothing in the
// memory of the process that measures. Returns the child's exit code when
// this process is that child.
inline std::optional<int> writeBookIfAsked(int argc, char** argv, int longChapter = -1) {
    if (argc <= 3 || QByteArray(argv[1]) != "--write") return std::nullopt;
    QCoreApplication app(argc, argv);
    writeBook(QFile::decodeName(argv[2]), QByteArray(argv[3]).toInt(),
              settings::ProductSettings::instance().tablePassword(), longChapter);
    return 0;
}

// Starts this program as the child that writes the book.
inline bool writeBookInChild(const QString& root, int topics) {
    return QProcess::execute(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--write"), root, QString::number(topics)}) == 0;
}

// The topics writeBook() writes, without writing them.
inline QList<Topic> bookTopics(int topics) {
    QList<Topic> out;
    int node = 1;
    for (int topic = 0; topic < topics; ++topic) {
        const int chapter = topic / kTopicsPerChapter;
        if (topic % kTopicsPerChapter == 0) node += chapter % kChaptersPerPart == 0 ? 2 : 1;
        out.append({topicTitle(topic), chapterText(chapter), node++});
    }
    return out;
}

// A copy of a built library, without the programs beside it.
inline void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!it.fileInfo().isExecutable())
            QFile::copy(source, target);
    }
}

// Resident and peak resident memory of this process, in KiB.
inline qint64 statusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
    }
    return -1;
}

}  // namespace bench
