#pragma once

namespace search {

// The one switch for the searches' vector code, as the table's decryption
// has its own (library::ParadoxCrypto::CodePath): the byte search and the
// title scan take the AVX2 code (search/avx2_scans.cpp) when the processor
// has it and it is chosen, the portable code otherwise. Tests, benchmarks
// and the fuzz targets choose a path to compare the ways.
class CodePath {
public:
    enum class Path { Portable, Avx2, Best };

    static bool has(Path path);
    // Puts every search on `path` (Best: back to the automatic choice);
    // false, changing nothing, where the processor lacks it.
    static bool set(Path path);
    // The way the searches go now; never Best.
    static Path current();
    // Whether they go the AVX2 way now.
    static bool avx2() { return current() == Path::Avx2; }
};

}  // namespace search
