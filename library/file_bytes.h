#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace library {

// Whole-file reads and replacements by native path bytes, so that files
// whose names are GBK bytes open as well as UTF-8 ones.
class FileBytes {
public:
    // Throws Error("Cannot open file " + displayPath) when the file cannot be
    // opened or read, or is no regular file (a folder, a pipe, a device);
    // displayPath is the path as the reader is to see it. Never waits: what
    // was opened is checked, not what the name showed before.
    static QByteArray read(const QByteArray& nativePath, const QString& displayPath);
    // For tests: a step run just before a read opens its file, the moment at
    // which what a caller checked by name can be swapped for another file.
    static void setBeforeOpen(std::function<void(const QByteArray& nativePath)> step);

    // Replaces the file `target` in the folder open as `folder` (or
    // AT_FDCWD, `target` then a path) with `text`, as a whole or not at all;
    // never through a link at `target`. False when it cannot.
    static bool replace(int folder, const QByteArray& target, QByteArrayView text);
};

}  // namespace library
