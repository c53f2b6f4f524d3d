/*
 * Finds the items whose unit price exceeds their maximum and makes the user confirm before such a
 * proposal is saved. One comparison, AcimaDoMaximo, serves both the list built here and callers
 * that test a single price. ConfirmAboveMaximum ties the rest together: it collects the items,
 * words the question and, on a refusal, leads the user to the first one. Nothing is stored between
 * calls.
 */
#include "MaximumValue.h"

#include "SaveCommand.h"
#include "platform/MessageBoxes.h"

#include <cmath>

namespace tavo {

namespace {

// Four decimals, as typed and shown: 10,00004 is not above 10,0000.
double shown(double v) { return std::round(v * 10000); }

} // namespace

// Both values become whole ten-thousandths before they are compared, so a maximum of 0,00004
// rounds to 0 and sets no limit. A missing price or maximum is never above.
bool AcimaDoMaximo(const QVariant &valorProposta, const QVariant &valorMaximo)
{
    if (!valorProposta.isValid() || valorProposta.isNull() || !valorMaximo.isValid() || valorMaximo.isNull())
        return false;
    const double maximo = shown(valorMaximo.toDouble());
    return maximo > 0 && shown(valorProposta.toDouble()) > maximo;
}

QList<ItemAboveMaximum> ItemsAboveMaximum(const RecordSet &comercial)
{
    QList<ItemAboveMaximum> out;
    if (!comercial.Active())
        return out;
    const int valor = comercial.FieldByName(QStringLiteral("VALORPROPOSTA"))->Index();
    const int maximo = comercial.FieldByName(QStringLiteral("VALORMAXIMO"))->Index();
    const int lote = comercial.FieldByName(QStringLiteral("LOTE"))->Index();
    const int ordem = comercial.FieldByName(QStringLiteral("ORDEM"))->Index();
    const int n = comercial.RecordCount();
    for (int row = 0; row < n; ++row)
        if (AcimaDoMaximo(comercial.ValueAt(row, valor), comercial.ValueAt(row, maximo)))
            out.append({row, comercial.ValueAt(row, lote).toInt(), comercial.ValueAt(row, ordem).toInt()});
    return out;
}

bool IsQuotation(const RecordSet &comercial)
{
    if (!comercial.Active() || comercial.RecordCount() == 0)
        return false;
    // The first row speaks for the whole set; a closed or empty set counts as no quotation.
    return comercial.ValueAt(0, comercial.FieldByName(QStringLiteral("TIPO"))->Index()).toInt() == 1;
}

QString AboveMaximumCountText(int count)
{
    return count == 1 ? QStringLiteral("1 item com Valor Unitário acima do Valor Máximo")
                      : QStringLiteral("%1 itens com Valor Unitário acima do Valor Máximo").arg(count);
}

QString AboveMaximumHint(const QString &maximo)
{
    return QStringLiteral("Valor Unitário acima do Valor Máximo (%1): o item pode ser desclassificado.").arg(maximo);
}

QString AboveMaximumQuestion(const QList<ItemAboveMaximum> &itens, bool imprimir)
{
    const int n = int(itens.size());
    QString text = n == 1 ? QStringLiteral("O Valor Unitário está acima do Valor Máximo em 1 item:\n")
                          : QStringLiteral("O Valor Unitário está acima do Valor Máximo em %1 itens:\n").arg(n);
    for (int i = 0; i < n && i < kItemsInQuestion; ++i)
        text += QStringLiteral("\nLote %1, Ordem %2").arg(itens[i].lote).arg(itens[i].ordem);
    // With 12 items the loop lists ten and resto is 2, giving "e mais 2 itens"; with ten or fewer
    // resto is zero or negative and no such line is added.
    const int resto = n - kItemsInQuestion;
    if (resto == 1)
        text += QStringLiteral("\ne mais 1 item");
    else if (resto > 1)
        text += QStringLiteral("\ne mais %1 itens").arg(resto);
    text += QStringLiteral("\n\nUm item com valor acima do máximo pode ser desclassificado. ");
    text += imprimir ? QStringLiteral("Deseja gravar e emitir a proposta assim mesmo?")
                     : QStringLiteral("Deseja gravar a proposta assim mesmo?");
    return text;
}

void ConfirmAboveMaximum(RecordSet &comercial, SaveScreen &screen, bool imprimir)
{
    if (!screen.commercialTabShown() || IsQuotation(comercial))
        return;
    const QList<ItemAboveMaximum> itens = ItemsAboveMaximum(comercial);
    if (itens.isEmpty())
        return;
    if (MessageBoxes::instance().confirm(screen.window(), QStringLiteral("Confirmação"),
                                         AboveMaximumQuestion(itens, imprimir)))
        return;
    // The set moves first, so that the focus lands on the price of the first item above its
    // maximum. Abort stays last because it ends the command.
    comercial.MoveTo(itens.first().row);
    screen.focusItemPrice();
    Abort();
}

} // namespace tavo
