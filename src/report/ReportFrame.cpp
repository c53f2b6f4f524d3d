/*
 * Supplies the parts a printed proposal is put together from: control helpers, title band,
 * signature lines, page numbers and the preview with its signing command. The helpers create a
 * control on a band and pass it through one common set-up. For signing, a label of no height is
 * placed below the band's foot when the report is built; it is opened for a single layout and
 * closed again. The preview ties these together by handing the signing command a callback that
 * lays out the same report with the statement shown.
 */
#include "ReportFrame.h"

#include "PdfSigning.h"
#include "platform/report/ReportPreview.h"

#include <QFileInfo>

#include <QLocale>

namespace tavo::frame {

namespace {

// Returns the control it was given, so that the helpers below can create one and set it up in a
// single expression.
ReportControl *shape(ReportControl *c, const ReportFont &font, Qt::Alignment align, ReportSizing sizing, bool onBand)
{
    c->setFont(font);
    c->setAlignment(align);
    c->setSizing(sizing);
    c->setCenterOnBand(onBand);
    return c;
}

} // namespace

ReportControl *label(ReportBand *band, const char *name, const QString &caption, const QRectF &mm,
                     const ReportFont &font, Qt::Alignment align, ReportSizing sizing, bool onBand)
{
    ReportControl *c = shape(band->addLabel(QString::fromLatin1(name), caption, mm), font, align, sizing, onBand);
    c->setWordWrap(false);
    return c;
}

ReportControl *value(ReportBand *band, const char *name, const QRectF &mm, const ReportFont &font,
                     Qt::Alignment align, ReportSizing sizing, bool onBand)
{
    return shape(band->addValue(QString::fromLatin1(name), mm), font, align, sizing, onBand);
}

// `source` must be a name under which the report knows a record set; the text is then taken from
// `fieldName` there, and no hook has to set it.
ReportControl *field(ReportBand *band, const char *name, const QString &source, const char *fieldName,
                     const QRectF &mm, const ReportFont &font, Qt::Alignment align, ReportSizing sizing, bool onBand)
{
    return shape(band->addField(QString::fromLatin1(name), source, QString::fromLatin1(fieldName), mm), font, align,
                 sizing, onBand);
}

QString RegionalDate(const QDate &date)
{
    // The separator is the first one of the locale's short date format.
    const QLocale locale;
    QChar sep = QLatin1Char('/');
    // Letters and quotes are skipped: "dd/MM/yyyy" gives "/" and "d.M.yy" gives ".". A format with
    // neither leaves the "/" set above.
    for (const QChar ch : locale.dateFormat(QLocale::ShortFormat)) {
        if (!ch.isLetter() && ch != QLatin1Char('\'')) {
            sep = ch;
            break;
        }
    }
    // arg() replaces both %1 marks at once, so a "-" separator makes the format "dd-MM-yyyy".
    return locale.toString(date, QStringLiteral("dd%1MM%1yyyy").arg(sep));
}

void SetUpPage(Report &report, const QString &title)
{
    report.setTitle(title);
    report.setPageSetup(ReportPageSetup{});   // A4 landscape, 10 mm margins
    report.setDefaultFont(kArial10);
    report.setDefaultColor(Qt::black);
}

// A4 landscape is 297 mm wide, and two 10 mm margins leave 277. The widest row here ends at 276.8,
// so there is no room to the right. The returned pointers are the controls whose text, size or
// colour may change before printing.
TitleBand AddTitleBand(Report &report, const QString &header, const QString &documentName)
{
    TitleBand t;
    ReportBand *b = t.band = report.addTitle(QStringLiteral("QRBand1"), 34.7);
    // The final true centres the control on the band itself. The three heading lines use it, so
    // they stay in the middle whatever their width.
    t.entity = field(b, "QRDBText4", header, "NOMEENTIDADE", {1.6, 1.1, 273.8, 6.1}, kTimes14Bold, kCentre, kFixed, true);
    t.documentName = label(b, "QRLabel1", documentName, {108.0, 8.2, 61.1, 6.1}, kTimes14Bold, kCentre, kFits, true);
    t.procurement = value(b, "QRLLicitacao", {0.3, 16.7, 276.5, 5.3}, kTimes10Bold, kCentre, kFixed, true);
    label(b, "QRLabel2", QStringLiteral("Fornecedor:"), {1.9, 24.1, 17.7, 4.2}, kTimes10Bold, kCentre, kFits);
    field(b, "QRDBText3", header, "NOME_FORNECEDOR", {21.2, 24.3, 151.9, 4.2}, kTimes10, kLeft, kFixed);
    label(b, "QRLabel22", QStringLiteral("CNPJ/CPF:"), {172.0, 24.1, 18.0, 4.2}, kTimes10Bold, kLeft, kFixed);
    field(b, "QRDBText5", header, "CNPJ_CPF", {190.5, 24.1, 34.1, 4.2}, kTimes10, kLeft, kFixed);
    label(b, "QRLabel24", QStringLiteral("Insc. Estadual:"), {225.4, 24.1, 21.4, 4.2}, kTimes10Bold, kLeft, kFixed);
    field(b, "QRDBText18", header, "INSC_ESTADUAL", {247.1, 24.1, 28.8, 4.2}, kTimes10, kLeft, kFixed);
    label(b, "QRLabel7", QStringLiteral("Endereço:"), {4.8, 29.1, 14.8, 4.2}, kTimes10Bold, kLeft, kFixed);
    field(b, "QRDBText7", header, "ENDERECO", {20.1, 29.1, 154.8, 4.2}, kTimes10, kLeft, kFixed);
    label(b, "QRLabel6", QStringLiteral("Contato:"), {174.9, 29.1, 12.7, 4.2}, kTimes10Bold, kLeft, kFixed);
    field(b, "QRDBText1", header, "NOME_CONTATO", {187.9, 29.1, 48.7, 4.2}, kTimes10, kLeft, kFixed);
    label(b, "QRLabel23", QStringLiteral("Telefone:"), {236.5, 29.1, 14.0, 4.2}, kTimes10Bold, kLeft, kFixed);
    field(b, "QRDBText2", header, "TELEFONE", {250.8, 29.1, 25.9, 4.2}, kTimes10, kLeft, kFixed);
    return t;
}

// The separators are fixed, so empty parts still leave the blanks and the slash. "Pregão", "12"
// and "2030" give "Pregão  12 / 2030".
QString ProcurementLine(const QString &tipo, const QString &numero, const QString &exercicio)
{
    return tipo + QStringLiteral("  ") + numero + QStringLiteral(" / ") + exercicio;
}

void OmitEntity(ReportControl *entity, bool omit)
{
    // A centred box as wide as the name; with no width it prints nothing.
    if (omit) {
        // Automatic sizing goes off first, since otherwise the width would follow the text again
        // and undo the zero.
        entity->setAutoSize(false);
        entity->setWidth(0);
    } else {
        // The width then comes from the text, so no earlier width has to be remembered when the
        // option is switched back.
        entity->setAutoSize(true);
    }
}

// Takes 8.5 mm below `top`: the "Carimbo CNPJ:" caption starts 4.0 down and is 4.5 high. The band
// must be at least that much taller than `top`.
void AddSignatureLines(ReportBand *band, const QString &header, qreal top)
{
    band->addLine(QStringLiteral("QRShape1"), {32.5, top, 70.6, 0.3});
    field(band, "QRDBText20", header, "NOME_FORNECEDOR", {15.3, top + 0.3, 107.2, 4.2}, kTimes10, kCentre, kFixed);
    label(band, "QRLabel25", QStringLiteral("Carimbo CNPJ:"), {41.0, top + 4.0, 25.7, 4.5}, kArial10Bold, kLeft, kFits);
    field(band, "QRDBText19", header, "CNPJ_CPF", {67.5, top + 4.0, 40.5, 4.2}, kTimes10, kLeft, kFixed);
    band->addLine(QStringLiteral("QRShape3"), {169.3, top, 70.6, 0.3});
    label(band, "QRLabel21", QStringLiteral("Assinatura"), {169.3, top + 0.6, 70.9, 4.5}, kArial10, kCentre, kFixed);
}

ReportBand *AddPageNumbers(Report &report)
{
    ReportBand *band = report.addPageFooter(QStringLiteral("QRBand5"), 5.0);
    ReportControl *pagina = value(band, "QRLPagina", {177.0, 1.0, 100.0, 4.0}, kArial8, kRight, kFixed);
    // Runs at each page's foot. The report is captured by reference, and as it holds this band it
    // must not move afterwards. With no count yet, page 2 prints "Página 2 de ...".
    band->beforePrint = [&report, pagina](ReportBand &) {
        // A page shown while the rest are laid out does not know the count yet.
        const int count = report.pageCount();
        pagina->setText(QStringLiteral("Página %1 de %2")
                            .arg(report.pageNumber())
                            .arg(count > 0 ? QString::number(count) : QStringLiteral("...")));
    };
    return band;
}

namespace {
// Millimetres. Together they are the 5.0 by which the band grows in the signed document.
constexpr qreal kStatementGap = 1.0;
constexpr qreal kStatementHeight = 4.0;
} // namespace

// Remembers the band's height as it is now, so call it once that height is final. The label starts
// below the foot and has no height, so ordinary layouts keep their page breaks.
SignatureStatement AddSignatureStatement(ReportBand *band)
{
    SignatureStatement s{band, nullptr, band->height()};
    s.label = value(band, "signatureStatement", {2.1, s.bandHeight + kStatementGap, 274.7, 0.0}, kArial8, kLeft, kFixed);
    return s;
}

// A 113.5 mm band becomes 118.5 for this one layout and then 113.5 again. The taller band may move
// to another page, which is why the whole report is laid out anew.
ReportDocument GenerateSigned(Report &report, const SignatureStatement &where, const QString &statement)
{
    // Undoes the change in its destructor, so the report goes back to its plain form even when the
    // layout throws.
    struct Restore {
        const SignatureStatement &s;
        ~Restore()
        {
            s.label->setText(QString());
            s.label->setHeight(0);
            s.band->setHeight(s.bandHeight);
        }
    } restore{where};
    where.label->setText(statement);
    where.label->setHeight(kStatementHeight);
    where.band->setHeight(where.bandHeight + kStatementGap + kStatementHeight);
    // The document is complete before the destructor above runs, so it carries the statement while
    // the report no longer does.
    return report.generate();
}

void Preview(Report &report, const QString &pdfPath, QWidget *parent, const SignatureStatement &statement,
             const QString &holderNumber)
{
    // The first page is shown as soon as it is laid out; the preview lays out the rest
    // while the supplier looks at it, and waits for the last page to print.
    ReportPreview preview(std::make_unique<ReportLayout>(report), parent);
    preview.setPdfFileName(pdfPath);
    SignableDocument signable;
    // Drops just the last suffix: "Proposta Comercial.pdf" gives "Proposta Comercial", from which
    // the signed file's name is made.
    signable.name = QFileInfo(pdfPath).completeBaseName();
    signable.folder = QFileInfo(pdfPath).absolutePath();
    signable.holderNumber = holderNumber;
    // Both references stay valid because exec() below does not return until the preview closes.
    // The callback uses the very report the preview is laying out, so that layout must have ended
    // before this one starts.
    signable.layOut = [&report, &statement](const QString &text) { return GenerateSigned(report, statement, text); };
    // Must come before exec(), which blocks until the window closes.
    addSigningCommand(preview, std::move(signable));
    preview.exec();
}

} // namespace tavo::frame
