/*
 * Compares the first rows of the commercial and technical sets and words the warning for the user.
 * DifferingProcurementFields decides what differs, and DifferentProcurementsWarning calls it again
 * to choose its heading and whether to name the suppliers. Values are read through first, so a
 * missing field, a closed set and a set without rows all give an empty text.
 */
#include "SameProcurement.h"

#include "data/RecordSet.h"
#include "identification/CpfCnpj.h"

namespace tavo {

namespace {

// The first row's field as text, as the banner reads it; empty without a row.
QString first(const RecordSet &set, const char *name)
{
    const Field *f = set.FindField(QString::fromLatin1(name));
    if (!f || !set.Active() || set.IsEmpty())
        return {};
    return Field::TextOf(f->DataType(), set.ValueAt(0, f->Index())).trimmed();
}

bool same(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qlonglong na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
    // Numbers are compared only when both texts parse whole: "007" equals "7", but "7/A" is
    // compared as text. An empty text is not a number, so it differs from "0".
    return okA && okB ? na == nb : a == b;
}

QString supplierOf(const RecordSet &set)
{
    return FormataCNPJ_CPF(first(set, "TIPOPESSOA"), first(set, "CNPJ_CPF")) + QStringLiteral("  -  ")
           + first(set, "NOME_FORNECEDOR");
}

} // namespace

QStringList DifferingProcurementFields(const RecordSet &comercial, const RecordSet &tecnica)
{
    QStringList out;
    if (!comercial.Active() || comercial.IsEmpty() || !tecnica.Active() || tecnica.IsEmpty())
        return out;
    // A field that is empty on one side only counts as a difference here, unlike the supplier
    // below.
    for (const char *f : {"ENTIDADE", "EXERCICIO", "TIPOLICITACAO", "LICITACAO", "NUMEROLICITACAO"})
        if (!same(first(comercial, f), first(tecnica, f)))
            out << QString::fromLatin1(f);
    // The supplier's code may not be given yet in one of them.
    const QString a = first(comercial, "FORNECEDOR"), b = first(tecnica, "FORNECEDOR");
    if (!a.isEmpty() && !b.isEmpty() && !same(a, b))
        out << QStringLiteral("FORNECEDOR");
    return out;
}

QString ProcurementName(const RecordSet &set)
{
    return first(set, "DESCTIPOLICITACAO") + QStringLiteral("   ") + first(set, "NUMEROLICITACAO") + QStringLiteral(" / ")
           + first(set, "EXERCICIO");
}

QString DifferentProcurementsWarning(const RecordSet &comercial, const QString &comercialFile, const RecordSet &tecnica,
                                  const QString &tecnicaFile)
{
    const QStringList differ = DifferingProcurementFields(comercial, tecnica);
    // The supplier heading is used only when nothing else differs. If the procurement differs too,
    // the heading speaks of that, and the supplier lines are still added.
    const bool onlySupplier = differ == QStringList{QStringLiteral("FORNECEDOR")};
    const bool supplier = differ.contains(QStringLiteral("FORNECEDOR"));
    auto name = [supplier](const RecordSet &set) {
        QString s = first(set, "NOMEENTIDADE") + QStringLiteral(" - ") + ProcurementName(set);
        if (supplier)
            s += QStringLiteral("\n    Fornecedor: ") + supplierOf(set);
        return s;
    };
    const QString head = onlySupplier ? QStringLiteral("Os arquivos da proposta são de fornecedores diferentes:")
                                      : QStringLiteral("Os arquivos da proposta são de licitações diferentes:");
    // The parts are joined with + and not filled in by arg, so a "%1" in a file name or
    // description stays as it is.
    return head + QStringLiteral("\n\nProposta Comercial (") + comercialFile + QStringLiteral("):\n    ") + name(comercial)
           + QStringLiteral("\n\nProposta Técnica (") + tecnicaFile + QStringLiteral("):\n    ") + name(tecnica)
           + QStringLiteral("\n\nNenhum dos arquivos foi gravado. Peça à entidade os arquivos certos desta licitação.\n\n"
                            "Deseja abrir só a Proposta Comercial (o arquivo técnico não será lido nem gravado) "
                            "ou fechar o programa?");
}

} // namespace tavo
