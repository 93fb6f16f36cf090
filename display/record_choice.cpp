/*
 * Reduces a list of records to one index and then to that record's page, with -1 meaning no
 * choice.
 */
#include "display/record_choice.h"

namespace display {

qsizetype RecordChoice::choose(const QList<Record>& records, const std::optional<QByteArray>& parentText)
{
    if (records.size() < 2)
        return records.isEmpty() ? -1 : 0;
    if (!parentText)
        return 0;
    // Every text contains the empty text; an empty parent must match nothing.
    if (parentText->isEmpty())
        return -1;
    // With filepaths "a/x", "b/x" and "b/y" and parent text "b/", this returns 1; the third also
    // matches but comes later.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].filepath.contains(*parentText))
            return i;
    }
    return -1;
}

QByteArray RecordChoice::pageText(const QList<Record>& records, const std::optional<QByteArray>& parentText)
{
    const qsizetype chosen = choose(records, parentText);
    return chosen < 0 ? QByteArray() : records[chosen].file;
}

}  // namespace display
