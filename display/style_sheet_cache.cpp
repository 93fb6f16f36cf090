#include "display/style_sheet_cache.h"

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

std::optional<QString> StyleSheetCache::text(const QByteArray& nativePath, const Decode& decode) {
    const library::FileStamp before = library::FileStamp::of(nativePath);
    if (!before.isRegularFile()) {
        m_sheets.remove(nativePath);
        return std::nullopt;
    }
    const auto found = m_sheets.constFind(nativePath);
    if (found != m_sheets.constEnd() && found->stamp == before) return found->text;

    QByteArray bytes;
    try {
        bytes = library::FileBytes::read(nativePath, QFile::decodeName(nativePath));
    } catch (const library::Error&) {
        m_sheets.remove(nativePath);
        return std::nullopt;
    }
    QString text = decode(bytes);
    // A sheet being rewritten while it was read is used once, not kept.
    if (library::FileStamp::of(nativePath) == before) {
        if (m_sheets.size() >= kMostSheets && !m_sheets.contains(nativePath)) m_sheets.clear();
        m_sheets.insert(nativePath, Entry{before, text});
    } else {
        m_sheets.remove(nativePath);
    }
    return text;
}

}  // namespace display
