#pragma once
// The supplier header: the one-row record set the supplier edits, filled from
// the first commercial item and copied back into it on every post.
#include "data/Proposal.h"

#include <QString>

namespace tavo {

class SupplierHeader {
public:
    explicit SupplierHeader(Proposal &proposal);

    // Builds the header from the first commercial item and posts it, which copies it
    // back and so writes the proposal files once. Nothing when there is no item.
    void CarregaCabecalho();
    // Copies the header into the first commercial item and posts it; the current item
    // is kept. Empty values stay empty: no day zero, no 0 days in the body's file.
    void ReplicaDados();
    // Runs after every post of the header.
    void QCabecalhoAfterPost(RecordSet &) { ReplicaDados(); }

    // Whether the loaded file already identifies the supplier, so that the
    // identification is locked: a number that is not empty once cleaned.
    static bool IdentificacaoNoArquivo(const QString &cnpjCpfDoArquivo);
    // The radio group stays open for a stored person type it cannot show.
    static bool TipoPessoaBloqueavel(const QString &tipoDoArquivo);

    static bool EhPessoaFisica(const QString &tipo) { return tipo == QLatin1String("F"); }
    static QString MascaraPara(const QString &tipo);
    static QString LegendaNumero(const QString &tipo);     // "CPF" / "CNPJ"
    static QString LegendaInscricao(const QString &tipo);  // "RG" / "Inscrição Estadual"

    // Whether the file's number passes the check the window runs on it, so that
    // locking it can never leave the supplier with a number that cannot be saved.
    static bool NumeroConfere(const QString &tipoDoArquivo, const QString &numero);

    enum class Numero { Valido, Vazio, CnpjInvalido, CpfInvalido };
    // The exit check, by the type the mask and captions show: "F" by CPF, any other
    // type (none chosen included, the window's "J") by CNPJ. A bad character in a
    // weighted place raises the conversion error.
    static Numero ConfereNumero(const QString &tipo, const QString &numero);

private:
    Proposal &m_proposal;
};

} // namespace tavo
