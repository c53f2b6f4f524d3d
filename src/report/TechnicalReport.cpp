/*
 * Turns the technical lines of a proposal into a printable report with points summed per item, per
 * lot and overall. The constructor does the data work once: it reads the lines, copies them into
 * text rows, adds up the points and picks the source of the supplier's data; then build() lays out
 * the bands over those rows. Nothing is summed while printing: the before-print hooks look up
 * finished totals under the lot and item of the current row. The report is given plain pointers to
 * both sources and its hooks capture this, so sources and object must outlive any printing.
 */
#include "TechnicalReport.h"

#include "ReportFrame.h"

#include "identification/CpfCnpj.h"
#include "platform/report/RecordSetReportSource.h"


namespace tavo {

namespace {

using namespace frame;

const QString kTecnica = QStringLiteral("QTecnica");   // the technical items, one row each
// The name under which build() registers the header source. The title band and the signature lines
// are given this name, whether the source is the proposal's header or the single row made from the
// technical file.
const QString kCabecalho = QStringLiteral("QCabecalho");
const QString kTitulo = QStringLiteral("PROPOSTA TÉCNICA");

// For example, 3 and "Garantia" give "3 - Garantia".
QString numbered(int number, const QString &text)
{
    return QString::number(number) + QStringLiteral(" - ") + text;
}

RowsSource::Row rowOf(const TechnicalLine &l)
{
    // GRUPOCHAVE holds the bare group number, so that the group break does not depend on the
    // group's text. A line without an option prints kNoOptionText and blank points, not "0",
    // though it counts as 0 in the sums. The keys are in upper case because displayText() looks
    // them up that way.
    return {{QStringLiteral("LOTE"), QString::number(l.lot)},
            {QStringLiteral("ORDEM"), QString::number(l.order)},
            {QStringLiteral("ITEM"), numbered(l.order, l.itemText)},
            {QStringLiteral("GRUPO"), numbered(l.group, l.groupText)},
            {QStringLiteral("GRUPOCHAVE"), QString::number(l.group)},
            {QStringLiteral("ITEMTECNICA"), numbered(l.technicalItem, l.technicalItemText)},
            {QStringLiteral("OPCAO"), l.hasOption() ? l.optionText : kNoOptionText},
            {QStringLiteral("PONTOS"), l.hasOption() ? TechnicalReport::PointsText(l.points) : QString()}};
}

// The first row's field as text; empty without a row.
QString firstRowText(const RecordSet &set, const char *name)
{
    // Row 0 may be read only from an open set that has rows; otherwise the caller prints an empty
    // text.
    if (!set.Active() || set.IsEmpty())
        return {};
    return set.TextAt(0, set.FieldByName(QString::fromLatin1(name)));
}

} // namespace

QString RowsSource::displayText(const QString &field) const
{
    // Without rows the index below would become -1.
    if (m_rows.isEmpty())
        return {};
    // The position is clamped: with 3 rows and m_pos at 3, after the last next(), row 2 is read,
    // so a total printed once the rows have run out still finds its lot and item. A name that the
    // row lacks gives an empty text.
    return m_rows.at(std::min<qsizetype>(m_pos, m_rows.size() - 1)).value(field.toUpper());
}

// The detail rows and the sums share this format, so a change here shows in both.
QString TechnicalReport::PointsText(int points) { return QString::number(points); }

// The rows and the header must exist before build(), which hands their pointers to the report.
// Later changes to QTecnica do not reach m_lines or the sums.
TechnicalReport::TechnicalReport(Proposal &proposal, bool omitEntity)
    : m_proposal(proposal), m_omitEntity(omitEntity), m_lines(TechnicalLines(*proposal.QTecnica))
{
    QList<RowsSource::Row> rows;
    for (const TechnicalLine &l : std::as_const(m_lines)) {
        rows << rowOf(l);
        const int points = l.hasOption() ? l.points : 0;
        // operator[] starts a missing key at 0, so an item with no option chosen still gets an
        // entry. In lot 1, item 1 with 10 and 5 points and item 2 without an option give 15 for
        // (1,1), 0 for (1,2), and 15 for both the lot and the proposal.
        m_itemPoints[qMakePair(l.lot, l.order)] += points;
        m_lotPoints[l.lot] += points;
        m_totalPoints += points;
    }
    m_items = std::make_unique<RowsSource>(std::move(rows));
    readHeader();
    build();
}

// The procurement line comes from the technical file in both cases; only the supplier's source
// varies. The line is kept as text here and reaches its control in reportBeforePrint().
void TechnicalReport::readHeader()
{
    const RecordSet &t = *m_proposal.QTecnica;
    RecordSet &cab = *m_proposal.QCabecalho;
    m_procurementLine = QStringLiteral("Licitação: ")
                  + ProcurementLine(firstRowText(t, "DESCTIPOLICITACAO"), firstRowText(t, "NUMEROLICITACAO"),
                                   firstRowText(t, "EXERCICIO"));
    if (cab.Active() && !cab.IsEmpty()) {
        m_header = std::make_unique<RecordSetReportSource>(cab, false);
        return;
    }
    // A technical file alone: the supplier as the technical file names it.
    m_header = std::make_unique<RowsSource>(QList<RowsSource::Row>{
        {{QStringLiteral("NOMEENTIDADE"), firstRowText(t, "NOMEENTIDADE")},
         {QStringLiteral("NOME_FORNECEDOR"), firstRowText(t, "NOME_FORNECEDOR")},
         {QStringLiteral("CNPJ_CPF"), FormataCNPJ_CPF(firstRowText(t, "TIPOPESSOA"), firstRowText(t, "CNPJ_CPF"))},
         {QStringLiteral("NOME_CONTATO"), firstRowText(t, "NOME_CONTATO")}}});
}

void TechnicalReport::build()
{
    Report &r = m_report;
    SetUpPage(r, QStringLiteral("Proposta Técnica"));
    // m_report is declared after both sources, so it is destroyed before them and its pointers do
    // not dangle.
    r.setDataSet(kTecnica, m_items.get());
    r.addSource(kCabecalho, m_header.get());

    const TitleBand title = AddTitleBand(r, kCabecalho, kTitulo);
    m_entity = title.entity;
    m_procurement = title.procurement;

    // Lot, item and group headers print again on every page their group goes on.
    ReportBand *lot = r.addGroupHeader(QStringLiteral("lotHeader"), 6.3,
                                        [this] { return m_items->value(QStringLiteral("LOTE")); });
    lot->setRepeatOnNewPage(true);
    lot->addLine(QStringLiteral("lotLine"), {0.3, 0.3, 276.2, 0.3});
    label(lot, "lotCaption", QStringLiteral("Lote :"), {2.1, 1.1, 9.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(lot, "lotNumber", kTecnica, "LOTE", {12.5, 1.1, 30.0, 4.5}, kTimes10Bold, kLeft, kFixed);

    // Item numbers may start again in the next lot, so the lot is part of the break value: "1/1"
    // and "2/1" differ where the order alone would not. The slash keeps lot 1, item 12 ("1/12")
    // apart from lot 11, item 2 ("11/2").
    ReportBand *item = r.addGroupHeader(QStringLiteral("itemHeader"), 5.3, [this] {
        return QVariant(m_items->displayText(QStringLiteral("LOTE")) + QLatin1Char('/')
                        + m_items->displayText(QStringLiteral("ORDEM")));
    });
    item->setRepeatOnNewPage(true);
    label(item, "itemCaption", QStringLiteral("Item :"), {2.1, 0.5, 9.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(item, "itemText", kTecnica, "ITEM", {12.5, 0.8, 263.5, 4.0}, kArial8, kLeft, kGrows);

    // The same scheme one level down: group 2 of two successive items gives "1/1/2" and "1/2/2",
    // so the second item gets its own group header.
    ReportBand *group = r.addGroupHeader(QStringLiteral("groupHeader"), 10.1, [this] {
        return QVariant(m_items->displayText(QStringLiteral("LOTE")) + QLatin1Char('/')
                        + m_items->displayText(QStringLiteral("ORDEM")) + QLatin1Char('/')
                        + m_items->displayText(QStringLiteral("GRUPOCHAVE")));
    });
    group->setRepeatOnNewPage(true);
    label(group, "groupCaption", QStringLiteral("Grupo :"), {6.1, 0.8, 11.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(group, "groupText", kTecnica, "GRUPO", {18.5, 1.1, 257.5, 4.0}, kArial8, kLeft, kFixed);
    label(group, "technicalItemHeading", QStringLiteral("Item Técnica"), {10.1, 5.6, 40.0, 3.7}, kTimes8Bold, kLeft, kFixed);
    label(group, "optionHeading", QStringLiteral("Opção Marcada"), {130.1, 5.6, 60.0, 3.7}, kTimes8Bold, kLeft, kFixed);
    label(group, "pointsHeading", QStringLiteral("Pontos"), {256.5, 5.6, 20.0, 3.7}, kTimes8Bold, kRight, kFixed);

    // One line per technical item.
    ReportBand *detail = r.addDetail(QStringLiteral("technicalItemLine"), 4.0);
    field(detail, "technicalItemText", kTecnica, "ITEMTECNICA", {10.1, 0.0, 118.0, 4.0}, kArial8, kLeft, kGrows);
    field(detail, "optionText", kTecnica, "OPCAO", {130.1, 0.0, 124.0, 4.0}, kArial8, kLeft, kGrows);
    field(detail, "pointsText", kTecnica, "PONTOS", {256.5, 0.0, 20.0, 4.0}, kTimes8, kRight, kFixed);

    // The sums, printed with the last line of their item or lot current.
    ReportBand *itemFooter = r.addGroupFooter(QStringLiteral("itemFooter"), 6.3, item);
    // Caption and sum have no data field; itemFooterBeforePrint() fills both before the band
    // prints.
    m_itemTotalCaption = value(itemFooter, "itemTotalCaption", {120.0, 1.1, 130.0, 4.5}, kArial10Bold, kRight, kFixed);
    m_itemTotal = value(itemFooter, "itemTotal", {251.5, 1.1, 25.0, 4.5}, kArial10Bold, kRight, kFixed);
    itemFooter->beforePrint = [this](ReportBand &) { itemFooterBeforePrint(); };

    ReportBand *lotFooter = r.addGroupFooter(QStringLiteral("lotFooter"), 6.3, lot);
    m_lotTotalCaption = value(lotFooter, "lotTotalCaption", {120.0, 1.1, 130.0, 4.5}, kArial10Bold, kRight, kFixed);
    m_lotTotal = value(lotFooter, "lotTotal", {251.5, 1.1, 25.0, 4.5}, kArial10Bold, kRight, kFixed);
    lotFooter->beforePrint = [this](ReportBand &) { lotFooterBeforePrint(); };

    // The proposal's points, the date and the lines to sign on.
    ReportBand *summary = r.addSummary(QStringLiteral("totalBand"), 52.0);
    summary->addLine(QStringLiteral("totalLine"), {0.3, 1.0, 276.2, 0.3});
    label(summary, "totalCaption", QStringLiteral("Total de Pontos da Proposta Técnica = "), {150.0, 4.0, 100.0, 5.3},
          kArial12Bold, kRight, kFixed);
    m_total = value(summary, "total", {251.5, 4.0, 25.0, 5.3}, kArial12Bold, kRight, kFixed);
    label(summary, "dateCaption", QStringLiteral("Data Proposta:"), {2.1, 18.0, 24.9, 4.5}, kArial10Bold, kLeft, kFits);
    m_proposalDate = value(summary, "proposalDate", {27.8, 18.0, 68.8, 4.5}, kArial10, kLeft, kFixed);
    AddSignatureLines(summary, kCabecalho, 40.0);
    m_statement = AddSignatureStatement(summary);
    summary->beforePrint = [this](ReportBand &) { totalBandBeforePrint(); };

    // A sum never stands alone on a page: the last line goes with it.
    itemFooter->setKeepWithPrevious(1);
    lotFooter->setKeepWithPrevious(1);
    summary->setKeepWithPrevious(1);

    AddPageNumbers(r);
    r.beforePrint = [this](Report &) { reportBeforePrint(); };
}

void TechnicalReport::Preview(QWidget *parent)
{
    // Back to the first row, so that the number read below does not depend on where the header
    // source was left.
    m_header->first();
    frame::Preview(m_report, m_proposal.PathOf(PdfFileName()), parent, m_statement,
                   m_header->value(QStringLiteral("CNPJ_CPF")).toString());
}

// Sets the texts that stay the same for the whole run; the total was finished in the constructor
// and does not depend on the rows printed so far.
void TechnicalReport::reportBeforePrint()
{
    OmitEntity(m_entity, m_omitEntity);
    m_procurement->setText(m_procurementLine);
    m_total->setText(PointsText(m_totalPoints));
}

void TechnicalReport::itemFooterBeforePrint()
{
    // The texts come from rowOf(), which wrote plain numbers, so toInt() restores the key used for
    // summing: "2" and "5" find (2, 5). value() gives 0 for a key not found and adds no entry to
    // the map.
    const QString order = m_items->displayText(QStringLiteral("ORDEM"));
    const int lot = m_items->displayText(QStringLiteral("LOTE")).toInt();
    m_itemTotalCaption->setText(QStringLiteral("Total de Pontos do Item %1 = ").arg(order));
    m_itemTotal->setText(PointsText(m_itemPoints.value(qMakePair(lot, order.toInt()))));
}

void TechnicalReport::lotFooterBeforePrint()
{
    // The sum is keyed by the lot number alone, so it spans the items of that lot.
    const QString lot = m_items->displayText(QStringLiteral("LOTE"));
    m_lotTotalCaption->setText(QStringLiteral("Total de Pontos do Lote %1 = ").arg(lot));
    m_lotTotal->setText(PointsText(m_lotPoints.value(lot.toInt())));
}

void TechnicalReport::totalBandBeforePrint()
{
    const RecordSet &cab = *m_proposal.QCabecalho;
    // Without a header (a technical file alone) the date is written by hand.
    const QDate data = cab.Active() && !cab.IsEmpty() ? cab.FieldByName(QStringLiteral("DATAPROPOSTA"))->AsDate() : QDate();
    m_proposalDate->setText(data.isValid() ? RegionalDate(data) : QString());
}

} // namespace tavo
