// ParadoxTable::column: one field of every record in one pass, apart from
// the record-by-record reading of paradox_table.cpp.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "library/error.h"
#include "library/paradox_table.h"
#include "library/paradox_table_data.h"
#include "library/work_parts.h"

namespace library {

using paradox_detail::u16At;
using paradox_detail::u32At;

namespace {

// Pieces of a blob column for each thread: enough to share the work out
// evenly, few enough that the reads past the end of each piece (the rest of
// its last window) stay a small part of the whole.
constexpr qint64 kPiecesPerThread = 4;

// The threads a read of blob values of `total` bytes runs on.
int blobThreads(qint64 total) { return workPartsFor(total); }

}  // namespace

ParadoxTable::Column ParadoxTable::column(int field, const ValueVisitor& visit) const {
    Q_ASSERT(field >= 0 && field < d->fields.size());
    const int count = d->recordCount;
    Column column;
    column.ends.resize(size_t(count));
    const int width = paradoxFieldWidth(d->fields[field]);
    if (d->fields[field].type == ParadoxType::Alpha) {
        // Text kept in the records: copied in parts, each a run of records
        // that lie together in the table. The records are scattered over the
        // table, so the parts are smaller than for a read in one run.
        const int parts = workPartsFor(qint64(count) * width, kScatteredBytesPerPart);
        const auto partRecords = [&](int part) {
            return std::pair(int(qint64(count) * part / parts),
                             int(qint64(count) * (part + 1) / parts));
        };
        // The lengths were measured as the table was read.
        for (int r = 0; r < count; ++r) column.ends[size_t(r)] = d->textLength(r, field);
        qsizetype total = 0;
        for (qsizetype& end : column.ends) end = total += end;
        auto block = std::make_shared<LargeBlock>(total);
        char* const out = block->data();
        runWorkParts(parts, [&](int part) {
            const auto [first, end] = partRecords(part);
            for (int r = first; r < end; ++r) {
                const qsizetype start = r == 0 ? 0 : column.ends[size_t(r) - 1];
                const qsizetype length = column.ends[size_t(r)] - start;
                // A column of blank texts has no block to copy into.
                if (length > 0)
                    std::memcpy(out + start, d->recordAt[r] + d->offsets[field], size_t(length));
                if (visit) visit(r, QByteArrayView(out + start, length));
            }
        });
        column.block = std::move(block);
        return column;
    }
    if (!isParadoxBlobType(d->fields[field].type)) {
        // Values of fixed width: few, and small.
        QByteArray values;
        for (int r = 0; r < count; ++r) {
            const qsizetype start = values.size();
            values += value(r, field).bytes;
            column.ends[size_t(r)] = values.size();
            if (visit) visit(r, QByteArrayView(values).sliced(start));
        }
        auto block = std::make_shared<LargeBlock>(values.size());
        if (!values.isEmpty())
            std::memcpy(block->data(), values.constData(), size_t(values.size()));
        column.block = std::move(block);
        return column;
    }
    // Where each value goes. A length that cannot be (beyond the memo file)
    // takes no room: its read fails before it writes.
    column.ends = blobEnds(field);
    const qsizetype total = column.ends.empty() ? 0 : column.ends.back();
    // Of huge pages when large: the parts write the whole block once, each
    // clearing the pages of its own runs as it first writes them.
    auto block = std::make_shared<LargeBlock>(total);
    char* const out = block->data();
    readBlobs(field, column.ends, visit, [&](int r, int /*thread*/, qsizetype /*length*/) {
        return out + (r == 0 ? 0 : column.ends[size_t(r) - 1]);
    });
    column.block = std::move(block);
    return column;
}

std::vector<qsizetype> ParadoxTable::blobEnds(int field) const {
    const int count = d->recordCount;
    const int leader = paradoxFieldWidth(d->fields[field]) - 10;
    const qint64 memoSize = d->memo ? d->memo->size() : 0;
    std::vector<qsizetype> ends(static_cast<size_t>(count));
    qint64 total = 0;
    for (int r = 0; r < count; ++r) {
        const quint32 length = u32At(d->recordAt[r] + d->offsets[field] + leader + 4);
        if (length <= quint32(leader) || qint64(length) <= memoSize) total += length;
        ends[size_t(r)] = qsizetype(total);
    }
    return ends;
}

void ParadoxTable::readBlobs(int field, const std::vector<qsizetype>& ends,
                             const ValueVisitor& visit,
                             const std::function<char*(int, int, qsizetype)>& placeFor) const {
    const int count = d->recordCount;
    const int leader = paradoxFieldWidth(d->fields[field]) - 10;
    const qint64 total = ends.empty() ? 0 : ends.back();

    // Pieces of about equal bytes, each a run of records, a few for each
    // thread, which takes the next one free when done: a thread that the
    // rest of the system slows down does less. Each thread reads through a
    // window of its own.
    const int threads = blobThreads(total);
    const int parts =
        threads == 1 ? 1 : int(qMin<qint64>(count, qint64(threads) * kPiecesPerThread));
    std::vector<int> partStart(size_t(parts) + 1, count);
    partStart[0] = 0;
    for (int part = 1, r = 0; part < parts; ++part) {
        const qint64 wanted = total * part / parts;
        while (r < count && ends[size_t(r)] <= wanted) ++r;
        partStart[size_t(part)] = r;
    }
    // The first record of each piece that could not be read, and why.
    std::vector<int> failedAt(size_t(parts), count);
    std::vector<QString> failure(static_cast<size_t>(parts));
    std::vector<ParadoxMemoFile::Window> windows(static_cast<size_t>(threads));
    runWorkPieces(parts, threads, [&](int part, int thread) {
        ParadoxMemoFile::Window& window = windows[size_t(thread)];
        for (int r = partStart[size_t(part)]; r < partStart[size_t(part) + 1]; ++r) {
            const char* tail = d->recordAt[r] + d->offsets[field] + leader;
            const quint32 length = u32At(tail + 4);
            const qsizetype kept = ends[size_t(r)] - (r == 0 ? 0 : ends[size_t(r) - 1]);
            QString why;
            char* out = nullptr;
            if (length == 0) {
                // A blank value: nothing to read.
            } else if (length > 0x7FFFFFFFu) {
                why = QStringLiteral("impossible length %1").arg(length);
            } else if (length <= quint32(leader)) {
                out = placeFor(r, thread, length);
                std::memcpy(out, tail - leader, length);
            } else if (!d->memo) {
                why = QStringLiteral("no memo file");
            } else if (qsizetype(length) != kept) {
                // Longer than the memo file, so given no room: the read fails
                // as value()'s does, before it would take any; through this
                // thread's window, as the other threads read at once.
                bool modMismatch = false;
                if (d->memo->read(u32At(tail), length, u16At(tail + 8), &why, &modMismatch, window))
                    why = QStringLiteral("its length %1 is beyond the memo file").arg(length);
            } else {
                bool modMismatch = false;
                out = placeFor(r, thread, length);
                try {
                    d->memo->readInto(u32At(tail), length, u16At(tail + 8), out, window, &why,
                                      &modMismatch);
                } catch (const Error& error) {
                    failedAt[size_t(part)] = r;
                    failure[size_t(part)] = error.text();
                    return;
                }
            }
            if (!why.isEmpty()) {
                failedAt[size_t(part)] = r;
                failure[size_t(part)] = d->valueErrorText(r, field, why);
                return;
            }
            if (visit) visit(r, QByteArrayView(out, out ? kept : 0));
        }
    });
    for (int part = 0; part < parts; ++part) {
        if (failedAt[size_t(part)] < count) throw Error(failure[size_t(part)]);
    }
}

void ParadoxTable::visitColumn(int field, const ValueVisitor& visit) const {
    Q_ASSERT(field >= 0 && field < d->fields.size());
    if (!isParadoxBlobType(d->fields[field].type)) {
        // Values kept in the records: small beside the table, so read whole.
        column(field, visit);
        return;
    }
    // Each thread reads its values into a buffer of its own, used again for
    // the next value: the values pass through the processor's cache and
    // nothing of the size of the column is ever written.
    const std::vector<qsizetype> ends = blobEnds(field);
    std::vector<QByteArray> buffers(size_t(blobThreads(ends.empty() ? 0 : ends.back())));
    readBlobs(field, ends, visit, [&](int, int thread, qsizetype length) {
        QByteArray& buffer = buffers[size_t(thread)];
        if (buffer.size() < length) buffer.resize(qMax(length, qsizetype(64 * 1024)));
        return buffer.data();
    });
}

}  // namespace library
