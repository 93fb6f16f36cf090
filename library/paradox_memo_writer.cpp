/*
 * Builds a memo file in memory. add() stores a value and returns the pointer and modification
 * number that locate it: values over 2048 bytes get blocks of their own, shorter ones are packed
 * into shared blocks. finish() works on a copy of the buffer, where it fills in the header and the
 * list of free space and then encrypts if there is a key. The layout has to agree with what
 * ParadoxMemoFile checks.
 */
#include "library/paradox_memo_writer.h"

#include <cstring>

#include "library/error.h"
#include "library/paradox_crypto.h"

namespace library {

namespace {

constexpr qint64 kMemoBlock = 4096;
constexpr qint64 kSharedLimit = 2048;
constexpr int kFirstDataParagraph = 21;
constexpr int kParagraphsPerBlock = 256;
constexpr int kEntriesPerBlock = 64;
constexpr int kFreeListAt = 0x38;
// Pointers keep the block offset in 24 bits of paragraph-aligned offsets
// shifted by 8, so the file must stay below 4 GiB; QByteArray allows less.
constexpr qint64 kMaxFileSize = qint64(0x7FFFF000);

void putU16(char* p, quint16 v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

void putU32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Reserves block 0 for the header, so the first value lands at offset 4096.
ParadoxMemoWriter::ParadoxMemoWriter() : m_file(kMemoBlock, '\0') {}

quint16 ParadoxMemoWriter::nextMod() {
    // The counter is 16 bits; 0 marks values kept in the record.
    m_lastMod = m_lastMod == 0xFFFF ? 1 : quint16(m_lastMod + 1);
    return m_lastMod;
}

// Growing may move the buffer, so callers keep the offset and call m_file.data() only afterwards.
qint64 ParadoxMemoWriter::appendBlocks(qint64 count) {
    const qint64 offset = m_file.size();
    if (offset + count * kMemoBlock > kMaxFileSize)
        throw Error(QStringLiteral("The memo file would exceed %1 bytes").arg(kMaxFileSize));
    m_file.resize(offset + count * kMemoBlock, '\0');
    return offset;
}

ParadoxMemoWriter::Placement ParadoxMemoWriter::add(QByteArrayView value) {
    const qint64 n = value.size();
    Q_ASSERT(n > 0);
    if (n > kSharedLimit) {
        // Rounds up with the nine head bytes included: 4087 bytes fit one block, 4088 need two.
        const qint64 count = (9 + n + kMemoBlock - 1) / kMemoBlock;
        if (count > 0xFFFF)
            throw Error(
                QStringLiteral("A memo of %1 bytes is too long for a Paradox table").arg(n));
        const qint64 offset = appendBlocks(count);
        const quint16 mod = nextMod();
        char* block = m_file.data() + offset;
        block[0] = 2;
        putU16(block + 1, quint16(count));
        putU32(block + 3, quint32(n));
        putU16(block + 7, mod);
        std::memcpy(block + 9, value.data(), size_t(n));
        // Block offsets are multiples of 4096, so the low byte is free for the 0xFF mark.
        return {quint32(offset) | 0xFFu, mod};
    }

    const int paragraphs = int((n + 15) / 16);
    // Only the newest shared block is tried. A new one has room for any value that gets here: at
    // most 128 paragraphs from 21 on, ending at 149 of 256.
    if (m_shared.isEmpty() || m_nextEntry < 0 ||
        m_shared.last().nextParagraph + paragraphs > kParagraphsPerBlock) {
        const qint64 offset = appendBlocks(1);
        m_file[offset] = 3;
        putU16(m_file.data() + offset + 1, 1);
        m_shared.append({offset, kFirstDataParagraph});
        // Entries are handed out from 63 down to 0; -1 then means the table is full.
        m_nextEntry = kEntriesPerBlock - 1;
    }
    SharedBlock& shared = m_shared.last();
    const int entryIndex = m_nextEntry--;
    const quint16 mod = nextMod();
    char* block = m_file.data() + shared.offset;
    char* entry = block + 0x0C + 5 * entryIndex;
    // Fits a byte: at least one paragraph follows it within 256, so it is at most 255.
    entry[0] = char(shared.nextParagraph);
    entry[1] = char(paragraphs);
    putU16(entry + 2, mod);
    // For 40 bytes in 3 paragraphs this is 8; a full last paragraph gives 16, not 0.
    entry[4] = char(n - qint64(paragraphs - 1) * 16);
    std::memcpy(block + 16 * shared.nextParagraph, value.data(), size_t(n));
    shared.nextParagraph += paragraphs;
    return {quint32(shared.offset) | quint32(entryIndex), mod};
}

QByteArray ParadoxMemoWriter::finish(quint32 key) const {
    // data() detaches the copy, so m_file stays plain and more values may be added afterwards.
    QByteArray file = m_file;
    char* h = file.data();
    h[0] = 0;
    putU16(h + 0x01, 1);
    putU16(h + 0x03, m_lastMod);
    static const char kConstants[] = {char(0x82), 0x73, 0x02, 0x00, 0x29, 0x00};
    std::memcpy(h + 0x05, kConstants, sizeof kConstants);
    putU16(h + 0x0B, 0x1000);
    putU16(h + 0x0D, 0x1000);
    h[0x0F] = 0;
    h[0x10] = 0x10;
    putU16(h + 0x11, kEntriesPerBlock);
    putU16(h + 0x13, quint16(kSharedLimit));
    h[0x29] = char(0xA1);
    h[0x2A] = 0x02;

    // Free space of the shared blocks, as far as the list fits in the header
    // block (it only helps a later writer reuse space); an all-zero entry ends it.
    int at = kFreeListAt;
    for (const SharedBlock& shared : m_shared) {
        const int free = kParagraphsPerBlock - shared.nextParagraph;
        if (free <= 0) continue;
        // Twelve bytes leave room for this entry and the zero entry that ends the list.
        if (at + 12 > kMemoBlock) break;
        putU32(h + at, quint32(shared.offset) | 2u);
        putU16(h + at + 4, quint16(free));
        at += 6;
    }

    // Comes last because the header and free list are encrypted too.
    if (key != 0) ParadoxCrypto(key).encryptMemo(file.constData(), file.data(), file.size());
    return file;
}

}  // namespace library
