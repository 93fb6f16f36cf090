#include "library/resource_locator.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

#include "library/file_stamp.h"
#include "library/gbk.h"
#include "library/library_paths.h"

namespace library {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the percent escapes that are left in a decoded URL path. A run of
// escaped bytes reads as UTF-8 when it is valid UTF-8 and as GBK otherwise:
// names are escaped in either form, the program folder in its native one and
// a book's name in the book's.
QString unescapePath(const QString& path) {
    QString text;
    QByteArray run;
    auto flush = [&text, &run]() {
        if (run.isEmpty()) return;
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString decoded = utf8(run);
        text += utf8.hasError() ? Gbk::fromGbk(run) : decoded;
        run.clear();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == u'%' && i + 2 < path.size()) {
            const int high = hexValue(path.at(i + 1).toLatin1());
            const int low = hexValue(path.at(i + 2).toLatin1());
            if (high >= 0 && low >= 0) {
                run += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        flush();
        text += c;
    }
    flush();
    return text;
}

// The components of an absolute path, '\' separating like '/'; "." is
// dropped and ".." climbs, never above the root.
QStringList pathComponents(const QString& path) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != u'/' && path.at(i) != u'\\') continue;
        const QStringView part = QStringView(path).sliced(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part.toString());
    }
    return parts;
}

// A component as the resolver takes it: the book's GBK where the text has a
// GBK form, else UTF-8, the form such a name can only have on disk.
QByteArray componentBytes(const QString& part) {
    bool ok = false;
    QByteArray bytes = Gbk::toGbk(part, &ok);
    return ok ? bytes : part.toUtf8();
}

}  // namespace

QUrl ResourceLocator::baseUrl(const QByteArray& pageFolder) {
    return QUrl::fromLocalFile(QFile::decodeName(pageFolder));
}

std::optional<QByteArray> ResourceLocator::locate(const QUrl& url, const QByteArray& pageFolder,
                                                  const QByteArray& programFolder) {
    const QUrl full = pageFolder.isEmpty() ? url : baseUrl(pageFolder).resolved(url);
    if (!full.isLocalFile() || !full.host().isEmpty()) return std::nullopt;
    const QStringList parts = pathComponents(unescapePath(full.path(QUrl::PrettyDecoded)));

    // The deepest known folder the path lies in is taken literally, the rest
    // component by component: the page folder and the program folder may be
    // spelt in native bytes that are no text at all.
    QByteArray rootFolder = QByteArrayLiteral("/");
    qsizetype depth = 0;
    for (const QByteArray* folder : {&pageFolder, &programFolder}) {
        if (folder->isEmpty()) continue;
        const QStringList rootParts = pathComponents(QFile::decodeName(*folder));
        if (rootParts.size() > depth && rootParts.size() <= parts.size() &&
            std::equal(rootParts.begin(), rootParts.end(), parts.begin())) {
            rootFolder = *folder;
            depth = rootParts.size();
        }
    }
    QByteArray relative;
    for (qsizetype i = depth; i < parts.size(); ++i) {
        if (!relative.isEmpty()) relative += '/';
        relative += componentBytes(parts.at(i));
    }
    std::optional<QByteArray> path = LibraryPath(rootFolder, relative).resolve();
    // Only a file is read: a device or a pipe named by a page would be read
    // without end or wait for a writer.
    if (!path || !FileStamp::of(*path).isRegularFile()) return std::nullopt;
    return path;
}

}  // namespace library
