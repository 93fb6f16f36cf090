// GBK text: decoding drops nothing (a text decodes as its characters do one
// by one, so the end of a text is no special case), every text that decodes
// without U+FFFD encodes back to its bytes, and the boundary-aware search and
// replace agree with a plain walk over the characters.
//
// Input: u8 needle length, the needle, then the text.

#include <QString>

#include "fuzz/fuzz_support.h"
#include "library/gbk.h"

using library::Gbk;

namespace {

// Character starts of `text`, walked from its start.
QList<qsizetype> boundaries(QByteArrayView text) {
    QList<qsizetype> starts;
    for (qsizetype pos = 0; pos < text.size(); pos += Gbk::charLength(text, pos))
        starts.append(pos);
    return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader input(data, size);
    const QByteArray needle = input.take(input.u8() % 16).toByteArray();
    const QByteArray text = input.rest().toByteArray();

    const QString decoded = Gbk::fromGbk(text);
    const QList<qsizetype> starts = boundaries(text);
    QString pieces;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const QString piece = Gbk::fromGbk(QByteArrayView(text).sliced(starts[i], end - starts[i]));
        fuzz::check(piece.size() == 1, "each character decodes to one character",
                    text.sliced(starts[i], end - starts[i]).toHex());
        pieces += piece;
    }
    fuzz::check(decoded == pieces, "a text decodes as its characters do", text.toHex());

    bool ok = false;
    const QByteArray encoded = Gbk::toGbk(decoded, &ok);
    if (!decoded.contains(QChar::ReplacementCharacter)) {
        fuzz::check(ok && encoded == text, "decoding then encoding gives the bytes back",
                    text.toHex());
    }
    if (ok) fuzz::check(Gbk::fromGbk(encoded) == decoded, "an encoded text decodes to itself");

    // The search against a walk over the boundaries.
    qsizetype expected = -1;
    for (const qsizetype start : starts) {
        if (QByteArrayView(text).sliced(start).startsWith(needle)) {
            expected = start;
            break;
        }
    }
    if (needle.isEmpty()) expected = 0;
    fuzz::check(Gbk::indexOfGbk(text, needle) == expected,
                "indexOfGbk finds the first boundary match", text.toHex() + ' ' + needle.toHex());

    // Replacing with a marker and taking the markers out again gives the
    // text back, and each marker stands on a boundary of the result.
    if (!needle.isEmpty()) {
        QByteArray replaced = Gbk::replaceAll(text, needle, "\x01");
        QByteArray restored;
        for (const char c : std::as_const(replaced)) {
            if (c == '\x01')
                restored += needle;
            else
                restored += c;
        }
        if (!text.contains('\x01') && !needle.contains('\x01')) {
            fuzz::check(restored == text, "replaceAll changes only the matches",
                        text.toHex() + ' ' + needle.toHex());
            qsizetype matches = 0;
            qsizetype free = 0;
            for (const qsizetype start : starts) {
                if (start >= free && QByteArrayView(text).sliced(start).startsWith(needle)) {
                    ++matches;
                    free = start + needle.size();
                }
            }
            fuzz::check(replaced.count('\x01') == matches,
                        "replaceAll replaces every boundary match, left to right",
                        text.toHex() + ' ' + needle.toHex());
        }
    }
    return 0;
}
