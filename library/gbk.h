#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace library {

// GBK text of the library: conversion for display and searches that respect
// character boundaries. A double-byte character is a lead byte (0x81..0xFE)
// followed by a trail byte (0x40..0x7E or 0x80..0xFE); any other byte stands
// for itself. Trail bytes overlap ASCII letters, '\\' and '[' .. '~', so a
// plain byte search can match inside a character.
class Gbk {
public:
    // Decodes GBK: every two-byte code as GB18030 assigns it (A2 E3 is the
    // euro sign). A byte that starts no character, or a lead byte without its
    // trail, becomes U+FFFD on its own, and what follows it is read as usual:
    // nothing is dropped silently, at the end of the text either.
    static QString fromGbk(QByteArrayView bytes);
    // Encodes as GBK with the table that fromGbk() reads, so that each
    // two-byte code survives decoding then encoding. *ok is false when a
    // character has no GBK form (it is then written as '?').
    static QByteArray toGbk(QStringView text, bool* ok = nullptr);

    static bool isLeadByte(uchar byte) { return byte >= 0x81 && byte <= 0xFE; }
    static bool isTrailByte(uchar byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
    // Length of the character that starts at pos (1 or 2); pos must be a
    // character boundary inside text.
    static qsizetype charLength(QByteArrayView text, qsizetype pos);

    // First occurrence of needle at or after from that starts on a character
    // boundary, or -1. A from inside a character moves on to the next
    // boundary. Boundaries are found by walking from the start of haystack.
    static qsizetype indexOfGbk(QByteArrayView haystack, QByteArrayView needle, qsizetype from = 0);
    static bool containsGbk(QByteArrayView haystack, QByteArrayView needle) {
        return indexOfGbk(haystack, needle) >= 0;
    }
    // Replaces every occurrence of needle that starts on a character boundary,
    // left to right without overlap; inserted text is not searched again.
    // Linear in the size of text.
    static QByteArray replaceAll(QByteArrayView text, QByteArrayView needle,
                                 QByteArrayView replacement);
};

}  // namespace library
