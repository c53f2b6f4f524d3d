// Writing the XML data packet: the exact form, the escapes, cp1252 with references for the rest.
#include "DataPacket.h"

#include "Cp1252.h"
#include "Exceptions.h"
#include "PacketName.h"
#include "SafeFile.h"
#include "XmlText.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include <charconv>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <vector>

namespace tavo {

namespace {

// ---------------------------------------------------------------- writing

struct Escape {
    signed char len;  // -1: not a character XML can hold
    char text[7];
};

struct EscapeTable {
    Escape e[128] = {};
    constexpr EscapeTable()
    {
        // XML has no way to hold the other control characters, not even as references.
        for (int c = 0; c < 0x20; ++c)
            e[c] = Escape{-1, {}};
        e[int('<')] = Escape{4, {'&', 'l', 't', ';'}};
        e[int('>')] = Escape{4, {'&', 'g', 't', ';'}};
        e[int('&')] = Escape{5, {'&', 'a', 'm', 'p', ';'}};
        e[int('\'')] = Escape{6, {'&', 'a', 'p', 'o', 's', ';'}};
        e[int('"')] = Escape{6, {'&', 'q', 'u', 'o', 't', ';'}};
        e[int('\r')] = Escape{6, {'&', '#', '0', '1', '3', ';'}};
        e[int('\n')] = Escape{6, {'&', '#', '0', '1', '0', ';'}};
        e[int('\t')] = Escape{6, {'&', '#', '0', '0', '9', ';'}};
        e[int('\\')] = Escape{6, {'&', '#', '0', '9', '2', ';'}};
    }
};
constexpr EscapeTable kEscapes;

// Into one growing buffer, or, given a sink, into a buffer of `capacity` handed to the sink each
// time it is full.
class Writer {
public:
    explicit Writer(qsizetype capacity, ContentSink *sink = nullptr) : m_sink(sink)
    {
        m_buf.resize(qMax<qsizetype>(capacity, 4096));
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
    }

    qsizetype size() const { return m_p - m_buf.constData(); }
    bool streaming() const { return m_sink != nullptr; }
    // Counts the pieces handed to the sink: an offset holds within one generation.
    quint64 generation() const { return m_generation; }

    // Writes again the `len` bytes written at offset `at` of this generation; false, with nothing
    // written, when they are no longer in the buffer.
    bool repeat(quint64 generation, qsizetype at, qsizetype len)
    {
        if (generation != m_generation)
            return false;
        if (m_end - m_p < len) {
            if (m_sink)
                return false;
            grow(len);  // offsets hold across a growth of the one buffer
        }
        std::memcpy(m_p, m_buf.constData() + at, size_t(len));
        m_p += len;
        return true;
    }

    void ensure(qsizetype n)
    {
        if (m_end - m_p < n)
            grow(n);
    }

    void raw(const char *s, qsizetype n)
    {
        ensure(n);
        std::memcpy(m_p, s, size_t(n));
        m_p += n;
    }
    void raw(const QByteArray &b) { raw(b.constData(), b.size()); }
    template <size_t N>
    void lit(const char (&s)[N])
    {
        raw(s, qsizetype(N - 1));
    }

    // cp1252 with the escapes of the format; a character outside the code page as a numeric
    // reference. False, with nothing written, for a character that XML cannot hold.
    bool escaped(const QString &text)
    {
        const qsizetype n = text.size();
        // at most "&#65533;" for one unit, "&#1114111;" for two
        ensure(n * 8);
        char *o = m_p;
        const auto *s = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *end = s + n;
        while (s < end) {
#ifdef __SSE2__
            // Eight units at a time while each is written as its own Latin-1 byte (ASCII without the
            // escaped ones, and 0xA0..0xFF, where cp1252 and Latin-1 agree): accented text stays here.
            while (end - s >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
                // signed compares: units from 0x8000 up are negative, so "< 0x20" catches them
                __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0xFF)), _mm_cmplt_epi16(v, _mm_set1_epi16(0x20)));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFFE0))), _mm_set1_epi16(0x80)));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('&')));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('\'')));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('\\')));
                if (_mm_movemask_epi8(bad))
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(v, v));
                o += 8;
                s += 8;
            }
            if (s == end)
                break;
