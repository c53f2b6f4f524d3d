#include "SheetRead.h"
#include "ZipMemory.h"

#include "data/Cp1252.h"
#include "data/Exceptions.h"

#include <QFile>
#include <QFileInfo>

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

// One entry inflated as it is read and handed over in pieces of whole elements: the part up to
// its list's element (<sheetData>, <sst>) is skipped, then each piece ends after the close tag
// of an item of the list (</row>, </si>) and is parsed alone, so that neither the entry nor
// its document is ever held whole. An item bigger than a piece may be is refused.
class EntryPieces {
public:
    EntryPieces(Zip &zip, const QString &path, const char *list, const char *item) : m_zip(zip), m_list(list), m_item(item)
    {
        if (!zip.locate(path) || unzOpenCurrentFile(zip.handle()) != UNZ_OK)
            unreadable(zip.name(), QStringLiteral("pacote zip danificado."));
    }
    ~EntryPieces() { unzCloseCurrentFile(m_zip.handle()); }
    EntryPieces(const EntryPieces &) = delete;
    EntryPieces &operator=(const EntryPieces &) = delete;

    // Calls `piece(document)` for each piece, in order.
    template <typename Piece>
    void read(Piece &&piece)
    {
        bool inList = false, atEnd = false;
        while (!atEnd) {
            atEnd = !inflate();
            if (!inList) {
                const qsizetype open = openTagEnd();
                if (open == -2)
                    return;  // an empty list
                if (open < 0) {
                    if (m_buffer.size() > kMaxPiece)
                        tooBig(m_zip.name());
                    continue;
                }
                m_buffer.remove(0, open);
                inList = true;
            }
            qsizetype cut = atEnd ? listEnd() : lastItemEnd();
            if (cut < 0) {
                if (atEnd)
                    unreadable(m_zip.name(), QStringLiteral("a parte %1 está incompleta.").arg(QString::fromLatin1(m_list)));
                if (m_buffer.size() > kMaxPiece)
                    tooBig(m_zip.name());
                continue;
            }
            if (cut == 0 && !atEnd)
                continue;
            pugi::xml_document doc;
            const pugi::xml_parse_result parsed =
                doc.load_buffer_inplace(m_buffer.data(), size_t(cut), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
            if (!parsed)
                unreadable(m_zip.name(), QStringLiteral("a parte %1 não é XML válido.").arg(QString::fromLatin1(m_list)));
            piece(static_cast<const pugi::xml_node &>(doc));
            m_buffer.remove(0, cut);
        }
    }

private:
    // Appends the next inflated bytes; false at the end of the entry.
    bool inflate()
    {
        constexpr int kStep = 256 * 1024;
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kStep);
        const int n = unzReadCurrentFile(m_zip.handle(), m_buffer.data() + had, kStep);
        if (n < 0)
            unreadable(m_zip.name(), QStringLiteral("pacote zip danificado."));
        m_buffer.resize(had + n);
        m_total += n;
        if (m_total > kMaxInflated)
            tooBig(m_zip.name());
        return n > 0;
    }

    // Where a tag named `name` (any prefix) starts at `at`, after its "<" or "</": the index
    // after the name, or -1.
    qsizetype nameAt(qsizetype at, const char *name) const
    {
        qsizetype i = at;
        const qsizetype size = m_buffer.size();
        while (i < size && m_buffer[i] != ':' && m_buffer[i] != '>' && m_buffer[i] != ' ' && m_buffer[i] != '/' && m_buffer[i] != '\t'
               && m_buffer[i] != '\n' && m_buffer[i] != '\r')
            ++i;
        const qsizetype start = i < size && m_buffer[i] == ':' ? i + 1 : at;
        const qsizetype len = qsizetype(std::strlen(name));
        if (start + len > size || std::memcmp(m_buffer.constData() + start, name, size_t(len)) != 0)
            return -1;
        const qsizetype end = start + len;
        if (end < size && m_buffer[end] != '>' && m_buffer[end] != '/' && m_buffer[end] != ' ' && m_buffer[end] != '\t'
            && m_buffer[end] != '\n' && m_buffer[end] != '\r')
            return -1;
        return end;
    }

    // After the list's open tag: the index past its ">"; -2 when it is empty ("<sheetData/>");
    // -1 when not read yet.
    qsizetype openTagEnd() const
    {
        for (qsizetype lt = m_buffer.indexOf('<'); lt >= 0; lt = m_buffer.indexOf('<', lt + 1)) {
            const qsizetype end = nameAt(lt + 1, m_list);
            if (end < 0)
                continue;
            const qsizetype gt = m_buffer.indexOf('>', end);
            if (gt < 0)
                return -1;
            return m_buffer[gt - 1] == '/' ? -2 : gt + 1;
        }
        return -1;
    }

    // Past the last "</item>" in the buffer; -1 when there is none.
    qsizetype lastItemEnd() const
    {
        for (qsizetype lt = m_buffer.lastIndexOf("</"); lt >= 0; lt = lt > 0 ? m_buffer.lastIndexOf("</", lt - 1) : -1) {
            const qsizetype end = nameAt(lt + 2, m_item);
            if (end >= 0 && end < m_buffer.size() && m_buffer[end] == '>')
                return end + 1;
        }
        return -1;
    }

