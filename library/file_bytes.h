#pragma once

#include <QByteArray>
#include <QString>

namespace library {

// Whole-file reads by native path bytes, so that files whose names are GBK
// bytes open as well as UTF-8 ones.
class FileBytes {
public:
    // Throws Error("Cannot open file " + displayPath) when the file cannot be
    // opened or read; displayPath is the path as the reader is to see it.
    static QByteArray read(const QByteArray& nativePath, const QString& displayPath);
};

}  // namespace library
