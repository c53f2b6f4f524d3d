#pragma once
// Reads the first worksheet of an .xlsx workbook, or a .csv file, into rows of cells as text.
// What is kept is bounded: empty cells and blank rows are not kept, the caller may keep only
// the columns it uses, and a sheet that would need more memory than a proposal's sheet ever
// does is refused ("planilha grande demais") before the memory is taken.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

namespace tavo::sheet {

struct ReadCell {
    QString text;         // a boolean cell reads "VERDADEIRO" or "FALSO", an error cell its code
    bool number = false;  // a number cell: `text` is its decimal form with "." ("12.5", "1.5E-3")
};

using ReadRow = QVector<ReadCell>;

struct RowProblem {
    int line = 0;
    QString reason;
};

struct Table {
    // Rows with some text, in sheet order; the first (the header) holds every column.
    QVector<ReadRow> rows;
    QVector<int> lines;    // lines[i]: the sheet's line of rows[i]
    // Below the header a row holds these columns only, in this order (their places in the
    // header); empty: every column, in place.
    QVector<int> columns;
    QList<RowProblem> problems;  // rows the reader could not take, in line order
    char separator = 0;          // a .csv's ';' or ','; 0 for an .xlsx

    // The cell of `column` (its place in the header) in rows[row]; null when empty.
    const ReadCell *cell(qsizetype row, int column) const;
    int line(qsizetype row) const { return row < lines.size() ? lines[row] : int(row) + 1; }
};

struct ReadLimits {
    // Given the header row, the columns to keep below it; every column when not set.
    std::function<QVector<int>(const ReadRow &header)> columns;
    qsizetype maxRows = 1048576;  // rows with some text below the header
};

// Sizes beyond any sheet of a proposal: the file, and what the reader may keep of it.
inline constexpr qint64 kMaxSheetFile = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxSheetKept = 128LL * 1024 * 1024;

// One entry of a zip package ("xl/worksheets/sheet1.xml"); null when there is none.
QByteArray ZipEntry(const QByteArray &zip, const QString &entry, const QString &name);

// By the file name's extension: ".xlsx" or ".csv". Throws EFileError naming the file.
Table ReadTable(const QString &path, const ReadLimits &limits = {});

Table ReadXlsx(const QByteArray &bytes, const QString &name, const ReadLimits &limits = {});
// ";" or "," as separator (the header line decides), UTF-8 when the bytes are, else cp1252.
// A quote still open at the end refuses its row ("aspas não fechadas"); reading goes on with
// the next line.
Table ReadCsv(const QByteArray &bytes, const ReadLimits &limits = {}, const QString &name = QStringLiteral("planilha"));

} // namespace tavo::sheet
