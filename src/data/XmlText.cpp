/*
 * Works in UTF-16 units, where a character may take two, so both the filter and the length cut
 * keep a surrogate pair whole or drop it whole.
 */
#include "XmlText.h"

namespace tavo::xmltext {

namespace {

// Length of the XML character at `i` (1 or 2 units), 0 when it is not one.
qsizetype xmlCharAt(const QString &text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (QChar::isHighSurrogate(u)) {
        if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            return 2;
        return 0;
    }
    if (QChar::isLowSurrogate(u))
        return 0;
    return isXmlChar(u) ? 1 : 0;
}

} // namespace

QString withoutNonXmlChars(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    qsizetype len = 0;
    while (i < n && (len = xmlCharAt(text, i)) != 0)
        i += len;
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    out.append(QStringView(text).left(i));
    while (i < n) {
        len = xmlCharAt(text, i);
        if (len)
            out.append(QStringView(text).mid(i, len));
        // A rejected unit is skipped alone: when a lone high surrogate stands before "A", only the
        // surrogate goes and "A" is judged next.
        i += len ? len : 1;
    }
    return out;
}

void truncateText(QString &text, qsizetype width)
{
    if (text.size() <= width)
        return;
    // With "ab" plus a pair and width 3, unit 2 is the high half, so the cut falls back to 2.
    if (width > 0 && QChar::isHighSurrogate(text.at(width - 1).unicode()))
        --width;
    text.truncate(width);
}

} // namespace tavo::xmltext
