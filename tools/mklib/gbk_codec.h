#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace mklib {

// The library's code page (936, GBK) seen from the sources' Unicode text.
class GbkCodec {
public:
    // Text that has been checked with firstUnencodable() becomes GBK bytes.
    static QByteArray encode(QStringView text);
    static QString decode(QByteArrayView gbk);
    // Index (UTF-16 units) of the first character GBK has no code for.
    static std::optional<qsizetype> firstUnencodable(QStringView text);
    static bool canEncode(QStringView text) { return !firstUnencodable(text).has_value(); }
};

}  // namespace mklib
