#pragma once

#include <QByteArrayView>

namespace search {

// Finding a search text inside GBK bytes at memory speed. The raw search
// looks at bytes only; isCharStart() then decides whether a hit begins a
// character, so a text never matches across the halves of two characters
// (形 inside 中文) nor on a trail byte that looks like ASCII or '\\', and a
// hit is whole characters, as LIKE compares them.
class ByteSearch {
public:
    explicit ByteSearch(QByteArrayView needle);

    QByteArrayView needle() const { return m_needle; }

    // Whether the needle's last character is a lead byte standing alone: a
    // hit followed by a trail byte would end inside a character.
    static bool endsWithLoneLead(QByteArrayView needle);

    // First byte position >= from where the needle's bytes occur, or -1.
    // The needle must not be empty.
    qsizetype findBytes(QByteArrayView text, qsizetype from) const;

    // First occurrence at or after `from` that begins a character, or -1;
    // `from` must begin one.
    qsizetype find(QByteArrayView text, qsizetype from = 0) const;

    // Whether pos begins a character, given that `known` (<= pos) does. Only
    // the bytes between them are read, and only back to the nearest byte that
    // cannot lead a character, so the cost stays small however long the text.
    static bool isCharStart(QByteArrayView text, qsizetype known, qsizetype pos);

    // Which of 64 positions follow a lead byte that begins a character, given
    // the lead-range bytes among them and whether the first one does (`carry`,
    // set to the answer for the position after the last on return). Such a
    // position is the second half of a character when it is a trail byte. In a
    // run of lead-range bytes the answer alternates from the run's start, so a
    // run starting at an even position marks its odd positions up to one past
    // its end, and the other way round; one addition finds the runs that start
    // at even positions, as the carry ripples through each of them. The answer
    // is worked out as if the first position did not follow a lead byte, and a
    // carry then flips the first run: so the carry from block to block costs two
    // instructions, and blocks can be worked on side by side.
    static quint64 followsLead(quint64 lead, bool& carry) {
        constexpr quint64 kEven = 0x5555555555555555ull;
        const quint64 starts = lead & ~(lead << 1);
        const quint64 evenStarts = starts & kEven;
        // Bits s..e of each run [s, e) that starts at an even s, less s itself.
        const quint64 evenRuns = ((lead + evenStarts) ^ lead) & ~evenStarts;
        quint64 follows = (evenRuns & ~kEven) | ((lead << 1) & ~evenRuns & kEven);
        const bool out = (lead >> 63) != 0 && (follows >> 63) == 0;
        // The first run, with the position after it: bits 0..e.
        follows ^= ((lead + 1) ^ lead) & (quint64(0) - quint64(carry));
        carry = out != (carry && lead == ~quint64(0));
        return follows;
    }

private:
    QByteArrayView m_needle;
    // Its last byte leads a character but stands alone: a hit must not be
    // followed by a trail byte, or the match would end inside a character.
    bool m_endsWithLoneLead = false;
};

}  // namespace search
