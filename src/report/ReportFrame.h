#pragma once
// The frame both printed proposals share, so that the two envelopes look alike: the
// design's fonts, the title band with the body, the procurement and the supplier's
// identification, the lines to sign on, "Página x de y" at every foot, and the preview
// with its PDF.
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QDate>
#include <QString>

class QWidget;

namespace tavo::frame {

inline const ReportFont kTimes14Bold{QStringLiteral("Times New Roman"), 14, true};
inline const ReportFont kTimes10Bold{QStringLiteral("Times New Roman"), 10, true};
inline const ReportFont kTimes10{QStringLiteral("Times New Roman"), 10, false};
inline const ReportFont kTimes8Bold{QStringLiteral("Times New Roman"), 8, true};
inline const ReportFont kTimes8{QStringLiteral("Times New Roman"), 8, false};
inline const ReportFont kArial8{QStringLiteral("Arial"), 8, false};
inline const ReportFont kArial10Bold{QStringLiteral("Arial"), 10, true};
inline const ReportFont kArial10{QStringLiteral("Arial"), 10, false};
inline const ReportFont kArial12Bold{QStringLiteral("Arial"), 12, true};

constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight;
constexpr ReportSizing kFixed = ReportSizing::Fixed;
constexpr ReportSizing kFits = ReportSizing::AutoSize;
constexpr ReportSizing kGrows = ReportSizing::GrowsDown;

// A caption: it stays on its one line. Some boxes of the design are a little narrower
// than the text at print resolution, and a wrap would drop the second word ("Insc.
// Estadual:") instead of the end of the colon.
ReportControl *label(ReportBand *band, const char *name, const QString &caption, const QRectF &mm,
                     const ReportFont &font, Qt::Alignment align, ReportSizing sizing, bool onBand = false);
// A text the before-print steps set.
ReportControl *value(ReportBand *band, const char *name, const QRectF &mm, const ReportFont &font,
                     Qt::Alignment align, ReportSizing sizing, bool onBand = false);
ReportControl *field(ReportBand *band, const char *name, const QString &source, const char *fieldName,
                     const QRectF &mm, const ReportFont &font, Qt::Alignment align, ReportSizing sizing,
                     bool onBand = false);

// Day and month with two digits, the year with four, joined by the regional date
// separator.
QString RegionalDate(const QDate &date);

// A4 landscape, 10 mm margins, Arial 10 in black.
void SetUpPage(Report &report, const QString &title);

// The title band, 34.7 mm: the body's name (`header`'s NOMEENTIDADE), the document's
// name, the procurement line (set before it prints) and the supplier's identification,
// all read from the `header` source.
struct TitleBand {
    ReportBand *band = nullptr;
    ReportControl *entity = nullptr;        // QRDBText4
    ReportControl *documentName = nullptr;  // QRLabel1
    ReportControl *procurement = nullptr;   // QRLLicitacao
};
TitleBand AddTitleBand(Report &report, const QString &header, const QString &documentName);

// The procurement line as the title prints it: type, two blanks, number, " / ", year.
QString ProcurementLine(const QString &tipo, const QString &numero, const QString &exercicio);

// The entity's name centred as wide as it is, or not at all.
void OmitEntity(ReportControl *entity, bool omit);

// The two lines to sign on, their tops at `top` in `band`: the supplier's name and
// "Carimbo CNPJ:" under the left one, "Assinatura" under the right one.
void AddSignatureLines(ReportBand *band, const QString &header, qreal top);

// "Página x de y" at the foot of every page (QRBand5, QRLPagina).
ReportBand *AddPageNumbers(Report &report);

// The statement of a digital signature at the foot of `band`, under the lines to sign
// on: no text and no height but while the signed PDF is laid out.
struct SignatureStatement {
    ReportBand *band = nullptr;
    ReportControl *label = nullptr;
    qreal bandHeight = 0;
};
SignatureStatement AddSignatureStatement(ReportBand *band);
// The report laid out whole with `statement` shown; afterwards it lays out as before.
ReportDocument GenerateSigned(Report &report, const SignatureStatement &where, const QString &statement);

// Shows the report's preview modally once the first page is laid out; the rest are
// laid out while it is shown. Its PDF command proposes `pdfPath`; "Assinar PDF..."
// signs the report laid out again with `statement` shown, for the holder of
// `holderNumber` (the proposal's CNPJ or CPF). Both printed proposals come here, so that
// what the preview offers serves both.
void Preview(Report &report, const QString &pdfPath, QWidget *parent, const SignatureStatement &statement,
             const QString &holderNumber);

} // namespace tavo::frame
