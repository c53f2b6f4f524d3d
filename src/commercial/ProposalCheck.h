#pragma once
// Every problem of the proposal at once, as the save command would meet them one by
// one, and a few it lets through. Reads the record sets by position: the cursor,
// the states and the files are left as they are.
#include "data/Proposal.h"

#include <QList>
#include <QString>

namespace tavo {

enum class ProblemKind {
    Header,        // a field of the supplier header the save asks for
    LotUnpriced,   // an item without price in a lot that is only partly priced
    NoBrand,       // no "Marca/Especificação" where brands are required
    AboveMaximum,  // a unit price above "Valor Máximo"
    ZeroPrice,     // a unit price of 0 (or below)
};

struct ProposalProblem {
    ProblemKind kind = ProblemKind::Header;
    int row = -1;        // visible row of the commercial item; -1 for the header
    int lote = 0;
    int ordem = 0;
    QString field;       // where to correct it: an item's column field, or a header field
    QString text;        // what is wrong, as the supplier reads it
    QString item;        // the item's description
};

struct ProposalCheckResult {
    QList<ProposalProblem> problems;
    bool isEmpty() const { return problems.isEmpty(); }
    int count(ProblemKind kind) const;
    // "2 sem valor em lote incompleto, 1 sem marca/especificação", kinds with a count only.
    QString summary() const;
};

// The name of a kind in the plural, as the counts show it.
QString ProblemKindName(ProblemKind kind);

// `commercialTabShown`: the item checks of the save run only then.
ProposalCheckResult CheckProposal(const Proposal &proposal, bool commercialTabShown);

} // namespace tavo
