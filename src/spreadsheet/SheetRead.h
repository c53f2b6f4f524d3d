#pragma once
// Reads the first worksheet of an .xlsx workbook, or a .csv file, into rows of cells as text.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace tavo::sheet {

struct ReadCell {
    QString text;
    bool number = false;  // a number cell: `text` is its decimal form with "." ("12.5", "1.5E-3")
};

using ReadRow = QVector<ReadCell>;

struct Table {
    QVector<ReadRow> rows;  // in sheet order, the header row first; rows[i] is line i + 1
};

// One entry of a zip package ("xl/worksheets/sheet1.xml"); null when there is none.
QByteArray ZipEntry(const QByteArray &zip, const QString &entry, const QString &name);

// By the file name's extension: ".xlsx" or ".csv". Throws EFileError naming the file.
Table ReadTable(const QString &path);

Table ReadXlsx(const QByteArray &bytes, const QString &name);
// ";" or "," as separator (the header line decides), UTF-8 when the bytes are, else cp1252.
Table ReadCsv(const QByteArray &bytes);

} // namespace tavo::sheet
