// A memo file and one record's blob tail. The same file read plain and read
// encrypted (after encrypting it with the input's key) gives the same blob or
// the same refusal, on every decryption code path; a blob that is found has
// the length the record asked for; a file that shrinks after the open is an
// Error naming it.
//
// Input: u32 key, u32 pointer, u32 length, u16 mod, u8 flags (bit 0: cut the
// file after the open), u16 the length to cut it to in 256-byte units, then
// the memo file (plain), cut to whole 256-byte chunks.

#include <QFile>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "library/error.h"
#include "library/paradox_crypto.h"
#include "library/paradox_file.h"
#include "library/paradox_memo_file.h"

using namespace library;

namespace {

struct Outcome {
    bool usable = false;
    std::optional<QByteArray> blob;
    bool readError = false;

    bool operator==(const Outcome&) const = default;
};

Outcome readBlob(const QString& path, quint32 key, quint32 pointer, quint32 length, quint16 mod,
                 bool cut, qint64 cutTo) {
    ParadoxFile file;
    fuzz::check(file.open(QFile::encodeName(path), path), "the memo file opens");
    const ParadoxMemoFile memo(std::move(file), key);
    Outcome outcome;
    outcome.usable = memo.problem().isEmpty();
    if (cut) QFile::resize(path, cutTo);
    QString why;
    bool modMismatch = false;
    try {
        outcome.blob = memo.read(pointer, length, mod, &why, &modMismatch);
    } catch (const Error& error) {
        fuzz::check(error.text().contains(path), "a read error names the file",
                    error.text().toUtf8());
        outcome.readError = true;
    }
    if (outcome.blob)
        fuzz::check(outcome.blob->size() == qsizetype(length), "a blob has the record's length");
    else if (!outcome.readError)
        fuzz::check(!why.isEmpty(), "a refused blob says why");
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader input(data, size);
    quint32 key = input.u32();
    const quint32 pointer = input.u32();
    const quint32 length = input.u32();
    const quint16 mod = input.u16();
    const bool cut = input.u8() & 1;
    const qint64 cutTo = qint64(input.u16()) * 256;
    QByteArray plain = input.rest().toByteArray();
    plain.truncate(plain.size() / ParadoxCrypto::kChunk * ParadoxCrypto::kChunk);
    // Only the key's low half drives the cipher; a key of 0 means no
    // encryption, so another stands in.
    if ((key & 0xFFFF) == 0) key |= 0x4D51;
    QByteArray encrypted(plain.size(), Qt::Uninitialized);
    ParadoxCrypto(key).encryptMemo(plain.constData(), encrypted.data(), plain.size());

    const QString plainPath = fuzz::scratchFolder() + QStringLiteral("/plain.mb");
    const QString encryptedPath = fuzz::scratchFolder() + QStringLiteral("/encrypted.mb");
    fuzz::writeFile(plainPath, plain);
    const Outcome expected = readBlob(plainPath, 0, pointer, length, mod, cut, cutTo);
    for (const auto path : {ParadoxCrypto::CodePath::Portable, ParadoxCrypto::CodePath::Avx2,
                            ParadoxCrypto::CodePath::Vbmi}) {
        if (!ParadoxCrypto::setCodePath(path)) continue;
        fuzz::writeFile(encryptedPath, encrypted);
        fuzz::check(readBlob(encryptedPath, key, pointer, length, mod, cut, cutTo) == expected,
                    "the encrypted file reads as the plain one");
    }
    ParadoxCrypto::setCodePath(ParadoxCrypto::CodePath::Best);
    return 0;
}
