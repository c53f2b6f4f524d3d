#pragma once
// A workbook written entry by entry, as a spreadsheet program would write it.
#include <QByteArray>
#include <QString>

// Shared strings, inline strings, numbers, a number stored as text, columns in another order
// than the export's, a row number skipped: a change, a refused row of each kind, empty cells.
void writeHandMadeSheet(const QString &path);

// A workbook of one worksheet, its XML given, and its shared strings if any.
void writeWorkbook(const QString &path, const QByteArray &sheetXml, const QByteArray &sharedStrings = {});
