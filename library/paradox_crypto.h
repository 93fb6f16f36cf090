#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <array>

namespace library {

// The cipher of encrypted Paradox tables. The table key drives a byte
// permutation plus an XOR mask over 256-byte chunks; data blocks of the .DB
// vary it by block number and chunk, the memo file uses one fixed variant.
// Only the two low bytes of the key take part; its high half is the
// password check value.
class ParadoxCrypto {
public:
    static constexpr qsizetype kChunk = 256;

    explicit ParadoxCrypto(quint32 key);

    // The key that a password gives; 0 (no encryption) for an empty one.
    static quint32 keyForPassword(QByteArrayView password);

    quint32 key() const { return m_key; }

    // `count` consecutive .DB data blocks in place, the first numbered
    // `firstNumber` (block numbers count from 1); `blockSize` a multiple of
    // kChunk.
    void encryptBlocks(char* data, qsizetype blockSize, qsizetype count, quint32 firstNumber) const;
    void decryptBlocks(char* data, qsizetype blockSize, qsizetype count, quint32 firstNumber) const;
    void encryptBlock(char* data, qsizetype size, quint32 blockNumber) const {
        encryptBlocks(data, size, 1, blockNumber);
    }
    void decryptBlock(char* data, qsizetype size, quint32 blockNumber) const {
        decryptBlocks(data, size, 1, blockNumber);
    }

    // Memo file bytes; `size` a multiple of kChunk. Chunks are independent of
    // their position, so any 256-aligned range can be treated alone. `in` and
    // `out` may be the same buffer.
    void encryptMemo(const char* in, char* out, qsizetype size) const;
    void decryptMemo(const char* in, char* out, qsizetype size) const;

    // Where the processor has byte permutes over 64-byte vectors, chunks go
    // through them; this turns that off (and on again) so that both ways can
    // be compared. Both give the same bytes.
    static void setVectorCodeEnabled(bool enabled);

    // A chunk transform in gather form: out[x] = in[source[x]] ^ mask[x].
    struct Transform {
        alignas(64) std::array<quint8, kChunk> source;
        alignas(64) std::array<quint8, kChunk> mask;
    };

private:
    void transformBlocks(char* data, qsizetype blockSize, qsizetype count, quint32 firstNumber,
                         bool encrypt) const;

    quint32 m_key;
    Transform m_memoDecrypt;
    Transform m_memoEncrypt;
};

}  // namespace library