    // Where the list's close tag starts; -1 when it is not there.
    qsizetype listEnd() const
    {
        for (qsizetype lt = m_buffer.lastIndexOf("</"); lt >= 0; lt = lt > 0 ? m_buffer.lastIndexOf("</", lt - 1) : -1)
            if (nameAt(lt + 2, m_list) >= 0)
                return lt;
        return -1;
    }

    // A piece: a row of 16,384 cells with text is well under this.
    static constexpr qsizetype kMaxPiece = 8 * 1024 * 1024;
    Zip &m_zip;
    const char *m_list, *m_item;
    QByteArray m_buffer;
    qint64 m_total = 0;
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
int columnOf(const char *ref)
{
    int col = 0;
    const char *p = ref;
    for (; *p >= 'A' && *p <= 'Z' && col <= 16384; ++p)
        col = col * 26 + (*p - 'A' + 1);
    if (p == ref || col > 16384)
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

// The text of a string item: plain <t>, or the runs of rich text; phonetic hints left out.
// False when it is longer than a cell may be.
bool itemText(const pugi::xml_node &si, QString &out)
{
    out.clear();
    auto add = [&out](const pugi::xml_node &t) {
        const char *text = t.text().get();
        const qsizetype bytes = qsizetype(std::strlen(text));
        if (out.size() + bytes / 4 > kMaxCellChars)  // at least a character every 4 bytes
            return false;
        out += QString::fromUtf8(text, bytes);
        return out.size() <= kMaxCellChars;
    };
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        const char *n = localName(c);
        if (std::strcmp(n, "t") == 0 && !add(c))
            return false;
        if (std::strcmp(n, "r") == 0 && !add(child(c, "t")))
            return false;
    }
    return true;
}

// A text too long for a cell, in the shared strings: a cell that names it is refused.
const QString kOverlong = QStringLiteral("\x01");

QVector<QString> readSharedStrings(Zip &zip, Builder &kept)
{
    QVector<QString> shared;
    const QString path = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.locate(path))
        return shared;
    EntryPieces pieces(zip, path, "sst", "si");
    QString item;
    pieces.read([&](const pugi::xml_node &piece) {
        for (pugi::xml_node si = piece.first_child(); si; si = si.next_sibling()) {
            if (std::strcmp(localName(si), "si") != 0)
                continue;
            const QString text = itemText(si, item) ? item : kOverlong;
            kept.charge(2 * qint64(sizeof(QString)) + Builder::textCost(text));
            shared.append(QStringView(text).toString());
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
    int line = 0;
    QString text;
    auto tooLong = [&](const char *ref) {
        kept.refuseRow(line, QStringLiteral("a célula %1 tem mais de %2 caracteres.").arg(QString::fromUtf8(ref)).arg(kMaxCellChars));
    };
    EntryPieces pieces(zip, sheetPath, "sheetData", "row");
    pieces.read([&](const pugi::xml_node &piece) {
        for (pugi::xml_node row = piece.first_child(); row; row = row.next_sibling()) {
            if (std::strcmp(localName(row), "row") != 0)
                continue;
            const int number = row.attribute("r").as_int(line + 1);
            if (number <= line || number > 1048576)
                unreadable(name, QStringLiteral("linhas fora de ordem na folha."));
            line = number;
            int next = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (std::strcmp(localName(c), "c") != 0)
                    continue;
                const char *ref = c.attribute("r").value();
                const int col = *ref ? columnOf(ref) : next;
                if (!*ref && col >= 16384)
                    unreadable(name, QStringLiteral("mais de 16384 colunas na linha %1.").arg(line));
                if (col < 0)
                    unreadable(name, QStringLiteral("referência de célula inválida '%1'.").arg(QString::fromUtf8(ref)));
                next = col + 1;
                if (!kept.keeps(col))
                    continue;
                const char *type = c.attribute("t").value();
                const char *value = child(c, "v").text().get();
                if (std::strcmp(type, "inlineStr") == 0) {
                    if (itemText(child(c, "is"), text))
                        kept.add(col, text, false);
                    else
                        tooLong(ref);
                    continue;
                }
                if (std::strlen(value) > size_t(4 * kMaxCellChars)) {
                    tooLong(ref);
                    continue;
                }
                const QString v = QString::fromUtf8(value);
                if (std::strcmp(type, "s") == 0) {
                    bool ok = false;
                    const int index = v.trimmed().toInt(&ok);
                    if (!ok || index < 0 || index >= shared.size())
                        unreadable(name, QStringLiteral("texto compartilhado inexistente na célula %1.").arg(QString::fromUtf8(ref)));
                    if (shared[index] == kOverlong)
                        tooLong(ref);
                    else
                        kept.add(col, shared[index], false);
                } else if (std::strcmp(type, "b") == 0) {
                    // As a spreadsheet in Portuguese shows it: never the number it is stored as.
                    const QString b = v.trimmed();
                    kept.add(col, b == u"1" ? QStringLiteral("VERDADEIRO") : b == u"0" ? QStringLiteral("FALSO") : b, false);
                } else if (std::strcmp(type, "str") == 0 || std::strcmp(type, "e") == 0 || std::strcmp(type, "d") == 0) {
                    kept.add(col, v, false);
                } else {
                    const QString n = v.trimmed();
                    kept.add(col, n, !n.isEmpty());
                }
            }
            kept.endRow(line);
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
