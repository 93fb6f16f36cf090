#pragma once

#include <QByteArrayView>
#include <QString>

namespace mklib {

// Whether bytes are GBK as the reader decodes them: a byte below 0x80, or a
// lead byte 0x81..0xFE with its trail byte. Anything else (0x80, 0xFF, a
// lead byte without a trail) the reader shows as a replacement character.
class GbkCheck {
public:
    // Offset of the first byte that starts no character, or -1.
    static qsizetype firstInvalid(QByteArrayView bytes);
    // How many such bytes there are.
    static qsizetype invalidCount(QByteArrayView bytes);
    // What a check says of the invalid byte at `at`: its offset and value.
    static QString invalidByteText(QByteArrayView bytes, qsizetype at);
};

}  // namespace mklib
