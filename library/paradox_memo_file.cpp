/*
 * Turns a record's pointer, length and modification number into the bytes of its blob. The
 * constructor checks the header block once and keeps what is wrong in m_problem, which then fails
 * each later read. A read takes two steps: locate() checks the pointer and the block head and
 * gives a file offset, then copyOut() fetches the bytes and decrypts them when there is a key.
 * Both steps share the caller's Window, so neighbouring blobs often need no new system call.
 * Mismatches come back through `error`, while a file that fails during a read throws Error.
 */
#include "library/paradox_memo_file.h"

#include <cstring>

#include "library/error.h"

namespace library {

namespace {

constexpr qint64 kMemoBlock = 4096;
constexpr qint64 kChunk = ParadoxCrypto::kChunk;
// The block head and the entry table of a sub-allocated block both lie in
// its first two chunks.
constexpr qint64 kHeadBytes = 2 * kChunk;
// Type byte, block count, length and modification number of a single-blob
// block.
constexpr qint64 kSingleHead = 9;
// Paragraphs are 16 bytes. The entry table starts at 0x0C and has 64 entries of 5 bytes, so it
// ends at 332, and paragraph 21, at byte 336, is the first one clear of it.
constexpr int kFirstDataParagraph = 21;
// How much of the file one read takes in.
constexpr qint64 kWindow = 256 * 1024;

// Each byte goes through quint8 first, as a signed char of 0x80 or more would otherwise spread its
// sign over the higher bits.
quint16 u16At(const char* p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

quint32 u32At(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

// Where a blob lies inside its first MB block, or why it does not.
struct Placement {
    // Counted from the start of the block, so locate() adds the block's offset.
    qint64 start = 0;
    QString error;
};

// Checks a decrypted block head (kHeadBytes; the entry table is read only
// for a shared block) against the record's tail.
Placement place(const char* head, qint64 offset, int index, qint64 length, quint16 mod,
                qint64 fileSize, bool* modMismatch) {
    const auto fail = [](QString why) { return Placement{0, std::move(why)}; };
    const int type = quint8(head[0]);
    const qint64 count = u16At(head + 1);
    // The count is at most 65535, so the product and sum stay far inside qint64.
    if ((type != 2 && type != 3) || count < 1 || offset + count * kMemoBlock > fileSize)
        return fail(QStringLiteral("its pointer %1 does not lead to a blob block").arg(offset));

    if (type == 2) {
        if (index != 0xFF)
            return fail(
                QStringLiteral("its pointer %1 names an entry of a single-blob block").arg(offset));
        // The head takes 9 bytes of the first block: a count of 2 has room for at most 8183 bytes
        // of blob.
        if (u32At(head + 3) != length || kSingleHead + length > count * kMemoBlock)
            return fail(
                QStringLiteral("its length disagrees with the blob block at %1").arg(offset));
        *modMismatch = u16At(head + 7) != mod;
        return Placement{kSingleHead, {}};
    }

    if (count != 1 || index > 63)
        return fail(QStringLiteral("its pointer %1 names no entry of a shared block").arg(offset));
    const char* entry = head + 0x0C + 5 * index;
    const int start = quint8(entry[0]);
    const int paragraphs = quint8(entry[1]);
    const int last = quint8(entry[4]);
    // The last paragraph may be partly filled: a blob of 40 bytes has 3 paragraphs and `last` 8,
    // as 2 * 16 + 8 = 40. The sum of start and paragraphs may reach 256, the end of the block.
    if (start < kFirstDataParagraph || last < 1 || last > 16 || paragraphs < 1 ||
        (start + paragraphs) * 16 > kMemoBlock || qint64(paragraphs - 1) * 16 + last != length)
        return fail(QStringLiteral("entry %1 of the shared block at %2 does not hold it")
                        .arg(index)
                        .arg(offset));
    *modMismatch = u16At(entry + 2) != mod;
    return Placement{16 * qint64(start), {}};
}

}  // namespace

// Does not throw for a bad or unreadable file: the reason is kept in m_problem, so the table can
// still be used without its memo values.
ParadoxMemoFile::ParadoxMemoFile(ParadoxFile file, quint32 key)
    : m_file(std::move(file)), m_crypto(key), m_encrypted(key != 0) {
    if (m_file.size() < kMemoBlock) {
        m_problem = QStringLiteral("it is shorter than one block");
        return;
    }
    // Decryption works on whole chunks, and copyOut() and decrypt() rely on this to find the last
    // chunk of the file complete.
    if (m_encrypted && m_file.size() % kChunk != 0) {
        m_problem = QStringLiteral("its length does not fit the encryption");
        return;
    }
    char head[kHeadBytes];
    try {
        m_file.readAt(0, head, kHeadBytes);
    } catch (const Error& error) {
        m_problem = error.text();
        return;
    }
    if (m_encrypted) m_crypto.decryptMemo(head, head, kHeadBytes);
    const bool headerOk = quint8(head[0]) == 0 && u16At(head + 1) == 1 &&
                          u16At(head + 0x0B) == 0x1000 && u16At(head + 0x0D) == 0x1000 &&
                          quint8(head[0x10]) == 0x10 && u16At(head + 0x11) == 0x40 &&
                          u16At(head + 0x13) == 0x800;
    if (!headerOk)
        m_problem = m_encrypted ? QStringLiteral("its header does not decrypt with the table's key")
                                : QStringLiteral("its header block is not a memo file header");
}

std::optional<QByteArray> ParadoxMemoFile::read(quint32 pointer, quint32 length, quint16 mod,
                                                QString* error, bool* modMismatch,
                                                Window& window) const {
    // The buffer is made only once the blob is found: a damaged record may
    // claim any length.
    const qint64 start = locate(pointer, length, mod, window, error, modMismatch);
    if (start < 0) return std::nullopt;
    QByteArray value(qsizetype(length), Qt::Uninitialized);
    copyOut(start, length, value.data(), window);
    return value;
}

// `out` is untouched when this returns false, but may be partly written when a read throws.
bool ParadoxMemoFile::readInto(quint32 pointer, quint32 length, quint16 mod, char* out,
                               Window& window, QString* error, bool* modMismatch) const {
    const qint64 start = locate(pointer, length, mod, window, error, modMismatch);
    if (start < 0) return false;
    copyOut(start, length, out, window);
    return true;
}

qint64 ParadoxMemoFile::locate(quint32 pointer, quint32 length, quint16 mod, Window& window,
                               QString* error, bool* modMismatch) const {
    *modMismatch = false;
    const auto fail = [error](QString why) {
        *error = std::move(why);
        return qint64(-1);
    };
    if (!m_problem.isEmpty())
        return fail(QStringLiteral("the memo file is unusable: ") + m_problem);
    // The low byte of the pointer is the entry index and the rest the block's offset: 0x3005 means
    // entry 5 of the block at 0x3000. Offsets below one block would lead into the header and are
    // refused.
    const qint64 offset = pointer & 0xFFFFFF00u;
    const int index = int(pointer & 0xFF);
    const qint64 size = m_file.size();
    if (offset < kMemoBlock || offset % kMemoBlock != 0 || offset + kMemoBlock > size)
        return fail(QStringLiteral("its pointer %1 lies outside the memo file").arg(offset));

    // The first chunk holds the block head; a shared block's entry table
    // reaches into the second.
    char head[kHeadBytes];
    const char* raw = windowed(offset, kHeadBytes, window);
    if (!raw) return fail(QStringLiteral("its pointer %1 lies outside the memo file").arg(offset));
    if (m_encrypted) {
        m_crypto.decryptMemo(raw, head, kChunk);
        // For other types the second half of `head` stays unset, so place() must not look past the
        // first chunk for them.
        if (quint8(head[0]) == 3) m_crypto.decryptMemo(raw + kChunk, head + kChunk, kChunk);
    } else {
        std::memcpy(head, raw, kHeadBytes);
    }
    const Placement placement = place(head, offset, index, length, mod, size, modMismatch);
    if (!placement.error.isEmpty()) return fail(placement.error);
    return offset + placement.start;
}

// The pointer returned goes stale at the next refill of the same window, so callers copy or
// decrypt from it before they ask again.
const char* ParadoxMemoFile::windowed(qint64 offset, qint64 length, Window& window) const {
    if (offset >= window.start && offset + length <= window.start + window.bytes.size())
        return window.bytes.constData() + (offset - window.start);
    // Rounding the start down to a block can cost up to 4095 bytes, so only a range this much
    // shorter than the window is sure to fit.
    if (length > kWindow - kMemoBlock) return nullptr;
    // Windows start on a block, so that they start on a chunk too.
    const qint64 start = offset / kMemoBlock * kMemoBlock;
    window.bytes.resize(qsizetype(qMin(kWindow, m_file.size() - start)));
    window.start = start;
    try {
        m_file.readAt(start, window.bytes.data(), window.bytes.size());
    } catch (...) {
        // A half-filled buffer left here would pass for file content at the next lookup.
        window.bytes.clear();
        throw;
    }
    if (offset + length > start + window.bytes.size()) return nullptr;
    return window.bytes.constData() + (offset - start);
}

void ParadoxMemoFile::copyOut(qint64 offset, qint64 length, char* out, Window& window) const {
    // locate() has already proved that the range lies inside the file, so nullptr here means that
    // it is too long for the window.
    if (const char* raw = windowed(offset, length, window)) {
        if (m_encrypted)
            decrypt(raw, offset, length, out);
        else
            std::memcpy(out, raw, size_t(length));
        return;
    }
    if (!m_encrypted) {
        m_file.readAt(offset, out, length);
        return;
    }
    // A long blob: the chunks it covers whole go straight into `out` and
    // are decrypted there; a partial chunk at either end through a buffer.
    const qint64 end = offset + length;
    // With chunks of, say, 256 bytes, a blob of 300000 bytes at 4105 has its head chunk at 4096,
    // giving 247 bytes, a middle of 299520 bytes from 4352, and a tail chunk at 303872, giving the
    // last 233.
    const qint64 headStart = offset / kChunk * kChunk;
    const qint64 headLength = offset == headStart ? 0 : kChunk;
    const qint64 middleStart = headStart + headLength;
    const qint64 middleLength = (end - middleStart) / kChunk * kChunk;
    const qint64 tailStart = middleStart + middleLength;
    const qint64 tailLength = tailStart < end ? kChunk : 0;
    char first[kChunk];
    char last[kChunk];
    // One read covers all three pieces, which adjoin in the file. The head and tail chunks reach
    // beyond the blob and so cannot go into `out`, which has room for `length` bytes only.
    m_file.readPieces(
        headStart,
        {{first, headLength}, {out + (middleStart - offset), middleLength}, {last, tailLength}});
    if (headLength > 0) {
        m_crypto.decryptMemo(first, first, kChunk);
        std::memcpy(out, first + (offset - headStart), size_t(middleStart - offset));
    }
    m_crypto.decryptMemo(out + (middleStart - offset), out + (middleStart - offset), middleLength);
    if (tailLength > 0) {
        m_crypto.decryptMemo(last, last, kChunk);
        std::memcpy(out + (tailStart - offset), last, size_t(end - tailStart));
    }
}

void ParadoxMemoFile::decrypt(const char* src, qint64 offset, qint64 length, char* out) const {
    // `src` stands at `offset` of the file; chunks count from the file's
    // start.
    const qint64 end = offset + length;
    qint64 pos = offset;
    char tmp[kChunk];
    while (pos < end) {
        const qint64 chunkStart = pos - pos % kChunk;
        // Whole chunks are decrypted straight into `out` in one call. A partial one, at the start
        // or the end, goes through `tmp`, so that nothing is written outside the range.
        if (pos == chunkStart && end - pos >= kChunk) {
            const qint64 whole = (end - pos) / kChunk * kChunk;
            m_crypto.decryptMemo(src + (pos - offset), out + (pos - offset), whole);
            pos += whole;
            continue;
        }
        // This may read before `src` and past the range's end. The bytes are there because `src`
        // points into a window that starts on a block and ends on a chunk, so a caller with a bare
        // buffer of the range would not do.
        m_crypto.decryptMemo(src + (chunkStart - offset), tmp, kChunk);
        const qint64 take = qMin(end, chunkStart + kChunk) - pos;
        std::memcpy(out + (pos - offset), tmp + (pos - chunkStart), size_t(take));
        pos += take;
    }
}

}  // namespace library
