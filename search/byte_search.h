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

private:
    QByteArrayView m_needle;
    // Its last byte leads a character but stands alone: a hit must not be
    // followed by a trail byte, or the match would end inside a character.
    bool m_endsWithLoneLead = false;
};

}  // namespace search
