#include "SaveCommand.h"

#include "MaximumValue.h"

#include "data/Exceptions.h"
#include "identification/CpfCnpj.h"
#include "platform/MessageBoxes.h"

namespace tavo {

// Leading and trailing characters up to U+0020 removed, as the save checks see a text.
QString TrimControls(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

namespace {

const QString kAviso = QStringLiteral("Aviso");

} // namespace

void SaveCommand::GravaProposta(bool mostraMensagem)
{
    RecordSet &com = *m_proposal.QComercial;
    // Without a commercial file the supplier's work is the technical file alone. A
    // commercial file that could not be read is no such case: the move below fails.
    const bool soTecnica = !m_proposal.Exists(files::Cotacao) && !m_proposal.Exists(files::Comercial)
                           && m_proposal.QTecnica->Active();
    if (!soTecnica) {
        if (!com.Active())
            throw EDatabaseError(QStringLiteral("Não há proposta comercial carregada para gravar."));
        com.First();
        ValidaGravacao();
        ConfirmAboveMaximum(com, m_screen, !mostraMensagem);
    }
    try {
        m_proposal.SalvarArquivo();
        // A file left alone because it could not be read is not saved: never say it is.
        const QStringList naoGravados = m_proposal.FilesNotWritten();
        if (!naoGravados.isEmpty())
            throw EFileError(QStringLiteral("O arquivo \"%1\" não pôde ser lido e por isso não foi gravado.")
                                 .arg(naoGravados.join(QStringLiteral("\", \""))));
        if (mostraMensagem)
            MessageBoxes::instance().information(m_screen.window(), QStringLiteral("Informação"),
                                                 QStringLiteral("Informações salvas com sucesso !"));
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw ETavoException(QStringLiteral("Erro ao salvar arquivo físico") + QChar(13) + e.Message());
    }
}

void SaveCommand::ValidaGravacao()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &cab = *m_proposal.QCabecalho;
    MessageBoxes &boxes = MessageBoxes::instance();
    com.First();
    // What the supplier is still typing in the header is what gets checked.
    if (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert)
        emit cab.UpdateRecord();
    const QString tipo = cab.Active() ? cab.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString() : QString();
    const QString numero = cab.Active() ? cab.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString() : QString();
    if (tipo == QLatin1String("F") && !ValidaCPF(numero)) {
        boxes.warning(m_screen.window(), QStringLiteral("CPF inválido! Verifique antes de gravar"));
        Abort();
    }
    if (tipo == QLatin1String("J") && !ValidaCNPJ(numero)) {
        boxes.warning(m_screen.window(), QStringLiteral("CNPJ inválido! Verifique antes de gravar"));
        Abort();
    }
    if (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert)
        cab.Post();
    if (m_screen.supplierTypeIndex() == -1) {
        boxes.notice(m_screen.window(), kAviso, QStringLiteral("Informe o Tipo do Fornecedor !"));
        m_screen.focusSupplierType();
        Abort();
    }
    if (TrimControls(m_screen.numberAsStored()).size() < 8) {
        boxes.notice(m_screen.window(), kAviso, QStringLiteral("Informe o CNPJ ou CPF !"));
        m_screen.focusNumber();
        Abort();
    }
    if (TrimControls(m_screen.nameText()).isEmpty()) {
        boxes.notice(m_screen.window(), kAviso, QStringLiteral("Informe o Nome ou Razão Social !"));
        m_screen.focusName();
        Abort();
    }
    if (m_screen.commercialTabShown()) {
        com.First();
        if (com.FieldByName(QStringLiteral("VALIDAMARCAESP"))->AsBoolean())
            ValidaMarcaEspecificacao();
        if (com.FieldByName(QStringLiteral("FORMAAPURACAO"))->AsString() == QLatin1String("G"))
            ValidaLotes();
    }
}

void SaveCommand::ValidaMarcaEspecificacao()
{
    RecordSet &com = *m_proposal.QComercial;
    Field *obs = com.FieldByName(QStringLiteral("OBSPROPOSTA"));
    int semMarca = -1;   // the first item without one
    {
        const ControlsDisabled off(com);
        for (com.First(); !com.Eof() && semMarca < 0; com.Next())
            if (TrimControls(obs->AsString()).isEmpty())
                semMarca = com.RecNo();
        com.First();
    }
    if (semMarca >= 0) {
        MessageBoxes::instance().notice(m_screen.window(), kAviso, QStringLiteral("Itens Sem Marca/Especificação. !"));
        // Among hundreds of items the supplier is shown the one to complete.
        com.MoveTo(semMarca);
        Abort();
    }
}

QString SaveCommand::LotsText(const QList<int> &lotes)
{
    QString lista;
    for (int l : lotes)
        lista += QString::number(l) + QLatin1Char(',');
    return QStringLiteral("No(s) Lote(s) ") + lista
           + QStringLiteral(" Existem Item(s) Sem Valor Preenchido(s). Verifique. !");
}

void SaveCommand::ValidaLotes()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &aux = *m_proposal.qAux;
    if (!aux.Active())
        aux.CreateDataSet();
    aux.EmptyDataSet();
    Field *lote = com.FieldByName(QStringLiteral("LOTE"));
    Field *valor = com.FieldByName(QStringLiteral("VALORPROPOSTA"));
    Field *auxLote = aux.FieldByName(QStringLiteral("LOTE"));
    Field *qtde = aux.FieldByName(QStringLiteral("QTDE"));
    Field *invalido = aux.FieldByName(QStringLiteral("QTDE_INVALIDO"));
    {
        const ControlsDisabled off(com);
        for (com.First(); !com.Eof(); com.Next()) {
            const bool semValor = valor->AsFloat() <= 0;
            if (aux.Locate(QStringLiteral("LOTE"), lote->AsInteger())) {
                aux.Edit();
                qtde->SetAsInteger(qtde->AsInteger() + 1);
                if (semValor)
                    invalido->SetAsInteger(invalido->AsInteger() + 1);
            } else {
                aux.Insert();
                auxLote->SetAsInteger(lote->AsInteger());
                qtde->SetAsInteger(1);
                if (semValor)
                    invalido->SetAsInteger(1);
            }
            aux.Post();
        }
        com.First();
    }
    QList<int> incompletos;
    for (aux.First(); !aux.Eof(); aux.Next()) {
        const int q = qtde->AsInteger(), inv = invalido->AsInteger();
        if (q > 1 && q != inv && inv > 0)
            incompletos << auxLote->AsInteger();
    }
    if (!incompletos.isEmpty()) {
        MessageBoxes::instance().notice(m_screen.window(), kAviso, LotsText(incompletos));
        // The first item without a price in the first lot named.
        for (int row = 0; row < com.RecordCount(); ++row)
            if (com.ValueAt(row, lote->Index()).toInt() == incompletos.first()
                && com.ValueAt(row, valor->Index()).toDouble() <= 0) {
                com.MoveTo(row);
                break;
            }
        Abort();
    }
}

} // namespace tavo
