#pragma once

// Every test of a suite on each code path of the searches' vector code:
// initTestCase_data() gives the rows, init() puts the searches on the row's
// path (skipping the AVX2 row where the processor has none), and
// cleanupTestCase() gives the automatic choice back.

#include <QTest>

#include "search/code_path.h"

namespace fixture {

inline void codePathRows() {
    QTest::addColumn<bool>("portable");
    QTest::newRow("portable") << true;
    QTest::newRow("avx2") << false;
}

inline void chooseCodePath() {
    QFETCH_GLOBAL(bool, portable);
    if (!search::CodePath::set(portable ? search::CodePath::Path::Portable
                                        : search::CodePath::Path::Avx2))
        QSKIP("the processor has no AVX2");
}

inline void restoreCodePath() { search::CodePath::set(search::CodePath::Path::Best); }

}  // namespace fixture
