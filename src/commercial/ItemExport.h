#pragma once
// The item sheet as a spreadsheet: every commercial item in the sheet's order, prices and brands
// the only cells open to editing, laid out so that it can be read back by the price import.
#include "spreadsheet/XlsxWrite.h"

namespace tavo {

class RecordSet;

sheet::Sheet ItemsSheet(const RecordSet &items, bool maximumValueShown);

// "Itens Pregão 12-2026.xlsx": a file name after the body's procurement.
QString ExportFileName(const RecordSet &items);

} // namespace tavo
