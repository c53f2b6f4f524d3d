#pragma once
// "Assinar PDF..." in the preview of any document the program prints: the supplier's
// certificate (a .pfx/.p12 file; on Windows also the certificates of the user's store),
// its password, the checks (validity, use, whose it is), where to save; then the document
// is laid out again with the statement of the signature on its last page, written as a
// PDF and signed (PAdES B-B) before it reaches the disk.
#include "platform/report/ReportDocument.h"

#include <QString>

#include <functional>

class QWidget;

namespace tavo {

class ReportPreview;

struct SignableDocument {
    QString name;           // "Proposta Comercial": proposes "Proposta Comercial - assinada.pdf"
    QString folder;         // the program's folder
    QString holderNumber;   // the proposal's CNPJ or CPF, as typed
    // The document again, with the statement under the lines to sign on.
    std::function<ReportDocument(const QString &statement)> layOut;
};

// The one way a preview gets the command: adds "Assinar PDF..." beside "Salvar PDF".
void addSigningCommand(ReportPreview &preview, SignableDocument document);

// The command itself; false when it ended without a signed file (a refusal, a "Não", a
// cancelled dialog). The preview's pages are laid out to the end first, when given one.
bool signDocument(QWidget *parent, const SignableDocument &document, ReportPreview *preview = nullptr);

// "Documento assinado digitalmente por ... em DD/MM/AAAA HH:MM, com certificado
// ICP-Brasil emitido por ...".
QString signatureStatement(const QString &holderName, const QString &cnpj, const QString &cpf, const QDateTime &when,
                           const QString &issuerName);

} // namespace tavo
