#include "tools/mklib/gbk_codec.h"

#include "library/gbk.h"

namespace mklib {

namespace {

bool encodes(QStringView text) {
    bool ok = false;
    library::Gbk::toGbk(text, &ok);
    return ok;
}

}  // namespace

QByteArray GbkCodec::encode(QStringView text) { return library::Gbk::toGbk(text); }

QString GbkCodec::decode(QByteArrayView gbk) { return library::Gbk::fromGbk(gbk); }

std::optional<qsizetype> GbkCodec::firstUnencodable(QStringView text) {
    if (encodes(text)) return std::nullopt;
    // Only a failing text gets here; looking at each character on its own
    // finds the one to name.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (!encodes(text.mid(i, width))) return i;
        i += width;
    }
    return std::nullopt;
}

}  // namespace mklib
