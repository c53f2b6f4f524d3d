#include "SupplierHeader.h"

#include "CpfCnpj.h"

#include "data/Exceptions.h"

namespace tavo {

namespace {

// Fields shared by the header and the first item, in the order the header takes them.
const char *const kLoadOrder[] = {"TIPOPESSOA", "NOME_FORNECEDOR", "NOME_CONTATO", "CNPJ_CPF", "ENDERECO",
                                  "INSC_ESTADUAL", "TELEFONE", "VALIDADEPROPOSTA", "DATAPROPOSTA", "NOMEENTIDADE"};
// ...and the order in which they are written back.
const char *const kCopyOrder[] = {"DATAPROPOSTA", "VALIDADEPROPOSTA", "TIPOPESSOA", "NOME_FORNECEDOR", "NOME_CONTATO",
                                  "CNPJ_CPF", "ENDERECO", "INSC_ESTADUAL", "TELEFONE", "NOMEENTIDADE"};

void copyField(const RecordSet &from, RecordSet &to, const char *name)
{
    const QString n = QString::fromLatin1(name);
    to.FieldByName(n)->SetValue(from.FieldByName(n)->Value());
}

} // namespace

SupplierHeader::SupplierHeader(Proposal &proposal) : m_proposal(proposal)
{
    m_proposal.QCabecalho->AfterPost = [this](RecordSet &s) { QCabecalhoAfterPost(s); };
}

void SupplierHeader::CarregaCabecalho()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &cab = *m_proposal.QCabecalho;
    if (com.IsEmpty())
        return;
    if (cab.Active())
        cab.Close();
    cab.CreateDataSet();
    com.First();
    cab.Append();
    for (const char *name : kLoadOrder)
        copyField(com, cab, name);
    cab.Post();
}

void SupplierHeader::ReplicaDados()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &cab = *m_proposal.QCabecalho;
    if (!com.Active() || com.IsEmpty())
        return;
    const RecordSet::Bookmark bm = com.GetBookmark();
    // One step of the history; a pending edit that the move stores joins it.
    ChangeHistory &history = m_proposal.History();
    history.Begin(QStringLiteral("dados do fornecedor"));
    try {
        com.First();
        com.Edit();
        for (const char *name : kCopyOrder)
            copyField(cab, com, name);
        com.Post();
    } catch (...) {
        history.End();  // what was stored stays stored
        throw;
    }
    history.End();
    com.GotoBookmark(bm);
    com.FreeBookmark(bm);
}

bool SupplierHeader::IdentificacaoNoArquivo(const QString &cnpjCpfDoArquivo)
{
    return !RetiraMascara(cnpjCpfDoArquivo).isEmpty();
}

bool SupplierHeader::TipoPessoaBloqueavel(const QString &tipoDoArquivo)
{
    return tipoDoArquivo == QLatin1String("F") || tipoDoArquivo == QLatin1String("J");
}

bool SupplierHeader::NumeroConfere(const QString &tipoDoArquivo, const QString &numero)
{
    try {
        return ConfereNumero(tipoDoArquivo, numero) == Numero::Valido;
    } catch (const Exception &) {
        return false;  // a character the check cannot weigh
    }
}

QString SupplierHeader::MascaraPara(const QString &tipo)
{
    return QString::fromLatin1(EhPessoaFisica(tipo) ? MascaraCPF : MascaraCNPJ);
}

QString SupplierHeader::LegendaNumero(const QString &tipo)
{
    return EhPessoaFisica(tipo) ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
}

QString SupplierHeader::LegendaInscricao(const QString &tipo)
{
    return EhPessoaFisica(tipo) ? QStringLiteral("RG") : QStringLiteral("Inscrição Estadual");
}

SupplierHeader::Numero SupplierHeader::ConfereNumero(const QString &tipo, const QString &numero)
{
    if (numero.isEmpty())
        return Numero::Vazio;
    // Checked as it is shown: a CPF for "F", a CNPJ for "J" and for no type chosen.
    if (!EhPessoaFisica(tipo))
        return ValidaCNPJ(numero) ? Numero::Valido : Numero::CnpjInvalido;
    return ValidaCPF(numero) ? Numero::Valido : Numero::CpfInvalido;
}

} // namespace tavo
