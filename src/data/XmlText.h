#pragma once
// Which characters an XML 1.0 document can hold, as text or as a character reference.
#include <QString>

namespace tavo::xmltext {

// Tab, line feed, carriage return, and everything from U+0020 but the surrogates, U+FFFE and U+FFFF.
constexpr bool isXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c < 0xD800)
        return true;
    if (c < 0xE000)
        return false;
    if (c < 0x10000)
        return c != 0xFFFE && c != 0xFFFF;
    return c <= 0x10FFFF;
}

// The text without what no XML document can hold (control characters, lone surrogates), so that
// what is typed or pasted is what can be stored. Returns the same string when nothing goes.
QString withoutNonXmlChars(const QString &text);

// Truncates to at most `width` UTF-16 units without splitting a surrogate pair.
void truncateText(QString &text, qsizetype width);

} // namespace tavo::xmltext
