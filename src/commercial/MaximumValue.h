#pragma once
// Unit prices above the body's maximum value ("Valor Máximo"): such an item is
// disqualified, and a slip of the decimal comma is the usual cause.
#include "data/RecordSet.h"

#include <QList>
#include <QString>

namespace tavo {

class SaveScreen;

// A maximum of 0 or none sets no limit; both are compared at the four decimals shown.
bool AcimaDoMaximo(const QVariant &valorProposta, const QVariant &valorMaximo);

struct ItemAboveMaximum {
    int row;     // visible row of the commercial set
    int lote;
    int ordem;
};

// In the set's order; reads by position and leaves the cursor alone.
QList<ItemAboveMaximum> ItemsAboveMaximum(const RecordSet &comercial);

// A quotation (TIPO 1 on the first item) shows no maximum and asks nothing about it.
bool IsQuotation(const RecordSet &comercial);

// "1 item com Valor Unitário acima do Valor Máximo", "3 itens com ..."
QString AboveMaximumCountText(int count);
// The hint of a price cell above the maximum, given the maximum as shown.
QString AboveMaximumHint(const QString &maximo);
// The question of the save (or the save and print) command.
QString AboveMaximumQuestion(const QList<ItemAboveMaximum> &itens, bool imprimir);
inline constexpr int kItemsInQuestion = 10;

// After every check of the save command passed: asks ("Confirmação") when items are
// above their maximum. "Não" puts the set on the first of them, sends the supplier
// to its price and ends the command with a silent abort; "Sim" returns.
void ConfirmAboveMaximum(RecordSet &comercial, SaveScreen &screen, bool imprimir);

} // namespace tavo
