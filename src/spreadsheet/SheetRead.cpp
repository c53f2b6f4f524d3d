#include "SheetRead.h"
#include "ZipMemory.h"

#include "data/Cp1252.h"
#include "data/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <unzip.h>

#include <cstring>
#include <memory>
#include <utility>

namespace tavo::sheet {

namespace {

[[noreturn]] void unreadable(const QString &name, const QString &why)
{
    throw EFileError(QStringLiteral("Não foi possível ler a planilha '%1': %2").arg(name, why));
}

[[noreturn]] void tooBig(const QString &name, const QString &detail = QString())
{
    unreadable(name, QStringLiteral("planilha grande demais%1.").arg(detail));
}

// Excel's own limit of a cell's text.
constexpr qsizetype kMaxCellChars = 32767;
// The sheet's XML is inflated as it is read; no part of a workbook is bigger than this.
constexpr qint64 kMaxInflated = 512LL * 1024 * 1024;
// Bytes between two '<' of the XML: one tag or one text, never near this in a real sheet, so
// that no token the XML reader holds can be big.
constexpr qint64 kMaxToken = 1024 * 1024;
constexpr int kMaxDepth = 16;

// ---------------------------------------------------------------- zip from memory

class Zip {
public:
    Zip(const QByteArray &bytes, const QString &name) : m_memory{const_cast<QByteArray *>(&bytes)}, m_name(name)
    {
        zlib_filefunc64_def io = ZipMemoryFunctions(m_memory);
        m_zip = unzOpen2_64("", &io);
        if (!m_zip)
            unreadable(name, QStringLiteral("não é uma planilha .xlsx (o arquivo não é um pacote zip)."));
    }
    ~Zip() { unzClose(m_zip); }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    bool locate(const QString &path) { return unzLocateFile(m_zip, path.toUtf8().constData(), 0) == UNZ_OK; }

