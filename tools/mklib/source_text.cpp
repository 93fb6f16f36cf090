/*
 * Reads a source file into checked lines and hands ranges of them back with uniform line breaks.
 * read() only fetches the bytes; fromBytes() splits, decodes and checks them, and is the one place
 * here where a SourceText is made. Problems are gathered over the whole file, so the author sees
 * several at once, and any faulty line means no SourceText is returned.
 */
#include "tools/mklib/source_text.h"

#include <QFile>
#include <QStringDecoder>

#include "tools/mklib/gbk_codec.h"

namespace mklib {

namespace {

// Past this many faulty lines in one file the author has seen enough.
constexpr int kMaxReportedLines = 10;

// Counts characters, not UTF-16 units, starting from 1. For a line of "a", an emoji and "b", index
// 3 is the "b": two characters lie before it, so the column is 3.
QString columnText(QStringView line, qsizetype index) {
    return QString::number(QStringView(line.left(index)).toUcs4().size() + 1);
}

// Takes both halves of a surrogate pair, so the message shows the whole character. The code is
// padded to at least four digits: 0x41 prints as U+0041.
QString characterText(QStringView line, qsizetype index) {
    const qsizetype width = line[index].isHighSurrogate() && index + 1 < line.size() ? 2 : 1;
    const QStringView ch = line.mid(index, width);
    const char32_t code = ch.toUcs4().value(0);
    return QStringLiteral("\u201C%1\u201D (U+%2)")
        .arg(ch, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

}  // namespace

std::optional<SourceText> SourceText::read(const QString& filePath, const QString& name,
                                           Diagnostics& diagnostics) {
    QFile file(filePath);
    // Opened without text mode, as fromBytes() deals with the different line breaks itself.
    if (!file.open(QIODevice::ReadOnly)) {
        diagnostics.error(name,
                          QStringLiteral("cannot read the file (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    return fromBytes(file.readAll(), name, diagnostics);
}

std::optional<SourceText> SourceText::fromBytes(const QByteArray& bytes, const QString& name,
                                                Diagnostics& diagnostics) {
    QStringList lines;
    bool finalBreak = false;
    int faulty = 0;
    qsizetype pos = 0;
    // The bytes are split before decoding. This works because in UTF-8 the CR and LF bytes cannot
    // occur inside a longer sequence, and it keeps a decoding error within its own line.
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        const QByteArrayView raw(bytes.constData() + pos, end - pos);
        // Overwritten for each line, so the last one decides: "a\nb" gives two lines and false,
        // "a\n" gives one line and true. Empty input has no lines and stays false.
        finalBreak = end < bytes.size();
        // CR LF counts as one break, a lone CR or LF as one too.
        if (end < bytes.size())
            end += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        pos = end;

        // A fresh decoder per line, because its error state would otherwise stick and mark the
        // lines after a faulty one.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString line = decoder.decode(raw);
        if (lines.isEmpty() && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        const qsizetype number = lines.size() + 1;
        lines.append(line);

        qsizetype at = -1;
        QString problem;
        // One problem is reported per line, the most basic first: the later checks make little
        // sense on text that was not decoded properly.
        if (decoder.hasError()) {
            // A negative `at` stands for a line without problems further down, so the position is
            // kept at 0 or above even if no replacement character is found.
            at = qMax<qsizetype>(0, line.indexOf(QChar::ReplacementCharacter));
            problem = QStringLiteral("this is not UTF-8 text; save the file as UTF-8");
        } else if (const qsizetype nul = line.indexOf(QChar(0)); nul >= 0) {
            at = nul;
            problem = QStringLiteral("the text holds a NUL character");
        } else if (const auto bad = GbkCodec::firstUnencodable(line)) {
            at = *bad;
            // Two units are enough for a surrogate pair; for other characters the second unit is a
            // neighbour, and value(0) ignores it.
            const char32_t code = QStringView(line).mid(at, 2).toUcs4().value(0);
            problem = QStringLiteral(
                          "the character %1 cannot be written in GBK, the library's code page; use "
                          "another character (a page may write it as the entity &#x%2;)")
                          .arg(characterText(line, at), QString::number(code, 16).toUpper());
        }
        if (at < 0) continue;
        // Counting goes on past the limit so the summary can give the rest: with 13 faulty lines,
        // 10 are reported singly and the summary says 3 more.
        if (++faulty <= kMaxReportedLines)
            diagnostics.error(QStringLiteral("%1, line %2, column %3")
                                  .arg(name)
                                  .arg(number)
                                  .arg(columnText(line, at)),
                              problem);
    }
    if (faulty > kMaxReportedLines)
        diagnostics.error(
            name,
            QStringLiteral("%1 more lines with such problems").arg(faulty - kMaxReportedLines));
    if (faulty > 0) return std::nullopt;
    return SourceText(name, std::move(lines), finalBreak);
}

QString SourceText::where(qsizetype index) const {
    return QStringLiteral("%1, line %2").arg(m_name).arg(index + 1);
}

QString SourceText::text(qsizetype first, qsizetype end) const {
    QString out;
    // An `end` beyond the last line is cut off. With the lines "a" and "b" and no final break,
    // text(0, 1) gives "a" with CR LF, while text(0, 2) ends in a bare "b".
    for (qsizetype i = first; i < end && i < m_lines.size(); ++i) {
        out += m_lines[i];
        if (i + 1 < m_lines.size() || m_finalBreak) out += QStringLiteral("\r\n");
    }
    return out;
}

}  // namespace mklib
