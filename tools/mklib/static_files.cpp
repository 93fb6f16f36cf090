/*
 * Gathers the files a library takes over from three source folders and the help file, each as
 * converted bytes or as a path to copy from. collect lists the folders through SourceWalk and
 * hands each name to one local function, which refuses clashing library paths before it reads
 * anything. Text then passes through convertedText, which returns GBK bytes. A file with a problem
 * is reported and left out, so one run can name several.
 */
#include "tools/mklib/static_files.h"

#include <QFileInfo>
#include <QHash>

#include "library/library_names.h"
#include "tools/mklib/gbk_codec.h"
#include "tools/mklib/page_text.h"
#include "tools/mklib/source_text.h"
#include "tools/mklib/source_walk.h"

namespace mklib {

namespace {

struct Folder {
    QString source;   // in the source folder
    QString library;  // in the library
};

// Takes what follows the last dot: a.min.JS gives js, and a name without a dot gives an empty
// suffix.
QString suffixOf(const QString& fileName) { return QFileInfo(fileName).suffix().toLower(); }

std::optional<QByteArray> convertedText(const QString& path, const QString& name,
                                        Diagnostics& diagnostics) {
    // Reading refuses characters that GBK cannot encode, which the encoding at the end relies on.
    const std::optional<SourceText> text = SourceText::read(path, name, diagnostics);
    if (!text) return std::nullopt;
    QString content = text->text(0, text->lines().size());
    // Only pages and style sheets get the charset step; js and txt files are encoded with their
    // text unchanged.
    const QString suffix = suffixOf(name);
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        content = PageText::withGbkCharset(content);
    else if (suffix == QLatin1String("css"))
        content = PageText::styleSheetWithGbkCharset(content);
    return GbkCodec::encode(content);
}

}  // namespace

bool StaticFiles::isText(const QString& fileName) {
    static const QStringList suffixes = {QStringLiteral("htm"), QStringLiteral("html"),
                                         QStringLiteral("css"), QStringLiteral("js"),
                                         QStringLiteral("txt")};
    return suffixes.contains(suffixOf(fileName));
}

QList<LibraryFile> StaticFiles::collect(const QDir& source, Diagnostics& diagnostics) {
    const QString helpFile = GbkCodec::decode(library::names::kHelpFile);
    const QList<Folder> folders = {
        {QStringLiteral("web"), QStringLiteral("Web")},
        {QStringLiteral("styles"), QStringLiteral("Web/styles")},
        {QStringLiteral("images"), GbkCodec::decode(library::names::kImagesFolder)},
    };

    QList<LibraryFile> files;
    // The reader finds files ignoring case, so two names that differ only
    // in case would be one file to it.
    QHash<QString, QString> sourceOf;
    auto add = [&](const QString& sourceName, const QString& libraryPath, bool convert) {
        // The clash can also come from two folders: web/styles/a.css and styles/a.css both become
        // Web/styles/a.css. The first one added stays.
        const QString key = libraryPath.toLower();
        if (const auto it = sourceOf.constFind(key); it != sourceOf.constEnd()) {
            diagnostics.error(
                sourceName, QStringLiteral("%1 and %2 both become %3 in the library (which ignores "
                                           "letter case); keep one of them")
                                .arg(*it, sourceName, libraryPath));
            return;
        }
        // Entered before the conversion, so a file that fails to convert still holds its path and
        // a later clash with it is reported too.
        sourceOf.insert(key, sourceName);
        LibraryFile file;
        file.path = libraryPath;
        if (convert) {
            const std::optional<QByteArray> data =
                convertedText(source.filePath(sourceName), sourceName, diagnostics);
            if (!data) return;
            file.data = *data;
        } else {
            // Only the path is kept; the file's bytes are not read here.
            file.copyFrom = source.filePath(sourceName);
        }
        files.append(file);
    };

    for (const Folder& folder : folders) {
        const QString root = source.filePath(folder.source);
        // Pictures and the skin are taken as they are; only the pages and
        // style sheets are text to convert.
        const bool textFolder = folder.source != QLatin1String("images");
        for (const QString& relative : SourceWalk::filesBelow(
                 source.path(), folder.source, SourceWalk::Names::GoToLibrary, diagnostics))
            add(folder.source + QLatin1Char('/') + relative,
                folder.library + QLatin1Char('/') + relative, textFolder && isText(relative));
    }
    // The link is checked first because isFile() follows links and would accept one that leads out
    // of the source. A book without a help file gets no error.
    if (SourceWalk::linkStaysInside(source.path(), helpFile, diagnostics) &&
        QFileInfo(source.filePath(helpFile)).isFile())
        add(helpFile, helpFile, false);
    return files;
}

}  // namespace mklib
