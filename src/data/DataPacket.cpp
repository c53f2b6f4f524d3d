/*
 * Turns the bytes of an XML data packet into a DataPacket of typed rows, throwing EDatabaseError
 * with a Portuguese message for input it refuses. Two routes share the same steps: readInPlace
 * takes a whole buffer, while packetread::Reader is driven by a caller that supplies the parsed
 * head and then the rows one by one. Both fill a PacketHead first, because RowReader matches and
 * decodes attributes with its columns and name index. The change log is read after the rows, since
 * its entries point at them, and the projected size is checked last, since it depends on the
 * change log and the row tallies. Raw pointers into the parsed bytes are kept along the way, so
 * those bytes must outlive the steps that use them.
 */
#include "DataPacket.h"

#include "Cp1252.h"
#include "Exceptions.h"
#include "PacketName.h"
#include "PacketReader.h"
#include "PacketScan.h"
#include "XmlText.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace tavo {

namespace {

// Serves twice: for the size of the file as it arrives and for the size checkPricedInFull
// projects.
constexpr qint64 kMaxPacketBytes = MaxPacketFileSize;

// Being [[noreturn]], it lets callers go on as if the refused case were gone: in readHead, `utf8`
// counts as set after the branch that ends here.
[[noreturn]] void fail(const QString &source, const QString &text)
{
    // The two-argument arg() fills both places in one pass, so a '%1' inside a file name or quoted
    // value is not taken for a placeholder.
    throw EDatabaseError(QStringLiteral("Arquivo '%1': %2").arg(source, text));
}

// Folds a-z alone, whatever the locale; bytes from 0x80 up pass unchanged, so it works on UTF-8
// and cp1252 alike.
inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Element and attribute names of the format, compared without regard to case.
bool nameIs(const char *name, const char *expected)
{
    // Stops at the first terminator of either name, so neither is read past its end.
    for (; *name && *expected; ++name, ++expected)
        if (asciiUpper(*name) != asciiUpper(*expected))
            return false;
    // Equal only if both ended together: "ROW" against "ROWDATA" leaves 0 against 'D' and gives
    // false.
    return *name == *expected;
}

using scan::isBlank;

// Narrows [s, e) in place. A value of blanks alone ends with s == e, which the parse functions
// below refuse.
void trim(const char *&s, const char *&e)
{
    while (s < e && isBlank(*s))
        ++s;
    while (e > s && isBlank(e[-1]))
        --e;
}

// Bytes that stop the plain decode of an attribute value.
struct SpecialTable {
    // Indexed by the byte as unsigned. Byte 0 stays false: the lengths given to decode come from
    // strlen, so it does not occur there.
    bool special[256] = {};
    constexpr SpecialTable()
    {
        // Every control byte: tab and the line ends are normalised, the others refused.
        for (int c = 1; c < 0x20; ++c)
            special[c] = true;
        special[static_cast<unsigned char>('&')] = true;
    }
};
constexpr SpecialTable kSpecial;

void appendCodePoint(QString &out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(char16_t(cp)));
    } else {
        // A QChar holds 16 bits, so a code point past 0xFFFF takes a surrogate pair, high half
        // first: 0x1F600 becomes D83D DE00.
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    }
}

