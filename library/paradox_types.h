#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace library {

// Field type codes as a table header stores them.
enum class ParadoxType : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// One field of a table. `length` is the descriptor's size byte: the bytes the
// field takes in a record, except for BCD, where it is the number of decimals
// (a BCD field always takes 17 bytes). For blob types it is the in-record
// leader plus the 10-byte tail.
struct ParadoxFieldSpec {
    QByteArray name;
    ParadoxType type = ParadoxType::Alpha;
    int length = 0;
};

// One value as read from a record: the raw bytes (Alpha without its trailing
// NULs, blobs as stored, everything else exactly as in the record) and
// whether the field is blank.
struct ParadoxValue {
    QByteArray bytes;
    bool isNull = true;
};

inline bool isParadoxBlobType(ParadoxType type) {
    switch (type) {
        case ParadoxType::Memo:
        case ParadoxType::Blob:
        case ParadoxType::FmtMemo:
        case ParadoxType::Ole:
        case ParadoxType::Graphic:
            return true;
        default:
            return false;
    }
}

// Field names compare ignoring ASCII case only: a wider folding would make
// distinct double-byte names equal.
inline bool paradoxNamesEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The bytes a field takes in a record.
inline int paradoxFieldWidth(const ParadoxFieldSpec& field) {
    return field.type == ParadoxType::Bcd ? 17 : field.length;
}

// The size byte a field of a fixed-size type must carry; 0 for the types
// whose size varies.
int paradoxFixedSize(ParadoxType type);

// Why a field descriptor (type code, size byte) cannot be, or an empty text.
QString paradoxDescriptorProblem(int code, int size);

}  // namespace library
