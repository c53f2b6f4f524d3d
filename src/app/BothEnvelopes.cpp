/*
 * Decides which of the two proposals, commercial or technical, a print command is about, and runs
 * that command: save first, then check or filter, then preview the report. It also turns technical
 * items without a chosen option into entries of a problem list, and asks how to start when the two
 * files belong to different procurements. Saving and moving to a line are passed in as functions,
 * so the code here depends on no particular window.
 */
#include "BothEnvelopes.h"

#include "commercial/ProposalRules.h"
#include "data/Proposal.h"
#include "platform/MessageBoxes.h"
#include "report/ProposalReport.h"
#include "report/TechnicalReport.h"
#include "technical/SameProcurement.h"
#include "technical/TechnicalOptions.h"

namespace tavo {

Document ChooseDocument(QWidget *window)
{
    const int chosen = MessageBoxes::instance().choose(
        window, QStringLiteral("Gravar e Emitir"),
        QStringLiteral("Qual proposta deseja gravar e emitir?\n\nCada uma é um documento próprio, para o seu envelope."),
        {QStringLiteral("Proposta Comercial"), QStringLiteral("Proposta Técnica")});
    // Any result other than 0 or 1 means that no document was chosen.
    return chosen == 0 ? Document::Commercial : chosen == 1 ? Document::Technical : Document::None;
}

Document DocumentToPrint(QWidget *window, const Proposal &proposal, bool technicalTabShown)
{
    // Each proposal is its own document, for its own envelope.
    if (!proposal.QTecnica->Active() || !technicalTabShown)
        return Document::Commercial;
    // Reached only with the technical file open and its tab shown, so the user is asked only when
    // both files are open. With neither open the answer above is Commercial.
    return proposal.QComercial->Active() ? ChooseDocument(window) : Document::Technical;
}

void PrintCommercialProposal(QWidget *window, Proposal &proposal, bool onlyPriced, bool omitEntity, double &vLote,
                             double &FTotalLote, const std::function<void()> &save)
{
    RecordSet &c = *proposal.QComercial;
    save();  // a failed check or save ends the command here
    FTotalLote = 0;
    // Taken from the current row before the filter is switched on; the report gets this lot and
    // the zeroed total.
    vLote = c.FieldByName(QStringLiteral("LOTE"))->AsInteger();
    if (onlyPriced) {
        c.SetFilter(PricedFilter());
        c.SetFiltered(true);
    }
    // Runs on both ways out and also without onlyPriced, so a filter set earlier is gone after
    // printing too.
    auto clearFilter = [&c] {
        c.SetFilter(QString());
        c.SetFiltered(false);
    };
    try {
        // The report lives inside the try block, so it is destroyed before the filter is cleared,
        // whether the preview returns or throws.
        ProposalReport report(proposal, omitEntity, vLote, FTotalLote);
        report.Preview(window);
    } catch (...) {
        // A report that cannot be shown must not leave the sheet and the checks filtered.
        clearFilter();
        throw;
    }
    clearFilter();
}

void PrintTechnicalProposal(QWidget *window, Proposal &proposal, TechnicalOptions &technical, bool omitEntity,
                            const std::function<void()> &save, const std::function<void(const TechnicalLine &)> &goTo)
{
    // The order matters: marks still held by the tab go into the record set first, so that the
    // save and the check for missing options see them.
    technical.StoreShownMarks();
    save();
    const QList<TechnicalLine> withoutOption = WithoutOption(TechnicalLines(*proposal.QTecnica));
    if (!withoutOption.isEmpty()
        && !MessageBoxes::instance().confirm(window, QStringLiteral("Confirmação"), WithoutOptionQuestion(withoutOption))) {
        // Declining leads to the first line without an option and skips the report; the save has
        // already happened by then.
        goTo(withoutOption.first());
        return;
    }
    TechnicalReport report(proposal, omitEntity);
    report.Preview(window);
}

QList<ProposalProblem> TechnicalProblems(RecordSet &QTecnica, const std::function<void(const TechnicalLine &)> &goTo)
{
    QList<ProposalProblem> out;
    for (const TechnicalLine &line : WithoutOption(TechnicalLines(QTecnica))) {
        ProposalProblem p;
        p.kind = ProblemKind::Technical;
        p.lote = line.lot;
        p.ordem = line.order;
        p.item = line.itemText;
        // simplified() folds line breaks and runs of spaces, to keep the entry on one line.
        // Passing all texts in one arg() call keeps a %4 inside a group's text from being taken
        // for a placeholder.
        p.text = QStringLiteral("Proposta Técnica, Grupo %1 - %2, Item Técnica %3 - %4: %5")
                     .arg(QString::number(line.group), line.groupText.simplified(), QString::number(line.technicalItem),
                          line.technicalItemText.simplified(), kNoOptionText);
        // Both are captured by value, because the entry is used after this loop and the caller's
        // function may be gone.
        p.goTo = [goTo, line] { goTo(line); };
        out << p;
    }
    return out;
}

StartWith AskWhenProcurementsDiffer(QWidget *window, const Proposal &proposal, const QString &commercialFile)
{
    if (DifferingProcurementFields(*proposal.QComercial, *proposal.QTecnica).isEmpty())
        return StartWith::BothFiles;
    const int chosen = MessageBoxes::instance().choose(
        window, QStringLiteral("Aviso"),
        DifferentProcurementsWarning(*proposal.QComercial, commercialFile, *proposal.QTecnica, files::Tecnica),
        {kOpenCommercialOnly, kCloseProgram});
    // Only the first button goes on, with the commercial file alone; every other result means
    // starting with nothing.
    return chosen == 0 ? StartWith::CommercialOnly : StartWith::Nothing;
}

} // namespace tavo
