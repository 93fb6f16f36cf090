/*
 * Reads the source folder of a book and turns it into the contents, records and files of a
 * library. BookSource::load() parses the table of contents, reads the topics, has them placed in
 * the tree, collects the static files and finally compares the parts with each other. Problems go
 * to the shared Diagnostics, and reading continues after most of them, so that one run can report
 * many. Only at the end do errors decide whether a book is returned; warnings do not prevent it.
 */
#include "tools/mklib/book_source.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "library/library_names.h"
#include "tools/mklib/contents_tree.h"
#include "tools/mklib/gbk_codec.h"
#include "tools/mklib/source_text.h"
#include "tools/mklib/source_walk.h"
#include "tools/mklib/static_files.h"
#include "tools/mklib/topic_placement.h"
#include "tools/mklib/topic_source.h"

namespace mklib {

namespace {

// Used both to find the file and as its name in messages, which are relative to the source folder.
const QString kContentsSource = QStringLiteral("contents.txt");
const QString kTopicsSource = QStringLiteral("topics");

// Sets `allRead` to false when a topic file could not be read or parsed.
QList<TopicSource> readTopics(const QDir& source, bool& allRead, Diagnostics& diagnostics) {
    // Set at the start, so a book without a topics folder counts as fully read: there is nothing
    // that was missed.
    allRead = true;
    QList<TopicSource> topics;
    const QString root = source.filePath(kTopicsSource);
    // isDir() follows links and is false for one that dangles. The second test keeps such a link
    // from passing for a missing folder; it goes on to the walk below.
    if (!QFileInfo(root).isDir() && !QFileInfo(root).isSymLink()) {
        diagnostics.warning(kTopicsSource,
                            QStringLiteral("there is no topics folder, so the book has no topics"));
        return topics;
    }
    // The walk returns names only, so a rise in the number of errors is the sign that the list is
    // incomplete.
    const qsizetype errors = diagnostics.errors().size();
    const QStringList names =
        SourceWalk::filesBelow(source.path(), kTopicsSource, SourceWalk::Names::Free, diagnostics);
    // A topic file that could not be listed may be the topic of any node.
    if (diagnostics.errors().size() > errors) allRead = false;
    for (const QString& relative : names) {
        const QString name = kTopicsSource + QLatin1Char('/') + relative;
        const QString suffix = QFileInfo(relative).suffix().toLower();
        // The suffix was put in lower case, so a file ending in .HTM is a topic too.
        if (suffix != QLatin1String("htm") && suffix != QLatin1String("html")) {
            diagnostics.warning(
                name, QStringLiteral("not a topic (topic files end in .htm or .html); left out"));
            // allRead stays as it is, because a file that is no topic cannot be missing from a
            // node.
            continue;
        }
        // Stays empty if either reading or parsing fails; both cases end in allRead = false below,
        // and the loop goes on to the next file.
        std::optional<TopicSource> topic;
        if (const std::optional<SourceText> text =
                SourceText::read(source.filePath(name), name, diagnostics))
            topic = TopicSource::parse(*text, diagnostics);
        if (topic)
            topics.append(*topic);
        else
            allRead = false;
    }
    return topics;
}

// Pages of the library that the reader opens by name.
void checkFixedPages(const QList<LibraryFile>& files, const QByteArray& contents,
                     Diagnostics& diagnostics) {
    QSet<QString> present;
    // Kept in lower case, and looked up the same way, so spelling differences in case do not count
    // as missing.
    for (const LibraryFile& file : files) present.insert(file.path.toLower());
    auto libraryName = [](const char* gbk) {
        // Decoding must come before the replacement: the second byte of a GBK character can have
        // the value of a backslash, and replacing bytes would break such characters.
        return GbkCodec::decode(gbk).replace(QLatin1Char('\\'), QLatin1Char('/'));
    };
    auto expect = [&](const char* gbk, const QString& why) {
        const QString name = libraryName(gbk);
        if (present.contains(name.toLower())) return;
        // Turns the library path back into the author's: Web/styles/article.css loses its first
        // four characters and becomes styles/article.css, while another page of Web is named below
        // web/.
        const QString sourceName =
            name.startsWith(QLatin1String("Web/styles/"), Qt::CaseInsensitive)
                ? name.mid(4)
                : QStringLiteral("web/") + name.section(QLatin1Char('/'), 1);
        diagnostics.warning(sourceName, QStringLiteral("missing; %1").arg(why));
    };
    expect(library::names::kIntroPage, QStringLiteral("the reader shows this page at start-up"));
    expect(library::names::kErrorNoticePage,
           QStringLiteral("the reader shows this page when a search finds nothing"));
    expect(library::names::kCompanyPage,
           QStringLiteral("the reader shows this page for a click on the header strip"));
    expect(library::names::kStyleSheet, QStringLiteral("topic pages link their style sheet here"));
    // A section page is asked for only if the book has that section. Names and contents are both
    // GBK here, so the bytes can be compared directly.
    for (const auto& [section, page] : library::names::kSectionPages)
        if (contents.contains(section))
            expect(page, QStringLiteral("the reader shows this page for the section %1")
                             .arg(GbkCodec::decode(section)));
    // The skin and the help file do not go through expect(), whose source names are made for files
    // below Web.
    if (!present.contains(libraryName(library::names::kSkinFile).toLower()))
        diagnostics.warning(
            QStringLiteral("images/mxskin.skn"),
            QStringLiteral("missing; the reader then shows its window without a skin"));
    if (!present.contains(libraryName(library::names::kHelpFile).toLower()))
        diagnostics.warning(
            libraryName(library::names::kHelpFile),
            QStringLiteral("missing; the reader's help command will find no help file"));
}

// Links of a topic page that will not work once the reader shows it from
// its temporary folder: only these exact spellings are made absolute.
void checkTopicLinks(const BookRecord& record, const QSet<QString>& present,
                     Diagnostics& diagnostics) {
    // Static, so the patterns are compiled once and not for each record. This one takes in any
    // style sheet link, right or wrong; the loop sorts them out.
    static const QRegularExpression styleLink(QStringLiteral("<link\\b[^>]*\\bstylesheet\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The group starts at the separator after images, so src=".\images\list.png" yields \list.png,
    // which becomes images/list.png below and can be looked up.
    static const QRegularExpression picture(
        QStringLiteral("src=\"(?:\\./|\\.\\\\)?images([/\\\\][^\"]*)\""));
    const QString page = GbkCodec::decode(record.file);
    for (auto it = styleLink.globalMatch(page); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (!tag.contains(QLatin1String("href=\"web/styles/article.css\"")))
            diagnostics.warning(
                record.source,
                QStringLiteral("the style sheet link %1 will not be found by the reader; write "
                               "href=\"web/styles/article.css\" exactly")
                    .arg(tag));
    }
    for (auto it = picture.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString path = QStringLiteral("images") + m.captured(1);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!present.contains(path.toLower()))
            diagnostics.warning(
                record.source,
                QStringLiteral("the picture %1 is not in the images folder").arg(m.captured(0)));
    }
}

}  // namespace

std::optional<BookSource> BookSource::load(const QString& folder, Diagnostics& diagnostics) {
    const QDir source(folder);
    // Without the folder nothing else can be examined, so this is the one error that ends the
    // function at once.
    if (!QFileInfo(folder).isDir()) {
        diagnostics.error(QString(),
                          QStringLiteral("the source folder %1 does not exist").arg(folder));
        return std::nullopt;
    }
    BookSource book;
    // Stays empty when the contents are missing or faulty; the steps that need the tree are then
    // left out.
    std::optional<ContentsTree> tree;
    // A link that dangles or leads out is an error of its own.
    const bool linkInside = SourceWalk::linkStaysInside(folder, kContentsSource, diagnostics);
    if (linkInside && !QFileInfo(source.filePath(kContentsSource)).isFile())
        diagnostics.error(kContentsSource,
                          QStringLiteral("missing; every book needs its table of contents"));
    else if (linkInside) {
        if (const std::optional<SourceText> text =
                SourceText::read(source.filePath(kContentsSource), kContentsSource, diagnostics))
            tree = ContentsTree::parse(*text, diagnostics);
    }

    bool allTopicsRead = true;
    // Topics are read even without a tree, so their errors appear in the same run as those of the
    // contents.
    const QList<TopicSource> topics = readTopics(source, allTopicsRead, diagnostics);
    if (tree) {
        book.m_contents = tree->libraryFile();
        // The flag goes along because a node may lack its topic merely through a file that failed
        // to be read.
        book.m_records = TopicPlacement::place(*tree, topics, allTopicsRead, diagnostics);
    }
    book.m_files = StaticFiles::collect(source, diagnostics);

    // Which section pages are needed depends on the contents, so there is no check without them.
    if (tree) checkFixedPages(book.m_files, book.m_contents, diagnostics);
    QSet<QString> present;
    for (const LibraryFile& file : book.m_files) present.insert(file.path.toLower());
    // Has to follow the collecting of files, since pictures are looked up among them. Without a
    // tree there are no records and the loop does nothing.
    for (const BookRecord& record : book.m_records) checkTopicLinks(record, present, diagnostics);

    // Asks about the whole Diagnostics object, so errors that the caller recorded in it earlier
    // also prevent a book.
    if (diagnostics.hasErrors()) return std::nullopt;
    return book;
}

}  // namespace mklib
