/*
 * Saving is a chain of checks that ends in one write: GravaProposta has the header, the brands and
 * the lots validated, lets the prices be compared with the maximum, and then calls the proposal's
 * SalvarArquivo. A check that fails shows its message and calls Abort, so it is an exception and
 * not a return value that stops the save. The checks share the proposal's record sets and ask the
 * window for what it shows through SaveScreen. The lot check also uses qAux as a scratch table,
 * emptied at each run.
 */
#include "SaveCommand.h"
#include "ProposalRules.h"

#include "MaximumValue.h"

#include "data/Exceptions.h"
#include "platform/MessageBoxes.h"

namespace tavo {

namespace {

const QString kAviso = QStringLiteral("Aviso");

} // namespace

// mostraMensagem decides whether success is announced and goes inverted to ConfirmAboveMaximum.
// Failures raise with either value, so a caller that asked for no message still has to handle
// them.
void SaveCommand::GravaProposta(bool mostraMensagem)
{
    RecordSet &com = *m_proposal.QComercial;
    // Without a commercial file the supplier's work is the technical file alone. A
    // commercial file that could not be read is no such case: the move below fails.
    const bool soTecnica = !m_proposal.Holds(files::Cotacao) && !m_proposal.Holds(files::Comercial)
                           && m_proposal.QTecnica->Active();
    if (!soTecnica) {
        if (!com.Active())
            throw EDatabaseError(QStringLiteral("Não há proposta comercial carregada para gravar."));
        // Moving to the first item also stores an item still being edited, so the checks read what
        // was typed last.
        com.First();
        ValidaGravacao();
        ConfirmAboveMaximum(com, m_screen, !mostraMensagem);
    }
    // The checks stay outside this block, so their exceptions are not reworded as a failure to
    // write the file.
    try {
        m_proposal.SalvarArquivo();
        // A file left alone because it could not be read is not saved: never say it is.
        const QStringList naoGravados = m_proposal.FilesNotWritten();
        // The message supplies the outer quotes and the join the inner ones: files A and B come
        // out as "A", "B".
        if (!naoGravados.isEmpty())
            throw EFileError(QStringLiteral("O arquivo \"%1\" não pôde ser lido e por isso não foi gravado.")
                                 .arg(naoGravados.join(QStringLiteral("\", \""))));
        if (mostraMensagem)
            MessageBoxes::instance().information(m_screen.window(), QStringLiteral("Informação"),
                                                 QStringLiteral("Informações salvas com sucesso !"));
    } catch (const EAbort &) {
        // This handler has to come before the general one, which would turn a silent abort into an
        // error text.
        throw;
    } catch (const Exception &e) {
        throw ETavoException(QStringLiteral("Erro ao salvar arquivo físico") + QChar(13) + e.Message());
    }
}

// The header is judged twice by HeaderFaults. The first pass takes the type and number from the
// record and runs before the post, so a number found invalid is never posted; the second takes
// what the window shows. Items are looked at only when both passes are clear.
void SaveCommand::ValidaGravacao()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &cab = *m_proposal.QCabecalho;
    MessageBoxes &boxes = MessageBoxes::instance();
    com.First();
    // What the supplier is still typing in the header is what gets checked.
    if (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert)
        emit cab.UpdateRecord();
    // With the header closed both texts are empty, and no field is looked up.
    const QString tipo = cab.Active() ? cab.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString() : QString();
    const QString numero = cab.Active() ? cab.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString() : QString();
    // The number as kept, before the post; the rest as the screen shows it, after.
    const QList<HeaderFault> before = HeaderFaults(tipo, numero, QString(), false);
    if (before.contains(HeaderFault::InvalidCpf)) {
        boxes.warning(m_screen.window(), QStringLiteral("CPF inválido! Verifique antes de gravar"));
        Abort();
    }
    if (before.contains(HeaderFault::InvalidCnpj)) {
        boxes.warning(m_screen.window(), QStringLiteral("CNPJ inválido! Verifique antes de gravar"));
        Abort();
    }
    if (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert)
        cab.Post();
    const int chosen = m_screen.supplierTypeIndex();
    // Index 0 gives F, index 1 gives J, and anything else, including the -1 of no choice, gives an
    // empty text.
    const QString shownType = chosen == 0 ? QStringLiteral("F") : chosen == 1 ? QStringLiteral("J") : QString();
    const QList<HeaderFault> after = HeaderFaults(shownType, m_screen.numberAsStored(), m_screen.nameText(), true);
    // Several faults may be in the list, but each branch aborts, so the supplier is told of one
    // per attempt: type, then number, then name.
    if (after.contains(HeaderFault::NoType)) {
        boxes.notice(m_screen.window(), kAviso, QStringLiteral("Informe o Tipo do Fornecedor !"));
        m_screen.focusSupplierType();
        Abort();
    }
    if (after.contains(HeaderFault::NoNumber)) {
        boxes.notice(m_screen.window(), kAviso, QStringLiteral("Informe o CNPJ ou CPF !"));
        m_screen.focusNumber();
        Abort();
    }
    if (after.contains(HeaderFault::NoName)) {
        boxes.notice(m_screen.window(), kAviso, QStringLiteral("Informe o Nome ou Razão Social !"));
        m_screen.focusName();
        Abort();
    }
    // The item checks run only while the commercial tab is shown. The two settings are read from
    // the first item and decide for the whole set, hence the move to it.
    if (m_screen.commercialTabShown()) {
        com.First();
        if (com.FieldByName(QStringLiteral("VALIDAMARCAESP"))->AsBoolean())
            ValidaMarcaEspecificacao();
        if (com.FieldByName(QStringLiteral("FORMAAPURACAO"))->AsString() == QLatin1String("G"))
            ValidaLotes();
    }
}