#endif
            const char16_t u = *s++;
            if (u < 0x80) {
                const Escape &esc = kEscapes.e[u];
                if (!esc.len) {
                    *o++ = char(u);
                } else {
                    if (esc.len < 0)
                        return false;
                    std::memcpy(o, esc.text, 6);  // fixed size copy; only esc.len bytes count
                    o += esc.len;
                }
                continue;
            }
            const unsigned char byte = cp1252::encodeUnit(u);
            if (byte != '?') {
                *o++ = char(byte);
                continue;
            }
            char32_t cp = u;
            if (QChar::isHighSurrogate(u) && s < end && QChar::isLowSurrogate(*s))
                cp = QChar::surrogateToUcs4(u, *s++);
            else if (QChar::isSurrogate(u) || !xmltext::isXmlChar(cp))
                return false;
            *o++ = '&';
            *o++ = '#';
            o = std::to_chars(o, o + 8, uint32_t(cp)).ptr;
            *o++ = ';';
        }
        m_p = o;
        return true;
    }

    void integer(qint64 v)
    {
        ensure(24);
        m_p = std::to_chars(m_p, m_end, v).ptr;
    }

    void number(double v);

    void date(const QDate &d, const QString &field)
    {
        const int y = d.year();
        if (y < 1 || y > 9999)
            throw EDatabaseError(QStringLiteral("A data do campo '%1' está fora do intervalo que o pacote grava.").arg(field));
        ensure(8);
        char *o = m_p;
        o[0] = char('0' + y / 1000);
        o[1] = char('0' + y / 100 % 10);
        o[2] = char('0' + y / 10 % 10);
        o[3] = char('0' + y % 10);
        o[4] = char('0' + d.month() / 10);
        o[5] = char('0' + d.month() % 10);
        o[6] = char('0' + d.day() / 10);
        o[7] = char('0' + d.day() % 10);
        m_p += 8;
    }

    QByteArray finish()
    {
        m_buf.resize(size());
        return std::move(m_buf);
    }

    void flush()
    {
        m_sink->write(m_buf.constData(), size());
        m_p = m_buf.data();
        ++m_generation;
    }

private:
    void grow(qsizetype n)
    {
        if (m_sink) {
            flush();
            if (m_end - m_p >= n)
                return;
        }
        const qsizetype used = size();
        m_buf.resize(qMax(m_buf.size() * 2, used + n + 4096));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + m_buf.size();
    }

    ContentSink *m_sink;
    quint64 m_generation = 0;
    QByteArray m_buf;
    char *m_p;
    char *m_end;
};

// Digits and decimal exponent of a double as printed by to_chars in scientific form.
struct Decimal {
    bool negative = false;
    char digits[24];
    int count = 0;
    int exponent = 0;
};

Decimal toDecimal(double v, int precision)
{
    char tmp[64];
    const auto r = precision < 0 ? std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific)
                                 : std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, precision);
    Decimal d;
    const char *p = tmp;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    // "e+05" / "e-07"
    ++p;
    const bool negExp = (*p == '-');
    ++p;
    int e = 0;
    for (; p < r.ptr; ++p)
        e = e * 10 + (*p - '0');
    d.exponent = negExp ? -e : e;
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    return d;
}

int layout(const Decimal &d, char *out)
{
    char *o = out;
    if (d.negative)
        *o++ = '-';
    const int e = d.exponent;
    if (e >= -5 && e < 15) {
        if (e >= 0) {
            for (int i = 0; i <= e; ++i)
                *o++ = i < d.count ? d.digits[i] : '0';
            if (d.count > e + 1) {
                *o++ = '.';
                for (int i = e + 1; i < d.count; ++i)
                    *o++ = d.digits[i];
            }
        } else {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -e - 1; ++i)
                *o++ = '0';
            for (int i = 0; i < d.count; ++i)
                *o++ = d.digits[i];
        }
    } else {
        *o++ = d.digits[0];
        if (d.count > 1) {
            *o++ = '.';
            for (int i = 1; i < d.count; ++i)
                *o++ = d.digits[i];
        }
        *o++ = 'E';
        if (e < 0)
            *o++ = '-';
        o = std::to_chars(o, o + 8, e < 0 ? -e : e).ptr;
    }
    return int(o - out);
}

