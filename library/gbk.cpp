#include "library/gbk.h"

#include <vector>

namespace library {

namespace {

// Finds needle at or after from, where from is already a character boundary,
// keeping a boundary cursor so that a whole scan stays linear.
class BoundarySearch {
public:
    BoundarySearch(QByteArrayView haystack, qsizetype boundary)
        : m_text(haystack), m_boundary(boundary) {}

    qsizetype next(QByteArrayView needle, qsizetype from) {
        qsizetype pos = from;
        while (pos <= m_text.size()) {
            const qsizetype candidate = m_text.indexOf(needle, pos);
            if (candidate < 0) return -1;
            advanceTo(candidate);
            if (m_boundary == candidate) return candidate;
            pos = m_boundary;
        }
        return -1;
    }

private:
    void advanceTo(qsizetype pos) {
        while (m_boundary < pos) m_boundary += Gbk::charLength(m_text, m_boundary);
    }

    QByteArrayView m_text;
    qsizetype m_boundary;
};

qsizetype boundaryAtOrAfter(QByteArrayView text, qsizetype from) {
    qsizetype boundary = 0;
    while (boundary < from && boundary < text.size()) boundary += Gbk::charLength(text, boundary);
    return boundary;
}

// The one mapping both directions use: every two-byte code (lead, trail)
// and its character, as GB18030 assigns them, written by the build. Every
// code of the grid has a character of its own there, so decoding and
// encoding are exact inverses. Four-byte GB18030 sequences are no GBK and
// stay undecoded, as the character boundaries of this class know only one-
// and two-byte characters.
constexpr int kTrails = 0xFE - 0x40;  // 0x40..0xFE without 0x7F

constexpr char16_t kToUnicode[(0xFE - 0x81 + 1) * kTrails] = {
#include "library/gbk_table.inc"
};

int codeIndex(uchar lead, uchar trail) {
    return (lead - 0x81) * kTrails + (trail < 0x7F ? trail - 0x40 : trail - 0x41);
}

char16_t toUnicode(uchar lead, uchar trail) { return kToUnicode[codeIndex(lead, trail)]; }

// The way back, built on the first encoding: the first code of a character.
class GbkEncoding {
public:
    static const GbkEncoding& instance() {
        static const GbkEncoding encoding;
        return encoding;
    }

    // 0 when the character has no two-byte code.
    quint16 toGbk(char16_t unit) const { return m_gbk[unit]; }

private:
    GbkEncoding() : m_gbk(0x10000, 0) {
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                const char16_t unit = toUnicode(uchar(lead), uchar(trail));
                if (unit != u'\uFFFD' && m_gbk[unit] == 0)
                    m_gbk[unit] = quint16((lead << 8) | trail);
            }
        }
    }

    std::vector<quint16> m_gbk;
};

}  // namespace

QString Gbk::fromGbk(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const uchar byte = uchar(bytes[pos]);
        if (byte < 0x80) {
            *out++ = QChar(char16_t(byte));
            ++pos;
        } else if (charLength(bytes, pos) == 2) {
            *out++ = QChar(toUnicode(byte, uchar(bytes[pos + 1])));
            pos += 2;
        } else {
            // A byte that starts no character, or a lead byte without its
            // trail: it stands alone, and what follows is read on its own.
            *out++ = QChar(QChar::ReplacementCharacter);
            ++pos;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

QByteArray Gbk::toGbk(QStringView text, bool* ok) {
    const GbkEncoding& table = GbkEncoding::instance();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    bool encodable = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
            continue;
        }
        const quint16 code = table.toGbk(unit);
        if (code == 0) {
            // No GBK form; a surrogate pair is one character and one '?'.
            encodable = false;
            bytes.append('?');
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            continue;
        }
        bytes.append(char(code >> 8));
        bytes.append(char(code & 0xFF));
    }
    if (ok) *ok = encodable;
    return bytes;
}

qsizetype Gbk::charLength(QByteArrayView text, qsizetype pos) {
    if (pos + 1 < text.size() && isLeadByte(uchar(text[pos])) && isTrailByte(uchar(text[pos + 1])))
        return 2;
    return 1;
}

qsizetype Gbk::indexOfGbk(QByteArrayView haystack, QByteArrayView needle, qsizetype from) {
    if (from < 0) from = 0;
    if (from > haystack.size()) return -1;
    const qsizetype start = boundaryAtOrAfter(haystack, from);
    return BoundarySearch(haystack, start).next(needle, start);
}

QByteArray Gbk::replaceAll(QByteArrayView text, QByteArrayView needle, QByteArrayView replacement) {
    if (needle.isEmpty()) return text.toByteArray();
    BoundarySearch search(text, 0);
    QByteArray result;
    qsizetype copied = 0;
    for (qsizetype hit = search.next(needle, 0); hit >= 0; hit = search.next(needle, copied)) {
        if (result.isEmpty()) result.reserve(text.size() + replacement.size() * 4);
        result.append(text.sliced(copied, hit - copied));
        result.append(replacement);
        copied = hit + needle.size();
    }
    if (copied == 0) return text.toByteArray();
    result.append(text.sliced(copied));
    return result;
}

}  // namespace library
