#include "PacketName.h"

namespace tavo {

namespace {

// Names we write back as XML names (field names become ROW attributes): letters, digits, '_', '-', '.',
// and the Latin-1 letters, all in cp1252, not starting with a digit, '-' or '.'; at most one ':'
// between two such parts, as readers that know namespaces require.
bool isValidNamePart(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
                            || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
        if (!letter && !(other && i > 0))
            return false;
    }
    return true;
}

} // namespace

bool IsValidPacketName(const QString &name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return isValidNamePart(name);
    return isValidNamePart(QStringView(name).first(colon)) && isValidNamePart(QStringView(name).sliced(colon + 1));
}

} // namespace tavo
