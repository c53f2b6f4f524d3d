#pragma once
// What every input of the packet reader must satisfy: it is refused with the packet's own error,
// or it reads into a packet that we write as well-formed XML and read back with the same content,
// also after a value was edited through a record set as the sheet edits it.
#include <QByteArray>
#include <QString>

namespace tavo::fuzz {

// Empty when the input passes; otherwise what broke. PiecewiseFault is part of it.
QString PacketRoundTripFault(const QByteArray &input);

// The piece sizes PiecewiseFault reads an input in: one byte (the rows read a byte at a time, a
// cut after each), a few rows a piece, and more than any input.
inline constexpr qsizetype kPieceSizes[] = {1, 64, 1 << 20};

// Empty when the reader of files, which reads the rows in pieces, and the whole reader agree on the
// input at every piece size: the same packet, or the same error. `inPieces`, when given, is the
// number of sizes at which the rows were read in pieces rather than from the whole input.
QString PiecewiseFault(const QByteArray &input, int *inPieces = nullptr);

} // namespace tavo::fuzz
