#include "Cp1252.h"

#include <cstring>

namespace tavo::cp1252 {

namespace {

// 0x80..0x9F; the five bytes Windows leaves unassigned read as the C1 code point of the same number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline bool isC1Byte(unsigned char b) { return static_cast<unsigned char>(b - 0x80) < 0x20; }

// True when some byte of the 8 is in 0x80..0x9F: high bit set and bits 6,5 clear.
inline bool wordHasC1(quint64 w)
{
    const quint64 high = w & 0x8080808080808080ULL;
    if (!high)
        return false;
    // bit 7 set, bit 6 clear, bit 5 clear  <=>  byte & 0xE0 == 0x80
    const quint64 b6 = (w << 1) & 0x8080808080808080ULL;
    const quint64 b5 = (w << 2) & 0x8080808080808080ULL;
    return (high & ~b6 & ~b5) != 0;
}

} // namespace

char16_t decodeByte(unsigned char b)
{
    return isC1Byte(b) ? kHigh[b - 0x80] : char16_t(b);
}

unsigned char encodeUnit(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    switch (u) {
    case 0x0081: return 0x81;
    case 0x008D: return 0x8D;
    case 0x008F: return 0x8F;
    case 0x0090: return 0x90;
    case 0x009D: return 0x9D;
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return '?';
    }
}

QString decode(const char *data, qsizetype size)
{
    // Latin-1 agrees with cp1252 everywhere but 0x80..0x9F, and Qt's Latin-1 decoder is vectorised:
    // decode that way and mend the few bytes of that range afterwards.
    QString out = QString::fromLatin1(data, size);
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    char16_t *dst = nullptr;
    while (i < size) {
        if (i + 8 <= size) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if (!wordHasC1(w)) {
                i += 8;
                continue;
            }
        }
        const qsizetype stop = qMin(size, i + 8);
        for (; i < stop; ++i) {
            if (isC1Byte(p[i])) {
                if (!dst)
                    dst = reinterpret_cast<char16_t *>(out.data());
                dst[i] = kHigh[p[i] - 0x80];
            }
        }
    }
    return out;
}

qsizetype encodeTo(char *out, const QChar *text, qsizetype size)
{
    char *o = out;
    const auto *s = reinterpret_cast<const char16_t *>(text);
    const char16_t *end = s + size;
    while (s < end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            *o++ = char(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && s < end && QChar::isLowSurrogate(*s))
            ++s;  // one character, one '?'
        *o++ = char(encodeUnit(u));
    }
    return o - out;
}

void appendEncoded(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    const qsizetype n = encodeTo(out.data() + start, text.constData(), text.size());
    out.resize(start + n);
}

QByteArray encode(const QString &text)
{
    QByteArray out;
    appendEncoded(out, text);
    return out;
}

} // namespace tavo::cp1252
