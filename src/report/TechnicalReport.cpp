#include "TechnicalReport.h"

#include "ReportFrame.h"

#include "identification/CpfCnpj.h"
#include "platform/report/RecordSetReportSource.h"

namespace tavo {

namespace {

using namespace frame;

const QString kTecnica = QStringLiteral("QTecnica");
const QString kCabecalho = QStringLiteral("QCabecalho");
const QString kTitulo = QStringLiteral("PROPOSTA TÉCNICA");

QString numbered(int number, const QString &text)
{
    return QString::number(number) + QStringLiteral(" - ") + text;
}

RowsSource::Row rowOf(const TechnicalLine &l)
{
    return {{QStringLiteral("LOTE"), QString::number(l.lote)},
            {QStringLiteral("ORDEM"), QString::number(l.ordem)},
            {QStringLiteral("ITEM"), numbered(l.ordem, l.descItem)},
            {QStringLiteral("GRUPO"), numbered(l.grupo, l.descGrupo)},
            {QStringLiteral("GRUPOCHAVE"), QString::number(l.grupo)},
            {QStringLiteral("ITEMTECNICA"), numbered(l.itemTecnica, l.descItemTecnica)},
            {QStringLiteral("OPCAO"), l.hasOption() ? l.descPontuacao : kNenhumaOpcao},
            {QStringLiteral("PONTOS"), l.hasOption() ? TechnicalReport::Pontos(l.pontos) : QString()}};
}

// The first row's field as text; empty without a row.
QString firstOf(const RecordSet &set, const char *name)
{
    if (!set.Active() || set.IsEmpty())
        return {};
    const Field *f = set.FieldByName(QString::fromLatin1(name));
    return Field::TextOf(f->DataType(), set.ValueAt(0, f->Index()));
}

} // namespace

QString RowsSource::displayText(const QString &field) const
{
    if (m_rows.isEmpty())
        return {};
    return m_rows.at(std::min<qsizetype>(m_pos, m_rows.size() - 1)).value(field.toUpper());
}

QString TechnicalReport::Pontos(int points) { return QString::number(points); }

TechnicalReport::TechnicalReport(Proposal &proposal, bool omitEntity)
    : m_proposal(proposal), m_omitEntity(omitEntity), m_lines(LinhasTecnicas(*proposal.QTecnica))
{
    QList<RowsSource::Row> rows;
    for (const TechnicalLine &l : std::as_const(m_lines)) {
        rows << rowOf(l);
        const int p = l.hasOption() ? l.pontos : 0;
        m_pontosItem[qMakePair(l.lote, l.ordem)] += p;
        m_pontosLote[l.lote] += p;
        m_pontosTotal += p;
    }
    m_items = std::make_unique<RowsSource>(std::move(rows));
    readHeader();
    build();
}

void TechnicalReport::readHeader()
{
    const RecordSet &t = *m_proposal.QTecnica;
    RecordSet &cab = *m_proposal.QCabecalho;
    m_licitacao = QStringLiteral("Licitação: ")
                  + LinhaLicitacao(firstOf(t, "DESCTIPOLICITACAO"), firstOf(t, "NUMEROLICITACAO"),
                                   firstOf(t, "EXERCICIO"));
    if (cab.Active() && !cab.IsEmpty()) {
        m_header = std::make_unique<RecordSetReportSource>(cab, false);
        return;
    }
    // A technical file alone: the supplier as the technical file names it.
    m_header = std::make_unique<RowsSource>(QList<RowsSource::Row>{
        {{QStringLiteral("NOMEENTIDADE"), firstOf(t, "NOMEENTIDADE")},
         {QStringLiteral("NOME_FORNECEDOR"), firstOf(t, "NOME_FORNECEDOR")},
         {QStringLiteral("CNPJ_CPF"), FormataCNPJ_CPF(firstOf(t, "TIPOPESSOA"), firstOf(t, "CNPJ_CPF"))},
         {QStringLiteral("NOME_CONTATO"), firstOf(t, "NOME_CONTATO")}}});
}

void TechnicalReport::build()
{
    Report &r = m_report;
    SetUpPage(r, QStringLiteral("Proposta Técnica"));
    r.setDataSet(kTecnica, m_items.get());
    r.addSource(kCabecalho, m_header.get());

    const TitleBand title = AddTitleBand(r, kCabecalho, kTitulo);
    QRDBText4 = title.entity;
    QRLLicitacao = title.procurement;

    // Lot, item and group headers print again on every page their group goes on.
    ReportBand *lote = r.addGroupHeader(QStringLiteral("QRGroupLote"), 6.3,
                                        [this] { return m_items->value(QStringLiteral("LOTE")); });
    lote->setRepeatOnNewPage(true);
    lote->addLine(QStringLiteral("QRShapeLote"), {0.3, 0.3, 276.2, 0.3});
    label(lote, "QRLabelLote", QStringLiteral("Lote :"), {2.1, 1.1, 9.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(lote, "QRDBTextLote", kTecnica, "LOTE", {12.5, 1.1, 30.0, 4.5}, kTimes10Bold, kLeft, kFixed);

    ReportBand *item = r.addGroupHeader(QStringLiteral("QRGroupItem"), 5.3, [this] {
        return QVariant(m_items->displayText(QStringLiteral("LOTE")) + QLatin1Char('/')
                        + m_items->displayText(QStringLiteral("ORDEM")));
    });
    item->setRepeatOnNewPage(true);
    label(item, "QRLabelItem", QStringLiteral("Item :"), {2.1, 0.5, 9.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(item, "QRDBTextItem", kTecnica, "ITEM", {12.5, 0.8, 263.5, 4.0}, kArial8, kLeft, kGrows);

    ReportBand *grupo = r.addGroupHeader(QStringLiteral("QRGroupGrupo"), 10.1, [this] {
        return QVariant(m_items->displayText(QStringLiteral("LOTE")) + QLatin1Char('/')
                        + m_items->displayText(QStringLiteral("ORDEM")) + QLatin1Char('/')
                        + m_items->displayText(QStringLiteral("GRUPOCHAVE")));
    });
    grupo->setRepeatOnNewPage(true);
    label(grupo, "QRLabelGrupo", QStringLiteral("Grupo :"), {6.1, 0.8, 11.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(grupo, "QRDBTextGrupo", kTecnica, "GRUPO", {18.5, 1.1, 257.5, 4.0}, kArial8, kLeft, kFixed);
    label(grupo, "QRLabelItemTecnica", QStringLiteral("Item Técnica"), {10.1, 5.6, 40.0, 3.7}, kTimes8Bold, kLeft, kFixed);
    label(grupo, "QRLabelOpcao", QStringLiteral("Opção Marcada"), {130.1, 5.6, 60.0, 3.7}, kTimes8Bold, kLeft, kFixed);
    label(grupo, "QRLabelPontos", QStringLiteral("Pontos"), {256.5, 5.6, 20.0, 3.7}, kTimes8Bold, kRight, kFixed);

    // One line per technical item.
    ReportBand *detail = r.addDetail(QStringLiteral("QRBand2"), 4.0);
    field(detail, "QRDBTextItemTecnica", kTecnica, "ITEMTECNICA", {10.1, 0.0, 118.0, 4.0}, kArial8, kLeft, kGrows);
    field(detail, "QRDBTextOpcao", kTecnica, "OPCAO", {130.1, 0.0, 124.0, 4.0}, kArial8, kLeft, kGrows);
    field(detail, "QRDBTextPontos", kTecnica, "PONTOS", {256.5, 0.0, 20.0, 4.0}, kTimes8, kRight, kFixed);

    // The sums, printed with the last line of their item or lot current.
    ReportBand *itemFooter = r.addGroupFooter(QStringLiteral("QRBandItem"), 6.3, item);
    QRLItemTotalCaption = value(itemFooter, "QRLItemTotalCaption", {120.0, 1.1, 130.0, 4.5}, kArial10Bold, kRight, kFixed);
    QRLItemTotal = value(itemFooter, "QRLItemTotal", {251.5, 1.1, 25.0, 4.5}, kArial10Bold, kRight, kFixed);
    itemFooter->beforePrint = [this](ReportBand &) { QRBandItemFooterBeforePrint(); };

    ReportBand *loteFooter = r.addGroupFooter(QStringLiteral("QRBandLote"), 6.3, lote);
    QRLLoteTotalCaption = value(loteFooter, "QRLLoteTotalCaption", {120.0, 1.1, 130.0, 4.5}, kArial10Bold, kRight, kFixed);
    QRLLoteTotal = value(loteFooter, "QRLLoteTotal", {251.5, 1.1, 25.0, 4.5}, kArial10Bold, kRight, kFixed);
    loteFooter->beforePrint = [this](ReportBand &) { QRBandLoteFooterBeforePrint(); };

    // The proposal's points, the date and the lines to sign on.
    ReportBand *summary = r.addSummary(QStringLiteral("QRBand4"), 52.0);
    summary->addLine(QStringLiteral("QRShapeTotal"), {0.3, 1.0, 276.2, 0.3});
    label(summary, "QRLabelTotal", QStringLiteral("Total de Pontos da Proposta Técnica = "), {150.0, 4.0, 100.0, 5.3},
          kArial12Bold, kRight, kFixed);
    QRLTotal = value(summary, "QRLTotal", {251.5, 4.0, 25.0, 5.3}, kArial12Bold, kRight, kFixed);
    label(summary, "QRLabel20", QStringLiteral("Data Proposta:"), {2.1, 18.0, 24.9, 4.5}, kArial10Bold, kLeft, kFits);
    QRLdtProposta = value(summary, "QRLdtProposta", {27.8, 18.0, 68.8, 4.5}, kArial10, kLeft, kFixed);
    AddSignatureLines(summary, kCabecalho, 40.0);
    summary->beforePrint = [this](ReportBand &) { QRBand4BeforePrint(); };

    // A sum never stands alone on a page: the last line goes with it.
    itemFooter->setKeepWithPrevious(1);
    loteFooter->setKeepWithPrevious(1);
    summary->setKeepWithPrevious(1);

    AddPageNumbers(r);
    r.beforePrint = [this](Report &) { QuickRep1BeforePrint(); };
}

void TechnicalReport::Preview(QWidget *parent) { frame::Preview(m_report, m_proposal.PathOf(PdfFileName()), parent); }

void TechnicalReport::QuickRep1BeforePrint()
{
    OmiteEntidade(QRDBText4, m_omitEntity);
    QRLLicitacao->setText(m_licitacao);
    QRLTotal->setText(Pontos(m_pontosTotal));
}

void TechnicalReport::QRBandItemFooterBeforePrint()
{
    const QString ordem = m_items->displayText(QStringLiteral("ORDEM"));
    const int lote = m_items->displayText(QStringLiteral("LOTE")).toInt();
    QRLItemTotalCaption->setText(QStringLiteral("Total de Pontos do Item %1 = ").arg(ordem));
    QRLItemTotal->setText(Pontos(m_pontosItem.value(qMakePair(lote, ordem.toInt()))));
}

void TechnicalReport::QRBandLoteFooterBeforePrint()
{
    const QString lote = m_items->displayText(QStringLiteral("LOTE"));
    QRLLoteTotalCaption->setText(QStringLiteral("Total de Pontos do Lote %1 = ").arg(lote));
    QRLLoteTotal->setText(Pontos(m_pontosLote.value(lote.toInt())));
}

void TechnicalReport::QRBand4BeforePrint()
{
    const RecordSet &cab = *m_proposal.QCabecalho;
    // Without a header (a technical file alone) the date is written by hand.
    const QDate data = cab.Active() && !cab.IsEmpty() ? cab.FieldByName(QStringLiteral("DATAPROPOSTA"))->AsDate() : QDate();
    QRLdtProposta->setText(data.isValid() ? DataRegional(data) : QString());
}

} // namespace tavo
