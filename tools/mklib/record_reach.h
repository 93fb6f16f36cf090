#pragma once

#include <QByteArray>
#include <QList>
#include <vector>

#include "library/contents_file.h"
#include "tools/mklib/check_finding.h"

namespace library {
class ContentTable;
}  // namespace library

namespace mklib {

// Which records the reader can open, worked out with the reader's own
// lookups on the session's table: each contents line's title lookup (as its
// query runs it) and record choice by its
// parent's text, and each search row's result open by its location label
// (the title search takes the first record whose filepath contains it, the
// content search the last). Finds contents lines that open an empty page,
// records no contents line opens, and records of a shared title that their
// own search row cannot open.
class RecordReach {
public:
    struct Input {
        const library::ContentsNodes* nodes = nullptr;  // null: no contents file
        const library::ContentTable* table = nullptr;
        QString contentsName;  // how findings name the contents file
        QString tableName;     // and the table
        // Whether each record has a plain text a content search can find.
        const std::vector<bool>* hasMemo = nullptr;
    };

    // Throws library::Error when a filepath cannot be read.
    static QList<CheckFinding> check(const Input& input);

    // Whether a contents line is a section, whose page the reader shows
    // without a lookup.
    static bool isSection(QByteArrayView text);
};

}  // namespace mklib
