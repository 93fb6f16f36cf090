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

    // Memo file bytes; `size` a multiple of kChunk (a partial chunk at the end
    // is left as it is). Chunks are independent of their position, so any
    // 256-aligned range can be treated alone. `in` and `out` may be the same
    // buffer.
    void encryptMemo(const char* in, char* out, qsizetype size) const;
    void decryptMemo(const char* in, char* out, qsizetype size) const;

    // The ways of computing chunks; all give the same bytes. Avx2 and Vbmi
    // need those processor extensions; Best is the fastest that is there.
    enum class CodePath { Portable, Avx2, Vbmi, Best };

    static bool hasCodePath(CodePath path);
    // Puts every object on `path` (Best: back to the automatic choice), so
    // that tests and benchmarks can compare the ways; false, changing
    // nothing, where the processor lacks it.
    static bool setCodePath(CodePath path);
    // The way chunks go now; never Best.
    static CodePath codePath();

    // A chunk transform in gather form: out[x] = in[source[x]] ^ mask[x].
    struct Transform {
        alignas(64) std::array<quint8, kChunk> source;
        alignas(64) std::array<quint8, kChunk> mask;
        // Encrypting moves byte x to C[x] - rotation, C the cipher's
        // permutation table; the AVX2 code works from these two, not `source`.
        quint8 rotation = 0;
        bool encrypt = false;
    };

private:
    void transformBlocks(char* data, qsizetype blockSize, qsizetype count, quint32 firstNumber,
                         bool encrypt) const;

    // `count` chunks `stride` bytes apart, on the chosen code path.
    static void apply(const char* in, char* out, qsizetype count, qsizetype stride,
                      const Transform& t);
    // The vector code (paradox_crypto_simd.cpp, x86-64 only), and the table
    // C that the AVX2 code routes.
    static void applyAvx2(const quint8* in, quint8* out, qsizetype count, qsizetype stride,
                          const Transform& t);
    static void applyVbmi(const quint8* in, quint8* out, qsizetype count, qsizetype stride,
                          const Transform& t);
    static const quint8* permutationTable();

    quint32 m_key;
    Transform m_memoDecrypt;
    Transform m_memoEncrypt;
};

}  // namespace library
