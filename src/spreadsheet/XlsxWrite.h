#pragma once
// Writes one worksheet of an .xlsx workbook: typed cells, column widths and formats, cells left
// editable under a sheet protection without password, validation of the editable cells.
#include <QList>
#include <QString>
#include <QVector>

#include <variant>

namespace tavo::sheet {

struct Formula {
    QString text;       // "=E2*G2"
    double result = 0;  // what it computes, stored beside it for programs that do not recalculate
};

using Cell = std::variant<std::monostate, double, QString, Formula>;

struct Column {
    QString title;
    double width = 10;        // in characters, as spreadsheets count them
    bool wrap = false;
    QString numberFormat;     // a spreadsheet format code ("#,##0.0000"); empty: general
    bool editable = false;    // unlocked under the sheet's protection
    // A custom validation formula for the column's cells, "{}" standing for the cell
    // ("=AND(ISNUMBER({}),{}>=0)"); empty: none.
    QString validation;
    QString validationTitle;
    QString validationMessage;
};

struct Sheet {
    QString name;
    QList<Column> columns;
    QVector<QVector<Cell>> rows;  // below the header row, which holds the titles
};

// Writes the workbook at `path` (replacing a file there). Throws EFileError naming the file.
void WriteXlsx(const QString &path, const Sheet &sheet);

// "A1" style name of a cell, 0-based.
QString CellName(int row, int column);

} // namespace tavo::sheet
