/*
 * Walks one folder of the book's source and lists its regular files as sorted relative paths; an
 * entry it cannot take is reported and skipped, and the walk goes on. filesBelow resolves the
 * source root and the starting folder, then walkFolder recurses with one shared Walk that holds
 * the root, the files found and the stack of folders it stands in. Links are resolved by
 * linkTarget, which linkStaysInside also uses for a single entry. A name is checked for UTF-8
 * first and, when it goes to the library, for GBK later.
 */
#include "tools/mklib/source_walk.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/mklib/gbk_codec.h"

namespace mklib {

namespace {

namespace fs = std::filesystem;

QString shown(const fs::path& path) { return QFile::decodeName(QByteArray(path.c_str())); }

// A name on disk that is not UTF-8, its other bytes written as \xNN.
std::optional<QString> nameNotUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // hasError() tells of what has been decoded so far, so it is asked only after the conversion
    // above has run.
    if (!decoder.hasError()) return std::nullopt;
    QString text;
    // Works on the raw bytes, so the ones of a valid sequence are escaped too: the bytes 61 E9
    // come out as a\xE9.
    for (const char byte : bytes)
        text += uchar(byte) < 0x80
                    ? QString(QLatin1Char(byte))
                    : QStringLiteral("\\x") +
                          QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    return text;
}

// Compares text only, so both paths must be canonical. The root is made to end in a slash so that
// /book holds /book/a but not /book2/a; the root / already ends in one and gets no second.
bool isWithin(const fs::path& path, const fs::path& root) {
    const std::string& p = path.native();
    std::string r = root.native();
    if (p == r) return true;
    if (!r.ends_with('/')) r += '/';
    return p.starts_with(r);
}

struct Walk {
    fs::path root;  // the source folder, canonical
    SourceWalk::Names names;
    Diagnostics& diagnostics;
    // In the order of the walk until filesBelow sorts them.
    QStringList files;
    // The folders the walk stands in, canonical: a link back to one of them
    // would make the walk endless.
    std::vector<fs::path> folders;
};

// Where the link `entry` leads when that is inside the source folder; else
// nothing, and an error naming it (`where`).
std::optional<fs::path> linkTarget(const fs::path& entry, const QString& where,
                                   const fs::path& root, Diagnostics& diagnostics) {
    std::error_code error;
    // canonical follows a whole chain of links and fails when its end is missing or the links form
    // a loop, so both cases are reported as leading to nothing.
    const fs::path target = fs::canonical(entry, error);
    if (error) {
        // read_symlink gives the target as the link spells it. It has its own error code because a
        // failure here should only leave the message without a path.
        std::error_code ignored;
        diagnostics.error(where, QStringLiteral("the link to %1 leads to nothing; remove it or "
                                                "point it at a file of the book")
                                     .arg(shown(fs::read_symlink(entry, ignored))));
        return std::nullopt;
    }
    if (!isWithin(target, root)) {
        diagnostics.error(where, QStringLiteral("the link leads out of the source folder, to %1; "
                                                "copy what it points to into the book instead")
                                     .arg(shown(target)));
        return std::nullopt;
    }
    return target;
}

// Reports the error itself, so callers only have to skip the entry. As a folder is checked before
// it is entered, a bad folder name gives one error and not one for each file below it.
bool nameFitsTheLibrary(const Walk& walk, const QString& name, const QString& where, bool folder) {
    if (walk.names != SourceWalk::Names::GoToLibrary) return true;
    const QString character = SourceWalk::characterWithoutGbk(name);
    if (character.isEmpty()) return true;
    walk.diagnostics.error(
        where, QStringLiteral("the %1 name holds %2, which GBK cannot write, so the reader could "
                              "never find %3; rename the %1")
                   .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"), character,
                        folder ? QStringLiteral("anything in it") : QStringLiteral("it")));
    return false;
}

