#pragma once

// Helpers shared by the Paradox tests: files as bytes, little-endian patches
// and a reader that touches every value of a table.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

#include "library/error.h"
#include "library/paradox_table.h"
#include "library/paradox_types.h"

namespace paradox_fixture {

// The content table's fields as the product's tables have them, and the
// password the query tests register.
inline const QByteArray kContentPassword = QByteArrayLiteral("qzx");
inline const QList<library::ParadoxFieldSpec> kContentFields{
    {"Title", library::ParadoxType::Alpha, 255},
    {"filepath", library::ParadoxType::Alpha, 255},
    {"file", library::ParadoxType::Memo, 60},
    {"memo", library::ParadoxType::Memo, 250}};

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline quint16 u16(const QByteArray& b, qsizetype at) {
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

inline quint32 u32(const QByteArray& b, qsizetype at) {
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

inline void putU16(QByteArray& b, qsizetype at, quint32 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

inline void putU32(QByteArray& b, qsizetype at, quint32 v) {
    putU16(b, at, v & 0xFFFF);
    putU16(b, at + 2, v >> 16);
}

// Opens the table and reads every value, as a full scan would.
inline void readEverything(const QString& path) {
    const library::ParadoxTable table(QFile::encodeName(path), path);
    for (int r = 0; r < table.recordCount(); ++r) {
        for (int f = 0; f < table.fields().size(); ++f) table.value(r, f);
    }
}

// The text of the Error that `step` throws; a null QString when it throws none.
inline QString errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const library::Error& error) {
        return error.text().isNull() ? QStringLiteral("") : error.text();
    }
    return {};
}

// Deterministic bytes for test values; `avoidNul` keeps every byte non-zero.
inline QByteArray patternBytes(qsizetype size, quint32 rngState, bool avoidNul = false) {
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = rngState * 2654435761u + 12345u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        char c = char(x >> 24);
        if (avoidNul && c == '\0') c = 'x';
        out[i] = c;
    }
    return out;
}

}  // namespace paradox_fixture
