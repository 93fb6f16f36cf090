#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace display {

// Picks the record of a topic among those that share its title, in the order
// the query returned them.
class RecordChoice {
public:
    struct Record {
        QByteArray filepath;
        QByteArray file;
    };

    // Index of the chosen record, or -1 for none. A single record is taken
    // whatever its filepath. Of several, the first whose filepath contains the
    // parent's text (byte-wise, case-sensitive) is taken; a parent with an
    // empty text matches none. A top-level node (no parent) has nothing to
    // choose by and takes the first.
    static qsizetype choose(const QList<Record>& records, const std::optional<QByteArray>& parentText);
    // The chosen record's page, or the empty text.
    static QByteArray pageText(const QList<Record>& records, const std::optional<QByteArray>& parentText);
};

}  // namespace display
