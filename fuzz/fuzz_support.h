#pragma once

// Helpers shared by the fuzz targets: taking fields off the front of an
// input, a scratch folder of the process, a failure that libFuzzer reports
// with the input that caused it, plain reference matchers, and the code
// paths an input is tried on.

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "library/gbk.h"
#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/paradox_crypto.h"
#include "library/paradox_writer.h"
#include "search/code_path.h"

namespace fuzz {

// Fields read off the front of an input; past its end they read as zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size)) {}

    quint8 u8() {
        const QByteArrayView byte = take(1);
        return byte.isEmpty() ? 0 : quint8(byte[0]);
    }
    quint16 u16() { return quint16(u8() | (u8() << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    QByteArrayView take(qsizetype n) {
        const qsizetype count = qBound<qsizetype>(0, n, m_bytes.size() - m_pos);
        const QByteArrayView part = m_bytes.sliced(m_pos, count);
        m_pos += count;
        return part;
    }
    QByteArrayView rest() { return take(m_bytes.size() - m_pos); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// A property that does not hold: print it and abort, so that libFuzzer
// keeps the input.
[[noreturn]] inline void fail(const char* what, const QByteArray& detail = {}) {
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.constData());
    std::abort();
}

inline void check(bool holds, const char* what, const QByteArray& detail = {}) {
    if (!holds) fail(what, detail);
}

// A folder of this process for the files a target writes, made once.
inline const QString& scratchFolder() {
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/qm-fuzz-") +
                             QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(path);
        std::atexit([] { QDir(scratchFolder()).removeRecursively(); });
        return path;
    }();
    return folder;
}

inline void writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(bytes.data(), bytes.size()) == bytes.size(),
          "scratch file written");
}

// A program folder in the scratch folder whose content table (Title,
// filepath, file, memo) holds `records`, written again on every call; the
// database folder of it to search.
inline library::LibraryPath writeContentTable(const QList<QList<QByteArray>>& records,
                                              const QByteArray& password, int memoSize) {
    const QString root = scratchFolder() + QStringLiteral("/library");
    const QString database =
        root + QLatin1Char('/') + QString::fromUtf8("\xE5\x85\x89\xE7\x9B\x98SJK");
    QDir().mkpath(database);
    library::ParadoxWriteOptions options;
    options.password = password;
    library::writeParadoxTable(database + QStringLiteral("/TOC1.DB"),
                               {{"Title", library::ParadoxType::Alpha, 255},
                                {"filepath", library::ParadoxType::Alpha, 255},
                                {"file", library::ParadoxType::Memo, 60},
                                {"memo", library::ParadoxType::Memo, memoSize}},
                               records, options);
    return library::LibraryPath(QFile::encodeName(root) + '/', library::names::kDatabaseFolder);
}

// The characters of GBK text as the program walks them, one view each.
inline QList<QByteArrayView> gbkChars(QByteArrayView text) {
    QList<QByteArrayView> chars;
    for (qsizetype p = 0; p < text.size(); p += library::Gbk::charLength(text, p))
        chars.append(text.sliced(p, library::Gbk::charLength(text, p)));
    return chars;
}

// LIKE by trying every way: '%' any run of characters, '_' one character,
// everything else itself; characters as GBK walks them.
inline bool referenceLike(QByteArrayView text, QByteArrayView pattern) {
    const QList<QByteArrayView> t = gbkChars(text);
    const QList<QByteArrayView> q = gbkChars(pattern);
    // match[i][j]: the first i pattern characters match the first j text
    // characters.
    std::vector<std::vector<char>> match(size_t(q.size() + 1),
                                         std::vector<char>(size_t(t.size() + 1), 0));
    match[0][0] = 1;
    for (qsizetype i = 1; i <= q.size(); ++i) {
        const QByteArrayView c = q[i - 1];
        for (qsizetype j = 0; j <= t.size(); ++j) {
            bool m = false;
            if (c == "%")
                m = match[i - 1][j] || (j > 0 && match[i][j - 1]);
            else if (j > 0 && (c == "_" || c == t[j - 1]))
                m = match[i - 1][j - 1];
            match[i][j] = m;
        }
    }
    return match[q.size()][t.size()];
}

// Whether `text` holds `part` as whole characters: beginning and ending
// where characters of `text` begin and end, each place tried.
inline bool referenceContains(QByteArrayView text, QByteArrayView part) {
    std::vector<char> boundary(size_t(text.size() + 1), 0);
    for (qsizetype p = 0; p < text.size(); p += library::Gbk::charLength(text, p))
        boundary[size_t(p)] = 1;
    boundary[size_t(text.size())] = 1;
    for (qsizetype p = 0; p + part.size() <= text.size(); ++p) {
        if (boundary[size_t(p)] && boundary[size_t(p + part.size())] &&
            text.sliced(p, part.size()) == part)
            return true;
    }
    return false;
}

// The input of a search target: a flags byte (bit 0: every byte drawn from
// the bytes that trouble GBK matching; bit 1: the table encrypted; the rest
// for the target), a length byte, up to three search texts in that many
// bytes, and up to 64 lines, one per record, in the rest.
struct SearchInput {
    SearchInput(const uint8_t* data, size_t size) {
        Reader input(data, size);
        flags = input.u8();
        const bool mapped = flags & 1;
        password = flags & 2 ? QByteArrayLiteral("fz") : QByteArray();
        texts = fields(input.take(input.u8()), mapped, 3);
        lines = fields(input.rest(), mapped, 64);
    }

    quint8 flags = 0;
    QByteArray password;
    QList<QByteArray> texts;
    QList<QByteArray> lines;

private:
    static QList<QByteArray> fields(QByteArrayView bytes, bool mapped, int most) {
        // Lead bytes, trail bytes that look like '\\' or ASCII, the LIKE
        // wildcards, NUL and the ends of the GBK ranges.
        static constexpr char kAlphabet[16] = {'\x81', '\xD0', '\xCE', '\xB5', '\xC4', 'a',
                                               '\\',   '\xFF', '_',    '%',    '\0',   '\x40',
                                               '\x7F', '\x80', 'y',    '\xFE'};
        QList<QByteArray> out = bytes.toByteArray().split('\n').mid(0, most);
        if (mapped) {
            for (QByteArray& field : out)
                for (char& c : field) c = kAlphabet[uchar(c) & 15];
        }
        return out;
    }
};

// Runs `run` once on each code path of the processor's vector code: the
// portable one, as on a processor without AVX2, and the fastest there is
// (the same again where the processor has no vector code). The searches and
// the table's decryption are switched together; `run` makes its search
// afresh, so the table is read again on the path.
template <typename Run>
void onEachCodePath(Run run) {
    using Crypto = library::ParadoxCrypto;
    for (const bool portable : {true, false}) {
        search::CodePath::set(portable ? search::CodePath::Path::Portable
                                       : search::CodePath::Path::Best);
        Crypto::setCodePath(portable ? Crypto::CodePath::Portable : Crypto::CodePath::Best);
        run(portable ? "portable" : "fastest");
    }
}

}  // namespace fuzz
