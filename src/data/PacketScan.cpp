/*
 * Walks raw packet bytes with offsets and memchr, building no tree and changing no byte. The UTF-8
 * check and the declaration check look at encoding alone; the others follow just enough markup to
 * find tag ends, stepping over quoted values where a '>' may hide. HeadScan is the one scanner
 * with state: it stops when the bytes run out and goes on from the same construct when called with
 * more. The rest take a complete range and answer in one pass.
 */
#include "PacketScan.h"

#include "XmlText.h"

#include <QByteArray>

#include <cstring>

namespace tavo::scan {

qsizetype firstBadUtf8(const char *data, qsizetype size, bool &notXml)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    notXml = false;
    while (i < size) {
        // ASCII runs, eight bytes at a time
        while (size - i >= 8) {
            quint64 w;
            std::memcpy(&w, s + i, 8);
            // A set high bit in one of the eight bytes means a non-ASCII byte; the code below then
            // steps to it one byte at a time.
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i == size)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 on lie
        // past U+10FFFF, so they fall to the last branch with stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the data is reported at its lead byte, and the loop
        // below can't read past the end.
        if (size - i < len)
            return i;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The least code point that needs this length: E0 80 80 decodes to 0, below 0x800, and is
        // refused as overlong.
        const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        if (!xmltext::isXmlChar(cp)) {
            notXml = true;
            return i;
        }
        i += len;
    }
    return -1;
}

bool declaresUtf8(const char *p, qsizetype n)
{
    // The declaration must start at the first byte, so a byte order mark has to be skipped by the
    // caller. Only the first 1024 bytes are searched, and without a "?>" in them all of these
    // count as the declaration.
    const QByteArrayView text(p, qMin<qsizetype>(n, 1024));
    if (!text.startsWith("<?xml"))
        return false;
    const qsizetype close = text.indexOf("?>");
    const QByteArrayView decl = text.first(close < 0 ? text.size() : close);
    qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return false;
    // Past the eight letters of "encoding"; blanks may stand on both sides of the '=', and either
    // quote may open the value.
    at += 8;
    while (at < decl.size() && isBlank(decl[at]))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return false;
    ++at;
    while (at < decl.size() && isBlank(decl[at]))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return false;
    const char quote = decl[at++];
    const qsizetype end = decl.indexOf(quote, at);
    if (end < 0)
        return false;
    const QByteArray name = decl.sliced(at, end - at).toByteArray().trimmed().toLower();
    return name == "utf-8" || name == "utf8";
}

