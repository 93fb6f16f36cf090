#pragma once

#include <QtGlobal>
#include <functional>

namespace library {

// Large reads of the content table split into parts that run side by side:
// reading a file from the page cache and decrypting it are each bound by one
// core, and the reader waits for both before it can show anything.

// How many parts a job over `bytes` is worth: one per `bytesPerPart` (a few
// megabytes for a read in one run), so that a small table never pays for a
// thread, and no more than the processors.
constexpr qint64 kBytesPerPart = 4 * 1024 * 1024;
// For work that hops over the table (one field of every record), where the
// waits for memory, not the bytes moved, set the pace.
constexpr qint64 kScatteredBytesPerPart = 512 * 1024;
int workPartsFor(qint64 bytes, qint64 bytesPerPart = kBytesPerPart);

// Runs work(part) for every part in 0 .. parts - 1, the first on the calling
// thread and each other on a thread of its own (threads kept for the next
// job a while), and returns when all have ended. An exception thrown by a part is rethrown here,
// the one of the lowest part when several throw.
void runWorkParts(int parts, const std::function<void(int part)>& work);

// As runWorkParts, for more pieces than threads: work(piece, thread) runs
// once for every piece in 0 .. pieces - 1, on `threads` threads (the calling
// one among them, numbered 0) that each take the next piece not yet taken
// when done with one, so that the pieces are shared out by how fast each
// thread goes. A thread runs one piece at a time: what it keeps by its
// number is its own. Pieces are taken in ascending order.
void runWorkPieces(int pieces, int threads, const std::function<void(int piece, int thread)>& work);

}  // namespace library