QString codePointText(char32_t cp)
{
    // Padded to at least four digits: byte 7 reads U+0007.
    return QStringLiteral("U+%1").arg(QString::number(uint(cp), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// Raw bytes of a value or name in the file's encoding, entities resolved as we go.
struct TextDecoder {
    // False means cp1252, which is also how files without a mark or a declared encoding are read.
    bool utf8 = false;

    // Converts bytes without looking at entities; names and the excerpts in messages go through
    // here directly.
    QString plain(const char *s, qsizetype n) const
    {
        if (!utf8)
            return cp1252::decode(s, n);
        // fromUtf8 drops a leading byte-order mark; inside a name or value it is a character
        // like any other, and dropping it would make two different names one.
        qsizetype marks = 0;
        // Counts the marks at the front, three bytes each: EF BB BF EF BB BF 41 gives 2, and the
        // result is U+FEFF twice, then 'A'.
        while (n - 3 * marks >= 3 && std::memcmp(s + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
            ++marks;
        if (!marks)
            return QString::fromUtf8(s, n);
        // What is passed on no longer starts with a mark, so fromUtf8 has nothing to drop.
        return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(s + 3 * marks, n - 3 * marks);
    }

    // False with `error` set when an entity is unknown or malformed.
    bool decode(const char *s, qsizetype n, QString &out, QString &error) const
    {
        // Values without a special byte are converted in one call; the piecewise loop below runs
        // only when one is found.
        qsizetype i = 0;
        while (i < n && !kSpecial.special[static_cast<unsigned char>(s[i])])
            ++i;
        if (i == n) {
            out = plain(s, n);
            return true;
        }
        out.clear();
        // An upper bound: neither encoding yields more units than bytes, and a reference is longer
        // than what it stands for.
        out.reserve(n);
        // Start of the run of ordinary bytes not yet appended. The special bytes are all ASCII, so
        // cutting a run at one cannot split a UTF-8 sequence.
        qsizetype seg = 0;
        while (i < n) {
            const char c = s[i];
            if (!kSpecial.special[static_cast<unsigned char>(c)]) {
                ++i;
                continue;
            }
            // The pending run goes out before the special byte is handled, which keeps the text in
            // order.
            if (i > seg)
                out.append(plain(s + seg, i - seg));
            if (c != '&' && c != '\t' && c != '\n' && c != '\r') {
                error = QStringLiteral("caractere de controle %1, que o XML não permite").arg(codePointText(uchar(c)));
                return false;
            }
            if (c != '&') {
                // Attribute-value normalisation: a line end or tab typed raw reads as one blank.
                if (c == '\r' && i + 1 < n && s[i + 1] == '\n')
                    ++i;
                out.append(QLatin1Char(' '));
                seg = ++i;
                continue;
            }
            qsizetype semi = i + 1;
            // The ';' is looked for within 16 bytes counted from the '&', so a stray '&' in a long
            // value does not cost a scan to its end.
            const qsizetype limit = qMin(n, i + 16);
            while (semi < limit && s[semi] != ';')
                ++semi;
            if (semi >= limit || s[semi] != ';') {
                error = QStringLiteral("'&' sem referência válida em '%1'").arg(plain(s + i, qMin<qsizetype>(limit - i, 12)));
                return false;
            }
            const char *e = s + i + 1;
            const qsizetype len = semi - i - 1;
            char32_t cp = 0;
            // "&#;" has len 1 and falls through to the unknown entities, so e[1] is read only
            // where it belongs to the reference.
            if (len >= 2 && e[0] == '#') {
                bool hex = (e[1] == 'x' || e[1] == 'X');
                qsizetype k = hex ? 2 : 1;
                if (k == len)
                    cp = 0;
                for (; k < len; ++k) {
                    const char d = e[k];
                    int v;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    else {
                        cp = 0;
                        // Leaving early keeps k below len, which the test after the loop takes as
                        // refusal.
                        break;
                    }
                    cp = cp * (hex ? 16 : 10) + char32_t(v);
                    // Checked after each digit, so cp cannot wrap however many follow. For
                    // "&#x110000;" the limit is passed at the last digit, and the break skips the
                    // final ++k, so k != len holds there too.
                    if (cp > 0x10FFFF)
                        break;
                }
                // Two conditions: every digit was consumed, and the number is a character XML
                // allows.
                if (k != len || !xmltext::isXmlChar(cp)) {
                    error = QStringLiteral("referência de caractere inválida ou a um caractere que o XML não permite '%1'")
                                .arg(plain(s + i, semi - i + 1));
                    return false;
                }
            } else if (len == 2 && e[0] == 'l' && e[1] == 't') {
                cp = '<';
            } else if (len == 2 && e[0] == 'g' && e[1] == 't') {
                cp = '>';
            } else if (len == 3 && std::memcmp(e, "amp", 3) == 0) {
                cp = '&';
            } else if (len == 4 && std::memcmp(e, "apos", 4) == 0) {
                cp = '\'';
            } else if (len == 4 && std::memcmp(e, "quot", 4) == 0) {
                cp = '"';
            } else {
                // Custom entities are never expanded: a DOCTYPE cannot make a value grow.
                error = QStringLiteral("entidade desconhecida '%1'").arg(plain(s + i, semi - i + 1));
                return false;
            }
            appendCodePoint(out, cp);
            // Goes on after the ';', so decoded text is not scanned again: "&amp;lt;" gives the
            // four characters "&lt;", not '<'.
            seg = i = semi + 1;
        }
        // The last run has no special byte after it to flush it.
        if (n > seg)
            out.append(plain(s + seg, n - seg));
        return true;
    }
};

// A value quoted in a message: short enough to read.
QString shown(const TextDecoder &dec, const char *s, qsizetype n)
{
    // Counted in bytes of the file, not in characters.
    constexpr qsizetype kMax = 40;
    if (n <= kMax)
        return dec.plain(s, n);
    return dec.plain(s, kMax) + QStringLiteral("…");
}

// Reads an optional sign and decimal digits, blanks around them allowed, and accepts lo and hi
// themselves. `out` is written only on success.
bool parseInt(const char *s, const char *e, qint64 lo, qint64 hi, qint64 &out)
{
    trim(s, e);
    bool neg = false;
    if (s < e && (*s == '-' || *s == '+'))
        neg = (*s++ == '-');
    // Refuses an empty value and a sign with nothing after it.
    if (s == e)
        return false;
    qint64 v = 0;
    for (; s < e; ++s) {
        if (*s < '0' || *s > '9')
            return false;
        v = v * 10 + (*s - '0');
        // Tested at each digit, so v is at most 2^40 before the next multiplication and v * 10 + 9
        // stays far inside 64 bits, however long the digits run. The callers' ranges all lie below
        // this bound.
        if (v > (qint64(1) << 40))
            return false;
    }
    // Negated in 64 bits, so -2147483648 passes through 2147483648 without overflow.
    if (neg)
        v = -v;
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseDouble(const char *s, const char *e, double &out)
{
    trim(s, e);
    // from_chars accepts a leading '-' but not a '+'.
    if (s < e && *s == '+')
        ++s;
    if (s == e)
        return false;
    // from_chars ignores the locale: the decimal separator is a point on any machine.
    const auto r = std::from_chars(s, e, out, std::chars_format::general);
    // The whole text must be used: "12,5" stops at the comma and is refused. from_chars also reads
    // "inf" and "nan", which isfinite turns away.
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Takes exactly eight digits, year, month, day, with no separators: "20240229" is 29 February
// 2024.
bool parseDate(const char *s, const char *e, QDate &out)
{
    trim(s, e);
    if (e - s != 8)
        return false;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v[i] = s[i] - '0';
    }
    out = QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
    // QDate judges the calendar, so "20230229" is refused. `out` has been assigned even then; use
    // it only when the result is true.
    return out.isValid();
}

bool parseBool(const char *s, const char *e, bool &out)
{
    trim(s, e);
    // The length is tested before the letters because the trimmed text is not terminated at e: a
    // longer word starting with "TRUE" must not match.
    const qsizetype n = e - s;
    if (n == 4 && qstrnicmp(s, "TRUE", 4) == 0) {
        out = true;
        return true;
    }
    if (n == 5 && qstrnicmp(s, "FALSE", 5) == 0) {
        out = false;
        return true;
    }
    return false;
}

QString lineColumn(const char *base, qsizetype offset)
{
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (base[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral("linha %1, coluna %2").arg(line).arg(offset - lineStart + 1);
}

void checkUtf8(const char *base, qsizetype start, qsizetype size, const QString &source)
{
    bool notXml = false;
    // The scan starts after the byte-order mark, so its result is relative to `start`, which is
    // added back for the position in the file.
    const qsizetype bad = scan::firstBadUtf8(base + start, size - start, notXml);
    if (bad < 0)
        return;
    // notXml separates two refusals: a character that is encoded properly but that XML forbids,
    // and bytes that are not UTF-8.
    if (notXml)
        fail(source, QStringLiteral("caractere que o XML não permite na %1").arg(lineColumn(base, start + bad)));
    fail(source, QStringLiteral("UTF-8 inválido na %1: o arquivo declara ou marca a codificação UTF-8, mas seus bytes "
                                "não são UTF-8")
                     .arg(lineColumn(base, start + bad)));
}

QString parseStatusText(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_out_of_memory: return QStringLiteral("memória insuficiente");
    case pugi::status_unrecognized_tag: return QStringLiteral("marcação não reconhecida");
    case pugi::status_bad_pi: return QStringLiteral("declaração ou instrução de processamento inválida");
    case pugi::status_bad_comment: return QStringLiteral("comentário inválido");
    case pugi::status_bad_cdata: return QStringLiteral("seção CDATA inválida");
    case pugi::status_bad_doctype: return QStringLiteral("DOCTYPE inválido");
    case pugi::status_bad_pcdata: return QStringLiteral("texto inválido");
    case pugi::status_bad_start_element: return QStringLiteral("marca de abertura inválida");
    case pugi::status_bad_attribute: return QStringLiteral("atributo inválido");
    case pugi::status_bad_end_element: return QStringLiteral("marca de fechamento inválida");
    case pugi::status_end_element_mismatch: return QStringLiteral("marca de fechamento não corresponde à de abertura");
    case pugi::status_no_document_element: return QStringLiteral("nenhum elemento encontrado");
    // Statuses without a wording of their own; the caller still gives the position.
    default: return QStringLiteral("erro de sintaxe");
    }
}

// One per field, at the same index as in packet.fields: how to recognise its attribute, how to
// convert its value, and the last value converted.
struct Column {
    QByteArray rawName;          // the field name as it stands in a ROW, in the file's encoding
    FieldType type = FieldType::Other;
    // The previous row's value of this column: equal bytes give the same value, and a shared
    // QString instead of a copy per row.
    const char *prevRaw = nullptr;
    // -1 until a value has been read. No length equals it, so the comparison with prevRaw is not
    // reached while that is null; an empty value has length 0 and is remembered like any other.
    qsizetype prevLen = -1;
    QVariant prevValue;
    QByteArray prevOwned;        // prevRaw's bytes, once the piece of the file they stood in is let go
};

void checkSize(qint64 size, const QString &source)
{
    if (size > kMaxPacketBytes)
        fail(source, QStringLiteral("arquivo grande demais para um pacote de dados (%1 MB; o limite é %2 MB)")
                         .arg(size / (1024 * 1024))
                         .arg(kMaxPacketBytes / (1024 * 1024)));
}

// Grouped the Brazilian way whatever the user's locale: 1048576 reads "1.048.576".
QString count(qint64 n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n); }

// Rounds up: 1048577 bytes read as 2 MB, so a size just past a limit of whole megabytes is shown
// as larger than it.
QString megabytes(qint64 bytes) { return count((bytes + 1024 * 1024 - 1) / (1024 * 1024)); }

// What the bytes claim, before the parse pays for it.
void checkCensus(const char *base, qsizetype start, qsizetype size, const QString &source)
{
    // Works on the raw bytes, without building a tree; tooDeep is an offset from `start`, negative
    // when the nesting is within bounds.
    const scan::Census c = scan::census(base + start, size - start, MaxPacketDepth);
    if (c.tooDeep >= 0)
        fail(source, QStringLiteral("XML aninhado demais na %1: mais de %2 níveis de elementos, e um pacote de dados "
                                    "tem quatro")
                         .arg(lineColumn(base, start + c.tooDeep))
                         .arg(MaxPacketDepth));
    // A coarse bound: the margin leaves room for the elements around the fields and rows, such as
    // DATAPACKET, METADATA and ROWDATA. checkRowCount applies the row limit itself once the rows
    // are counted.
    if (c.elements > MaxPacketRows + MaxPacketFields + 16)
        fail(source, QStringLiteral("registros demais: o arquivo tem %1 elementos, e o limite é de %2 registros")
                         .arg(count(c.elements), count(MaxPacketRows)));
    // Coarse as well: values are limited exactly by rows times fields, which are not known yet.
    // The definition of the fields carries attributes too, hence the allowance per field.
    if (c.attributes > MaxPacketValues + 8LL * MaxPacketFields + 64)
        fail(source, QStringLiteral("valores demais: o arquivo tem %1 atributos, e o limite é de %2 valores")
                         .arg(count(c.attributes), count(MaxPacketValues)));
}

void checkRowCount(qsizetype rows, qsizetype fields, const QString &source)
{
    if (rows > MaxPacketRows)
        fail(source, QStringLiteral("registros demais: o arquivo tem %1 registros, e o limite é de %2")
                         .arg(count(rows), count(MaxPacketRows)));
    // Counts a value for every field of every row, even those the file omits, because RowReader
    // gives each row a slot per field. Multiplied in 64 bits.
    if (qint64(rows) * qint64(fields) > MaxPacketValues)
        fail(source, QStringLiteral("valores demais: %1 registros de %2 campos passam do limite de %3 valores")
                         .arg(count(rows), count(fields), count(MaxPacketValues)));
}

// What is known once the document up to ROWDATA is read: the fields and PARAMS in the packet, how
// a ROW's attributes are matched and decoded, the change log still to read.
struct PacketHead {
    TextDecoder dec;
    DataPacket packet;
    // Parallel to packet.fields. RowReader keeps a pointer to its storage, so nothing may be
    // appended once one exists.
    QVector<Column> columns;
    QHash<QString, int> byName;  // upper-case name -> field index
    // Points into the parsed bytes, which must still be there when readChangeLog runs; null when
    // PARAMS has no CHANGE_LOG.
    const char *changeLogRaw = nullptr;
    // A handle into the caller's document, valid as long as that is.
    pugi::xml_node rowdata;
    // The rows without a change, and their bytes in the file: what pricing them all would add.
    qint64 unchangedRows = 0, unchangedBytes = 0;
};

// The declarations, the root, METADATA with FIELDS and PARAMS, and ROWDATA found. `utf8Declared`
// runs where a declaration names UTF-8.
template <typename OnUtf8>
void readHead(const pugi::xml_document &doc, bool bom, const QString &source, PacketHead &h, OnUtf8 &&utf8Declared)
{
    TextDecoder &dec = h.dec;
    // The mark decides until a declaration speaks; with neither, the file is read as cp1252.
    dec.utf8 = bom;
    pugi::xml_node root;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) {
            if (pugi::xml_attribute enc = n.attribute("encoding")) {
                // The label is matched without regard to case or surrounding blanks. Latin-1 and
                // ASCII labels count as cp1252, which differs from Latin-1 only in 0x80..0x9F and
                // holds ASCII unchanged.
                const QByteArray e = QByteArray(enc.value()).trimmed().toLower();
                bool utf8;
                if (e == "utf-8" || e == "utf8")
                    utf8 = true;
                else if (e == "windows-1252" || e == "cp1252" || e == "iso-8859-1" || e == "iso8859-1" || e == "latin1"
                         || e == "iso_8859-1" || e == "latin-1" || e == "us-ascii" || e == "ascii")
                    utf8 = false;
                else
                    fail(source, QStringLiteral("codificação '%1' não suportada").arg(shown(dec, enc.value(), qstrlen(enc.value()))));
                // A mark and a declaration that disagree leave no way to tell which is right, so
                // neither is preferred.
                if (bom && !utf8)
                    fail(source, QStringLiteral("o arquivo começa com a marca UTF-8 mas declara a codificação '%1'")
                                     .arg(QString::fromLatin1(e)));
                dec.utf8 = utf8;
                if (utf8)
                    utf8Declared();
            }
        } else if (n.type() == pugi::node_element) {
            // pugixml accepts several elements at the top level, so a second root has to be
            // refused here.
            if (root)
                fail(source, QStringLiteral("há mais de um elemento raiz"));
            root = n;
        }
    }
    if (!root || !nameIs(root.name(), "DATAPACKET"))
        fail(source, QStringLiteral("não é um pacote de dados (falta o elemento DATAPACKET)"));

    // METADATA and ROWDATA may come in either order. The first of each name is taken; other
    // elements under the root are passed over.
    pugi::xml_node metadata, rowdata;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (!metadata && nameIs(n.name(), "METADATA"))
            metadata = n;
        else if (!rowdata && nameIs(n.name(), "ROWDATA"))
            rowdata = n;
    }
    if (!metadata)
        fail(source, QStringLiteral("falta o elemento METADATA"));
    // The same first-of-each-name rule; PARAMS may be absent, FIELDS may not.
    pugi::xml_node fieldsNode, paramsNode;
    for (pugi::xml_node n = metadata.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (!fieldsNode && nameIs(n.name(), "FIELDS"))
            fieldsNode = n;
        else if (!paramsNode && nameIs(n.name(), "PARAMS"))
            paramsNode = n;
    }
    if (!fieldsNode)
        fail(source, QStringLiteral("falta o elemento FIELDS"));
    // Counted in a pass of its own, so too many fields are refused before any is decoded.
    qsizetype fieldCount = 0;
    for (pugi::xml_node n = fieldsNode.first_child(); n; n = n.next_sibling())
        fieldCount += n.type() == pugi::node_element;
    if (fieldCount > MaxPacketFields)
        fail(source, QStringLiteral("campos demais: o arquivo tem %1 campos, e o limite é de %2")
                         .arg(count(fieldCount), count(MaxPacketFields)));
    if (!rowdata)
        fail(source, QStringLiteral("falta o elemento ROWDATA"));
    h.rowdata = rowdata;

    QString error;
    // Decodes a value, entities included, or refuses the file; `what` names the place in the
    // message.
    auto text = [&](const char *raw, const char *what) {
        QString out;
        if (!dec.decode(raw, qsizetype(std::strlen(raw)), out, error))
            fail(source, QStringLiteral("%1: %2").arg(QString::fromUtf8(what), error));
        return out;
    };
    // Names take no entities, so they go through the plain conversion and are then checked.
    auto attrName = [&](const char *raw) {
        const QString name = dec.plain(raw, qsizetype(std::strlen(raw)));
        if (!IsValidPacketName(name))
            fail(source, QStringLiteral("nome de atributo não suportado '%1'").arg(name));
        return name;
    };

    DataPacket &packet = h.packet;
    for (pugi::xml_node n = fieldsNode.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (!nameIs(n.name(), "FIELD"))
            fail(source, QStringLiteral("elemento inesperado '%1' em FIELDS").arg(attrName(n.name())));
        PacketField field;
        bool hasName = false, hasType = false;
        QString widthText;
        // Counted from 1, for messages about a field whose name may not have been read yet.
        const int number = int(packet.fields.size()) + 1;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            // Matched on the decoded name, the one that is kept and written back.
            const QString name = attrName(a.name());
            // pugixml does not refuse repeated attributes. Compared without regard to case, as the
            // names are matched below.
            for (const auto &seen : std::as_const(field.attributes))
                if (seen.first.compare(name, Qt::CaseInsensitive) == 0)
                    fail(source, QStringLiteral("o atributo '%1' aparece mais de uma vez no campo nº %2").arg(name).arg(number));
            const QString value = text(a.value(), "definição de campo");
            if (name.compare(QLatin1String("attrname"), Qt::CaseInsensitive) == 0) {
                field.name = value;
                hasName = true;
            } else if (name.compare(QLatin1String("fieldtype"), Qt::CaseInsensitive) == 0) {
                field.fieldType = value;
                hasType = true;
            } else if (name.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0) {
                widthText = value;
            }
            // Every attribute is kept, in file order, including the ones also copied to name,
            // fieldType and width.
            field.attributes.append({name, value});
        }
        if (!hasName)
            fail(source, QStringLiteral("o campo nº %1 não tem attrname").arg(number));
        // The value of attrname serves as an attribute name in each ROW, so it must pass the same
        // check as a name.
        if (!IsValidPacketName(field.name))
            fail(source, QStringLiteral("nome de campo não suportado '%1'").arg(field.name));
        // A row carries its state in an attribute of this name.
        if (field.name.compare(QLatin1String("RowState"), Qt::CaseInsensitive) == 0)
            fail(source, QStringLiteral("o nome de campo '%1' é reservado").arg(field.name));
        if (!hasType || field.fieldType.trimmed().isEmpty())
            fail(source, QStringLiteral("o campo '%1' não tem fieldtype").arg(field.name));
        if (field.fieldType.compare(QLatin1String("nested"), Qt::CaseInsensitive) == 0)
            fail(source, QStringLiteral("o campo '%1' é um conjunto aninhado, não suportado").arg(field.name));
        // An unknown type is not refused: it becomes Other, whose values are read as text, while
        // fieldType keeps the spelling of the file.
        field.type = FieldTypeFromName(field.fieldType);
        // Null means the field has no WIDTH. An empty WIDTH is not null, fails toInt and is
        // refused.
        if (!widthText.isNull()) {
            bool ok = false;
            const int w = widthText.trimmed().toInt(&ok);
            if (!ok || w < 0)
                fail(source, QStringLiteral("WIDTH inválido no campo '%1': '%2'").arg(field.name, widthText.left(40)));
            // WIDTH must be a valid number on any field but is kept as a width only for strings.
            if (field.type == FieldType::String)
                field.width = w;
        }
        // Rows look names up by this key, so two fields differing only in case would claim the
        // same attribute.
        const QString key = field.name.toUpper();
        if (h.byName.contains(key))
            fail(source, QStringLiteral("o campo '%1' aparece mais de uma vez").arg(field.name));
        // The size before the append is the index the field is about to get.
        h.byName.insert(key, int(packet.fields.size()));
        Column col;
        // Encoded back once here, so that RowReader can compare the bytes of an attribute name
        // without decoding it in each row.
        col.rawName = dec.utf8 ? field.name.toUtf8() : cp1252::encode(field.name);
        col.type = field.type;
        h.columns.append(col);
        // Comes last: the key, rawName and type are taken from `field` before it is moved away.
        packet.fields.append(std::move(field));
    }

    if (paramsNode) {
        // Kept apart from packet.params because CHANGE_LOG is not stored there, yet a repeated one
        // must be noticed.
        QList<QString> seen;
        for (pugi::xml_attribute a = paramsNode.first_attribute(); a; a = a.next_attribute()) {
            const QString name = attrName(a.name());
            for (const QString &other : std::as_const(seen))
                if (other.compare(name, Qt::CaseInsensitive) == 0)
                    fail(source, QStringLiteral("o atributo '%1' aparece mais de uma vez em PARAMS").arg(name));
            seen.append(name);
            if (name.compare(QLatin1String("CHANGE_LOG"), Qt::CaseInsensitive) == 0) {
                // Only the pointer is kept: the entries are row numbers and can be checked once
                // the rows are read.
                h.changeLogRaw = a.value();
                continue;
            }
            packet.params.append({name, text(a.value(), "PARAMS")});
        }
    }
}

// Turns ROW elements into the packet's rows, one after the other.
class RowReader {
public:
    // Takes the address and number of the columns now, so the head must be complete; head and
    // source are held by reference and must outlive the reader.
    RowReader(PacketHead &head, const QString &source)
        : m_head(head), m_source(source), m_columns(head.columns.data()), m_fieldCount(int(head.columns.size()))
    {
    }
    void read(pugi::xml_node n);  // an element child of ROWDATA
    // The bytes the rows were read from go away: the previous values are kept as a copy.
    void letGoOfBytes();

private:
    PacketHead &m_head;
    const QString &m_source;
    Column *const m_columns;  // the head's, which no longer change
    const int m_fieldCount;
    QString m_decoded, m_error;
};

// Matches each attribute to a column, first by guess, then as RowState, then through the name
// index, and converts its value by the column's type unless it repeats the previous one. A field
// the row omits keeps an invalid QVariant.
void RowReader::read(pugi::xml_node n)
{
    const QString &source = m_source;
    const TextDecoder dec = m_head.dec;
    DataPacket &packet = m_head.packet;
    Column *const columns = m_columns;
    const int fieldCount = m_fieldCount;
    // Taken before the row is added, so the first row is 1, as in the change log.
    const qsizetype rowNumber = packet.rows.size() + 1;
    if (!nameIs(n.name(), "ROW"))
        fail(source, QStringLiteral("elemento inesperado '%1' em ROWDATA").arg(dec.plain(n.name(), qstrlen(n.name()))));
    PacketRow &row = packet.rows.emplace_back();
    // reserve first: resize alone rounds the block up to a power of two, twice the memory here
    row.values.reserve(fieldCount);
    row.values.resize(fieldCount);
    QVariant *values = row.values.data();
    // Index of the field expected next, on the footing that attributes follow field order. With
    // fields A, B, C and a row holding A and C, A matches at 0, C misses at 1 and is looked up as
    // 2; one omission costs one lookup.
    int guess = 0;
    bool hasState = false;
    qint64 bytes = 7;  // <ROW/> and a line end
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        // The 4 are the blank, the '=' and two quotes. <ROW A="1"/> with its line end comes to 7 +
        // 1 + 1 + 4 = 13 bytes.
        bytes += qint64(std::strlen(name)) + qint64(std::strlen(a.value())) + 4;
        int index = -1;
        // Exact bytes, no decoding. Trying this before RowState is sound because readHead refuses
        // a field of that name.
        if (guess < fieldCount && std::strcmp(name, columns[guess].rawName.constData()) == 0) {
            index = guess;
        } else if (nameIs(name, "RowState")) {
            if (hasState)
                fail(source, QStringLiteral("RowState aparece mais de uma vez no registro %1").arg(rowNumber));
            hasState = true;
            const char *v = a.value();
            qint64 state = -1;
            // Being a number is not enough: it must also be one of the five known states.
            if (!parseInt(v, v + std::strlen(v), 0, 255, state)
                || !(state == RowUnchanged || state == RowOriginal || state == RowDeleted || state == RowInserted
                     || state == RowModified))
                fail(source, QStringLiteral("RowState '%1' inválido no registro %2").arg(shown(dec, v, qstrlen(v))).arg(rowNumber));
            row.rowState = int(state);
            // Leaves `guess` alone, so RowState may stand anywhere among the fields without
            // upsetting the order.
            continue;
        } else {
            // Reached for a name out of order or in other case. Upper-casing the decoded text also
            // folds accented letters, which nameIs does not.
            index = m_head.byName.value(dec.plain(name, qsizetype(std::strlen(name))).toUpper(), -1);
            if (index < 0)
                fail(source, QStringLiteral("o atributo '%1' do registro %2 não corresponde a nenhum campo")
                                 .arg(dec.plain(name, qstrlen(name)))
                                 .arg(rowNumber));
        }
        guess = index + 1;
        Column &col = columns[index];
        const char *raw = a.value();
        const qsizetype len = qsizetype(std::strlen(raw));
        // The slots start invalid and each accepted value is valid, an empty string included, so a
        // valid slot means the field was already seen in this row.
        if (values[index].isValid())
            fail(source, QStringLiteral("o campo '%1' aparece duas vezes no registro %2").arg(packet.fields[index].name).arg(rowNumber));
        // Compares bytes before any conversion, so a hit skips parsing and entity decoding.
        // prevRaw is not moved forward on a hit: it may point many rows back.
        if (len == col.prevLen && std::memcmp(raw, col.prevRaw, size_t(len)) == 0) {
            values[index] = col.prevValue;
            continue;
        }
        const char *end = raw + len;
        bool ok = true;
        switch (col.type) {
        case FieldType::Integer: {
            qint64 v = 0;
            // The range is that of int, so the narrowing below loses nothing. An empty value is
            // refused here, as for floats, dates and booleans; a field without a value is left out
            // of the row.
            ok = parseInt(raw, end, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
            if (ok)
                values[index] = QVariant(int(v));
            break;
        }
        case FieldType::Float: {
            double v = 0;
            ok = parseDouble(raw, end, v);
            if (ok)
                values[index] = QVariant(v);
            break;
        }
        case FieldType::Date: {
            QDate v;
            ok = parseDate(raw, end, v);
            if (ok)
                values[index] = QVariant(v);
            break;
        }
        case FieldType::Boolean: {
            bool v = false;
            ok = parseBool(raw, end, v);
            if (ok)
                values[index] = QVariant(v);
            break;
        }
        case FieldType::String:
        case FieldType::Other:
            // Fails on its own, with the decoder's reason, so `ok` stays true for text.
            if (!dec.decode(raw, len, m_decoded, m_error))
                fail(source, QStringLiteral("valor inválido no campo '%1' do registro %2: %3")
                                 .arg(packet.fields[index].name)
                                 .arg(rowNumber)
                                 .arg(m_error));
            values[index] = QVariant(m_decoded);
            // Drops the reader's share of the text, leaving it to the row and to prevValue.
            m_decoded = QString();
            break;
        }
        if (!ok)
            fail(source, QStringLiteral("valor '%1' inválido para o campo '%2' (%3) no registro %4")
                             .arg(shown(dec, raw, len), packet.fields[index].name, packet.fields[index].fieldType)
                             .arg(rowNumber));
        // Points into the parsed bytes, not a copy: they must stay until the next letGoOfBytes.
        col.prevRaw = raw;
        col.prevLen = len;
        col.prevValue = values[index];
    }
    // Tested after the loop because RowState may be the last attribute.
    if (row.rowState == RowUnchanged) {
        ++m_head.unchangedRows;
        m_head.unchangedBytes += bytes;
    }
}

void RowReader::letGoOfBytes()
{
    for (Column &col : m_head.columns) {
        // Skips columns without a value yet and those whose bytes are already their own, so
        // repeated calls copy only what changed in between.
        if (col.prevLen < 0 || col.prevRaw == col.prevOwned.constData())
            continue;
        // This constructor copies the bytes; prevRaw is then moved to the copy, so later rows
        // still find equal values.
        col.prevOwned = QByteArray(col.prevRaw, col.prevLen);
        col.prevRaw = col.prevOwned.constData();
    }
}

// A file as the body hands it (no change log yet) that the program could not write back once every
// item has its price is refused now, before the supplier types them. A file with a change log is
// one the program has written already, within the limits the writer keeps.
void checkPricedInFull(const PacketHead &h, qint64 fileSize, const QString &source)
{
    // Needs readChangeLog to have run: before it, every file would look as if it had no changes.
    if (!h.packet.changeLog.isEmpty())
        return;
    const qint64 priced = SizePricedInFull(fileSize, h.unchangedRows, h.unchangedBytes);
    if (priced > kMaxPacketBytes)
        fail(source, QStringLiteral("arquivo grande demais (%1 MB): com os valores de todos os itens preenchidos ele "
                                    "chegaria a %2 MB, e o limite é de %3 MB")
                         .arg(megabytes(fileSize), megabytes(priced), megabytes(kMaxPacketBytes)));
    // Each unchanged row counts twice, for itself and for the original it would gain: 600 rows,
    // all unchanged, are weighed as 1200.
    const qint64 rows = h.packet.rows.size() + h.unchangedRows;
    if (!WithinPacketLimits(rows, h.packet.fields.size()))
        fail(source, QStringLiteral("registros demais: com os valores de todos os itens preenchidos o arquivo teria %1 "
                                    "registros de %2 campos (cada item alterado guarda o seu original), e o limite é de "
                                    "%3 registros e %4 valores")
                         .arg(count(rows), count(h.packet.fields.size()), count(MaxPacketRows), count(MaxPacketValues)));
}

void readChangeLog(PacketHead &h, const QString &source)
{
    if (!h.changeLogRaw)
        return;
    DataPacket &packet = h.packet;
    const char *p = h.changeLogRaw;
    const char *end = p + std::strlen(p);
    while (p < end) {
        while (p < end && isBlank(*p))
            ++p;
        if (p == end)
            break;
        const char *tok = p;
        while (p < end && !isBlank(*p))
            ++p;
        qint64 v = 0;
        // The upper bound is that of int, so the value fits when stored; a minus sign is refused
        // unless the number is zero.
        if (!parseInt(tok, p, 0, std::numeric_limits<int>::max(), v))
            fail(source, QStringLiteral("CHANGE_LOG inválido: '%1' não é um número").arg(shown(h.dec, tok, p - tok)));
        packet.changeLog.append(int(v));
    }
    if (packet.changeLog.size() % 3 != 0)
        fail(source, QStringLiteral("CHANGE_LOG inválido: %1 números, esperava grupos de três").arg(packet.changeLog.size()));
    // Final only once the rows have been read, hence the place of this call after them.
    const qsizetype rows = packet.rows.size();
    for (qsizetype i = 0; i < packet.changeLog.size(); i += 3) {
        const int entry = packet.changeLog[i];
        const int original = packet.changeLog[i + 1];
        // Rows are numbered from 1. `original` may be 0, and the parse has ruled out negatives;
        // with 3 rows, an entry of 4 is refused.
        if (entry < 1 || entry > rows || original > rows)
            fail(source, QStringLiteral("CHANGE_LOG inválido: a alteração %1 aponta para um registro que não existe (%2 %3)")
                             .arg(i / 3 + 1)
                             .arg(entry)
                             .arg(original));
    }
}

// Parses inside `buffer` and leaves it overwritten, so the caller must not need its contents
// afterwards.
DataPacket readInPlace(QByteArray &buffer, const QString &source)
{
    // Comes before data(), which copies the bytes if the array is shared.
    checkSize(buffer.size(), source);
    char *base = buffer.data();
    const qsizetype size = buffer.size();
    qsizetype start = 0;
    bool bom = false;
    // Looked for before the '<' test, which would call such a file binary.
    if (size >= 2 && ((uchar(base[0]) == 0xFF && uchar(base[1]) == 0xFE) || (uchar(base[0]) == 0xFE && uchar(base[1]) == 0xFF)))
        fail(source, QStringLiteral("codificação UTF-16 não suportada"));
    if (size >= 3 && uchar(base[0]) == 0xEF && uchar(base[1]) == 0xBB && uchar(base[2]) == 0xBF) {
        bom = true;
        // Offsets stay relative to `base`, so positions in messages count the mark as part of the
        // file.
        start = 3;
    }
    // Only the checks below start at the first non-blank byte; the parse starts at `start`.
    qsizetype first = start;
    while (first < size && isBlank(base[first]))
        ++first;
    if (first == size)
        fail(source, QStringLiteral("arquivo vazio"));
    if (base[first] != '<')
        fail(source, QStringLiteral("não é um pacote XML (formato binário não suportado)"));
    // Names and values are measured with strlen from here on, and a null byte would silently cut
    // one short.
    if (std::memchr(base, 0, size_t(size)))
        fail(source, QStringLiteral("o arquivo contém bytes nulos e não é um pacote XML válido"));
    checkCensus(base, start, size, source);
    // Either the mark or a declaration found in the bytes is reason enough to check them as UTF-8.
    bool utf8Checked = bom || scan::declaresUtf8(base + first, size - first);
    if (utf8Checked)
        checkUtf8(base, start, size, source);

    pugi::xml_document doc;
    // With parse_declaration alone, pugixml leaves entities and line ends as they stand, and
    // TextDecoder handles them. encoding_utf8 keeps it from converting the input, so cp1252 bytes
    // arrive unchanged and its offsets match the file.
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(base + start, size_t(size - start), pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed) {
        const qsizetype offset = start + qsizetype(parsed.offset);
        // An error at the very end means the text ran out, which suggests a truncated file. A
        // document without elements is excluded and gets its own wording.
        if (offset >= size - 1 && parsed.status != pugi::status_no_document_element)
            fail(source, QStringLiteral("XML incompleto, o arquivo termina antes do fim do pacote (%1)")
                             .arg(lineColumn(base, qMin(offset, size))));
        fail(source, QStringLiteral("XML malformado na %1: %2").arg(lineColumn(base, offset), parseStatusText(parsed.status)));
    }
    PacketHead h;
    readHead(doc, bom, source, h, [&] {
        // Keeps the check to a single run for a file already examined above.
        if (!utf8Checked) {
            checkUtf8(base, start, size, source);
            utf8Checked = true;
        }
    });

    pugi::xml_node rowdata = h.rowdata;
    qsizetype rowCount = 0;
    for (pugi::xml_node n = rowdata.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            ++rowCount;
    // Ahead of the reserve, so that the memory asked for stays within the limits.
    checkRowCount(rowCount, h.packet.fields.size(), source);
    h.packet.rows.reserve(rowCount);

    RowReader rows(h, source);
    for (pugi::xml_node n = rowdata.first_child(), next; n; n = next) {
        // Fetched first: `drop` removes n at the end of the turn, and its link to the next node
        // goes with it.
        next = n.next_sibling();
        // Each row leaves the document once read: its pages go back as the packet grows, so that
        // the whole document and the whole packet are never held at once.
        struct Drop {
            pugi::xml_node parent, node;
            // Frees the node but not its text: after an in-place parse, names and values stand in
            // `buffer`, so prevRaw remains valid.
            ~Drop() { parent.remove_child(node); }
        } drop{rowdata, n};
        if (n.type() == pugi::node_element)
            rows.read(n);
    }
    readChangeLog(h, source);
    checkPricedInFull(h, size, source);
    // A member is not moved by a plain return; without std::move all the rows would be copied.
    return std::move(h.packet);
}

} // namespace

namespace packetread {

void refuse(const QString &source, const QString &text) { fail(source, text); }

void refuseIfTooLarge(qint64 size, const QString &source) { checkSize(size, source); }

// The buffer is overwritten, and running out of memory is not turned into EDatabaseError here as
// it is in ReadPacket.
DataPacket readWhole(QByteArray &buffer, const QString &source) { return readInPlace(buffer, source); }

struct Reader::Impl {
    QString source;
    PacketHead head;
    // Refers to `source` and `head` above; declared after them, it is destroyed first.
    std::optional<RowReader> rows;  // once the fields are known
};

Reader::Reader(const QString &source) : d(std::make_unique<Impl>()) { d->source = source; }

// Defined where Impl is complete, which deleting it requires.
Reader::~Reader() = default;

void Reader::readHead(const pugi::xml_document &doc, bool bom, const std::function<void()> &utf8Declared)
{
    // Qualified because the plain name would find this member function.
    tavo::readHead(doc, bom, d->source, d->head, utf8Declared);
    // Must follow the call above, which fills the columns RowReader takes the address of. readRow
    // and letGoOfBytes use this object, so readHead has to be called before them.
    d->rows.emplace(d->head, d->source);
}

pugi::xml_node Reader::rowdata() const { return d->head.rowdata; }

// The live container: its size gives the row numbers in messages and the range the change log is
// checked against.
QVector<PacketRow> &Reader::rows() { return d->head.packet.rows; }

void Reader::readRow(pugi::xml_node row) { d->rows->read(row); }

// To be called before the bytes behind the rows read so far are freed or reused.
void Reader::letGoOfBytes() { d->rows->letGoOfBytes(); }

qsizetype Reader::fieldCount() const { return d->head.packet.fields.size(); }

DataPacket Reader::finish(qint64 fileSize)
{
    // The bytes CHANGE_LOG stands in must still exist here, even if those of the rows are gone.
    readChangeLog(d->head, d->source);
    checkPricedInFull(d->head, fileSize, d->source);
    // Moves the packet out, so the reader is spent after this call.
    return std::move(d->head.packet);
}

} // namespace packetread

qint64 SizePricedInFull(qint64 fileSize, qint64 unchangedRows, qint64 unchangedBytes)
{
    // unchangedBytes is added because each such row would be written a second time, as the
    // original beside its changed copy. With 10000 bytes and 100 unchanged rows of 80 bytes each,
    // that is 18000 plus 100 times the row growth and the header growth.
    return fileSize + unchangedBytes + unchangedRows * PricedRowGrowth + PricedHeaderGrowth;
}

FieldType FieldTypeFromName(const QString &fieldType)
{
    if (fieldType.compare(QLatin1String("i4"), Qt::CaseInsensitive) == 0)
        return FieldType::Integer;
    if (fieldType.compare(QLatin1String("r8"), Qt::CaseInsensitive) == 0)
        return FieldType::Float;
    if (fieldType.compare(QLatin1String("string"), Qt::CaseInsensitive) == 0)
        return FieldType::String;
    if (fieldType.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0)
        return FieldType::Date;
    if (fieldType.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0)
        return FieldType::Boolean;
    // Unknown names land here instead of failing; readHead has already refused "nested".
    return FieldType::Other;
}

QString FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return QStringLiteral("i4");
    case FieldType::Float: return QStringLiteral("r8");
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::Other: break;
    }
    // Other covers many names, so none is given back; the spelling read from a file is in
    // PacketField::fieldType.
    return QString();
}

DataPacket ReadPacket(const QByteArray &bytes, const QString &sourceName)
{
    // Ahead of the copy, so an oversized input is refused without doubling its memory.
    checkSize(bytes.size(), sourceName);
    // Parsed in place: the values are decoded straight from this buffer.
    try {
        // Built from pointer and length, which copies the bytes instead of sharing them: the parse
        // overwrites its buffer and the caller's array must stay as it is. Inside the try, so a
        // failed copy is reported too.
        QByteArray copy(bytes.constData(), bytes.size());
        return readInPlace(copy, sourceName);
    } catch (const std::bad_alloc &) {
        // Gives callers the same exception type as other refusals; an EDatabaseError thrown while
        // reading passes through this handler unchanged.
        fail(sourceName, QStringLiteral("memória insuficiente para ler o pacote"));
    }
}

} // namespace tavo
