#pragma once

#include <QByteArray>
#include <QString>

namespace mklib {

// One row of the content table as the builder writes it: GBK bytes.
struct BookRecord {
    QByteArray title;
    QByteArray filepath;
    QByteArray file;  // the HTML page
    QByteArray memo;  // its plain text
    QString source;   // the topic file it came from, for messages
};

}  // namespace mklib
