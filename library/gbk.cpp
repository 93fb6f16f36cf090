#include "library/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace library {

namespace {

// Finds needle at or after from, where from is already a character boundary,
// keeping a boundary cursor so that a whole scan stays linear.
class BoundarySearch {
public:
    BoundarySearch(QByteArrayView haystack, qsizetype boundary) : m_text(haystack), m_boundary(boundary) {}

    qsizetype next(QByteArrayView needle, qsizetype from)
    {
        qsizetype pos = from;
        while (pos <= m_text.size()) {
            const qsizetype candidate = m_text.indexOf(needle, pos);
            if (candidate < 0)
                return -1;
            advanceTo(candidate);
            if (m_boundary == candidate)
                return candidate;
            pos = m_boundary;
        }
        return -1;
    }

private:
    void advanceTo(qsizetype pos)
    {
        while (m_boundary < pos)
            m_boundary += Gbk::charLength(m_text, m_boundary);
    }

    QByteArrayView m_text;
    qsizetype m_boundary;
};

qsizetype boundaryAtOrAfter(QByteArrayView text, qsizetype from)
{
    qsizetype boundary = 0;
    while (boundary < from && boundary < text.size())
        boundary += Gbk::charLength(text, boundary);
    return boundary;
}

}  // namespace

QString Gbk::fromGbk(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    QStringDecoder decoder("GB18030");
    QString text = decoder(bytes);
    // The decoder keeps a truncated sequence at the end as pending state and
    // would drop it; a NUL flushes it out as U+FFFD, and the NUL goes again.
    QString tail = decoder(QByteArrayView("\0", 1));
    tail.chop(1);
    text += tail;
    return text;
}

QByteArray Gbk::toGbk(QStringView text, bool* ok)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder(text);
    if (ok)
        *ok = !encoder.hasError();
    return bytes;
}

qsizetype Gbk::charLength(QByteArrayView text, qsizetype pos)
{
    if (pos + 1 < text.size() && isLeadByte(uchar(text[pos])) && isTrailByte(uchar(text[pos + 1])))
        return 2;
    return 1;
}

qsizetype Gbk::indexOfGbk(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    if (from < 0)
        from = 0;
    if (from > haystack.size())
        return -1;
    const qsizetype start = boundaryAtOrAfter(haystack, from);
    return BoundarySearch(haystack, start).next(needle, start);
}

QByteArray Gbk::replaceAll(QByteArrayView text, QByteArrayView needle, QByteArrayView replacement)
{
    if (needle.isEmpty())
        return text.toByteArray();
    BoundarySearch search(text, 0);
    QByteArray result;
    qsizetype copied = 0;
    for (qsizetype hit = search.next(needle, 0); hit >= 0; hit = search.next(needle, copied)) {
        if (result.isEmpty())
            result.reserve(text.size() + replacement.size() * 4);
        result.append(text.sliced(copied, hit - copied));
        result.append(replacement);
        copied = hit + needle.size();
    }
    if (copied == 0)
        return text.toByteArray();
    result.append(text.sliced(copied));
    return result;
}

}  // namespace library