// The shortest text that reads back as `v`, or its rounding to 16 significant digits when that
// needs 17; plain notation for ordinary magnitudes, "1E-7" and "1.5E20" beyond them.
int formatDouble(double v, char *out)
{
    Decimal d = toDecimal(v, -1);
    if (d.count > 16) {
        d = toDecimal(v, 15);
        int n = layout(d, out);
        double back = 0;
        const auto r = std::from_chars(out, out + n, back);
        if (r.ec == std::errc() && std::isfinite(back))
            return n;
        // Rounding up passed the largest double: step the last digit towards zero.
        d = toDecimal(v, 15);
        for (int i = d.count - 1; i >= 0; --i) {
            if (d.digits[i] > '0') {
                --d.digits[i];
                break;
            }
            d.digits[i] = '9';
        }
    }
    return layout(d, out);
}

// Prices and quantities have at most four decimals: when the decimal of four places reads back as
// `v`, it is the shortest text that does (below 1e11 two such decimals never share a double, so no
// shorter one can), and it is printed from an integer without the general digit search. 0 when not.
int formatFourDecimals(double v, char *out)
{
    if (!(std::fabs(v) < 1e11))
        return 0;
    const long long n = std::llround(v * 10000.0);
    if (double(n) / 10000.0 != v || (n == 0 && std::signbit(v)))
        return 0;
    char *o = out;
    unsigned long long m = n < 0 ? 0ULL - (unsigned long long)n : (unsigned long long)n;
    if (n < 0)
        *o++ = '-';
    o = std::to_chars(o, o + 24, m / 10000).ptr;
    unsigned frac = unsigned(m % 10000);
    if (frac) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        *o++ = '.';
        for (int i = digits - 1; i >= 0; --i) {
            o[i] = char('0' + frac % 10);
            frac /= 10;
        }
        o += digits;
    }
    return int(o - out);
}

void Writer::number(double v)
{
    ensure(40);
    const int n = formatFourDecimals(v, m_p);
    m_p += n ? n : formatDouble(v, m_p);
}

QByteArray nameBytes(const QString &name, const char *what)
{
    if (!IsValidPacketName(name))
        throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: %1 '%2' não é um nome válido.")
                                 .arg(QString::fromUtf8(what), name));
    return cp1252::encode(name);
}

// Where a file's content is made in pieces: about the size of a core's own cache, so that what is
// written to the file is still there.
constexpr qsizetype kStreamChunk = 256 * 1024;

