#pragma once

#include <QDir>
#include <QList>

#include "tools/mklib/diagnostics.h"
#include "tools/mklib/library_file.h"

namespace mklib {

// The library's files that come from the source as files: the pages of
// web/ (into "Web"), the style sheets of styles/ (into "Web/styles"), the
// pictures and the skin of images/, and the help file. Pages, style sheets
// and scripts are UTF-8 in the source and become GBK; everything else is
// copied as it is.
class StaticFiles {
public:
    static QList<LibraryFile> collect(const QDir& source, Diagnostics& diagnostics);

    // Whether a file of this name is text that the builder converts.
    static bool isText(const QString& fileName);
};

}  // namespace mklib
