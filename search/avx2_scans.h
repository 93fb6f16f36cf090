#pragma once

#include <QByteArrayView>
#include <QList>

namespace search {

class LikeMatcher;
class TableText;

// The searches' AVX2 code, taken when CodePath says so; each function gives
// what the portable code it stands in for gives. Only to be called where the
// processor has AVX2 (CodePath::has).
class Avx2Scans {
public:
    // The first byte position >= from where `needle` occurs, as
    // ByteSearch::findBytes; with `whole`, the first that begins a character
    // and (with `loneLead`, a needle ending in a lead byte that stands alone)
    // does not end inside one, as ByteSearch::find. `needle` is not empty and
    // fits in the text from `from`.
    static qsizetype find(QByteArrayView text, qsizetype from, QByteArrayView needle, bool whole,
                          bool loneLead);

    // The last position in [stop, from] whose byte cannot lead a character,
    // or stop - 1.
    static qsizetype lastNonLead(const char* text, qsizetype stop, qsizetype from);

    // Appends to `hits`, in record order, the records of `table` whose title
    // contains `text` as whole characters (no NUL in it), or whose title
    // `matcher` matches (its anchor text found first; no NUL in the anchor).
    // `nulEndsTitles`: no title holds a NUL byte.
    static void titlesContaining(const TableText& table, bool nulEndsTitles, QByteArrayView text,
                                 QList<int>& hits);
    static void titlesLike(const TableText& table, bool nulEndsTitles, const LikeMatcher& matcher,
                           QList<int>& hits);
};

}  // namespace search
