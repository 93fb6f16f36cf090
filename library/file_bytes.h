#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace library {

// Whole-file reads and replacements by native path bytes, so that files
// whose names are GBK bytes open as well as UTF-8 ones.
class FileBytes {
public:
    // Throws Error("Cannot open file " + displayPath) when the file cannot be
    // opened or read; displayPath is the path as the reader is to see it.
    static QByteArray read(const QByteArray& nativePath, const QString& displayPath);

    // Replaces the file `target` in the folder open as `folder` (or
    // AT_FDCWD, `target` then a path) with `text`, as a whole or not at all;
    // never through a link at `target`. False when it cannot.
    static bool replace(int folder, const QByteArray& target, QByteArrayView text);
};

}  // namespace library
