#pragma once

#include <QString>

namespace mklib {

// One thing a reader of the library would trip over, with its place: a
// file of the library, and in it a line, a record or a byte offset.
struct CheckFinding {
    enum class Kind {
        ContentsLevel,      // a line the contents loader stops at
        LineWithoutRecord,  // a contents line whose topic is an empty page
        RecordUnreached,    // a record no contents line opens
        SharedTitle,        // a record of a shared title a search row cannot open
        LinkToNoFile,       // a link, picture or style sheet that finds no file
        LinkLeaves,         // one that finds a file outside the library
        NotGbk,             // text that is not valid GBK
        MissingFile,        // a file the reader opens by name that is not there
        Table,              // the table, or some of its records, cannot be read
    };

    Kind kind;
    QString file;        // in the library, '/'-separated
    int line = 0;        // 1-based; 0: none
    int record = 0;      // 1-based, in the table's order; 0: none
    qint64 offset = -1;  // byte offset in the text named; -1: none
    QString text;

    // "file, line 3: text", "file, record 17: text".
    QString message() const;
    static QString kindName(Kind kind);
};

}  // namespace mklib