// Rows are read by index, so the current item does not move during the search. Text is trimmed
// first, so a brand that is left empty by the trimming counts as missing.
void SaveCommand::ValidaMarcaEspecificacao()
{
    RecordSet &com = *m_proposal.QComercial;
    Field *obs = com.FieldByName(QStringLiteral("OBSPROPOSTA"));
    int semMarca = -1;   // the first item without one
    for (int r = 0; r < com.RecordCount() && semMarca < 0; ++r)
        if (TrimControls(com.TextAt(r, obs)).isEmpty())
            semMarca = r;
    com.First();
    if (semMarca >= 0) {
        MessageBoxes::instance().notice(m_screen.window(), kAviso, QStringLiteral("Itens Sem Marca/Especificação. !"));
        // Among hundreds of items the supplier is shown the one to complete.
        com.MoveTo(semMarca);
        Abort();
    }
}

// Each number brings its own comma, the last one included: lots 2 and 5 give "No(s) Lote(s) 2,5,
// Existem Item(s)...".
QString SaveCommand::LotsText(const QList<int> &lotes)
{
    QString lista;
    for (int l : lotes)
        lista += QString::number(l) + QLatin1Char(',');
    return QStringLiteral("No(s) Lote(s) ") + lista
           + QStringLiteral(" Existem Item(s) Sem Valor Preenchido(s). Verifique. !");
}

// Builds one row per lot in qAux, with the number of items in QTDE and of those without a price in
// QTDE_INVALIDO, and lets LotIncomplete judge the pair. A lot with three items, one of them
// unpriced, is judged on 3 and 1.
void SaveCommand::ValidaLotes()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &aux = *m_proposal.qAux;
    if (!aux.Active())
        aux.CreateDataSet();
    // Counts left by an earlier save would otherwise be added to the new ones.
    aux.EmptyDataSet();
    Field *lote = com.FieldByName(QStringLiteral("LOTE"));
    Field *valor = com.FieldByName(QStringLiteral("VALORPROPOSTA"));
    Field *auxLote = aux.FieldByName(QStringLiteral("LOTE"));
    Field *qtde = aux.FieldByName(QStringLiteral("QTDE"));
    Field *invalido = aux.FieldByName(QStringLiteral("QTDE_INVALIDO"));
    com.First();
    for (int r = 0; r < com.RecordCount(); ++r) {
        const bool semValor = Unpriced(com.ValueAt(r, valor));
        const int numero = com.ValueAt(r, lote).toInt();
        // A successful Locate leaves qAux on the lot's row, which is the row the Edit below then
        // changes.
        if (aux.Locate(QStringLiteral("LOTE"), numero)) {
            aux.Edit();
            qtde->SetAsInteger(qtde->AsInteger() + 1);
            if (semValor)
                invalido->SetAsInteger(invalido->AsInteger() + 1);
        } else {
            aux.Insert();
            auxLote->SetAsInteger(numero);
            qtde->SetAsInteger(1);
            // When the lot's first item has a price this field stays unset, so the counting relies
            // on AsInteger giving 0 for it.
            if (semValor)
                invalido->SetAsInteger(1);
        }
        aux.Post();
    }
    QList<int> incompletos;
    for (aux.First(); !aux.Eof(); aux.Next()) {
        const int q = qtde->AsInteger(), inv = invalido->AsInteger();
        if (LotIncomplete(q, inv))
            incompletos << auxLote->AsInteger();
    }
    if (!incompletos.isEmpty()) {
        // The lots are named in the order qAux yields them, and the first one named is also the
        // one searched below for the item to show.
        MessageBoxes::instance().notice(m_screen.window(), kAviso, LotsText(incompletos));
        // The first item without a price in the first lot named.
        for (int row = 0; row < com.RecordCount(); ++row)
            if (com.ValueAt(row, lote).toInt() == incompletos.first()
                && Unpriced(com.ValueAt(row, valor))) {
                com.MoveTo(row);
                break;
            }
        Abort();
    }
}

} // namespace tavo
