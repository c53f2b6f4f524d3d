#include "SheetRead.h"

#include "data/Cp1252.h"
#include "data/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <pugixml.hpp>
#include <unzip.h>

#include <cstring>
#include <memory>

namespace tavo::sheet {

namespace {

[[noreturn]] void unreadable(const QString &name, const QString &why)
{
    throw EFileError(QStringLiteral("Não foi possível ler a planilha '%1': %2").arg(name, why));
}

// ---------------------------------------------------------------- zip from memory

// minizip opens paths through the C library, which cannot open every Windows name; the
// workbook is read with Qt and handed over from memory.
struct Memory {
    const QByteArray *bytes;
    qint64 pos = 0;
};

voidpf zOpen(voidpf opaque, const void *, int) { return opaque; }
uLong zRead(voidpf, voidpf stream, void *buf, uLong size)
{
    auto *m = static_cast<Memory *>(stream);
    const qint64 n = qMin<qint64>(qint64(size), m->bytes->size() - m->pos);
    if (n <= 0)
        return 0;
    std::memcpy(buf, m->bytes->constData() + m->pos, size_t(n));
    m->pos += n;
    return uLong(n);
}
uLong zWrite(voidpf, voidpf, const void *, uLong) { return 0; }
ZPOS64_T zTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<Memory *>(stream)->pos); }
long zSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *m = static_cast<Memory *>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->bytes->size();
    const qint64 to = base + qint64(offset);
    if (to < 0 || to > m->bytes->size())
        return -1;
    m->pos = to;
    return 0;
}
int zClose(voidpf, voidpf) { return 0; }
int zError(voidpf, voidpf) { return 0; }

class Zip {
public:
    Zip(const QByteArray &bytes, const QString &name) : m_memory{&bytes}, m_name(name)
    {
        zlib_filefunc64_def io{};
        io.zopen64_file = zOpen;
        io.zread_file = zRead;
        io.zwrite_file = zWrite;
        io.ztell64_file = zTell;
        io.zseek64_file = zSeek;
        io.zclose_file = zClose;
        io.zerror_file = zError;
        io.opaque = &m_memory;
        m_zip = unzOpen2_64("", &io);
        if (!m_zip)
            unreadable(name, QStringLiteral("não é uma planilha .xlsx (o arquivo não é um pacote zip)."));
    }
    ~Zip() { unzClose(m_zip); }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    // The entry's bytes; a null array when there is no such entry.
    QByteArray entry(const QString &path)
    {
        if (unzLocateFile(m_zip, path.toUtf8().constData(), 0) != UNZ_OK)
            return {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            unreadable(m_name, QStringLiteral("pacote zip danificado."));
        // A sheet of a proposal is a few MB; a giant entry is not one of ours.
        constexpr ZPOS64_T kMax = 512ULL * 1024 * 1024;
        if (info.uncompressed_size > kMax)
            unreadable(m_name, QStringLiteral("planilha grande demais."));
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

private:
    Memory m_memory;
    QString m_name;
    unzFile m_zip = nullptr;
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

// The text of a string item: plain <t>, or the runs of rich text; phonetic hints left out.
QString itemText(const pugi::xml_node &si)
{
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        const char *n = localName(c);
        if (std::strcmp(n, "t") == 0)
            out += QString::fromUtf8(c.text().get());
        else if (std::strcmp(n, "r") == 0)
            out += QString::fromUtf8(child(c, "t").text().get());
    }
    return out;
}

// "BC12" -> column 54 (0-based); -1 when not a reference.
int columnOf(const char *ref)
{
    int col = 0;
    const char *p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p)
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

} // namespace

Table ReadXlsx(const QByteArray &bytes, const QString &name)
{
    Zip zip(bytes, name);
    QVector<QString> shared;
    const QByteArray sst = zip.entry(QStringLiteral("xl/sharedStrings.xml"));
    if (!sst.isNull()) {
        const pugi::xml_document doc = parseXml(sst, name, "xl/sharedStrings.xml");
        for (pugi::xml_node si = child(doc, "sst").first_child(); si; si = si.next_sibling())
            if (std::strcmp(localName(si), "si") == 0)
                shared.append(itemText(si));
    }
    const QString sheetPath = firstSheetPath(zip, name);
    const QByteArray sheetBytes = zip.entry(sheetPath);
    if (sheetBytes.isNull())
        unreadable(name, QStringLiteral("a planilha não tem folhas."));
    const pugi::xml_document doc = parseXml(sheetBytes, name, "da folha");
    Table table;
    const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (std::strcmp(localName(row), "row") != 0)
            continue;
        // Row numbers may skip empty rows; keep line numbers true to the sheet.
        const int number = row.attribute("r").as_int(int(table.rows.size()) + 1);
        if (number < int(table.rows.size()) + 1 || number > 1048576)
            unreadable(name, QStringLiteral("linhas fora de ordem na folha."));
        table.rows.resize(number);
        ReadRow &out = table.rows.last();
        int next = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (std::strcmp(localName(c), "c") != 0)
                continue;
            const char *ref = c.attribute("r").value();
            const int col = *ref ? columnOf(ref) : next;
            if (col < 0)
                unreadable(name, QStringLiteral("referência de célula inválida '%1'.").arg(QString::fromUtf8(ref)));
            next = col + 1;
            const QString type = QString::fromUtf8(c.attribute("t").value());
            ReadCell cell;
            if (type == QLatin1String("s")) {
                const int index = child(c, "v").text().as_int(-1);
                if (index < 0 || index >= shared.size())
                    unreadable(name, QStringLiteral("texto compartilhado inexistente na célula %1.").arg(QString::fromUtf8(ref)));
                cell.text = shared[index];
            } else if (type == QLatin1String("inlineStr")) {
                cell.text = itemText(child(c, "is"));
            } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("b")) {
                cell.text = QString::fromUtf8(child(c, "v").text().get());
            } else {
                cell.text = QString::fromUtf8(child(c, "v").text().get()).trimmed();
                cell.number = !cell.text.isEmpty();
            }
            if (out.size() <= col)
                out.resize(col + 1);
            out[col] = cell;
        }
    }
    return table;
}

QByteArray ZipEntry(const QByteArray &zip, const QString &entry, const QString &name)
{
    Zip z(zip, name);
    return z.entry(entry);
}

Table ReadCsv(const QByteArray &raw)
{
    QByteArray bytes = raw;
    bool utf8 = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        utf8 = true;
    } else {
        utf8 = QByteArrayView(bytes).isValidUtf8();
    }
    const QString text = utf8 ? QString::fromUtf8(bytes) : cp1252::decode(bytes);
    // The header line decides the separator: ";" where it has one, else ",".
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QStringView header = QStringView(text).left(lineEnd < 0 ? text.size() : lineEnd);
    const QChar sep = header.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
    Table table;
    ReadRow row;
    QString field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        row.append(ReadCell{wasQuoted ? field : field.trimmed(), false});
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        if (!(row.size() == 1 && row[0].text.isEmpty()))
            table.rows.append(row);
        else
            table.rows.append(ReadRow());
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
    return table;
}

Table ReadTable(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(name, file.errorString());
    if (file.size() > 256LL * 1024 * 1024)
        unreadable(name, QStringLiteral("arquivo grande demais."));
    const QByteArray bytes = file.readAll();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return ReadXlsx(bytes, name);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return ReadCsv(bytes);
    unreadable(name, QStringLiteral("use uma planilha .xlsx ou um arquivo .csv."));
}

} // namespace tavo::sheet