void writePacket(Writer &w, const DataPacket &packet)
{
    const qsizetype fieldCount = packet.fields.size();
    // ` NAME="` of every field, as each value is preceded in a ROW.
    QVector<QByteArray> names;
    names.reserve(fieldCount);
    for (const PacketField &f : packet.fields)
        names.append(' ' + nameBytes(f.name, "o campo") + "=\"");

    // `where` names the value only when it is refused.
    auto text = [&w](const QString &value, const auto &where) {
        if (!w.escaped(value))
            throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: %1 contém um caractere que o XML não "
                                                "permite.")
                                     .arg(where()));
    };
    w.lit("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (qsizetype i = 0; i < fieldCount; ++i) {
        const PacketField &f = packet.fields[i];
        const QString type = f.fieldType.isEmpty() ? FieldTypeName(f.type) : f.fieldType;
        if (type.isEmpty())
            throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: o campo '%1' não tem tipo.").arg(f.name));
        w.lit("<FIELD");
        if (f.attributes.isEmpty()) {
            auto field = [&f] { return QStringLiteral("o campo '%1'").arg(f.name); };
            w.lit(" attrname=\"");
            text(f.name, field);
            w.lit("\" fieldtype=\"");
            text(type, field);
            w.lit("\"");
            if (f.type == FieldType::String) {
                w.lit(" WIDTH=\"");
                w.integer(f.width > 0 ? f.width : 20);
                w.lit("\"");
            }
        } else {
            // As the file had them; the three we interpret follow the field when it changed them.
            for (const auto &attr : f.attributes) {
                w.lit(" ");
                w.raw(nameBytes(attr.first, "o atributo"));
                w.lit("=\"");
                const QString &key = attr.first;
                auto field = [&f] { return QStringLiteral("o campo '%1'").arg(f.name); };
                if (key.compare(QLatin1String("attrname"), Qt::CaseInsensitive) == 0)
                    text(f.name, field);
                else if (key.compare(QLatin1String("fieldtype"), Qt::CaseInsensitive) == 0)
                    text(type, field);
                else if (f.width > 0 && key.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0)
                    w.integer(f.width);
                else
                    text(attr.second, field);
                w.lit("\"");
            }
        }
        w.lit("/>");
    }
    w.lit("</FIELDS><PARAMS");
    for (const auto &param : packet.params) {
        w.lit(" ");
        w.raw(nameBytes(param.first, "o parâmetro"));
        w.lit("=\"");
        text(param.second, [&param] { return QStringLiteral("o parâmetro '%1'").arg(param.first); });
        w.lit("\"");
    }
    if (!packet.changeLog.isEmpty()) {
        w.lit(" CHANGE_LOG=\"");
        for (qsizetype i = 0; i < packet.changeLog.size(); ++i) {
            if (i)
                w.lit(" ");
            w.integer(packet.changeLog[i]);
        }
        w.lit("\"");
    }
    w.lit("/></METADATA><ROWDATA>");

    // Where each column's value of an earlier row was written: a value that comes again (the same
    // shared text, the same number, as the rows of one lot and one body carry them) is copied from
    // there instead of being escaped or formatted again.
    struct Written {
        const void *text = nullptr;  // the text's characters; equal with the size, the same text
        qsizetype size = -1;
        double number = 0;
        bool hasNumber = false;
        quint64 generation = ~quint64(0);
        qsizetype at = 0, len = 0;
    };
    std::vector<Written> written(static_cast<size_t>(fieldCount));
    auto remember = [&w](Written &c, quint64 generation, qsizetype at) {
        // A piece handed to the sink before the value was written: the value starts the new one.
        if (w.generation() != generation)
            at = 0;
        c.generation = w.generation();
        c.at = at;
        c.len = w.size() - at;
    };

    const qsizetype rowCount = packet.rows.size();
    const qsizetype headerSize = w.size();
    for (qsizetype r = 0; r < rowCount; ++r) {
        if (r == 8 && rowCount > 16 && !w.streaming()) {
            // Room for the rest at the size of the first rows, to grow at most once more.
            const qsizetype perRow = (w.size() - headerSize) / 8;
            w.ensure(perRow * (rowCount - 8) * 9 / 8 + 1024);
        }
        const PacketRow &row = packet.rows[r];
        if (row.values.size() < fieldCount || (!packet.trailingValues && row.values.size() != fieldCount))
            throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: o registro %1 tem %2 valores para %3 campos.")
                                     .arg(r + 1)
                                     .arg(row.values.size())
                                     .arg(fieldCount));
        w.lit("<ROW");
        if (row.rowState != RowUnchanged) {
            w.lit(" RowState=\"");
            w.integer(row.rowState);
            w.lit("\"");
        }
        const QVariant *values = row.values.constData();
        for (qsizetype i = 0; i < fieldCount; ++i) {
            const QVariant &v = values[i];
            const QtPrivate::QMetaTypeInterface *iface = v.metaType().iface();
            if (!iface)
                continue;  // null
            w.raw(names[i]);
            switch (packet.fields[i].type) {
            case FieldType::Integer: {
                bool ok = true;
                const qlonglong x = iface == QMetaType::fromType<int>().iface() ? *static_cast<const int *>(v.constData()) : v.toLongLong(&ok);
                if (!ok || x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                    throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: valor inválido para o campo '%1'.")
                                             .arg(packet.fields[i].name));
                w.integer(x);
                break;
            }
            case FieldType::Float: {
                bool ok = true;
                const double x = iface == QMetaType::fromType<double>().iface() ? *static_cast<const double *>(v.constData()) : v.toDouble(&ok);
                if (!ok || !std::isfinite(x))
                    throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: valor inválido para o campo '%1'.")
                                             .arg(packet.fields[i].name));
                Written &c = written[size_t(i)];
                // Compared bit for bit: 0.0 and -0.0 are written apart.
                if (c.hasNumber && std::memcmp(&c.number, &x, sizeof x) == 0 && w.repeat(c.generation, c.at, c.len))
                    break;
                const quint64 generation = w.generation();
                const qsizetype at = w.size();
                w.number(x);
                c.number = x;
                c.hasNumber = true;
                remember(c, generation, at);
                break;
            }
            case FieldType::Date: {
                const QDate d = v.toDate();
                if (!d.isValid())
                    throw EDatabaseError(QStringLiteral("Não é possível gravar o pacote: data inválida no campo '%1'.")
                                             .arg(packet.fields[i].name));
                w.date(d, packet.fields[i].name);
                break;
            }
            case FieldType::Boolean:
                if (v.toBool())
                    w.lit("TRUE");
                else
                    w.lit("FALSE");
                break;
            case FieldType::String:
            case FieldType::Other: {
                auto where = [&] { return QStringLiteral("o campo '%1' do registro %2").arg(packet.fields[i].name).arg(r + 1); };
                if (iface != QMetaType::fromType<QString>().iface()) {
                    text(v.toString(), where);
                    break;
                }
                const QString &t = *static_cast<const QString *>(v.constData());
                Written &c = written[size_t(i)];
                if (c.text == t.constData() && c.size == t.size() && w.repeat(c.generation, c.at, c.len))
                    break;
                const quint64 generation = w.generation();
                const qsizetype at = w.size();
                text(t, where);
                c.text = t.constData();
                c.size = t.size();
                remember(c, generation, at);
                break;
            }
            }
            w.lit("\"");
        }
        w.lit("/>");
    }
    w.lit("</ROWDATA></DATAPACKET>");
}

} // namespace