namespace {

inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// ASCII letter case is ignored, so "RowData" matches "ROWDATA"; other bytes must be equal.
bool nameIs(const char *name, qsizetype length, const char *expected)
{
    const qsizetype n = qsizetype(std::strlen(expected));
    if (length != n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (asciiUpper(name[i]) != asciiUpper(expected[i]))
            return false;
    return true;
}

// Where `what` next starts in p[from, n), or -1.
qsizetype find(const char *p, qsizetype n, qsizetype from, const char *what)
{
    const qsizetype at = QByteArrayView(p + from, n - from).indexOf(what);
    return at < 0 ? -1 : from + at;
}

} // namespace

// m_pos moves only past finished constructs. On More it stays at the '<' of the unfinished one,
// which is read again from its start with the next bytes, so no half-read tag has to be
// remembered. Names are kept as offsets because the buffer may move between calls.
Found HeadScan::scan(const char *p, qsizetype n)
{
    for (;;) {
        qsizetype i = m_pos;
        const void *lt = i < n ? std::memchr(p + i, '<', size_t(n - i)) : nullptr;
        if (!lt) {
            m_pos = n;
            return Found::More;
        }
        i = m_pos = static_cast<const char *>(lt) - p;
        // Four bytes are enough to tell a comment from another "<!"; the comparison below reads
        // that many.
        if (n - i < 4)
            return Found::More;
        const char c = p[i + 1];
        if (c == '?') {
            const qsizetype e = find(p, n, i + 2, "?>");
            if (e < 0)
                return Found::More;
            m_pos = e + 2;
            continue;
        }
        if (c == '!') {
            if (std::memcmp(p + i, "<!--", 4) != 0)
                return Found::No;
            const qsizetype e = find(p, n, i + 4, "-->");
            if (e < 0)
                return Found::More;
            m_pos = e + 3;
            continue;
        }
        if (c == '/') {
            qsizetype j = i + 2;
            while (j < n && isNameByte(p[j]))
                ++j;
            while (j < n && isBlank(p[j]))
                ++j;
            if (j == n)
                return Found::More;
            if (m_open.isEmpty() || p[j] != '>')
                return Found::No;
            const auto [at, length] = m_open.back();
            // j has passed the blanks after the name, so "</DATA >" needs the trim. The name must
            // equal the start tag's byte for byte, letter case included.
            const QByteArrayView name = QByteArrayView(p + i + 2, j - i - 2).trimmed();
            if (name != QByteArrayView(p + at, length))
                return Found::No;
            m_open.pop_back();
            m_pos = j + 1;
            continue;
        }
        if (!isNameStart(c))
            return Found::No;
        const qsizetype name = i + 1;
        qsizetype j = name;
        while (j < n && isNameByte(p[j]))
            ++j;
        const qsizetype length = j - name;
        // The tag's end, quoted values stepped over.
        for (;;) {
            while (j < n && p[j] != '>' && p[j] != '"' && p[j] != '\'')
                ++j;
            // The closing '>' may lie in bytes still to come, so neither m_open nor m_pos has
            // changed yet.
            if (j == n)
                return Found::More;
            if (p[j] == '>')
                break;
            const void *q = std::memchr(p + j + 1, p[j], size_t(n - j - 1));
            if (!q)
                return Found::More;
            j = static_cast<const char *>(q) - p + 1;
        }
        const bool empty = p[j - 1] == '/';
        // One open element means this is a child of the root; a ROWDATA nested deeper is treated
        // as an ordinary element.
        if (m_open.size() == 1 && nameIs(p + name, length, "ROWDATA")) {
            if (empty)
                return Found::No;
            m_shape.end = j + 1;
            m_shape.root = m_open[0].first;
            m_shape.rootLength = m_open[0].second;
            m_shape.rowdata = name;
            m_shape.rowdataLength = length;
            return Found::Yes;
        }
        // An empty element closes itself: it has no end tag that would take its name off m_open
        // again.
        if (!empty)
            m_open.append({name, length});
        m_pos = j + 1;
    }
}

qsizetype lastEmptyTagEnd(const char *p, qsizetype n, qsizetype from)
{
    // Backwards, so the first hit is the last one. The lower bound of 1 keeps p[i - 1] in range;
    // for "<R/><R" the result is 4, which leaves the unfinished "<R" for the next piece.
    for (qsizetype i = n - 1; i >= qMax<qsizetype>(from, 1); --i)
        if (p[i] == '>' && p[i - 1] == '/')
            return i + 1;
    return 0;
}

bool hasDoctype(const char *p, qsizetype n)
{
    // Starts at 1 and stops before the last byte, so both neighbours of the '!' can be read.
    for (qsizetype i = 1; i + 1 < n;) {
        const void *bang = std::memchr(p + i, '!', size_t(n - 1 - i));
        if (!bang)
            return false;
        i = static_cast<const char *>(bang) - p;
        if (p[i - 1] == '<' && p[i + 1] == 'D')
            return true;
        ++i;
    }
    return false;
}

Census census(const char *p, qsizetype n, int maxDepth)
{
    Census c;
    qsizetype depth = 0;
    // Just past `what` from `from` on, or n when the bytes end first.
    auto past = [&](qsizetype from, const char *what) {
        const qsizetype at = find(p, n, qMin(from, n), what);
        return at < 0 ? n : at + qsizetype(std::strlen(what));
    };
    // Just past the '>' that ends a tag begun before `from`, quoted values stepped over; counts
    // the '=' outside them.
    auto tagEnd = [&](qsizetype j, qsizetype *equals) {
        while (j < n) {
            const char ch = p[j];
            if (ch == '>')
                return j + 1;
            if (ch == '"' || ch == '\'') {
                const void *q = j + 1 < n ? std::memchr(p + j + 1, ch, size_t(n - j - 1)) : nullptr;
                // An unclosed quote takes in the rest of the bytes, which ends the census.
                if (!q)
                    return n;
                j = static_cast<const char *>(q) - p + 1;
                continue;
            }
            if (ch == '=' && equals)
                ++*equals;
            ++j;
        }
        return n;
    };
    for (qsizetype i = 0; i < n;) {
        const void *lt = std::memchr(p + i, '<', size_t(n - i));
        if (!lt)
            break;
        i = static_cast<const char *>(lt) - p;
        if (i + 1 >= n)
            break;
        const char next = p[i + 1];
        if (next == '?') {
            i = past(i + 2, "?>");
        } else if (next == '!') {
            // The length is tested before each memcmp, which would otherwise read past a range cut
            // off inside "<!".
            if (n - i >= 4 && std::memcmp(p + i, "<!--", 4) == 0)
                i = past(i + 4, "-->");
            else if (n - i >= 9 && std::memcmp(p + i, "<![CDATA[", 9) == 0)
                i = past(i + 9, "]]>");
            else
                i = tagEnd(i + 2, nullptr);
        } else if (next == '/') {
            // Stray end tags can't push the depth below zero, where they would hide real nesting
            // later on.
            if (depth > 0)
                --depth;
            i = tagEnd(i + 2, nullptr);
        } else if (isNameStart(next)) {
            ++c.elements;
            // Counting stops at the first element too deep, itself included: with maxDepth 2,
            // "<a><b><c>" gives elements 3 and tooDeep 6.
            if (depth + 1 > maxDepth) {
                c.tooDeep = i;
                return c;
            }
            // Attributes are counted by their '=' signs outside quotes, so <R a="1=2" b="3"/> adds
            // 2.
            const qsizetype end = tagEnd(i + 2, &c.attributes);
            // When the tag reaches the end of the bytes nothing follows it, so the depth no longer
            // matters.
            if (end == n || p[end - 2] != '/')
                ++depth;
            i = end;
        } else {
            ++i;
        }
    }
    return c;
}

bool isTail(const char *p, qsizetype n, QByteArrayView rowdata, QByteArrayView root)
{
    qsizetype i = 0;
    auto blanks = [&] {
        while (i < n && isBlank(p[i]))
            ++i;
    };
    auto endTag = [&](QByteArrayView name) {
        // The 3 stands for "</" and ">", so the name and the bytes around it are in range before
        // they are compared.
        if (n - i < name.size() + 3 || p[i] != '<' || p[i + 1] != '/' || QByteArrayView(p + i + 2, name.size()) != name)
            return false;
        i += 2 + name.size();
        blanks();
        if (i == n || p[i] != '>')
            return false;
        ++i;
        return true;
    };
    blanks();
    if (!endTag(rowdata))
        return false;
    blanks();
    if (!endTag(root))
        return false;
    blanks();
    // Anything else after the root's end tag, even a comment, makes the answer false.
    return i == n;
}

} // namespace tavo::scan
