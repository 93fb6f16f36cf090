#include "display/style_sheet_cache.h"

#include <sys/stat.h>

#include <QFile>

#include "library/error.h"
#include "library/file_bytes.h"

namespace display {

namespace {

// A book has a sheet or two; more than this many paths means addresses that
// vary, and the cache starts over rather than grow.
constexpr qsizetype kMostSheets = 64;

}  // namespace

StyleSheetCache& StyleSheetCache::shared() {
    static StyleSheetCache cache;
    return cache;
}

std::optional<StyleSheetCache::Stamp> StyleSheetCache::stampOf(const QByteArray& nativePath) {
    struct stat info {};
    if (::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return Stamp{qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                 qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
}

std::optional<QString> StyleSheetCache::text(const QByteArray& nativePath, const Decode& decode) {
    const std::optional<Stamp> before = stampOf(nativePath);
    if (!before) {
        m_sheets.remove(nativePath);
        return std::nullopt;
    }
    const auto found = m_sheets.constFind(nativePath);
    if (found != m_sheets.constEnd() && found->stamp == *before) return found->text;

    QByteArray bytes;
    try {
        bytes = library::FileBytes::read(nativePath, QFile::decodeName(nativePath));
    } catch (const library::Error&) {
        m_sheets.remove(nativePath);
        return std::nullopt;
    }
    QString text = decode(bytes);
    // A sheet being rewritten while it was read is used once, not kept.
    if (stampOf(nativePath) == before) {
        if (m_sheets.size() >= kMostSheets && !m_sheets.contains(nativePath)) m_sheets.clear();
        m_sheets.insert(nativePath, Entry{*before, text});
    } else {
        m_sheets.remove(nativePath);
    }
    return text;
}

}  // namespace display
