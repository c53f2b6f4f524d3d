#pragma once
// Where technique is scored the supplier hands in two envelopes, the technical proposal
// and the commercial one, each printed and signed: what the window does with both
// files beside each other.
#include "commercial/ProposalCheck.h"
#include "technical/TechnicalCheck.h"

#include <functional>

class QWidget;

namespace tavo {

class Proposal;
class RecordSet;
class TechnicalOptions;

// The documents the print command can emit, in the order it offers them.
enum class Document { None = -1, Commercial = 0, Technical = 1 };

// With both files loaded: which document to emit ("Proposta Comercial", "Proposta
// Técnica"); None when the supplier gives up (Escape).
Document ChooseDocument(QWidget *window);

// What the print command emits: the commercial proposal alone, the technical one alone, or
// the supplier's choice when both files are loaded and the technical tab is shown (it is
// not in a quotation).
Document DocumentToPrint(QWidget *window, const Proposal &proposal, bool technicalTabShown);

// The commercial print: `save` runs the save and its checks (and throws when they fail),
// then the preview, of the priced items only where `onlyPriced`. vLote and FTotalLote are
// the window's, which the report reads and writes.
void PrintCommercialProposal(QWidget *window, Proposal &proposal, bool onlyPriced, bool omitEntity, double &vLote,
                             double &FTotalLote, const std::function<void()> &save);

// The technical print: what the tab shows is stored first, `save` runs the save and its
// checks (and throws when they fail), the technical items without an option are asked
// about ("Confirmação"; No goes to the first of them through `goTo`), then the preview.
void PrintTechnicalProposal(QWidget *window, Proposal &proposal, TechnicalOptions &technical, bool omitEntity,
                            const std::function<void()> &save, const std::function<void(const TechnicalLine &)> &goTo);

// The technical items without an option, for the proposal check, each going to its
// technical item through `goTo`.
QList<ProposalProblem> TechnicalProblems(RecordSet &QTecnica, const std::function<void(const TechnicalLine &)> &goTo);

// At start-up, both files loaded: whether they are of one procurement, and when they
// are not, what the supplier chose ("Aviso"; Escape closes, writing nothing).
enum class StartWith { BothFiles, CommercialOnly, Nothing };
StartWith AskWhenProcurementsDiffer(QWidget *window, const Proposal &proposal, const QString &commercialFile);

} // namespace tavo