// `relative` is the folder's path below the walked one, ending in '/'
// unless empty; `where` how messages call the walked one.
void walkFolder(Walk& walk, const fs::path& folder, const QString& relative, const QString& where) {
    std::error_code error;
    std::vector<fs::path> entries;
    // The listing is complete before any entry is visited: no directory stays open during the
    // recursion, and a read error part way drops the whole folder instead of taking half of it.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    if (error) {
        walk.diagnostics.error(where + QLatin1Char('/') + relative,
                               QStringLiteral("the folder cannot be read (%1)")
                                   .arg(QString::fromLocal8Bit(error.message())));
        return;
    }
    // The system returns entries in no fixed order; sorting them makes the errors come in the same
    // order on each run.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string bytes = entry.filename().native();
        // Looks at the entry itself and not at what it points to, or the link test below would
        // never hold.
        fs::file_status status = fs::symlink_status(entry, error);
        // Tested on the bytes, before the name becomes a QString: converting bad UTF-8 replaces
        // bytes, and the result would no longer name the file on disk.
        if (const std::optional<QString> notUtf8 = nameNotUtf8(bytes)) {
            const bool isFolder = fs::is_directory(fs::status(entry, error));
            walk.diagnostics.error(
                where + QLatin1Char('/') + relative + *notUtf8,
                isFolder ? QStringLiteral("the folder name is not UTF-8, so nothing in it can be "
                                          "taken; rename the folder")
                         : QStringLiteral("the file name is not UTF-8, so the file cannot be "
                                          "taken; rename the file"));
            continue;
        }
        // Comes before links are resolved, so a hidden link that dangles is no error.
        if (bytes.starts_with('.')) continue;
        const QString name = QString::fromStdString(bytes);
        const QString place = where + QLatin1Char('/') + relative + name;
        fs::path real = entry;
        if (fs::is_symlink(status)) {
            const std::optional<fs::path> target =
                linkTarget(entry, place, walk.root, walk.diagnostics);
            if (!target) continue;
            real = *target;
            // From here on the status is the target's, so a link to a folder is walked and a link
            // to a file is listed, both under the link's own name.
            status = fs::status(real, error);
        }
        if (fs::is_directory(status)) {
            const fs::path canonical = fs::canonical(real, error);
            // Only folders on the current path count. With a/back linking to a, the folder a is on
            // the stack and the link is refused; two sibling links to one folder are both walked,
            // as the first is popped before the second is reached.
            if (std::find(walk.folders.begin(), walk.folders.end(), canonical) !=
                walk.folders.end()) {
                walk.diagnostics.error(place, QStringLiteral("the link leads back to %1, a folder "
                                                             "it lies in; remove it")
                                                  .arg(shown(canonical)));
                continue;
            }
            if (!nameFitsTheLibrary(walk, name, place, true)) continue;
            walk.folders.push_back(canonical);
            walkFolder(walk, entry, relative + name + QLatin1Char('/'), where);
            walk.folders.pop_back();
        } else if (fs::is_regular_file(status)) {
            if (nameFitsTheLibrary(walk, name, place, false)) walk.files.append(relative + name);
        }
        // Pipes, devices and sockets are no files of a book.
    }
}

fs::path nativePath(const QString& path) {
    return fs::path(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
}

}  // namespace

QStringList SourceWalk::filesBelow(const QString& source, const QString& folder, Names names,
                                   Diagnostics& diagnostics) {
    std::error_code error;
    Walk walk{fs::canonical(nativePath(source), error), names, diagnostics, {}, {}};
    if (error) return {};
    const fs::path top = nativePath(source + QLatin1Char('/') + folder);
    fs::path real = top;
    if (fs::is_symlink(fs::symlink_status(top, error))) {
        const std::optional<fs::path> target = linkTarget(top, folder, walk.root, diagnostics);
        if (!target) return {};
        real = *target;
    }
    // A folder the book does not have is no error here; it just gives no files.
    if (!fs::is_directory(fs::status(real, error))) return {};
    // The starting folder goes on the stack too, so that a link from below back to it is caught.
    walk.folders.push_back(fs::canonical(real, error));
    walkFolder(walk, top, QString(), folder);
    // Sorting each folder is not enough for whole paths: the folder a comes before the file a-b in
    // the walk, but a-b sorts before a/x.
    walk.files.sort();
    return walk.files;
}

bool SourceWalk::linkStaysInside(const QString& source, const QString& name,
                                 Diagnostics& diagnostics) {
    std::error_code error;
    const fs::path root = fs::canonical(nativePath(source), error);
    if (error) return true;
    const fs::path entry = nativePath(source + QLatin1Char('/') + name);
    // An entry that does not exist passes as well; whether it must exist is for the caller to
    // decide.
    if (!fs::is_symlink(fs::symlink_status(entry, error))) return true;
    return linkTarget(entry, name, root, diagnostics).has_value();
}

QString SourceWalk::characterWithoutGbk(const QString& name) {
    const std::optional<qsizetype> at = GbkCodec::firstUnencodable(name);
    if (!at) return {};
    // Takes two units so that a surrogate pair is read as one code point; after a simple character
    // the second unit is ignored. The code is padded to four digits: E01 shows as U+0E01, while
    // 1F600 stays as it is.
    const char32_t code = QStringView(name).mid(*at, 2).toUcs4().value(0);
    const qsizetype width = QChar::requiresSurrogates(code) ? 2 : 1;
    return QStringLiteral("%1 (U+%2)")
        .arg(name.mid(*at, width),
             QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0'));
}

}  // namespace mklib
