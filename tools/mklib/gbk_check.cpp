/*
 * Finds the bytes that start no GBK character. One forward walk serves both the search and the
 * count; its callback decides whether the walk goes on after a bad byte.
 */
#include "tools/mklib/gbk_check.h"

#include "library/gbk.h"

namespace mklib {

namespace {

// Calls `bad` with each offset where no character starts; stops when it
// returns false.
template <typename Bad>
void walk(QByteArrayView bytes, Bad bad) {
    using library::Gbk;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar byte = uchar(bytes[i]);
        if (byte < 0x80) {
            ++i;
        } else if (Gbk::isLeadByte(byte) && i + 1 < size && Gbk::isTrailByte(uchar(bytes[i + 1]))) {
            i += 2;
        } else {
            if (!bad(i)) return;
            // Only the bad byte is skipped, so the next one is tried as a start of its own: in
            // 0x81 0x0A, offset 0 is reported and 0x0A passes as a character.
            ++i;
        }
    }
}

}  // namespace

qsizetype GbkCheck::firstInvalid(QByteArrayView bytes) {
    qsizetype first = -1;
    walk(bytes, [&first](qsizetype at) {
        first = at;
        return false;
    });
    return first;
}

qsizetype GbkCheck::invalidCount(QByteArrayView bytes) {
    qsizetype count = 0;
    walk(bytes, [&count](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

// `at` must lie inside `bytes`, since the byte is read to show its value.
QString GbkCheck::invalidByteText(QByteArrayView bytes, qsizetype at) {
    return QStringLiteral("byte offset %1 (0x%2) is not valid GBK")
        .arg(at)
        .arg(uchar(bytes[at]), 2, 16, QLatin1Char('0'));
}

}  // namespace mklib
