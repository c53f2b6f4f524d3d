#pragma once
// Which names a packet may give its fields and attributes: what we can write back as XML names.
#include <QString>

namespace tavo {

// Letters, digits, '_', '-', '.', and the Latin-1 letters, not starting with a digit, '-' or '.';
// at most one ':' between two such parts, as readers that know namespaces require.
bool IsValidPacketName(const QString &name);

} // namespace tavo
