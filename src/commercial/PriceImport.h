#pragma once
// Prices and brands from a spreadsheet: matched to the items by lot and order, every change and
// every refused row listed before anything changes, then stored as typed prices are stored and
// written once.
#include "spreadsheet/SheetRead.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace tavo {

class Proposal;
class RecordSet;

struct PriceChange {
    int line = 0;             // line of the sheet
    int lote = 0, ordem = 0;
    int row = -1;             // visible row of the item when planned
    QString item;             // DESCITEM
    QVariant oldPrice, newPrice;  // invalid: null / unchanged
    QString oldBrand, newBrand;
    bool priceChanges = false, brandChanges = false;
    QVariant maximum;            // VALORMAXIMO of the item
    bool aboveMaximum = false;   // the new price is above it
};

struct RefusedRow {
    int line = 0;
    QString reason;
};

struct ImportPlan {
    QList<PriceChange> changes;   // in the sheet's order
    QList<RefusedRow> refused;
    QList<RefusedRow> leftAsTheyAre;  // empty cells: an empty cell never clears an item
    int unchanged = 0;            // rows that match an item and change nothing
    // The column's prices are written as "5.899" or "4,350" only, and nothing in the file says
    // whether that is a decimal point or a thousands group: those prices are left out until
    // the sheet's notation is given. Two of them, as written.
    bool notationUnknown = false;
    QStringList ambiguousExamples;
    int aboveMaximum = 0;         // changes whose new price is above the item's maximum
};

// Reads the table's header row for "Lote", "Ordem", "Valor Unitário" and "Marca/Especificação"
// (any order, any case) and plans what each row does to `items`. Throws EFileError when the
// header lacks a column. Reads the record set only. `decimalSign` ("." or ","), when given, is
// the notation of prices written as text; else the file tells it, or the plan says it cannot.
ImportPlan PlanPriceImport(const RecordSet &items, const sheet::Table &table, const QString &sourceName, QChar decimalSign = QChar());

// What a sheet for `items` may hold: the four columns the import reads, and rows enough for
// every item and then some.
sheet::ReadLimits PriceImportLimits(const RecordSet &items);

// Stores every change as a typed price is stored, then writes each proposal file once. When the
// write fails the record sets are loaded again from the files, which are as before the import,
// and the failure is thrown. `progress`, when given, hears how many changes are stored.
void ApplyPriceImport(Proposal &proposal, const ImportPlan &plan, const std::function<void(int stored)> &progress = {});

// A price as a supplier writes it: with both "." and ",", whichever comes last is the decimal
// point and the other may only group thousands by threes; with one of them only, it is the
// decimal point when it is `decimalSign`, else it groups thousands. False when it is not such
// a number.
bool ParseTypedPrice(const QString &text, QChar decimalSign, double &value, int &decimals);

// The decimal point of a column of prices written as text: what the texts that show it say
// ("1.234,5", "12,50", "1.234.567"); null when none does.
QChar DecimalSignOf(const QStringList &texts);

// A price whose only sign is one "." or "," followed by three digits ("5.899", "12,000"):
// a decimal point or a thousands group, by the notation.
bool IsAmbiguousPrice(const QString &text);

} // namespace tavo
