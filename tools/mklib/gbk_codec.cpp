#include "tools/mklib/gbk_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace mklib {

namespace {

bool encodes(QStringView text) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    Q_UNUSED(bytes)
    return !encoder.hasError();
}

}  // namespace

QByteArray GbkCodec::encode(QStringView text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString GbkCodec::decode(QByteArrayView gbk) {
    QStringDecoder decoder("GBK");
    return decoder.decode(gbk);
}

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