    // A small entry's bytes (workbook, relationships); a null array when there is no such entry.
    QByteArray entry(const QString &path, qint64 max = 16LL * 1024 * 1024)
    {
        if (!locate(path))
            return {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            unreadable(m_name, QStringLiteral("pacote zip danificado."));
        if (info.uncompressed_size > ZPOS64_T(max))
            tooBig(m_name);
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            unreadable(m_name, QStringLiteral("pacote zip danificado."));
        QByteArray out;
        out.resize(qsizetype(info.uncompressed_size));
        qsizetype got = 0;
        while (got < out.size()) {
            const int n = unzReadCurrentFile(m_zip, out.data() + got, unsigned(qMin<qsizetype>(out.size() - got, 1 << 20)));
            if (n <= 0)
                break;
            got += n;
        }
        const int closed = unzCloseCurrentFile(m_zip);
        if (got != out.size() || closed != UNZ_OK)
            unreadable(m_name, QStringLiteral("pacote zip danificado."));
        return out;
    }

    unzFile handle() const { return m_zip; }
    const QString &name() const { return m_name; }

private:
    ZipMemory m_memory;  // read only
    QString m_name;
    unzFile m_zip = nullptr;
};

// One entry inflated as it is read, for the XML reader: never held whole.
class EntryDevice : public QIODevice {
public:
    EntryDevice(Zip &zip, const QString &path) : m_zip(zip)
    {
        if (!zip.locate(path) || unzOpenCurrentFile(zip.handle()) != UNZ_OK)
            unreadable(zip.name(), QStringLiteral("pacote zip danificado."));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~EntryDevice() override { unzCloseCurrentFile(m_zip.handle()); }
    bool isSequential() const override { return true; }
    // Why the reading stopped short, if it did.
    void check() const
    {
        if (m_tooBig)
            tooBig(m_zip.name());
        if (m_damaged)
            unreadable(m_zip.name(), QStringLiteral("pacote zip danificado."));
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (m_tooBig || m_damaged)
            return -1;
        const int n = unzReadCurrentFile(m_zip.handle(), data, unsigned(qMin<qint64>(max, 64 * 1024)));
        if (n < 0) {
            m_damaged = true;
            return -1;
        }
        m_total += n;
        const char *first = static_cast<const char *>(std::memchr(data, '<', size_t(n)));
        if (!first) {
            m_sinceTag += n;
        } else {
            if (m_sinceTag + (first - data) > kMaxToken)
                m_tooBig = true;
            const char *last = first;
            for (const char *p = first; (p = static_cast<const char *>(std::memchr(p + 1, '<', size_t(data + n - p - 1))));)
                last = p;
            m_sinceTag = data + n - last - 1;
        }
        if (m_sinceTag > kMaxToken || m_total > kMaxInflated)
            m_tooBig = true;
        return m_tooBig ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Zip &m_zip;
    qint64 m_total = 0, m_sinceTag = 0;
    bool m_tooBig = false, m_damaged = false;
};

// What a table keeps, and its cost, charged before it is taken.
class Builder {
public:
    Builder(Table &table, const ReadLimits &limits, const QString &name) : m_table(table), m_limits(limits), m_name(name) {}

    const QString &name() const { return m_name; }
    void charge(qint64 bytes)
    {
        m_kept += bytes;
        if (m_kept > kMaxSheetKept)
            tooBig(m_name);
    }
    static qint64 textCost(const QString &s) { return s.isEmpty() ? 0 : 32 + 2 * s.size(); }

    bool keeps(int column) const { return !m_header || m_all || (column < m_slot.size() && m_slot[column] >= 0); }
    void add(int column, const QString &text, bool number)
    {
        if (text.trimmed().isEmpty() || !keeps(column))
            return;
        // A copy of its own size: the reader's buffers grow by doubling.
        const QString exact = QStringView(text).toString();
        charge(textCost(exact));
        m_cells.append({column, ReadCell{exact, number}});
    }
    // The row being read is refused whole.
    void refuseRow(int line, const QString &reason)
    {
        if (!m_refused) {
            charge(64 + textCost(reason));
            m_table.problems.append(RowProblem{line, reason});
        }
        m_refused = true;
    }
    void endRow(int line)
    {
        const bool refused = std::exchange(m_refused, false);
        if (m_cells.isEmpty() || refused) {
            m_cells.clear();
            return;
        }
        const bool whole = !m_header || m_all;
        int width = int(m_table.columns.size());
        if (whole) {
            width = 0;
            for (const auto &[column, cell] : m_cells)
                width = qMax(width, column + 1);
        } else if (++m_dataRows > m_limits.maxRows) {
            tooBig(m_name, QStringLiteral(": mais de %1 linhas preenchidas").arg(m_limits.maxRows));
        }
        charge(2 * qint64(sizeof(ReadRow) + sizeof(int)) + 16 + qint64(width) * qint64(sizeof(ReadCell)));
        ReadRow row(width);
        for (auto &[column, cell] : m_cells)
            row[whole ? column : m_slot[column]] = std::move(cell);
        m_cells.clear();
        m_table.rows.append(std::move(row));
        m_table.lines.append(line);
        if (!m_header) {
            m_header = true;
            m_all = !m_limits.columns;
            if (!m_all) {
                m_table.columns = m_limits.columns(m_table.rows.first());
                for (int i = 0; i < m_table.columns.size(); ++i) {
                    const int c = m_table.columns[i];
                    if (c < 0 || c >= 16384)
                        continue;
                    if (m_slot.size() <= c)
                        m_slot.resize(c + 1, -1);
                    m_slot[c] = i;
                }
            }
        }
    }

private:
    Table &m_table;
    const ReadLimits &m_limits;
    QString m_name;
    QVector<std::pair<int, ReadCell>> m_cells;  // the row being read, its non-empty cells
    QVector<int> m_slot;                         // column -> place in a kept row
    qint64 m_kept = 0;
    qsizetype m_dataRows = 0;
    bool m_header = false, m_all = true, m_refused = false;
};

// ---------------------------------------------------------------- xlsx

pugi::xml_document parseXml(const QByteArray &bytes, const QString &name, const char *part)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        unreadable(name, QStringLiteral("a parte %1 não é XML válido.").arg(QString::fromLatin1(part)));
    return doc;
}

// Local name of an element, whatever prefix the writer used.
const char *localName(const pugi::xml_node &n)
{
    const char *name = n.name();
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(const pugi::xml_node &n, const char *name)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (std::strcmp(localName(c), name) == 0)
            return c;
    return {};
}

// "BC12" -> column 54 (0-based); -1 when not a reference.
int columnOf(QStringView ref)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z' && col <= 16384; ++i)
        col = col * 26 + (ref[i].unicode() - u'A' + 1);
    if (i == 0 || col > 16384)
        return -1;
    return col - 1;
}

QString firstSheetPath(Zip &zip, const QString &name)
{
    const QByteArray workbook = zip.entry(QStringLiteral("xl/workbook.xml"));
    if (workbook.isNull())
        unreadable(name, QStringLiteral("não é uma planilha .xlsx."));
    const pugi::xml_document wb = parseXml(workbook, name, "xl/workbook.xml");
    const pugi::xml_node sheets = child(child(wb, "workbook"), "sheets");
    const pugi::xml_node first = child(sheets, "sheet");
    QString id;
    for (pugi::xml_attribute a = first.first_attribute(); a; a = a.next_attribute()) {
        const char *an = a.name();
        const char *colon = std::strrchr(an, ':');
        if (colon && std::strcmp(colon + 1, "id") == 0)
            id = QString::fromUtf8(a.value());
    }
    const QByteArray rels = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!id.isEmpty() && !rels.isNull()) {
        const pugi::xml_document rd = parseXml(rels, name, "xl/_rels/workbook.xml.rels");
        for (pugi::xml_node r = child(rd, "Relationships").first_child(); r; r = r.next_sibling()) {
            if (QString::fromUtf8(r.attribute("Id").value()) != id)
                continue;
            QString target = QString::fromUtf8(r.attribute("Target").value());
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// Walks the elements of a streamed part: `start(depth, name, attributes)` says whether the
// element's text is wanted, `text` hears it, `end(depth, name)` its end.
template <typename Start, typename Text, typename End>
void walkXml(Zip &zip, const QString &path, const char *part, Start &&start, Text &&text, End &&end)
{
    EntryDevice device(zip, path);
    QXmlStreamReader xml(&device);
    int depth = 0;
    QVector<bool> wanted;  // per open element
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                unreadable(zip.name(), QStringLiteral("a parte %1 tem elementos aninhados demais.").arg(QString::fromLatin1(part)));
            wanted.append(start(depth, xml.name(), xml.attributes()));
            break;
        case QXmlStreamReader::Characters:
            if (!wanted.isEmpty() && wanted.last())
                text(xml.text());
            break;
        case QXmlStreamReader::EndElement:
            end(depth, xml.name());
            wanted.removeLast();
            --depth;
            break;
        default:
            break;
        }
    }
    device.check();
    if (xml.hasError())
        unreadable(zip.name(), QStringLiteral("a parte %1 não é XML válido.").arg(QString::fromLatin1(part)));
}

// The shared strings: plain <t>, or the runs of rich text; phonetic hints left out.
QVector<QString> readSharedStrings(Zip &zip, Builder &kept)
{
    QVector<QString> shared;
    const QString path = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.locate(path))
        return shared;
    QString item;
    bool inRun = false, overlong = false;
    walkXml(
        zip, path, "xl/sharedStrings.xml",
        [&](int depth, QStringView name, const QXmlStreamAttributes &) {
            if (depth == 2 && name == u"si") {
                item.truncate(0);
                overlong = false;
            }
            if (depth == 3)
                inRun = name == u"r";
            return (depth == 3 && name == u"t") || (depth == 4 && inRun && name == u"t");
        },
        [&](QStringView t) {
            if (item.size() + t.size() > kMaxCellChars)
                overlong = true;
            else
                item += t;
        },
        [&](int depth, QStringView name) {
            if (depth == 2 && name == u"si") {
                // An overlong text stays out; a cell that names it is refused.
                if (overlong)
                    item = QStringLiteral("\x01");
                const QString exact = QStringView(item).toString();
                kept.charge(2 * qint64(sizeof(QString)) + Builder::textCost(exact));
                shared.append(exact);
                item.truncate(0);
            }
        });
    return shared;
}

} // namespace

const ReadCell *Table::cell(qsizetype row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0)
        return nullptr;
    const ReadRow &r = rows[row];
    int at = column;
    if (row > 0 && !columns.isEmpty()) {
        at = int(columns.indexOf(column));
        if (at < 0)
            return nullptr;
    }
    if (at >= r.size() || r[at].text.isEmpty())
        return nullptr;
    return &r[at];
}

