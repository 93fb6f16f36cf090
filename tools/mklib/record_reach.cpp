/*
 * Works out which table records can be opened, by making the record choice for the contents lines
 * and for the search rows of shared titles. RecordReach::check drives one Reach object:
 * contentsLines reports lines that find no record and notes which records are reached,
 * unreachedRecords explains the records left over, and searchRows tests records whose title occurs
 * more than once. The first two share the reached flags and the linesOf map and must run in that
 * order. All three go through group(), which caches the records of a title. Record numbers are
 * 0-based inside and 1-based in findings.
 */
#include "tools/mklib/record_reach.h"

#include <QHash>
#include <QStringList>

#include "library/gbk.h"
#include "library/library_names.h"
#include "library/record_choice.h"
#include "library/table_session.h"
#include "search/location_label.h"

namespace mklib {

namespace {

using library::RecordChoice;

// The records of one title as the title lookup returns them.
struct Group {
    // Runs parallel to candidates: the index that RecordChoice::choose returns for candidates
    // picks the table record here, so entries must be added to both together.
    QList<int> records;  // table record numbers, in the order returned
    QList<RecordChoice::Record> candidates;
};

QString quoted(QByteArrayView gbk) {
    return QStringLiteral("\u201C%1\u201D").arg(library::Gbk::fromGbk(gbk));
}

// Adds 1 for display: records 0 and 4 come out as "1, 5".
QString recordList(const QList<int>& records) {
    QStringList numbers;
    for (const int record : records) numbers.append(QString::number(record + 1));
    return numbers.join(QStringLiteral(", "));
}

class Reach {
public:
    explicit Reach(const RecordReach::Input& input) : m_in(input) {}

    // The result of the title lookup that the reader's queries run for
    // `title` (the session's index of the titles, in the table's order),
    // looked up once.
    const Group& group(const QByteArray& title) {
        // The returned reference points into m_groups, and inserting another title can move the
        // entries. Callers therefore finish with one group before asking for a new title; asking
        // again for the same one inserts nothing.
        const auto it = m_groups.constFind(title);
        if (it != m_groups.constEnd()) return *it;
        Group group;
        const library::ParadoxTable& table = m_in.table->table();
        const int filepath = table.fieldIndex("filepath");
        for (const int record : m_in.table->recordsTitled(title)) {
            group.records.append(record);
            QByteArray path;
            // A missing column or a null value leaves the path empty, but the candidate is still
            // added, which keeps the two lists in step.
            if (filepath >= 0) {
                library::ParadoxValue value = table.value(record, filepath);
                if (!value.isNull) path = std::move(value.bytes);
            }
            group.candidates.append({path, {}});
        }
        return *m_groups.insert(title, group);
    }

    void contentsLines(QList<CheckFinding>& findings, std::vector<bool>& reached,
                       QHash<QByteArray, QList<int>>& linesOf) {
        const library::ContentsNodes& nodes = *m_in.nodes;
        for (int node = 0; node < nodes.size(); ++node) {
            const QByteArray text = nodes.text(node).toByteArray();
            if (RecordReach::isSection(text)) continue;
            // Keeps every line of a repeated text, since two lines with the same title can open
            // different records depending on their parents.
            linesOf[text].append(node + 1);
            const Group& found = group(text);
            const int parent = nodes.parent(node);
            // The parent line's text decides between records of one title; a top line has no
            // parent and so passes no key.
            const std::optional<QByteArray> key =
                parent < 0 ? std::nullopt
                           : std::optional<QByteArray>(nodes.text(parent).toByteArray());
            const qsizetype chosen =
                RecordChoice::choose(found.candidates, key, RecordChoice::Match::First);
            if (chosen >= 0) {
                reached[size_t(found.records[chosen])] = true;
                continue;
            }
            // *key is read only when records exist and none was chosen, so this counts on choose
            // finding a record whenever a line with candidates has no parent.
            const QString message =
                found.records.isEmpty()
                    ? QStringLiteral(
                          "%1 has no record in the table, so the reader shows an "
                          "empty page")
                          .arg(quoted(text))
                    : QStringLiteral(
                          "none of the %1 records titled %2 (records %3) has a "
                          "filepath containing the parent line's text %4, so the "
                          "reader shows an empty page")
                          .arg(found.records.size())
                          .arg(quoted(text), recordList(found.records), quoted(*key));
            findings.append({CheckFinding::Kind::LineWithoutRecord, m_in.contentsName, node + 1, 0,
                             -1, message});
        }
    }

