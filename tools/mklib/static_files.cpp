#include "tools/mklib/static_files.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <filesystem>

#include "library/library_names.h"
#include "tools/mklib/gbk_codec.h"
#include "tools/mklib/page_text.h"
#include "tools/mklib/source_text.h"

namespace mklib {

namespace {

struct Folder {
    QString source;   // in the source folder
    QString library;  // in the library
};

QString suffixOf(const QString& fileName) { return QFileInfo(fileName).suffix().toLower(); }

// A name on disk that is not UTF-8, its other bytes written as \xNN.
std::optional<QString> nameNotUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!decoder.hasError()) return std::nullopt;
    QString shown;
    for (const char byte : bytes)
        shown += uchar(byte) < 0x80
                     ? QString(QLatin1Char(byte))
                     : QStringLiteral("\\x") +
                           QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    return shown;
}

// QDirIterator passes over names that are not UTF-8 without a word, so a
// file saved with a name in another code page would drop out of the book.
// They are found here, and reported, on the bytes the system keeps.
void reportNamesNotUtf8(const QString& root, const QString& name, Diagnostics& diagnostics) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path top(QFile::encodeName(QFileInfo(root).absoluteFilePath()).toStdString());
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        const std::optional<QString> shown = nameNotUtf8(file);
        if (!shown && !file.starts_with('.')) continue;
        it.disable_recursion_pending();
        if (!shown) continue;  // hidden, and no part of the book anyway
        const std::string parent = it->path().parent_path().lexically_relative(top).string();
        const QString where =
            name + QLatin1Char('/') +
            (parent == "." ? QString() : QString::fromStdString(parent) + QLatin1Char('/')) +
            *shown;
        const bool folder = it->is_directory(error);
        diagnostics.error(where, folder ? QStringLiteral("the folder name is not UTF-8, so nothing "
                                                         "in it can be taken; rename the folder")
                                        : QStringLiteral("the file name is not UTF-8, so the file "
                                                         "cannot be taken; rename the file"));
    }
}

}  // namespace

QStringList StaticFiles::filesBelow(const QString& root, const QString& name,
                                    Diagnostics& diagnostics) {
    reportNamesNotUtf8(root, name, diagnostics);
    QStringList files;
    // QDir::relativeFilePath() leaves a relative path as it is, so the walk
    // starts from the absolute folder: a source given as "book" is no
    // different from one given in full.
    const QDir folder(QFileInfo(root).absoluteFilePath());
    QDirIterator it(folder.path(), QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = folder.relativeFilePath(path);
        if (relative.startsWith(QLatin1Char('.')) || relative.contains(QStringLiteral("/.")))
            continue;
        files.append(relative);
    }
    files.sort();
    return files;
}

namespace {

std::optional<QByteArray> convertedText(const QString& path, const QString& name,
                                        Diagnostics& diagnostics) {
    const std::optional<SourceText> text = SourceText::read(path, name, diagnostics);
    if (!text) return std::nullopt;
    QString content = text->text(0, text->lines().size());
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
        const QString key = libraryPath.toLower();
        if (const auto it = sourceOf.constFind(key); it != sourceOf.constEnd()) {
            diagnostics.error(
                sourceName, QStringLiteral("%1 and %2 both become %3 in the library (which ignores "
                                           "letter case); keep one of them")
                                .arg(*it, sourceName, libraryPath));
            return;
        }
        sourceOf.insert(key, sourceName);
        LibraryFile file;
        file.path = libraryPath;
        if (convert) {
            const std::optional<QByteArray> data =
                convertedText(source.filePath(sourceName), sourceName, diagnostics);
            if (!data) return;
            file.data = *data;
        } else {
            file.copyFrom = source.filePath(sourceName);
        }
        files.append(file);
    };

    for (const Folder& folder : folders) {
        const QString root = source.filePath(folder.source);
        if (!QFileInfo(root).isDir()) continue;
        // Pictures and the skin are taken as they are; only the pages and
        // style sheets are text to convert.
        const bool textFolder = folder.source != QLatin1String("images");
        for (const QString& relative : filesBelow(root, folder.source, diagnostics))
            add(folder.source + QLatin1Char('/') + relative,
                folder.library + QLatin1Char('/') + relative, textFolder && isText(relative));
    }
    if (QFileInfo(source.filePath(helpFile)).isFile()) add(helpFile, helpFile, false);
    return files;
}

}  // namespace mklib
