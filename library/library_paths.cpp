#include "library/library_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <memory>

#include "library/gbk.h"

namespace library {

namespace {

// One component of a relative path, in the two spellings a name on disk may
// have: the book's GBK bytes and the same text in UTF-8.
struct Component {
    QByteArray gbk;
    QByteArray utf8;
};

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
char asciiLower(char c) { return isAsciiUpper(c) ? char(c - 'A' + 'a') : c; }

// Splits at '\' and '/' that stand as characters of their own: a GBK trail
// byte may be 0x5C, and that one is no separator. Empty components and "."
// are dropped, ".." takes the previous component back; climbing above the
// program folder gives nothing. A NUL is in no valid name: the system would
// end the path there, so "..\0" would climb after all.
std::optional<QList<QByteArray>> splitRelative(QByteArrayView relative) {
    QList<QByteArray> parts;
    auto takePart = [&parts](QByteArrayView part) {
        if (part.contains('\0')) return false;
        if (part.isEmpty() || part == ".") return true;
        if (part == "..") {
            if (parts.isEmpty()) return false;
            parts.removeLast();
            return true;
        }
        parts.append(part.toByteArray());
        return true;
    };
    qsizetype start = 0;
    qsizetype pos = 0;
    while (pos < relative.size()) {
        const char c = relative[pos];
        if (c == '\\' || c == '/') {
            if (!takePart(relative.sliced(start, pos - start))) return std::nullopt;
            start = ++pos;
        } else {
            pos += Gbk::charLength(relative, pos);
        }
    }
    if (!takePart(relative.sliced(start))) return std::nullopt;
    return parts;
}

// Equal ignoring ASCII letter case, where the case of a byte is only folded
// when it stands as a character of its own: the trail byte of a GBK
// character that happens to be a letter must match exactly.
bool equalsGbkIgnoringCase(QByteArrayView name, QByteArrayView gbk) {
    if (name.size() != gbk.size()) return false;
    qsizetype pos = 0;
    while (pos < gbk.size()) {
        const qsizetype length = Gbk::charLength(gbk, pos);
        if (length == 2) {
            if (name[pos] != gbk[pos] || name[pos + 1] != gbk[pos + 1]) return false;
        } else if (asciiLower(name[pos]) != asciiLower(gbk[pos])) {
            return false;
        }
        pos += length;
    }
    return true;
}

// In UTF-8 every byte of a multi-byte character is 0x80 or above, so folding
// the ASCII letters byte by byte is safe.
bool equalsUtf8IgnoringCase(QByteArrayView name, QByteArrayView utf8) {
    if (name.size() != utf8.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i]) != asciiLower(utf8[i])) return false;
    }
    return true;
}

bool exists(const QByteArray& nativePath) {
    struct stat info;
    return ::stat(nativePath.constData(), &info) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in folder that match the component; an exact byte match first,
// the rest in byte order so that the choice does not depend on the order in
// which the file system lists them.
QList<QByteArray> matchingNames(const QByteArray& folder, const Component& component) {
    QList<QByteArray> names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.isEmpty() ? "." : folder.constData()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (equalsGbkIgnoringCase(name, component.gbk) ||
            equalsUtf8IgnoringCase(name, component.utf8))
            names.append(name.toByteArray());
    }
    std::sort(names.begin(), names.end(), [&component](const QByteArray& a, const QByteArray& b) {
        const bool aExact = a == component.gbk || a == component.utf8;
        const bool bExact = b == component.gbk || b == component.utf8;
        if (aExact != bExact) return aExact;
        return a < b;
    });
    return names;
}

// Walks the components with backtracking: where a folder holds several
// matching names (a library copied from a system that ignores case may hold
// both "Web" and "web"), each is followed in turn until one leads to the
// whole path. Kept iterative, one level of candidates per component.
std::optional<QByteArray> resolveComponents(const QByteArray& folder,
                                            const QList<Component>& components) {
    struct Level {
        QByteArray base;
        QList<QByteArray> candidates;
        qsizetype next = 0;
    };
    QList<Level> levels;
    levels.append({folder, matchingNames(folder, components[0]), 0});
    while (!levels.isEmpty()) {
        Level& level = levels.last();
        if (level.next >= level.candidates.size()) {
            levels.removeLast();
            continue;
        }
        const QByteArray path = level.base + level.candidates[level.next++];
        if (levels.size() == components.size()) return path;
        const QByteArray base = path + '/';
        QList<QByteArray> candidates = matchingNames(base, components[levels.size()]);
        if (!candidates.isEmpty()) levels.append({base, std::move(candidates), 0});
    }
    return std::nullopt;
}

}  // namespace

QString LibraryPath::text() const {
    // Decoded first: a GBK trail byte 0x5C is part of its character, and only
    // a '\' that stands as a character of its own is a separator.
    QString relative = Gbk::fromGbk(m_relative);
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(QFile::decodeName(m_folder) + relative);
}

LibraryPath LibraryPath::child(QByteArrayView relativeGbk) const {
    if (m_relative.isEmpty()) return {m_folder, relativeGbk.toByteArray()};
    QByteArray relative = m_relative;
    relative += '\\';
    relative += relativeGbk;
    return {m_folder, std::move(relative)};
}

std::optional<QByteArray> LibraryPath::resolve() const {
    const std::optional<QList<QByteArray>> parts = splitRelative(m_relative);
    if (!parts) return std::nullopt;

    const QByteArray literal = m_folder + parts->join('/');
    if (exists(literal.isEmpty() ? QByteArrayLiteral(".") : literal)) return literal;
    if (parts->isEmpty()) return std::nullopt;

    QList<Component> components;
    components.reserve(parts->size());
    for (const QByteArray& part : *parts) components.append({part, Gbk::fromGbk(part).toUtf8()});
    return resolveComponents(m_folder, components);
}

LibraryPaths::LibraryPaths(QByteArray programFolder) : m_folder(std::move(programFolder)) {
    if (!m_folder.isEmpty() && !m_folder.endsWith('/')) m_folder += '/';
}

LibraryPaths LibraryPaths::forApplication() {
    return LibraryPaths(
        QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()));
}

QString LibraryPaths::programFolderText() const { return QFile::decodeName(m_folder); }

}  // namespace library
