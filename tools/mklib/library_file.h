#pragma once

#include <QByteArray>
#include <QString>

namespace mklib {

// One file of the library other than the contents file and the table.
struct LibraryFile {
    QString path;      // inside the library, '/'-separated, e.g. "Web/styles/article.css"
    QByteArray data;   // the bytes to write, unless copyFrom is set
    QString copyFrom;  // a source file copied as it is
};

}  // namespace mklib