QByteArray WritePacket(const DataPacket &packet)
{
    Writer w(4096 + packet.rows.size() * (packet.fields.size() * 12 + 64));
    writePacket(w, packet);
    return w.finish();
}

namespace {

// Counts what goes to the disk: a file larger than the reader takes is refused before it replaces
// the one there, which stays as it was.
class BoundedSink : public ContentSink {
public:
    BoundedSink(ContentSink &to, const QString &path) : m_to(to), m_path(path) {}
    void write(const char *data, qsizetype size) override
    {
        m_written += size;
        if (m_written > MaxPacketFileSize)
            throw EFileError(QStringLiteral("Não foi possível gravar o arquivo '%1': ele passaria de %2 MB, o maior arquivo "
                                            "que o programa consegue abrir de novo. O arquivo continua como estava. Os valores "
                                            "digitados continuam no programa.")
                                 .arg(QFileInfo(m_path).fileName())
                                 .arg(MaxPacketFileSize / (1024 * 1024)));
        m_to.write(data, size);
    }

private:
    ContentSink &m_to;
    const QString &m_path;
    qint64 m_written = 0;
};

} // namespace

void WritePacketFile(const QString &path, const DataPacket &packet)
{
    // What the reader would refuse is not written: the file stays as it was.
    const qint64 rows = packet.rows.size();
    const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);
    if (!WithinPacketLimits(rows, packet.fields.size()))
        throw EFileError(QStringLiteral("Não foi possível gravar o arquivo '%1': ele teria %2 registros de %3 campos, mais do "
                                        "que o programa consegue abrir de novo (%4 registros, %5 valores). O arquivo continua "
                                        "como estava. Os valores digitados continuam no programa.")
                             .arg(QFileInfo(path).fileName(), brazilian.toString(rows),
                                  brazilian.toString(packet.fields.size()), brazilian.toString(MaxPacketRows),
                                  brazilian.toString(MaxPacketValues)));
    ReplaceFileStreaming(path, [&packet, &path](ContentSink &sink) {
        BoundedSink bounded(sink, path);
        Writer w(kStreamChunk, &bounded);
        writePacket(w, packet);
        w.flush();
    });
}

} // namespace tavo
