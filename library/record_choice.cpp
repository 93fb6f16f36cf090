/*
 * Settles which of several records with the same title is meant, by looking for a key text in
 * their file paths.
 */
#include "library/record_choice.h"

namespace library {

qsizetype RecordChoice::choose(const QList<Record>& records, const std::optional<QByteArray>& key,
                               Match match) {
    // Comes before the key tests, so a lone record is taken even with an empty key.
    if (records.size() < 2) return records.isEmpty() ? -1 : 0;
    if (!key) return 0;
    // Every text contains the empty text; an empty key must match nothing.
    if (key->isEmpty()) return -1;
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records[i].filepath.contains(*key)) continue;
        // Later matches overwrite earlier ones: with matches at 1 and 3, First stops at 1 and Last
        // ends with 3.
        chosen = i;
        if (match == Match::First) break;
    }
    return chosen;
}

QByteArray RecordChoice::pageText(const QList<Record>& records,
                                  const std::optional<QByteArray>& key, Match match) {
    const qsizetype chosen = choose(records, key, match);
    return chosen < 0 ? QByteArray() : records[chosen].file;
}

}  // namespace library
