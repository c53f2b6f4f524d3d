/*
 * Gathers the problems of a proposal into one result: first those of the supplier header, then
 * those of the commercial items, row by row. Most of the judging is left to the shared rules in
 * ProposalRules and MaximumValue; the code here reads the cells, words each problem and notes the
 * row and field where it is corrected. With the lot rule on, the items are walked twice, because a
 * lot can be judged only after all its items are counted.
 */
#include "ProposalCheck.h"
#include "ProposalRules.h"

#include "MaximumValue.h"

#include "identification/CpfCnpj.h"

#include <QMap>

namespace tavo {

namespace {

void checkHeader(const RecordSet &cab, QList<ProposalProblem> &out)
{
    // The row is left at its default of -1, which is how the dialog tells a header problem from an
    // item's.
    auto add = [&out](const char *field, const QString &text) {
        ProposalProblem p;
        p.kind = ProblemKind::Header;
        p.field = QString::fromLatin1(field);
        p.text = text;
        out << p;
    };
    // With no header record there are no fields to read, so a single problem stands for all of
    // them.
    if (!cab.Active() || cab.IsEmpty()) {
        add("CNPJ_CPF", QStringLiteral("Identificação do fornecedor não carregada"));
        return;
    }
    auto value = [&cab](const char *f) { return cab.ValueAt(0, cab.FieldByName(QString::fromLatin1(f))).toString(); };
    const QString tipo = value("TIPOPESSOA");
    const QString numero = RetiraMascara(value("CNPJ_CPF"));
    // A character the check cannot read: as invalid as a wrong digit.
    const QList<HeaderFault> faults = HeaderFaults(tipo, numero, value("NOME_FORNECEDOR"), true);
    if (faults.contains(HeaderFault::NoType))
        add("TIPOPESSOA", QStringLiteral("Tipo do Fornecedor não informado"));
    // A number that is too short can also fail its check digits, and HeaderFaults then returns
    // both faults. The order of these tests reports only the missing number.
    if (faults.contains(HeaderFault::NoNumber))
        add("CNPJ_CPF", QStringLiteral("CNPJ ou CPF não informado"));
    else if (faults.contains(HeaderFault::InvalidCpf))
        add("CNPJ_CPF", QStringLiteral("CPF inválido"));
    else if (faults.contains(HeaderFault::InvalidCnpj))
        add("CNPJ_CPF", QStringLiteral("CNPJ inválido"));
    if (faults.contains(HeaderFault::NoName))
        add("NOME_FORNECEDOR", QStringLiteral("Nome ou Razão Social não informado"));
}

} // namespace

int ProposalCheckResult::count(ProblemKind kind) const
{
    int n = 0;
    for (const ProposalProblem &p : problems)
        n += p.kind == kind ? 1 : 0;
    return n;
}

QString ProblemKindName(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::Header: return QStringLiteral("na identificação do fornecedor");
    case ProblemKind::LotUnpriced: return QStringLiteral("sem valor em lote incompleto");
    case ProblemKind::NoBrand: return QStringLiteral("sem Marca/Especificação");
    case ProblemKind::AboveMaximum: return QStringLiteral("acima do Valor Máximo");
    case ProblemKind::ZeroPrice: return QStringLiteral("com Valor Unitário zero");
    case ProblemKind::Technical: return QStringLiteral("na proposta técnica");
    }
    return {};
}

QString ProposalCheckResult::summary() const
{
    QStringList parts;
    // This list fixes the order of the kinds in the text, whatever the order of the problems.
    for (ProblemKind k : {ProblemKind::Header, ProblemKind::LotUnpriced, ProblemKind::NoBrand, ProblemKind::AboveMaximum,
                          ProblemKind::ZeroPrice, ProblemKind::Technical})
        if (const int n = count(k))
            parts << QStringLiteral("%1 %2").arg(n).arg(ProblemKindName(k));
    return parts.join(QStringLiteral(", "));
}

