#include "library/paradox_crypto.h"

// Each function here is compiled for its own instruction set extension; the
// rest of the program stays baseline x86-64 and picks one at run time.
#if defined(__GNUC__) && defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

namespace library {

namespace {

using Transform = ParadoxCrypto::Transform;

// AVX2 permutes bytes only within 16-byte rows, so a chunk (16 rows of 16
// bytes) goes through a three-stage Clos network: a shuffle within each row
// moves every byte to the column assigned to it, the middle stage moves
// bytes between rows within their column, and a last shuffle within each row
// puts them in place. The middle stage is a Benes network per column: seven
// stages of conditional exchanges of two rows, which are XORs and ANDs and
// leave the shuffle units (one or two per core) to the outer stages.
//
// All transforms of one direction permute by C (or its inverse) and rotate
// the chunk by their `rotation`, 16q + e: the rotation by e is an offset of
// the loads (decrypting) or of the stores (encrypting), and the one by q rows
// a renumbering of the rows. So a direction needs one network with 16
// variants of its middle stage, built once.

constexpr int kExchangeStages = 7;
// The row distance of the exchanges of each stage.
constexpr int kRowDistance[kExchangeStages] = {8, 4, 2, 1, 2, 4, 8};

struct Network {
    // The shuffles of the outer stages for each row, the 16 rows twice over
    // so that renumbering rows by q is an offset of q rows.
    alignas(32) quint8 first[32][16];
    alignas(32) quint8 last[32][16];
    // For each q, the exchange masks of the middle stage, one 32-byte vector
    // per exchange step in the order of routeRows().
    alignas(32) quint8 exchange[16][32][32];
};

// [stage][upper row of the pair][column]
using Exchanges = bool[kExchangeStages][16][16];

// Sets the exchanges of column `col` in rows base .. base + n - 1, the
// sub-network of `level`, so that the byte in row base + i goes to row
// base + to[i].
void routeColumn(const int* to, int n, int base, int level, int col, Exchanges& swap) {
    if (n == 2) {
        swap[level][base][col] = to[0] == 1;
        return;
    }
    const int half = n / 2;
    int from[16];
    int side[16];
    for (int i = 0; i < n; ++i) {
        from[to[i]] = i;
        side[i] = -1;
    }
    // Rows i and i ^ half enter different halves of the sub-network, rows o
    // and o ^ half are fed by different halves: each choice forces the next
    // one round a loop.
    for (int start = 0; start < n; ++start) {
        for (int i = start; side[i] < 0; i = from[to[i ^ half] ^ half]) {
            side[i] = 0;
            side[i ^ half] = 1;
        }
    }
    int upper[8];
    int lower[8];
    for (int i = 0; i < n; ++i) (side[i] == 0 ? upper : lower)[i & (half - 1)] = to[i] & (half - 1);
    for (int k = 0; k < half; ++k) {
        swap[level][base + k][col] = side[k] == 1;
        swap[kExchangeStages - 1 - level][base + k][col] = side[from[k]] == 1;
    }
    routeColumn(upper, half, base, level + 1, col, swap);
    routeColumn(lower, half, base + half, level + 1, col, swap);
}

// Kuhn's augmenting path from input row `row` over the byte counts left.
bool augment(int row, const int (&left)[16][16], bool (&seen)[16], int (&matchedRow)[16]) {
    for (int o = 0; o < 16; ++o) {
        if (left[row][o] == 0 || seen[o]) continue;
        seen[o] = true;
        if (matchedRow[o] < 0 || augment(matchedRow[o], left, seen, matchedRow)) {
            matchedRow[o] = row;
            return true;
        }
    }
    return false;
}

// The networks of out[x] = in[source[x]] with the rows of the input
// (`renumberInput`) or of the output renumbered: row j is row j + q.
void buildNetwork(const quint8* source, bool renumberInput, Network* net) {
    // Every input row sends 16 bytes and every output row takes 16, so the
    // bytes split into 16 perfect matchings of input to output rows (Koenig);
    // matching c goes through column c.
    int left[16][16] = {};
    for (int x = 0; x < 256; ++x) ++left[source[x] >> 4][x >> 4];
    int column[256];
    std::fill(std::begin(column), std::end(column), -1);
    int rowOf[16][16];  // [column][input row] -> output row
    for (int c = 0; c < 16; ++c) {
        int matchedRow[16];
        std::fill(std::begin(matchedRow), std::end(matchedRow), -1);
        for (int i = 0; i < 16; ++i) {
            bool seen[16] = {};
            const bool matched = augment(i, left, seen, matchedRow);
            Q_ASSERT(matched);
            Q_UNUSED(matched);
        }
        for (int o = 0; o < 16; ++o) {
            const int i = matchedRow[o];
            --left[i][o];
            rowOf[c][i] = o;
            int x = 16 * o;
            while (column[x] >= 0 || source[x] >> 4 != i) ++x;
            column[x] = c;
        }
    }
    for (int x = 0; x < 256; ++x) {
        for (const int copy : {0, 16}) {
            net->first[copy + (source[x] >> 4)][column[x]] = quint8(source[x] & 15);
            net->last[copy + (x >> 4)][x & 15] = quint8(column[x]);
        }
    }
    for (int q = 0; q < 16; ++q) {
        Exchanges swap = {};
        for (int c = 0; c < 16; ++c) {
            int to[16];
            for (int j = 0; j < 16; ++j)
                to[j] = renumberInput ? rowOf[c][(j + q) & 15] : (rowOf[c][j] - q) & 15;
            routeColumn(to, 16, 0, 0, c, swap);
        }
        // Vector p holds rows 2p and 2p + 1.
        int m = 0;
        for (int s = 0; s < kExchangeStages; ++s) {
            const int distance = kRowDistance[s];
            for (int p = 0; p < 8; ++p) {
                if (distance > 1 && (p & (distance / 2)) != 0) continue;
                quint8* mask = net->exchange[q][m++];
                const int high = distance == 1 ? 2 * p : 2 * p + 1;
                for (int c = 0; c < 16; ++c) {
                    mask[c] = swap[s][2 * p][c] ? 0xFF : 0;
                    mask[16 + c] = swap[s][high][c] ? 0xFF : 0;
                }
            }
        }
    }
}

struct Networks {
    explicit Networks(const quint8* permutation) {
        quint8 inverse[256];
        for (int x = 0; x < 256; ++x) inverse[permutation[x]] = quint8(x);
        buildNetwork(permutation, true, &decrypt);
        buildNetwork(inverse, false, &encrypt);
    }
    Network decrypt;  // out[x] = t[C[x]], t the input rotated
    Network encrypt;  // the output rotated from v, v[z] = in[C^-1[z]]
};

// Shuffle indices that shift a row by 0..16 bytes, loaded from kShift + n.
alignas(16) constexpr quint8 kShift[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};

#define QM_AVX2 __attribute__((target("avx2"), always_inline)) inline

QM_AVX2 __m128i load128(const quint8* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
QM_AVX2 void store128(quint8* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
QM_AVX2 __m256i load256(const quint8* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
QM_AVX2 void store256(quint8* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Exchanges, under a mask, the vectors `distance` apart.
template <int distance>
QM_AVX2 void exchangeVectors(__m256i (&r)[8], const quint8*& masks) {
    for (int p = 0; p < 8; ++p) {
        if ((p & distance) != 0) continue;
        const __m256i flip =
            _mm256_and_si256(_mm256_xor_si256(r[p], r[p + distance]), load256(masks));
        r[p] = _mm256_xor_si256(r[p], flip);
        r[p + distance] = _mm256_xor_si256(r[p + distance], flip);
        masks += 32;
    }
}

// Exchanges, under a mask, the two rows of each vector.
QM_AVX2 void exchangeHalves(__m256i (&r)[8], const quint8*& masks) {
    for (int p = 0; p < 8; ++p) {
        const __m256i other = _mm256_permute2x128_si256(r[p], r[p], 0x01);
        r[p] =
            _mm256_xor_si256(r[p], _mm256_and_si256(_mm256_xor_si256(r[p], other), load256(masks)));
        masks += 32;
    }
}

QM_AVX2 void routeRows(__m256i (&r)[8], const quint8* first, const quint8* masks,
                       const quint8* last) {
    for (int p = 0; p < 8; ++p) r[p] = _mm256_shuffle_epi8(r[p], load256(first + 32 * p));
    exchangeVectors<4>(r, masks);
    exchangeVectors<2>(r, masks);
    exchangeVectors<1>(r, masks);
    exchangeHalves(r, masks);
    exchangeVectors<1>(r, masks);
    exchangeVectors<2>(r, masks);
    exchangeVectors<4>(r, masks);
    for (int p = 0; p < 8; ++p) r[p] = _mm256_shuffle_epi8(r[p], load256(last + 32 * p));
}

// The chunk rotated by e bytes: row j is bytes 16j - e .. 16j - e + 15, and
// row 0 wraps round the end.
QM_AVX2 void loadRotated(const quint8* src, int e, __m256i (&r)[8]) {
    const __m128i row0 =
        _mm_or_si128(_mm_shuffle_epi8(load128(src + 240), load128(kShift + 32 - e)),
                     _mm_shuffle_epi8(load128(src), load128(kShift + 16 - e)));
    r[0] = _mm256_inserti128_si256(_mm256_castsi128_si256(row0), load128(src + 16 - e), 1);
    for (int p = 1; p < 8; ++p) r[p] = load256(src + 32 * p - e);
}

__attribute__((target("avx2"))) void decryptAvx2(const quint8* in, quint8* out, qsizetype count,
                                                 qsizetype stride, const Transform& t,
                                                 const Network& net) {
    const int e = t.rotation & 15;
    const quint8* first = net.first[t.rotation >> 4];
    const quint8* masks = net.exchange[t.rotation >> 4][0];
    const quint8* last = net.last[0];
    for (qsizetype i = 0; i < count; ++i) {
        const quint8* src = in + i * stride;
        quint8* dst = out + i * stride;
        __m256i r[8];
        loadRotated(src, e, r);
        routeRows(r, first, masks, last);
        for (int p = 0; p < 8; ++p)
            store256(dst + 32 * p, _mm256_xor_si256(r[p], load256(t.mask.data() + 32 * p)));
    }
}

__attribute__((target("avx2"))) void encryptAvx2(const quint8* in, quint8* out, qsizetype count,
                                                 qsizetype stride, const Transform& t,
                                                 const Network& net) {
    const int e = t.rotation & 15;
    const quint8* first = net.first[0];
    const quint8* masks = net.exchange[t.rotation >> 4][0];
    const quint8* last = net.last[t.rotation >> 4];
    // The mask in the order of the rows as they come out of the network.
    alignas(32) quint8 mask[256];
    {
        __m256i m[8];
        loadRotated(t.mask.data(), e, m);
        for (int p = 0; p < 8; ++p) store256(mask + 32 * p, m[p]);
    }
    // A row's bytes from e on to the front, the next row's first e to the back.
    const __m128i keep = load128(kShift + 16 + e);
    const __m128i carry = load128(kShift + e);
    for (qsizetype i = 0; i < count; ++i) {
        const quint8* src = in + i * stride;
        quint8* dst = out + i * stride;
        __m256i r[8];
        for (int p = 0; p < 8; ++p) r[p] = load256(src + 32 * p);
        routeRows(r, first, masks, last);
        for (int p = 0; p < 8; ++p) r[p] = _mm256_xor_si256(r[p], load256(mask + 32 * p));
        // Rows go 16j - e bytes in; row 0, which wraps round, is stored as
        // the first and the last 16 bytes together with its neighbours.
        const __m128i row0 = _mm256_castsi256_si128(r[0]);
        const __m128i row1 = _mm256_extracti128_si256(r[0], 1);
        const __m128i row15 = _mm256_extracti128_si256(r[7], 1);
        for (int p = 1; p < 8; ++p) store256(dst + 32 * p - e, r[p]);
        store128(dst + 16 - e, row1);
        store128(dst, _mm_or_si128(_mm_shuffle_epi8(row0, keep), _mm_shuffle_epi8(row1, carry)));
        store128(dst + 240,
                 _mm_or_si128(_mm_shuffle_epi8(row15, keep), _mm_shuffle_epi8(row0, carry)));
    }
}

#undef QM_AVX2

// A 256-byte gather is four 64-byte outputs, each picked from the two halves
// of the chunk by two two-table byte permutes and a blend on bit 7 of the index.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void gatherVbmi(const quint8* in,
                                                                       quint8* out, qsizetype count,
                                                                       qsizetype stride,
                                                                       const Transform& t) {
    __m512i index[4];
    __m512i mask[4];
    __mmask64 upper[4];
    for (int j = 0; j < 4; ++j) {
        index[j] = _mm512_load_si512(t.source.data() + 64 * j);
        mask[j] = _mm512_load_si512(t.mask.data() + 64 * j);
        upper[j] = _mm512_movepi8_mask(index[j]);
    }
    for (qsizetype i = 0; i < count; ++i) {
        const quint8* src = in + i * stride;
        quint8* dst = out + i * stride;
        const __m512i s0 = _mm512_loadu_si512(src);
        const __m512i s1 = _mm512_loadu_si512(src + 64);
        const __m512i s2 = _mm512_loadu_si512(src + 128);
        const __m512i s3 = _mm512_loadu_si512(src + 192);
        for (int j = 0; j < 4; ++j) {
            const __m512i low = _mm512_permutex2var_epi8(s0, index[j], s1);
            const __m512i high = _mm512_permutex2var_epi8(s2, index[j], s3);
            const __m512i picked = _mm512_mask_blend_epi8(upper[j], low, high);
            _mm512_storeu_si512(dst + 64 * j, _mm512_xor_si512(picked, mask[j]));
        }
    }
}

}  // namespace

void ParadoxCrypto::applyAvx2(const quint8* in, quint8* out, qsizetype count, qsizetype stride,
                              const Transform& t) {
    static const Networks networks(permutationTable());
    if (t.encrypt)
        encryptAvx2(in, out, count, stride, t, networks.encrypt);
    else
        decryptAvx2(in, out, count, stride, t, networks.decrypt);
}

void ParadoxCrypto::applyVbmi(const quint8* in, quint8* out, qsizetype count, qsizetype stride,
                              const Transform& t) {
    gatherVbmi(in, out, count, stride, t);
}

}  // namespace library

#endif