Table ReadXlsx(const QByteArray &bytes, const QString &name, const ReadLimits &limits)
{
    Zip zip(bytes, name);
    Table table;
    Builder kept(table, limits, name);
    const QVector<QString> shared = readSharedStrings(zip, kept);
    const QString sheetPath = firstSheetPath(zip, name);
    if (!zip.locate(sheetPath))
        unreadable(name, QStringLiteral("a planilha não tem folhas."));

    // Row numbers may skip empty rows; lines stay true to the sheet.
    int line = 0, next = 0, col = -1;
    bool inSheetData = false, inCell = false, inInline = false, inRun = false;
    QString type, value, inlineText, ref;
    auto cellError = [&](const QString &why) { unreadable(name, why.arg(ref)); };
    walkXml(
        zip, sheetPath, "da folha",
        [&](int depth, QStringView n, const QXmlStreamAttributes &a) {
            if (depth == 2)
                inSheetData = n == u"sheetData";
            if (!inSheetData)
                return false;
            if (depth == 3 && n == u"row") {
                const QStringView r = a.value(QLatin1String("r"));
                bool ok = true;
                const int number = r.isEmpty() ? line + 1 : r.toInt(&ok);
                if (!ok || number <= line || number > 1048576)
                    unreadable(name, QStringLiteral("linhas fora de ordem na folha."));
                line = number;
                next = 0;
            } else if (depth == 4 && n == u"c") {
                ref = a.value(QLatin1String("r")).toString();
                col = ref.isEmpty() ? next : columnOf(ref);
                if (ref.isEmpty() && col >= 16384)
                    unreadable(name, QStringLiteral("mais de 16384 colunas na linha %1.").arg(line));
                if (col < 0)
                    cellError(QStringLiteral("referência de célula inválida '%1'."));
                next = col + 1;
                inCell = kept.keeps(col);
                type = a.value(QLatin1String("t")).toString();
                value.clear();
                inlineText.clear();
            } else if (depth == 5 && inCell) {
                inInline = n == u"is";
                return n == u"v";
            } else if (depth == 6 && inInline) {
                inRun = n == u"r";
                return n == u"t";
            } else if (depth == 7 && inRun) {
                return n == u"t";
            }
            return false;
        },
        [&](QStringView t) {
            QString &to = inInline ? inlineText : value;
            if (to.size() + t.size() > kMaxCellChars)
                kept.refuseRow(line, QStringLiteral("a célula %1 tem mais de %2 caracteres.").arg(ref).arg(kMaxCellChars));
            else
                to += t;
        },
        [&](int depth, QStringView n) {
            if (depth == 5)
                inInline = false;
            if (depth == 6)
                inRun = false;
            if (depth == 3 && inSheetData && n == u"row")
                kept.endRow(line);
            if (depth != 4 || !inCell || n != u"c")
                return;
            inCell = false;
            if (type == u"s") {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    cellError(QStringLiteral("texto compartilhado inexistente na célula %1."));
                if (shared[index] == QLatin1String("\x01"))
                    kept.refuseRow(line, QStringLiteral("a célula %1 tem mais de %2 caracteres.").arg(ref).arg(kMaxCellChars));
                else
                    kept.add(col, shared[index], false);
            } else if (type == u"inlineStr") {
                kept.add(col, inlineText, false);
            } else if (type == u"b") {
                // As a spreadsheet in Portuguese shows it: never the number it is stored as.
                const QString v = value.trimmed();
                kept.add(col, v == u"1" ? QStringLiteral("VERDADEIRO") : v == u"0" ? QStringLiteral("FALSO") : v, false);
            } else if (type == u"str" || type == u"e" || type == u"d") {
                kept.add(col, value, false);
            } else {
                const QString v = value.trimmed();
                kept.add(col, v, !v.isEmpty());
            }
        });
    return table;
}