ProposalCheckResult CheckProposal(const Proposal &proposal, bool commercialTabShown)
{
    ProposalCheckResult result;
    checkHeader(*proposal.QCabecalho, result.problems);
    const RecordSet &com = *proposal.QComercial;
    // The header problems are already in the result and are returned even when the items are not
    // checked. Past this point row 0 exists, which the reads of the rules below rely on.
    if (!commercialTabShown || !com.Active() || com.IsEmpty())
        return result;

    // Indexes are looked up once, ahead of the loops. The field is dereferenced right away, so
    // each name must belong to the record set.
    auto column = [&com](const char *f) { return com.FieldByName(QString::fromLatin1(f))->Index(); };
    const int cLote = column("LOTE"), cOrdem = column("ORDEM"), cDesc = column("DESCITEM"), cPreco = column("VALORPROPOSTA"),
              cMax = column("VALORMAXIMO"), cMarca = column("OBSPROPOSTA");
    // The rules are read from the first item, as the save reads them.
    const bool marcaObrigatoria = com.ValueAt(0, column("VALIDAMARCAESP")).toBool();
    const bool porLote = com.ValueAt(0, column("FORMAAPURACAO")).toString() == QLatin1String("G");
    const bool cotacao = IsQuotation(com);
    const int n = com.RecordCount();

    // The lot rule: a lot of more than one item, some but not all of them without price.
    QMap<int, QPair<int, int>> lotes;  // lote -> items, items without price
    if (porLote)
        for (int r = 0; r < n; ++r) {
            // The first access to a lot creates it as {0, 0}. Three items with one unpriced end as
            // {3, 1}, an incomplete lot; {3, 3} is wholly unpriced and {1, 1} has a single item,
            // and neither is a problem.
            auto &t = lotes[com.ValueAt(r, cLote).toInt()];
            ++t.first;
            t.second += Unpriced(com.ValueAt(r, cPreco)) ? 1 : 0;
        }
    auto incompleto = [&lotes](int lote) {
        const auto t = lotes.value(lote);
        return LotIncomplete(t.first, t.second);
    };

    for (int r = 0; r < n; ++r) {
        ProposalProblem p;
        p.row = r;
        p.lote = com.ValueAt(r, cLote).toInt();
        p.ordem = com.ValueAt(r, cOrdem).toInt();
        p.item = com.ValueAt(r, cDesc).toString();
        const QVariant preco = com.ValueAt(r, cPreco);
        // Fills in the row's p and appends a copy, so one item can give several problems that
        // share lot, order and description.
        auto add = [&](ProblemKind kind, const char *field, const QString &text) {
            p.kind = kind;
            p.field = QString::fromLatin1(field);
            p.text = text;
            result.problems << p;
        };
        if (porLote && Unpriced(preco) && incompleto(p.lote))
            add(ProblemKind::LotUnpriced, "VALORPROPOSTA", QStringLiteral("Sem Valor Unitário, num lote com outros itens com valor"));
        if (marcaObrigatoria && TrimControls(com.ValueAt(r, cMarca).toString()).isEmpty())
            add(ProblemKind::NoBrand, "OBSPROPOSTA", QStringLiteral("Sem Marca/Especificação"));
        // In a quotation the maximum is not held against the price.
        if (!cotacao && AcimaDoMaximo(preco, com.ValueAt(r, cMax)))
            add(ProblemKind::AboveMaximum, "VALORPROPOSTA",
                QStringLiteral("Valor Unitário %1 acima do Valor Máximo %2")
                    .arg(com.DisplayTextAt(r, cPreco), com.DisplayTextAt(r, cMax)));
        // An empty price would also convert to 0, so isValid() keeps it out of this kind. A price
        // of 0 in an incomplete lot is listed twice, here and as LotUnpriced.
        if (preco.isValid() && preco.toDouble() <= 0)
            add(ProblemKind::ZeroPrice, "VALORPROPOSTA",
                preco.toDouble() < 0 ? QStringLiteral("Valor Unitário negativo") : QStringLiteral("Valor Unitário igual a zero"));
    }
    return result;
}

} // namespace tavo
