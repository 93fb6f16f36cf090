// A Paradox table and its memo file from one input. Every value ends in
// bytes or an Error naming the table; each decryption code path reads the
// same; what the memo file holds never decides whether the table opens; and
// a memo file that shrinks after the open is an Error, not a crash.
//
// Input: u8 flags (bit 0: cut the memo file after the open), u16 the length
// to cut it to in 256-byte units, u32 the .DB length, the .DB, the .MB (none
// when empty).

#include <QFile>

#include "fuzz/fuzz_support.h"
#include "library/error.h"
#include "library/paradox_crypto.h"
#include "library/paradox_table.h"

using namespace library;

namespace {

struct Files {
    QString db;
    QString mb;
    bool cutMemo = false;
    qint64 cutTo = 0;
};

// Everything a reader gets from the table: the open's error, or each
// value's bytes or error, in one list.
QStringList readEverything(const Files& files) {
    QStringList outcome;
    try {
        const ParadoxTable table(QFile::encodeName(files.db), files.db);
        if (files.cutMemo && QFile::exists(files.mb)) QFile::resize(files.mb, files.cutTo);
        outcome.append(QString::number(table.recordCount()));
        const int fields = int(table.fields().size());
        // Per field: every value one after another, or the first value's error.
        QList<QByteArray> joined(fields);
        QStringList firstError(fields);
        for (int r = 0; r < table.recordCount(); ++r) {
            for (int f = 0; f < fields; ++f) {
                try {
                    const ParadoxValue value = table.value(r, f);
                    outcome.append(value.isNull ? QStringLiteral("null")
                                                : QString::fromLatin1(value.bytes.toHex()));
                    joined[f] += value.isNull ? QByteArray() : value.bytes;
                } catch (const Error& error) {
                    fuzz::check(error.text().contains(files.db) || error.text().contains(files.mb),
                                "a value's error names the table or its memo file",
                                error.text().toUtf8());
                    outcome.append(error.text());
                    if (firstError[f].isNull()) firstError[f] = error.text();
                }
            }
        }
        // A column read in one pass holds what the values hold, or fails as
        // the first of them fails.
        for (int f = 0; f < fields; ++f) {
            if (!isParadoxBlobType(table.fields()[f].type) &&
                table.fields()[f].type != ParadoxType::Alpha)
                continue;
            try {
                const ParadoxTable::Column column = table.column(f);
                fuzz::check(firstError[f].isNull() && column.bytes() == joined[f],
                            "a column holds its values", firstError[f].toUtf8());
            } catch (const Error& error) {
                fuzz::check(error.text() == firstError[f],
                            "a column fails as its first failing value", error.text().toUtf8());
            }
            // Seen without being kept, the values are the same, or fail the same.
            QList<QByteArray> seen(table.recordCount());
            try {
                table.visitColumn(
                    f, [&](int r, QByteArrayView value) { seen[r] = value.toByteArray(); });
                fuzz::check(firstError[f].isNull() && seen.join() == joined[f],
                            "a visit sees the values", firstError[f].toUtf8());
            } catch (const Error& error) {
                fuzz::check(error.text() == firstError[f],
                            "a visit fails as its first failing value", error.text().toUtf8());
            }
        }
    } catch (const Error& error) {
        fuzz::check(error.text().contains(files.db), "an open error names the table",
                    error.text().toUtf8());
        outcome.append(QStringLiteral("open: ") + error.text());
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader input(data, size);
    const quint8 flags = input.u8();
    Files files;
    files.cutMemo = flags & 1;
    files.cutTo = qint64(input.u16()) * 256;
    const QByteArrayView db = input.take(input.u32());
    const QByteArrayView mb = input.rest();
    files.db = fuzz::scratchFolder() + QStringLiteral("/T.DB");
    files.mb = fuzz::scratchFolder() + QStringLiteral("/T.MB");

    const auto writeBoth = [&](QByteArrayView memo) {
        fuzz::writeFile(files.db, db);
        if (memo.isEmpty())
            QFile::remove(files.mb);
        else
            fuzz::writeFile(files.mb, memo);
    };

    writeBoth(mb);
    ParadoxCrypto::setCodePath(ParadoxCrypto::CodePath::Portable);
    const QStringList portable = readEverything(files);
    for (const auto path : {ParadoxCrypto::CodePath::Avx2, ParadoxCrypto::CodePath::Vbmi}) {
        if (!ParadoxCrypto::setCodePath(path)) continue;
        writeBoth(mb);
        fuzz::check(readEverything(files) == portable,
                    "every decryption code path reads what the portable one reads");
    }
    ParadoxCrypto::setCodePath(ParadoxCrypto::CodePath::Best);

    // Whether the table opens depends on the .DB alone (and on a memo file
    // being there): the input's memo file opens it exactly when an empty,
    // sound one does.
    if (!mb.isEmpty() && !files.cutMemo) {
        QByteArray sound(4096, '\0');
        sound[1] = 1;
        sound[0x0C] = 0x10;
        sound[0x0E] = 0x10;
        sound[0x10] = 0x10;
        sound[0x11] = 0x40;
        sound[0x14] = 0x08;
        writeBoth(sound);
        const QStringList withSound = readEverything(files);
        const bool opened = !portable.first().startsWith(QStringLiteral("open: "));
        fuzz::check(opened == !withSound.first().startsWith(QStringLiteral("open: ")),
                    "the memo file's contents do not decide whether the table opens",
                    (portable.first() + QStringLiteral(" / ") + withSound.first()).toUtf8());
    }
    return 0;
}
