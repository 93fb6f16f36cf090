#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace library {

// Picks the record of a topic among those that share its title, in the order
// the query returned them. The key is the text a record's filepath must
// contain: the parent node's text for the contents tree, the location label
// for a search result.
class RecordChoice {
public:
    struct Record {
        QByteArray filepath;
        QByteArray file;
    };
    // Which of several matching records wins: the contents tree and the title
    // search take the first, the content search the last.
    enum class Match { First, Last };

    // Index of the chosen record, or -1 for none. A single record is taken
    // whatever its filepath. Of several, the first (or last) whose filepath
    // contains the key (byte-wise, case-sensitive) is taken; an empty key
    // matches none. No key (a top-level node has no parent) takes the first.
    static qsizetype choose(const QList<Record>& records, const std::optional<QByteArray>& key,
                            Match match = Match::First);
    // The chosen record's page, or the empty text.
    static QByteArray pageText(const QList<Record>& records, const std::optional<QByteArray>& key,
                               Match match = Match::First);
};

}  // namespace library
