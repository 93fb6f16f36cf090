#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "library/file_stamp.h"

namespace display {

// The style sheets of the run, read and decoded once each: every topic page
// links the book's sheet, and reading and decoding it at every click would
// cost more than the rest of the page. A sheet is read again when its file
// changes (see library::FileStamp).
class StyleSheetCache {
public:
    using Decode = std::function<QString(const QByteArray& bytes)>;

    // The one cache of the program; pages are shown on one thread.
    static StyleSheetCache& shared();

    // The decoded text of the sheet at the native path; nothing when the
    // file cannot be read.
    std::optional<QString> text(const QByteArray& nativePath, const Decode& decode);

private:
    struct Entry {
        library::FileStamp stamp;
        QString text;
    };

    QHash<QByteArray, Entry> m_sheets;
};

}  // namespace display
