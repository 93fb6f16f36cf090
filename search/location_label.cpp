/*
 * Works out how many leading bytes of a filepath form its label; the home-page rule runs second
 * and so overrides the extension rule.
 */
#include "search/location_label.h"

#include "library/library_names.h"

namespace search {

namespace {

// 首页 in GBK.
constexpr QByteArrayView kHomePage = "\xCA\xD7\xD2\xB3";

bool endsWithHtm(QByteArrayView path) {
    if (path.size() < 3) return false;
    const QByteArrayView tail = path.last(3);
    return (tail[0] | 0x20) == 'h' && (tail[1] | 0x20) == 't' && (tail[2] | 0x20) == 'm';
}

}  // namespace

qsizetype LocationLabel::length(QByteArrayView filepath) {
    qsizetype label = 0;
    if (endsWithHtm(filepath)) label = qMax<qsizetype>(0, filepath.size() - 4);
    if (filepath.contains(kHomePage)) {
        const qsizetype slash = lastOccurrence("\\", filepath);
        // The 1-based position is one more than the bytes to keep: for "a\首页.htm" slash is 2 and
        // the label is "a", not the 6 bytes of the first rule.
        label = slash > 0 ? slash - 1 : 0;
    }
    return label;
}

qsizetype LocationLabel::lastOccurrence(QByteArrayView part, QByteArrayView text) {
    if (part.isEmpty() || text.isEmpty()) return 0;
    return text.lastIndexOf(part) + 1;
}

}  // namespace search
