/*
 * Puts a finding into words: its message with the place in front, and the short name of its kind
 * that the summary and the JSON report print.
 */
#include "tools/mklib/check_finding.h"

namespace mklib {

QString CheckFinding::message() const {
    QString where = file;
    if (record > 0) where += QStringLiteral(", record %1").arg(record);
    if (line > 0) where += QStringLiteral(", line %1").arg(line);
    // A finding without file, record and line has no place to name, so its text stands alone, with
    // no leading colon.
    return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
}

QString CheckFinding::kindName(Kind kind) {
    switch (kind) {
        case Kind::ContentsLevel:
            return QStringLiteral("contents-level");
        case Kind::LineWithoutRecord:
            return QStringLiteral("line-without-record");
        case Kind::RecordUnreached:
            return QStringLiteral("record-unreached");
        case Kind::SharedTitle:
            return QStringLiteral("shared-title");
        case Kind::LinkToNoFile:
            return QStringLiteral("link-to-no-file");
        case Kind::LinkLeaves:
            return QStringLiteral("link-leaves-library");
        case Kind::NotGbk:
            return QStringLiteral("not-gbk");
        case Kind::MissingFile:
            return QStringLiteral("missing-file");
        case Kind::Table:
            return QStringLiteral("table");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

}  // namespace mklib
