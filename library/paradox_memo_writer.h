#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

namespace library {

// Builds the memo file (.MB) of a table being written: blobs up to 2 KiB
// share sub-allocated blocks, longer ones get blocks of their own.
class ParadoxMemoWriter {
public:
    // Where a stored blob lies, for its record's tail.
    struct Placement {
        quint32 pointer = 0;
        quint16 mod = 0;
    };

    ParadoxMemoWriter();

    // Stores a value too long for its record. Throws Error when the value or
    // the file would exceed what the format can address.
    Placement add(QByteArrayView value);

    // The finished file, encrypted when `key` is not 0.
    QByteArray finish(quint32 key) const;

private:
    quint16 nextMod();
    qint64 appendBlocks(qint64 count);

    struct SharedBlock {
        qint64 offset = 0;
        int nextParagraph = 0;
    };

    QByteArray m_file;
    QList<SharedBlock> m_shared;
    int m_nextEntry = -1;
    quint16 m_lastMod = 0;
};

}  // namespace library
