#pragma once
// What every input of the packet reader must satisfy: it is refused with the packet's own error,
// or it reads into a packet that we write as well-formed XML and read back with the same content,
// also after a value was edited through a record set as the sheet edits it.
#include <QByteArray>
#include <QString>

namespace tavo::fuzz {

// Empty when the input passes; otherwise what broke.
QString PacketRoundTripFault(const QByteArray &input);

} // namespace tavo::fuzz