    void unreachedRecords(QList<CheckFinding>& findings, const std::vector<bool>& reached,
                          const QHash<QByteArray, QList<int>>& linesOf) {
        const library::ContentTable& table = *m_in.table;
        for (int record = 0; record < table.recordCount(); ++record) {
            if (reached[size_t(record)]) continue;
            const QByteArray title = table.title(record).toByteArray();
            QString text;
            if (table.titleIsBlank(record)) {
                text = QStringLiteral(
                    "the record has no title, so no contents line and no search "
                    "can open it");
            } else if (const auto lines = linesOf.constFind(title); lines == linesOf.constEnd()) {
                text = QStringLiteral(
                           "no contents line has the title %1, so the contents tree "
                           "cannot open it")
                           .arg(quoted(title));
            } else {
                QStringList numbers;
                for (const int line : *lines) numbers.append(QString::number(line));
                const Group& found = group(title);
                QList<int> opened;
                for (const int line : *lines) {
                    const int parent = m_in.nodes->parent(line - 1);
                    const std::optional<QByteArray> key =
                        parent < 0
                            ? std::nullopt
                            : std::optional<QByteArray>(m_in.nodes->text(parent).toByteArray());
                    const qsizetype chosen = RecordChoice::choose(found.candidates, key);
                    if (chosen >= 0 && !opened.contains(found.records[chosen]))
                        opened.append(found.records[chosen]);
                }
                text = QStringLiteral(
                           "the contents tree cannot open it (filepath %1): the lines "
                           "titled %2 (lines %3) open %4")
                           .arg(quoted(filepath(record)), quoted(title),
                                numbers.join(QStringLiteral(", ")),
                                opened.isEmpty()
                                    ? QStringLiteral("an empty page")
                                    : QStringLiteral("record %1").arg(recordList(opened)));
            }
            findings.append(
                {CheckFinding::Kind::RecordUnreached, m_in.tableName, 0, record + 1, -1, text});
        }
    }

    // Each record of a shared title through its own row of each search.
    void searchRows(QList<CheckFinding>& findings) {
        const library::ContentTable& table = *m_in.table;
        QHash<QByteArrayView, int> count;
        for (int record = 0; record < table.recordCount(); ++record)
            if (!table.titleIsBlank(record)) ++count[table.title(record)];
        QList<QByteArray> shared;
        for (int record = 0; record < table.recordCount(); ++record) {
            const QByteArrayView title = table.title(record);
            if (table.titleIsBlank(record) || count.value(title) < 2) continue;
            // Removing the count makes later records of this title read 0, so each title is listed
            // once. With titles A, B, A the first record adds A, the second has a count of 1 and
            // the third finds 0.
            count.remove(title);
            shared.append(title.toByteArray());
        }
        for (const QByteArray& title : shared) {
            const Group& found = group(title);
            for (qsizetype k = 0; k < found.records.size(); ++k) {
                const int record = found.records[k];
                // The label is worked out from the record's own filepath, so choosing by it should
                // lead back to the same index k.
                const QByteArray label = search::LocationLabel::of(found.candidates[k].filepath);
                row(findings, found, k, label, RecordChoice::Match::First,
                    QStringLiteral("title search"), title);
                // The content search is tried only for records flagged in hasMemo and takes the
                // last match where the title search takes the first, so a record can pass one and
                // fail the other.
                if (m_in.hasMemo && (*m_in.hasMemo)[size_t(record)])
                    row(findings, found, k, label, RecordChoice::Match::Last,
                        QStringLiteral("content search"), title);
            }
        }
    }

private:
    QByteArray filepath(int record) {
        const Group& found = group(m_in.table->title(record).toByteArray());
        const qsizetype at = found.records.indexOf(record);
        return at < 0 ? QByteArray() : found.candidates[at].filepath;
    }

    void row(QList<CheckFinding>& findings, const Group& found, qsizetype k,
             const QByteArray& label, RecordChoice::Match match, const QString& search,
             const QByteArray& title) {
        // Only k itself passes. If a title has two records whose filepaths both contain the label,
        // First chooses 0 and Last chooses 1, so the title search is reported for the second
        // record and the content search for the first.
        const qsizetype chosen = RecordChoice::choose(found.candidates, label, match);
        if (chosen == k) return;
        const QString which =
            match == RecordChoice::Match::First ? QStringLiteral("first") : QStringLiteral("last");
        QString opens;
        if (label.isEmpty())
            opens = QStringLiteral(
                        "its filepath %1 gives it no location (it neither ends in HTM "
                        "nor holds 首页), so its row opens an empty page")
                        .arg(quoted(found.candidates[k].filepath));
        else if (chosen < 0)
            opens = QStringLiteral("its row (location %1) opens an empty page").arg(quoted(label));
        else
            opens = QStringLiteral(
                        "its row (location %1) opens record %2 instead, the %3 of the "
                        "%4 records titled %5 whose filepath contains it")
                        .arg(quoted(label))
                        .arg(found.records[chosen] + 1)
                        .arg(which)
                        .arg(found.records.size())
                        .arg(quoted(title));
        findings.append({CheckFinding::Kind::SharedTitle, m_in.tableName, 0, found.records[k] + 1,
                         -1,
                         QStringLiteral("the %1 cannot open this record: %2").arg(search, opens)});
    }

    // Held by reference, so the Input must outlive this object; check() keeps both within one
    // call.
    const RecordReach::Input& m_in;
    QHash<QByteArray, Group> m_groups;
};

}  // namespace

// A substring test: a line counts as a section wherever the section's text stands in it, not only
// when the two are equal.
bool RecordReach::isSection(QByteArrayView text) {
    for (const library::names::SectionPage& section : library::names::kSectionPages)
        if (text.contains(QByteArrayView(section.section))) return true;
    return false;
}

QList<CheckFinding> RecordReach::check(const Input& input) {
    QList<CheckFinding> findings;
    Reach reach(input);
    std::vector<bool> reached(size_t(input.table->recordCount()), false);
    QHash<QByteArray, QList<int>> linesOf;
    // Without contents nodes nothing can be said of lines or unreached records, so only the search
    // rows are checked.
    if (input.nodes) {
        reach.contentsLines(findings, reached, linesOf);
        reach.unreachedRecords(findings, reached, linesOf);
    }
    reach.searchRows(findings);
    return findings;
}

}  // namespace mklib