QByteArray ZipEntry(const QByteArray &zip, const QString &entry, const QString &name)
{
    Zip z(zip, name);
    return z.entry(entry, kMaxInflated);
}

Table ReadCsv(const QByteArray &raw, const ReadLimits &limits, const QString &name)
{
    const char *const data = raw.constData();
    const qsizetype size = raw.size();
    qsizetype begin = 0;
    bool utf8 = false;
    if (raw.startsWith("\xEF\xBB\xBF")) {
        begin = 3;
        utf8 = true;
    } else {
        utf8 = QByteArrayView(raw).isValidUtf8();
    }
    // The header line decides the separator: ";" where it has one, else ",". Separators,
    // quotes and line ends are single bytes in UTF-8 and cp1252 alike.
    const char *lineEnd = static_cast<const char *>(std::memchr(data + begin, '\n', size_t(size - begin)));
    const qsizetype headerEnd = lineEnd ? lineEnd - data : size;
    const char sep = std::memchr(data + begin, ';', size_t(headerEnd - begin)) ? ';' : ',';
    Table table;
    table.separator = sep;
    Builder kept(table, limits, name);
    // A field's bytes beyond this are not a cell's text (Excel's limit, 4 bytes a character).
    constexpr qsizetype kMaxFieldBytes = 4 * kMaxCellChars;

    int record = 1, column = 0;
    QByteArray field;
    bool quoted = false, wasQuoted = false, blank = true, overlong = false;
    qsizetype quoteAt = -1;
    auto endField = [&] {
        if (overlong)
            kept.refuseRow(record, QStringLiteral("campo com mais de %1 caracteres.").arg(kMaxCellChars));
        else if (!field.isEmpty() && kept.keeps(column)) {
            const QString text = utf8 ? QString::fromUtf8(field) : cp1252::decode(field);
            kept.add(column, wasQuoted ? text : text.trimmed(), false);
        }
        ++column;
        field.clear();
        wasQuoted = overlong = false;
        blank = true;
    };
    auto take = [&](char c) {
        if (c != ' ' && c != '\t')
            blank = false;
        if (field.size() >= kMaxFieldBytes)
            overlong = true;
        else if (kept.keeps(column))
            field += c;
    };
    auto endRow = [&] {
        endField();
        kept.endRow(record++);
        column = 0;
    };
    // Reads from `from` to the end; false when a quote is still open there.
    auto parse = [&](qsizetype from) {
        for (qsizetype i = from; i < size; ++i) {
            const char c = data[i];
            if (quoted) {
                if (c != '"')
                    take(c);
                else if (i + 1 < size && data[i + 1] == '"')
                    take(data[++i]);
                else
                    quoted = false;
            } else if (c == '"' && blank) {
                field.clear();
                quoted = wasQuoted = true;
                quoteAt = i;
            } else if (c == sep) {
                endField();
            } else if (c == '\n') {
                endRow();
            } else if (c != '\r') {
                take(c);
            }
        }
        return !quoted;
    };
    bool closed = parse(begin);
    if (!closed) {
        // The row where the quote opened is refused, and the lines after its line are read as
        // rows of their own: nothing of them goes into that field. Every quote after it came in
        // pairs, so a second pass ends with every quote closed.
        kept.refuseRow(record, QStringLiteral("aspas não fechadas."));
        field.clear();
        endRow();
        quoted = false;
        const char *nl = static_cast<const char *>(std::memchr(data + quoteAt, '\n', size_t(size - quoteAt)));
        if (nl)
            closed = parse(nl - data + 1);
        if (!closed) {
            kept.refuseRow(record, QStringLiteral("aspas não fechadas."));
            field.clear();
            quoted = false;
        }
    }
    if (!field.isEmpty() || column > 0 || wasQuoted || !blank)
        endRow();
    else
        kept.endRow(record);
    return table;
}

Table ReadTable(const QString &path, const ReadLimits &limits)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(name, file.errorString());
    if (file.size() > kMaxSheetFile)
        tooBig(name, QStringLiteral(" (%1 MB; o limite é %2 MB)").arg((file.size() + (1 << 20) - 1) >> 20).arg(kMaxSheetFile >> 20));
    const QByteArray bytes = file.readAll();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return ReadXlsx(bytes, name, limits);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return ReadCsv(bytes, limits, name);
    unreadable(name, QStringLiteral("use uma planilha .xlsx ou um arquivo .csv."));
}

} // namespace tavo::sheet
