/*
 * Builds the proposal files and records that tests start from. Item, Option and Supplier return
 * plain maps from field name to value, which a test can merge or alter before WritePacket turns a
 * list of them into a packet file. IdentifyExampleSupplier instead fills in a record set that is
 * already open. ReadAll and DiskFullError serve tests that compare files byte by byte or make a
 * write fail.
 */
#include "ProposalFixture.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

#include <QFile>

namespace fixture {

// Passes the rows through a RecordSet, so the values go in by way of its fields. A row may leave
// out fields, but each key in it should be among the given fields.
void WritePacket(const QString &path, const QList<tavo::FieldDef> &fields, const QList<QVariantMap> &rows)
{
    tavo::RecordSet s(QStringLiteral("fixture"), fields);
    s.CreateDataSet();
    for (const QVariantMap &row : rows) {
        s.Append();
        for (auto it = row.begin(); it != row.end(); ++it)
            s.FieldByName(it.key())->SetValue(it.value());
        s.Post();
    }
    // Appended rows would count as insertions. Marking them unchanged and emptying the change log
    // makes the file look like one received, with no edits pending.
    tavo::DataPacket p = s.ToPacket();
    for (tavo::PacketRow &r : p.rows)
        r.rowState = tavo::RowUnchanged;
    p.changeLog.clear();
    tavo::WritePacketFile(path, p);
}

QVariantMap Item(int lote, int ordem, const QString &desc, double qtd, const QVariantMap &extra)
{
    QVariantMap m{{QStringLiteral("LOTE"), lote},
                  {QStringLiteral("ORDEM"), ordem},
                  {QStringLiteral("DESCITEM"), desc},
                  {QStringLiteral("QUANTIDADE"), qtd},
                  {QStringLiteral("UNIDADE"), QStringLiteral("UN")},
                  {QStringLiteral("NOMEENTIDADE"), QStringLiteral("Prefeitura Municipal de Exemplo")},
                  {QStringLiteral("DESCTIPOLICITACAO"), QStringLiteral("Pregão Presencial")},
                  {QStringLiteral("NUMEROLICITACAO"), 12},
                  {QStringLiteral("EXERCICIO"), 2026}};
    // Merged last, so a value in extra replaces the default of the same name.
    m.insert(extra);
    return m;
}

// One scoring option of a technical question. The texts and points follow from the numbers, so
// pontuacao 2 gives "Opção 2" and 20 points; marcada is "S" for a chosen option.
QVariantMap Option(int lote, int ordem, int grupo, int item, int pontuacao, const QString &marcada, const QVariantMap &extra)
{
    QVariantMap m{{QStringLiteral("LOTE"), lote},
                  {QStringLiteral("ORDEM"), ordem},
                  {QStringLiteral("DESCITEM"), QStringLiteral("Item %1").arg(ordem)},
                  {QStringLiteral("GRUPO"), grupo},
                  {QStringLiteral("DESCGRUPO"), QStringLiteral("Grupo %1").arg(grupo)},
                  {QStringLiteral("ITEMTECNICA"), item},
                  {QStringLiteral("DESCITEMTECNICA"), QStringLiteral("Técnica %1").arg(item)},
                  {QStringLiteral("PONTUACAO"), pontuacao},
                  {QStringLiteral("DESCPONTUACAO"), QStringLiteral("Opção %1").arg(pontuacao)},
                  {QStringLiteral("PONTOS"), pontuacao * 10},
                  {QStringLiteral("MARCADA"), marcada},
                  // The procurement of Item(): both files of a folder are of one procurement.
                  {QStringLiteral("NOMEENTIDADE"), QStringLiteral("Prefeitura Municipal de Exemplo")},
                  {QStringLiteral("DESCTIPOLICITACAO"), QStringLiteral("Pregão Presencial")},
                  {QStringLiteral("NUMEROLICITACAO"), QStringLiteral("12")},
                  {QStringLiteral("EXERCICIO"), 2026}};
    m.insert(extra);
    return m;
}

// Meant to be merged into an item's row, as the supplier's fields are kept there.
QVariantMap Supplier(const QString &tipo, const QString &numero)
{
    return {{QStringLiteral("TIPOPESSOA"), tipo},
            {QStringLiteral("CNPJ_CPF"), numero},
            {QStringLiteral("NOME_FORNECEDOR"), QStringLiteral("Papelaria Exemplo Ltda")},
            {QStringLiteral("NOME_CONTATO"), QStringLiteral("Maria")},
            {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("123456")},
            {QStringLiteral("DATAPROPOSTA"), QDate(2018, 2, 22)},
            {QStringLiteral("VALIDADEPROPOSTA"), 60}};
}

// Works on the current record of cab and posts it, so the record set must be open and hold one.
void IdentifyExampleSupplier(tavo::RecordSet &cab, const QDate &date)
{
    cab.Edit();
    cab.FieldByName(QStringLiteral("TIPOPESSOA"))->SetAsString(QStringLiteral("J"));
    cab.FieldByName(QStringLiteral("CNPJ_CPF"))->SetAsString(QStringLiteral("11222333000181"));
    cab.FieldByName(QStringLiteral("NOME_FORNECEDOR"))->SetAsString(QStringLiteral("Papelaria e Móveis Exemplo Ltda"));
    cab.FieldByName(QStringLiteral("NOME_CONTATO"))->SetAsString(QStringLiteral("Maria da Silva"));
    cab.FieldByName(QStringLiteral("ENDERECO"))
        ->SetAsString(QStringLiteral("Rua das Palmeiras, 120 - Centro - São João das Araucárias/SC"));
    cab.FieldByName(QStringLiteral("INSC_ESTADUAL"))->SetAsString(QStringLiteral("254123987"));
    cab.FieldByName(QStringLiteral("TELEFONE"))->SetAsString(QStringLiteral("4733221100"));
    cab.FieldByName(QStringLiteral("VALIDADEPROPOSTA"))->SetAsInteger(60);
    cab.FieldByName(QStringLiteral("DATAPROPOSTA"))->SetAsDate(date);
    cab.Post();
}

// Gives an empty array for a file that cannot be opened, the same as for an empty file.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The error number is the system's own, as the two platforms number a full disk differently.
int DiskFullError()
{
#ifdef Q_OS_WIN
    return ERROR_DISK_FULL;
#else
    return ENOSPC;
#endif
}

} // namespace fixture
