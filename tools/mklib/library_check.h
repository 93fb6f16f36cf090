#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "tools/mklib/check_finding.h"

namespace mklib {

// What a check of a library found.
struct CheckResult {
    QList<CheckFinding> findings;
    // Set when the library cannot be read at all (no such folder, or neither
    // its contents file nor its table can be read); then why.
    QString unreadable;
    int contentsLines = 0;
    int records = 0;
    int pages = 0;  // topic pages and pages under Web

    // 0 clean, 1 problems found, 2 unreadable.
    int exitCode() const;
    QString summary(const QString& folder) const;
    QByteArray json(const QString& folder) const;
};

// Reads an existing library, whoever wrote it, the way the reader opens it
// and with the reader's own classes: the contents file reader, the table
// session and its queries, the record choice, the location label, the link
// rewriter and the resolver. Writes nothing.
class LibraryCheck {
public:
    // With the product's table password.
    static CheckResult run(const QString& folder);
    static CheckResult run(const QString& folder, const QByteArray& password);
};

}  // namespace mklib
