/*
 * Builds the commercial proposal once, in the constructor, as bands and controls bound to the item
 * and header record sets, then fills the computed texts from before-print hooks at each layout.
 * The report-level hook runs first: it takes the grand total and a snapshot of the first item's
 * terms. The title hook reads that snapshot, the item hook adds up the lot's subtotal and the
 * summary hook prints the terms. The running lot and subtotal live in variables of the caller,
 * bound by reference. Preview and signed output lay out this same report again, so the hooks must
 * give the same result when run repeatedly.
 */
#include "ProposalReport.h"

#include "data/AmountInWords.h"

#include "ReportFrame.h"

#include "data/FieldFormat.h"


#include <limits>

namespace tavo {

namespace {

using namespace frame;

const QString kComercial = QStringLiteral("QComercial");
const QString kCabecalho = QStringLiteral("QCabecalho");
// Shared by the lot subtotal and the grand total, so that both figures print in the same form.
const QString kTotalPicture = QStringLiteral("###,###,##0.0000");
const QString kTitulo = QStringLiteral("PROPOSTA COMERCIAL");
const QString kValorProposta = QStringLiteral("Valor Proposta");
const QString kValorCotacao = QStringLiteral("Valor Cotação");
// In millimetres. The lines to sign on start at 102.1 and their lowest caption ends 8.5 lower, at
// 110.6, which leaves 2.9 free at the foot. Moving them down needs a taller band.
constexpr qreal kSummaryHeight = 113.5;

// Quantity times proposal price of the current record, not rounded: 3 at 2.5 gives 7.5. It must
// stay the same product that QuickRep1BeforePrint sums, or the lot subtotals no longer add up to
// the grand total.
double itemValue(const RecordSet &set)
{
    return set.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat()
        * set.FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat();
}

// Reads the current record, so the answer depends on where the cursor stands when a hook calls it.
QString text(const RecordSet &set, const char *field)
{
    return set.FieldByName(QString::fromLatin1(field))->AsString();
}

} // namespace

// Blanks at the ends and one leading sign are accepted: " +12 " gives 12, while "12a" gives 0. A
// caller cannot tell a written zero from a text that is no number.
int InteiroOuZero(const QString &text)
{
    const QString t = text.trimmed();
    // Index of the first digit. A lone "-" has size 1 and digitsFrom 1, so the size test below
    // turns it into 0, as it does the empty text.
    const int digitsFrom = t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (t.size() <= digitsFrom)
        return 0;
    // Plain digits 0 to 9 alone pass from here on, so a separator or an inner blank makes the
    // whole text count as 0: "1.000" gives 0, not 1000.
    for (int i = digitsFrom; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return 0;
    // Parsed in 64 bits so that the range can be tested before narrowing: "2147483648" parses but
    // is one above the int maximum and gives 0. A number too long even for 64 bits clears ok.
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return int(value);
}

// The proposal and both doubles are held by reference and must outlive the report. The two record
// sets are dereferenced here, so they must already exist.
ProposalReport::ProposalReport(Proposal &proposal, bool omitEntity, double &vLote, double &FTotalLote)
    : m_proposal(proposal),
      m_omitEntity(omitEntity),
      vLote(vLote),
      FTotalLote(FTotalLote),
      m_comercial(*proposal.QComercial, true),
      m_cabecalho(*proposal.QCabecalho, false)
{
    build();
}

// Runs once. Rectangles are left, top, width and height in millimetres, measured inside their
// band. Controls that a hook changes later are kept in members; the others need no pointer after
// this.
void ProposalReport::build()
{
    Report &r = m_report;
    SetUpPage(r, QStringLiteral("Proposta Comercial"));
    // The items are the set the report walks; the header is a second source beside it. The names
    // given here must be the ones passed to field(), which is how a control finds its record set.
    r.setDataSet(kComercial, &m_comercial);
    r.addSource(kCabecalho, &m_cabecalho);

    // Title.
    const TitleBand title = AddTitleBand(r, kCabecalho, kTitulo);
    QRBand1 = title.band;
    QRDBText4 = title.entity;
    QRLabel1 = title.documentName;
    QRLLicitacao = title.procurement;

    // Lot header, with the column headings: printed again on every page the lot goes on.
    QRGroup1 = r.addGroupHeader(QStringLiteral("QRGroup1"), 10.1,
                                [this] { return m_comercial.value(QStringLiteral("LOTE")); });
    QRGroup1->setRepeatOnNewPage(true);
    QRGroup1->addLine(QStringLiteral("QRShape2"), {0.3, 0.3, 276.2, 0.3});
    label(QRGroup1, "QRLabel8", QStringLiteral("Lote :"), {2.1, 0.8, 9.5, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(QRGroup1, "QRDBText6", kComercial, "LOTE", {10.8, 1.1, 13.5, 4.0}, kArial8, kLeft, kGrows);
    label(QRGroup1, "QRLabel26", QStringLiteral("Descrição :"), {25.9, 0.8, 17.7, 4.5}, kTimes10Bold, kLeft, kFixed);
    field(QRGroup1, "QRDBText17", kComercial, "DESCLOTE", {43.9, 1.3, 102.9, 4.0}, kArial8, kLeft, kGrows);
    label(QRGroup1, "QRLabel10", QStringLiteral("Ordem"), {2.1, 5.6, 10.1, 3.7}, kTimes8Bold, kLeft, kFits);
    label(QRGroup1, "QRLabel11", QStringLiteral("Item"), {13.2, 5.6, 6.6, 3.7}, kTimes8Bold, kLeft, kFits);
    label(QRGroup1, "QRLabel9", QStringLiteral("Unidade:"), {101.9, 5.6, 22.5, 3.7}, kTimes8Bold, kLeft, kFixed);
    label(QRGroup1, "QRLabel12", QStringLiteral("Quantidade"), {130.4, 5.6, 17.7, 3.7}, kTimes8Bold, kLeft, kFixed);
    // Kept in a member, like QRLabel14 and QRDBText13, because QRBand1BeforePrint changes them
    // when the procurement is a quotation.
    QRLabel13 = label(QRGroup1, "QRLabel13", QStringLiteral("Valor Máximo"), {150.5, 5.6, 20.4, 3.7}, kTimes8Bold,
                      kLeft, kFixed);
    QRLabel14 = label(QRGroup1, "QRLabel14", kValorProposta, {173.3, 5.6, 22.5, 3.7}, kTimes8Bold, kLeft, kFixed);
    label(QRGroup1, "QRLabel15", QStringLiteral("Valor Total"), {201.3, 5.6, 15.6, 3.7}, kTimes8Bold, kLeft, kFits);
    label(QRGroup1, "QRLabel16", QStringLiteral("Marca/Especificação"), {218.8, 5.6, 30.4, 3.7}, kTimes8Bold, kLeft,
          kFixed);

    // One line per item.
    QRBand2 = r.addDetail(QStringLiteral("QRBand2"), 4.0);
    field(QRBand2, "QRDBText9", kComercial, "ORDEM", {2.1, 0.0, 8.7, 4.0}, kTimes8, kCentre, kFixed);
    // The one field of the row that may grow; the others stay 4 mm high, so a long description
    // alone makes a row taller.
    field(QRBand2, "QRDBText10", kComercial, "DESCITEM", {11.4, 0.0, 90.5, 4.0}, kArial8, kLeft, kGrows);
    field(QRBand2, "QRDBText11", kComercial, "UNIDADE", {102.1, 0.0, 22.5, 4.0}, kTimes8, kLeft, kFixed);
    field(QRBand2, "QRDBText12", kComercial, "QUANTIDADE", {125.4, 0.0, 22.2, 4.0}, kTimes8, kRight, kFixed);
    QRDBText13 = field(QRBand2, "QRDBText13", kComercial, "VALORMAXIMO", {147.9, 0.0, 22.5, 4.0}, kTimes8, kRight,
                       kFixed);
    field(QRBand2, "QRDBText14", kComercial, "VALORPROPOSTA", {170.9, 0.0, 22.5, 4.0}, kTimes8, kRight, kFixed);
    field(QRBand2, "QRDBText15", kComercial, "VALORITEM", {194.2, 0.0, 22.5, 4.0}, kTimes8, kRight, kFixed);
    field(QRBand2, "QRDBText16", kComercial, "OBSPROPOSTA", {218.8, 0.0, 57.9, 4.0}, kTimes8, kLeft, kFixed);

    // Lot footer, printed with the lot's last item current.
    QRBand3 = r.addGroupFooter(QStringLiteral("QRBand3"), 6.3, QRGroup1);
    label(QRBand3, "QRLabel17", QStringLiteral("Lote = "), {188.4, 1.1, 11.9, 4.5}, kArial10Bold, kLeft, kFits);
    field(QRBand3, "QRDBText8", kComercial, "LOTE", {201.1, 1.1, 6.6, 4.5}, kTimes10, kLeft, kFixed);
    label(QRBand3, "QRLabel3", QStringLiteral("Valor:"), {207.4, 1.1, 10.3, 4.5}, kArial10Bold, kLeft, kFits);
    // Holds no sum of its own: QRBand2BeforePrint rewrites it at each item, so by the time the
    // footer prints it shows the whole lot.
    QRLabel4 = value(QRBand3, "QRLabel4", {218.8, 1.1, 48.2, 4.5}, kArial10Bold, kLeft, kFixed);

    // Summary: total, terms and the lines to sign on.
    QRBand4 = r.addSummary(QStringLiteral("QRBand4"), kSummaryHeight);
    label(QRBand4, "QRLabel18", QStringLiteral("Valor Total = "), {188.4, 26.2, 27.8, 5.3}, kArial12Bold, kLeft,
          kFixed);
    QRLabel5 = value(QRBand4, "QRLabel5", {217.0, 26.2, 59.8, 5.3}, kArial12Bold, kLeft, kFixed);
    // The total in words, under the figure; three lines hold the longest amount.
    QRLExtenso = value(QRBand4, "QRLExtenso", {100.0, 32.3, 176.8, 13.6}, kArial10, kRight, kFixed);
    label(QRBand4, "QRLPraxoMaxMaterialCaption", QStringLiteral("Prazo máximo de Entrega dos Materiais ofertados: "),
          {2.1, 48.9, 86.3, 4.5}, kArial10Bold, kLeft, kFits);
    QRLPrazoMaxMaterial = value(QRBand4, "QRLPrazoMaxMaterial", {89.2, 48.9, 80.2, 4.5}, kArial10, kLeft, kFixed);
    label(QRBand4, "QRLPrazoMaxValidadeCaption", QStringLiteral("Prazo máximo de Validade da Proposta: "),
          {2.1, 53.2, 69.6, 4.5}, kArial10Bold, kLeft, kFits);
    QRLPrazoMaxValidade = value(QRBand4, "QRLPrazoMaxValidade", {72.0, 53.2, 17.2, 4.5}, kArial10, kLeft, kFits);
    label(QRBand4, "QRLCondPagCaption", QStringLiteral("Condições de Pagamento:"), {2.1, 57.4, 44.5, 4.5},
          kArial10Bold, kLeft, kFits);
    // The box ends at 79.6 mm, just above the next row at 80.7, so longer payment terms have no
    // room to grow into.
    qrFormaPagto = value(QRBand4, "qrFormaPagto", {48.2, 57.4, 225.2, 22.2}, kArial10, kLeft, kFixed);
    label(QRBand4, "QRLabel19", QStringLiteral("Validade Proposta:"), {2.1, 80.7, 32.3, 4.5}, kArial10Bold, kLeft,
          kFits);
    QRLdtvalidade = value(QRBand4, "QRLdtvalidade", {35.5, 80.7, 68.3, 4.5}, kArial10, kLeft, kFixed);
    label(QRBand4, "QRLabel20", QStringLiteral("Data Proposta:"), {2.1, 84.9, 24.9, 4.5}, kArial10Bold, kLeft, kFits);
    QRLdtProposta = value(QRBand4, "QRLdtProposta", {27.8, 84.9, 68.8, 4.5}, kArial10, kLeft, kFixed);
    AddSignatureLines(QRBand4, kCabecalho, 102.1);
    // Must come after the summary has its final height, since the statement is placed relative to
    // it.
    m_statement = AddSignatureStatement(QRBand4);

    // A lot's subtotal, and the total with the lines to sign on, never stand alone on
    // a page: the last item goes with them when they do not fit under it.
    QRBand3->setKeepWithPrevious(1);
    QRBand4->setKeepWithPrevious(1);

    // "Página x de y" at the foot of every page.
    QRBand5 = AddPageNumbers(r);

    // The hooks capture this object, so it must stay at one address while the report lives; the
    // class cannot be copied.
    r.beforePrint = [this](Report &) { QuickRep1BeforePrint(); };
    QRBand1->beforePrint = [this](ReportBand &) { QRBand1BeforePrint(); };
    QRBand2->beforePrint = [this](ReportBand &) { QRBand2BeforePrint(); };
    QRBand4->beforePrint = [this](ReportBand &) { QRBand4BeforePrint(); };
}

ReportDocument ProposalReport::generate() { return m_report.generate(); }

void ProposalReport::Preview(QWidget *parent)
{
    // m_statement goes by reference and is used again if the user signs from the preview, so it
    // has to stay a member rather than a temporary.
    frame::Preview(m_report, m_proposal.PathOf(PdfFileName()), parent, m_statement, text(*m_proposal.QCabecalho, "CNPJ_CPF"));
}

ReportDocument ProposalReport::generateSigned(const QString &statement)
{
    return GenerateSigned(m_report, m_statement, statement);
}

// Prepares all that the band hooks rely on. With the item set closed the snapshot stays empty and
// the total is 0, and the report still prints.
void ProposalReport::QuickRep1BeforePrint()
{
    // Applied at each layout, so a changed option takes effect without building the report again.
    frame::OmitEntity(QRDBText4, m_omitEntity);

    // The item sheet must not follow the walk, nor stay where it ended.
    RecordSet &c = *m_proposal.QComercial;
    double total = 0;
    m_primeiro.clear();
    if (c.Active()) {
        // Lives to the end of this block, so the controls are released after the filter and the
        // cursor are back in place.
        const ControlsDisabled off(c);
        const RecordSet::Bookmark mark = c.GetBookmark();
        // The procurement and its terms as the first item carries them, whatever the
        // priced-only filter lets through (nothing, it may be).
        const bool filtered = c.Filtered();
        if (filtered)
            c.SetFiltered(false);
        // Row 0 is read by index with the filter off. An empty set stores empty texts, so later
        // lookups need no special case. A hook that wants another field of the first item must
        // have its name added to this list.
        for (const char *f : {"DESCTIPOLICITACAO", "NUMEROLICITACAO", "EXERCICIO", "TIPO", "PRAZOENTREGA"}) {
            const Field *field = c.FieldByName(QString::fromLatin1(f));
            m_primeiro.insert(QString::fromLatin1(f),
                              c.IsEmpty() ? QString() : Field::TextOf(field->DataType(), c.ValueAt(0, field)));
        }
        // The filter is back on before the sum below, so the total is taken under the same filter
        // as the printed items.
        if (filtered)
            c.SetFiltered(true);
        const Field *quantidade = c.FieldByName(QStringLiteral("QUANTIDADE"));
        const Field *valor = c.FieldByName(QStringLiteral("VALORPROPOSTA"));
        // Reads rows by index instead of moving the cursor. Rows of 2 at 10.5 and 3 at 4 give 21 +
        // 12 = 33.
        for (int r = 0; r < c.RecordCount(); ++r)
            total += c.FloatAt(r, quantidade) * c.FloatAt(r, valor);
        if (mark)
            c.GotoBookmark(mark);
        c.FreeBookmark(mark);
    }
    QRLabel5->setText(FormatFloat(kTotalPicture, total));
    QRLExtenso->setText(AmountInWords(total));
    // vLote keeps the last lot of the previous layout. When the next one starts with that same
    // lot, as with a single-lot proposal, QRBand2BeforePrint sees no change and does not reset, so
    // without this line the subtotal would double.
    FTotalLote = 0;
}

// A name that QuickRep1BeforePrint did not load gives an empty text.
QString ProposalReport::firstItemField(const char *field) const { return m_primeiro.value(QString::fromLatin1(field)); }

void ProposalReport::QRBand1BeforePrint()
{
    const QString licitacao = frame::ProcurementLine(firstItemField("DESCTIPOLICITACAO"), firstItemField("NUMEROLICITACAO"),
                                                    firstItemField("EXERCICIO"));
    // An empty or non-numeric TIPO reads as 0 and so prints as a proposal, not as a quotation.
    if (InteiroOuZero(firstItemField("TIPO")) == 1) {
        QRLLicitacao->setText(licitacao);
        QRLabel1->setText(QString());
        QRLabel14->setText(kValorCotacao);
        // White text keeps the column's place in the layout but does not show on the paper, so the
        // other columns need not move.
        QRLabel13->setColor(Qt::white);
        QRDBText13->setColor(Qt::white);
    } else {
        // Put the design back, in case an earlier generation was a quotation.
        QRLLicitacao->setText(QStringLiteral("Licitação: ") + licitacao);
        QRLabel1->setText(kTitulo);
        QRLabel14->setText(kValorProposta);
        QRLabel13->setColor(QColor());
        QRDBText13->setColor(QColor());
    }
}

// Must run once for each printed item, with that item current. Items worth 10 and 5 in lot 1 and 7
// in lot 2 set the label to 10, 15 and then 7. A lot's items must be contiguous: the sum starts
// over at any change of lot.
void ProposalReport::QRBand2BeforePrint()
{
    const RecordSet &c = *m_proposal.QComercial;
    const int lote = c.FieldByName(QStringLiteral("LOTE"))->AsInteger();
    if (lote != vLote) {
        vLote = lote;
        FTotalLote = 0;
    }
    FTotalLote += itemValue(c);
    QRLabel4->setText(FormatFloat(kTotalPicture, FTotalLote));
}

void ProposalReport::QRBand4BeforePrint()
{
    const RecordSet &c = *m_proposal.QComercial;
    const RecordSet &cab = *m_proposal.QCabecalho;

    // No item printed (all filtered out): the term of the first item.
    const QString prazo = c.IsEmpty() ? firstItemField("PRAZOENTREGA") : text(c, "PRAZOENTREGA");
    // The number decides between plural, singular and nothing, but the text prints as it was
    // typed: "30" gives "30 Dias", "1" gives "1 Dia", and "0" or a word prints nothing.
    const int dias = InteiroOuZero(prazo);
    QRLPrazoMaxMaterial->setText(dias >= 2   ? prazo + QStringLiteral(" Dias")
                                 : dias == 1 ? prazo + QStringLiteral(" Dia")
                                             : QString());

    QRLdtvalidade->setText(text(cab, "VALIDADEPROPOSTA") + QStringLiteral(" Dias."));

    // An empty date prints neither the date nor the expiry date.
    const QDate data = cab.FieldByName(QStringLiteral("DATAPROPOSTA"))->AsDate();
    if (data.isValid()) {
        QRLdtProposta->setText(frame::RegionalDate(data));
        // Prints the last day of validity, not the number of days: 20 January plus 30 days gives
        // 19 February.
        QRLPrazoMaxValidade->setText(
            frame::RegionalDate(data.addDays(cab.FieldByName(QStringLiteral("VALIDADEPROPOSTA"))->AsInteger())));
    } else {
        QRLdtProposta->setText(QString());
        QRLPrazoMaxValidade->setText(QString());
    }

    qrFormaPagto->setText(paymentTerms());
}

// Tries the current record first, then row 0 with the filter lifted. FORMAPAGTO is not in the
// m_primeiro snapshot, so it is read from the set here. Calling this from an earlier band could
// disturb the walk over the items.
QString ProposalReport::paymentTerms() const
{
    RecordSet &c = *m_proposal.QComercial;
    const QString own = text(c, "FORMAPAGTO");
    if (!own.isEmpty() || !c.Active())
        return own;
    // The body's file may carry the proposal terms on its first item only,
    // which the priced-only filter can hide; the walk is over by now, so the
    // cursor is free to move.
    const int column = c.FieldByName(QStringLiteral("FORMAPAGTO"))->Index();
    if (!c.Filtered())
        return c.ValueAt(0, column).toString();
    c.SetFiltered(false);
    const QString first = c.ValueAt(0, column).toString();
    // Back on before returning, so that a following layout finds the filter as it was.
    c.SetFiltered(true);
    return first;
}

} // namespace tavo
