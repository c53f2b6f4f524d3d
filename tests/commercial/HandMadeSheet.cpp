/*
 * Builds small spreadsheet packages from literal XML, so that tests can control each entry and
 * cell. Both public functions gather name and content pairs and pass them to zipOf, which writes
 * them in list order to the given path. One has fixed rows, each picked for an edge case of
 * reading; the other takes its worksheet from the caller.
 */
#include "HandMadeSheet.h"

#include "ProposalFixture.h"

#include <QFile>

#include <zip.h>

namespace {

// A zip package made entry by entry, as a spreadsheet program would write it.
QByteArray zipOf(const QList<QPair<const char *, QByteArray>> &entries, const QString &path)
{
    // An existing file at this path is replaced. Each entry is opened, written and closed in turn,
    // and zipClose then writes the directory of entries, so the file can be read back only after
    // it.
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const auto &[name, data] : entries) {
        // The zeroed info holds no date, so the time of writing does not enter the package.
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(z, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    return fixture::ReadAll(path);
}

} // namespace

// A worksheet written by hand: shared strings, inline strings, numbers, a number stored as text,
// columns in another order than the export's, a row number skipped.
void writeHandMadeSheet(const QString &path)
{
    // The sheet is reached through rId7 in the relationships, whose target is precos.xml, so a
    // reader that assumes sheet1.xml finds nothing.
    const QByteArray workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Preços" sheetId="1" r:id="rId7"/></sheets></workbook>)";
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/precos.xml"/></Relationships>)";
    // Cells marked t="s" hold an index into this list, counted from zero. Index 3 has two spaces
    // inside the heading, and index 4 is split into two runs that read "Marca Nova ≤ 5 mm" when
    // joined.
    const QByteArray strings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>marca/especificação</t></si><si><t>Ordem</t></si><si><t>LOTE</t></si><si><t>Valor  Unitário</t></si><si><r><t>Marca </t></r><r><t>Nova ≤ 5 mm</t></r></si><si><t>abc</t></si></sst>)";
    const QByteArray longBrand(201, 'x');
    // Columns A to D are brand, order, lot and price. D3 is a number as Brazilian text, D5 is the
    // shared string "abc", and row 10 names lot 1, order 1 again after row 2, with 99 instead of
    // 12.5. Row 8 is absent, so the position has to come from the r attribute and not from
    // counting.
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>
<row r="2"><c r="A2" t="s"><v>4</v></c><c r="B2"><v>1</v></c><c r="C2"><v>1</v></c><c r="D2"><v>12.5</v></c></row>
<row r="3"><c r="B3"><v>2</v></c><c r="C3"><v>1</v></c><c r="D3" t="inlineStr"><is><t>1.234,56</t></is></c></row>
<row r="4"><c r="B4"><v>9</v></c><c r="C4"><v>9</v></c><c r="D4"><v>1</v></c></row>
<row r="5"><c r="B5"><v>3</v></c><c r="C5"><v>1</v></c><c r="D5" t="s"><v>5</v></c></row>
<row r="6"><c r="B6"><v>1</v></c><c r="C6"><v>2</v></c><c r="D6"><v>-5</v></c></row>
<row r="7"><c r="B7"><v>2</v></c><c r="C7"><v>2</v></c><c r="D7"><v>1.23456</v></c></row>
<row r="9"><c r="A9" t="inlineStr"><is><t>)" + longBrand + R"(</t></is></c><c r="B9"><v>3</v></c><c r="C9"><v>2</v></c></row>
<row r="10"><c r="B10"><v>1</v></c><c r="C10"><v>1</v></c><c r="D10"><v>99</v></c></row>
<row r="11"><c r="B11"><v>1</v></c><c r="C11"><v>3</v></c></row>
</sheetData></worksheet>)";
    zipOf({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels},
           {"xl/sharedStrings.xml", strings}, {"xl/worksheets/precos.xml", sheet}},
          path);
}


// The package has no relationships, so the sheet can be found only by its usual name, sheet1.xml.
void writeWorkbook(const QString &path, const QByteArray &sheetXml, const QByteArray &sharedStrings)
{
    const QByteArray workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets><sheet name="P" sheetId="1"/></sheets></workbook>)";
    QList<QPair<const char *, QByteArray>> entries = {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", workbook},
                                                      {"xl/worksheets/sheet1.xml", sheetXml}};
    // With no strings given the entry is left out altogether, not written empty.
    if (!sharedStrings.isEmpty())
        entries.append({"xl/sharedStrings.xml", sharedStrings});
    zipOf(entries, path);
}
