#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace search {

// The second column of a result row: where in the book a record's topic
// sits, taken from its filepath. Byte-wise throughout, as the tables were
// written.
class LocationLabel {
public:
    // A filepath ending in HTM (any case) loses its last four bytes; one that
    // contains 首页 is cut at its last backslash instead (empty without one).
    // Anything else has an empty label. The label is always the start of the
    // filepath, so its length says it all.
    static qsizetype length(QByteArrayView filepath);
    static QByteArray of(QByteArrayView filepath) {
        return filepath.first(length(filepath)).toByteArray();
    }

    // 1-based position where the last occurrence of `part` in `text` begins;
    // 0 when there is none or either is empty. Byte-wise: a '\\' that is the
    // trail byte of a character counts.
    static qsizetype lastOccurrence(QByteArrayView part, QByteArrayView text);
};

}  // namespace search
