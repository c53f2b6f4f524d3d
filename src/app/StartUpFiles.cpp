#include "StartUpFiles.h"

#include "BothEnvelopes.h"
#include "LoadProblems.h"
#include "data/Proposal.h"
#include "identification/CpfCnpj.h"
#include "technical/TechnicalOptions.h"

#include <QWidget>

namespace tavo {

namespace {

// The banner from one row, lines separated by carriage returns.
QString composeBanner(const RecordSet &row, const QString &cnpjCpf)
{
    auto f = [&row](const char *name) { return row.FieldByName(QString::fromLatin1(name))->AsString(); };
    const QChar cr(13);
    return f("NOMEENTIDADE") + cr + f("DESCTIPOLICITACAO") + QStringLiteral("   ") + f("NUMEROLICITACAO")
           + QStringLiteral(" / ") + f("EXERCICIO") + cr + cr + cnpjCpf + QStringLiteral("  -  ")
           + f("NOME_FORNECEDOR") + cr + QStringLiteral("Contato: ") + f("NOME_CONTATO");
}

} // namespace

StartUpFiles LoadStartUpFiles(QWidget *window, Proposal &proposal, TechnicalOptions &technical)
{
    StartUpFiles out;
    // Commercial block: failures end the block without a word at this point.
    const bool temCotacao = proposal.Exists(files::Cotacao);
    const QString commercialFile = temCotacao ? files::Cotacao : files::Comercial;
    if (temCotacao || proposal.Exists(files::Comercial)) {
        try {
            proposal.LoadFile(*proposal.QComercial, commercialFile);
            out.commercialShown = true;
            RecordSet &c = *proposal.QComercial;
            out.type = c.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
            out.number = c.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString();
            out.cnpjCpf = FormataCNPJ_CPF(out.type, out.number);
            out.banner = composeBanner(c, out.cnpjCpf);
        } catch (const std::exception &) {
            out.problems << LoadProblemText(commercialFile, std::current_exception());
        }
    }
    // Technical block.
    if (!proposal.Exists(files::Tecnica))
        return out;
    try {
        out.technicalShown = true;
        proposal.LoadFile(*proposal.QTecnica, files::Tecnica);
        // Two procurements are never shown, nor written, as one.
        const StartWith with = AskWhenProcurementsDiffer(window, proposal, commercialFile);
        if (with == StartWith::Nothing) {
            out.closes = true;
            return out;
        }
        if (with == StartWith::CommercialOnly) {
            // The window goes on without the technical file.
            proposal.SetAside(files::Tecnica);
            proposal.QTecnica->Close();
            out.technicalShown = false;
            return out;
        }
        RecordSet &t = *proposal.QTecnica;
        const QString tipo = t.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
        const QString numero = t.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString();
        out.cnpjCpf = FormataCNPJ_CPF(tipo, numero);
        // The header is filled from the commercial item: its number decides the lock.
        if (!proposal.QComercial->Active()) {
            out.number = numero;
            out.type = tipo;
        }
        out.banner = composeBanner(t, out.cnpjCpf);
        technical.Lote();
        technical.ComboBox1Change(window);
    } catch (const std::exception &) {
        // A technical file may load and still not be shown (two options of one score).
        if (proposal.QTecnica->Active())
            out.problems << ShowProblemText(files::Tecnica, FailureReason(std::current_exception()));
        else
            out.problems << LoadProblemText(files::Tecnica, std::current_exception());
    }
    return out;
}

} // namespace tavo
