#include "library/paradox_memo_file.h"

#include <cstring>

namespace library {

namespace {

constexpr qint64 kMemoBlock = 4096;
// The block head and the entry table of a sub-allocated block both lie in
// its first two chunks.
constexpr qint64 kHeadBytes = 2 * ParadoxCrypto::kChunk;
constexpr int kFirstDataParagraph = 21;

quint16 u16At(const char* p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

quint32 u32At(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

}  // namespace

ParadoxMemoFile::ParadoxMemoFile(ParadoxFile file, quint32 key)
    : m_file(std::move(file)), m_crypto(key), m_encrypted(key != 0) {
    if (m_file.size() < kMemoBlock) {
        m_problem = QStringLiteral("it is shorter than one block");
        return;
    }
    if (m_encrypted && m_file.size() % ParadoxCrypto::kChunk != 0) {
        m_problem = QStringLiteral("its length does not fit the encryption");
        return;
    }
    char head[kHeadBytes];
    copyOut(0, kHeadBytes, head);
    const bool headerOk = quint8(head[0]) == 0 && u16At(head + 1) == 1 &&
                          u16At(head + 0x0B) == 0x1000 && u16At(head + 0x0D) == 0x1000 &&
                          quint8(head[0x10]) == 0x10 && u16At(head + 0x11) == 0x40 &&
                          u16At(head + 0x13) == 0x800;
    if (!headerOk)
        m_problem = m_encrypted ? QStringLiteral("its header does not decrypt with the table's key")
                                : QStringLiteral("its header block is not a memo file header");
}

std::optional<ParadoxMemoFile::Extent> ParadoxMemoFile::locate(quint32 pointer, quint32 length,
                                                               quint16 mod, QString* error,
                                                               bool* modMismatch) const {
    const auto fail = [error](QString why) {
        *error = std::move(why);
        return std::optional<Extent>();
    };
    *modMismatch = false;
    if (!m_problem.isEmpty())
        return fail(QStringLiteral("the memo file is unusable: ") + m_problem);

    const qint64 offset = pointer & 0xFFFFFF00u;
    const int index = int(pointer & 0xFF);
    const qint64 size = m_file.size();
    if (offset < kMemoBlock || offset % kMemoBlock != 0 || offset + kMemoBlock > size)
        return fail(QStringLiteral("its pointer %1 lies outside the memo file").arg(offset));

    // The first chunk holds the block head; a shared block's entry table
    // reaches into the second.
    char head[kHeadBytes];
    copyOut(offset, ParadoxCrypto::kChunk, head);
    const int type = quint8(head[0]);
    const qint64 count = u16At(head + 1);
    if ((type != 2 && type != 3) || count < 1 || offset + count * kMemoBlock > size)
        return fail(QStringLiteral("its pointer %1 does not lead to a blob block").arg(offset));

    if (type == 2) {
        if (index != 0xFF)
            return fail(
                QStringLiteral("its pointer %1 names an entry of a single-blob block").arg(offset));
        if (u32At(head + 3) != length || 9 + qint64(length) > count * kMemoBlock)
            return fail(
                QStringLiteral("its length disagrees with the blob block at %1").arg(offset));
        *modMismatch = u16At(head + 7) != mod;
        return Extent{offset + 9, qint64(length)};
    }

    if (count != 1 || index > 63)
        return fail(QStringLiteral("its pointer %1 names no entry of a shared block").arg(offset));
    copyOut(offset + ParadoxCrypto::kChunk, kHeadBytes - ParadoxCrypto::kChunk,
            head + ParadoxCrypto::kChunk);
    const char* entry = head + 0x0C + 5 * index;
    const int start = quint8(entry[0]);
    const int paragraphs = quint8(entry[1]);
    const int last = quint8(entry[4]);
    if (start < kFirstDataParagraph || last < 1 || last > 16 || paragraphs < 1 ||
        (start + paragraphs) * 16 > kMemoBlock ||
        qint64(paragraphs - 1) * 16 + last != qint64(length))
        return fail(QStringLiteral("entry %1 of the shared block at %2 does not hold it")
                        .arg(index)
                        .arg(offset));
    *modMismatch = u16At(entry + 2) != mod;
    return Extent{offset + 16 * start, qint64(length)};
}

QByteArray ParadoxMemoFile::read(const Extent& extent) const {
    QByteArray out(extent.length, Qt::Uninitialized);
    copyOut(extent.offset, extent.length, out.data());
    return out;
}

void ParadoxMemoFile::copyOut(qint64 offset, qint64 length, char* out) const {
    const char* src = m_file.data();
    if (!m_encrypted) {
        std::memcpy(out, src + offset, size_t(length));
        return;
    }
    constexpr qint64 chunk = ParadoxCrypto::kChunk;
    const qint64 end = offset + length;
    qint64 pos = offset;
    char tmp[chunk];
    while (pos < end) {
        const qint64 chunkStart = pos - pos % chunk;
        if (pos == chunkStart && end - pos >= chunk) {
            // Whole chunks straight into the output.
            const qint64 whole = (end - pos) / chunk * chunk;
            m_crypto.decryptMemo(src + pos, out + (pos - offset), whole);
            pos += whole;
            continue;
        }
        m_crypto.decryptMemo(src + chunkStart, tmp, chunk);
        const qint64 take = qMin(end, chunkStart + chunk) - pos;
        std::memcpy(out + (pos - offset), tmp + (pos - chunkStart), size_t(take));
        pos += take;
    }
}

}  // namespace library
