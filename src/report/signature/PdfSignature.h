#pragma once
// A PAdES signature added to a PDF as an incremental update: the PDF's own bytes stay as
// they are and a new section after them holds a signature field on the last page (no
// appearance), its signature dictionary (/SubFilter /ETSI.CAdES.detached, /M, /ByteRange
// over the whole file but the hex string of /Contents) and the catalog again with the
// form. It reads what QPdfWriter writes: one classic cross-reference table, a flat page
// tree, every page with an /Annots array.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavo::signature {

class Signer;

struct PdfSignatureField {
    QString name = QStringLiteral("Assinatura1");   // the field's /T
    QString signerName;                              // /Name; none when empty
    QDateTime time = QDateTime::currentDateTime();  // /M, with its offset from UTC
};

// The signed file. Throws SignatureError: NotSignable for a PDF of another shape (one that
// is signed already among them), Failed when the key does not sign.
QByteArray signPdf(const QByteArray &pdf, Signer &signer, const PdfSignatureField &field = {});

// "D:20261231143000-03'00'", the PDF's form of a time.
QByteArray pdfDate(const QDateTime &time);

} // namespace tavo::signature
