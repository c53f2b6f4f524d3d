/*
 * Produces a digitally signed PDF of a document, on its own or from a command in the preview
 * window. The user picks a certificate from the system's store or a file, it is checked against
 * the clock, its permitted use and the proposal's number, and a target path is asked for. Only
 * then are the pages laid out with a statement naming the signer, turned into PDF bytes, signed
 * and written. A step the user cancels ends the run with false, and signature errors thrown along
 * the way are caught at the public entry point and shown as a notice.
 */
#include "PdfSigning.h"

#include "SignatureDialogs.h"
#include "signature/Certificate.h"
#include "signature/PdfSignature.h"
#include "signature/SignatureError.h"
#include "signature/WindowsStore.h"

#include "platform/MessageBoxes.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStyle>

namespace tavo {

namespace {

using signature::CertificateInfo;
using signature::SignatureError;
using signature::Signer;

const QString kAviso = QStringLiteral("Aviso");

// Certificate dates arrive in UTC and are shown as local days: 01:00 UTC reads as the day before
// in a zone three hours behind.
QString date(const QDateTime &utc) { return utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }

// "CNPJ 11.222.333/0001-81", "CPF 529.982.247-25"; empty for a certificate without them.
QString numberText(const QString &cnpj, const QString &cpf)
{
    // The CNPJ wins when both numbers are given, so callers may pass a CPF as a fallback without
    // checking first.
    if (!cnpj.isEmpty())
        return QStringLiteral("CNPJ ") + signature::formatNumber(cnpj);
    if (!cpf.isEmpty())
        return QStringLiteral("CPF ") + signature::formatNumber(cpf);
    return QString();
}

// Null means that nothing was chosen, the file could not be read or the password was cancelled.
// The unreadable file has been reported here already, so the caller just stops.
std::unique_ptr<Signer> openFile(QWidget *parent, const QString &folder)
{
    const QString path = SignatureDialogs::openFile(parent, QStringLiteral("Certificado digital"), folder,
                                                    QStringLiteral("Certificado A1 (*.pfx *.p12)"));
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBoxes::instance().notice(parent, kAviso,
                                        QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(path));
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    QByteArray password;
    if (signature::Pkcs12File::needsPassword(bytes)) {
        PasswordDialog dialog(QFileInfo(path).fileName(), parent);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // The password is taken out before the answer is looked at, so that what was typed is
        // wiped after a cancel too.
        password = dialog.takePassword();
        if (!accepted) {
            signature::wipe(password);
            return nullptr;
        }
    }
    return std::make_unique<signature::Pkcs12File>(bytes, password);   // wipes the password
}

// With an empty store the file dialog opens at once, as there would be nothing to list. Null again
// means no certificate.
std::unique_ptr<Signer> chooseCertificate(QWidget *parent, const QString &folder)
{
    const QList<signature::StoreCertificate> store = signature::storeCertificates();
    if (store.isEmpty())
        return openFile(parent, folder);
    QStringList lines;
    for (const signature::StoreCertificate &c : store) {
        const CertificateInfo &i = c.info;
        QString line = i.holderName;
        // The responsible person's CPF stands in when the holder has none of their own; it shows
        // only if there is no CNPJ either.
        const QString number = numberText(i.cnpj, i.cpf.isEmpty() ? i.responsibleCpf : i.cpf);
        if (!number.isEmpty())
            line += QStringLiteral(" - ") + number;
        lines.append(line + QStringLiteral(" - emitido por %1 - válido de %2 a %3")
                                .arg(i.issuerName, date(i.notBefore), date(i.notAfter)));
    }
    CertificateChoiceDialog dialog(lines, parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // A negative choice asks for a certificate file. Other values index store directly, which
    // works because lines got exactly one entry per certificate in the same order.
    if (dialog.chosen() < 0)
        return openFile(parent, folder);
    return signature::storeSigner(store.at(dialog.chosen()));
}

// The checks before signing; false after the message (or the supplier's "Não").
bool acceptable(QWidget *parent, const CertificateInfo &info, const QString &proposalNumber, const QDateTime &now)
{
    MessageBoxes &boxes = MessageBoxes::instance();
    const QString dates = QStringLiteral("de %1 a %2").arg(date(info.notBefore), date(info.notAfter));
    // Dates and permitted use refuse outright, while a number that is absent or different only
    // asks the user. A date that is not valid skips its check, and the exact limits still count as
    // inside the period.
    if (info.notBefore.isValid() && now < info.notBefore) {
        boxes.notice(parent, kAviso, QStringLiteral("O certificado ainda não é válido: vale %1.").arg(dates));
        return false;
    }
    if (info.notAfter.isValid() && now > info.notAfter) {
        boxes.notice(parent, kAviso, QStringLiteral("O certificado está vencido: valeu %1.").arg(dates));
        return false;
    }
    if (!info.signingUse) {
        boxes.notice(parent, kAviso,
                     QStringLiteral("O certificado não se presta à assinatura digital: não tem o uso de assinatura "
                                    "digital nem o de não repúdio."));
        return false;
    }
    const QString proposal = signature::formatNumber(proposalNumber);
    // This comes before the comparison because the question below quotes the certificate's number,
    // which does not exist here.
    if (!info.hasHolderNumber())
        return boxes.confirm(parent, QStringLiteral("Confirmação"),
                             QStringLiteral("O certificado de %1 não informa CNPJ nem CPF do titular. A proposta é "
                                            "do CNPJ/CPF %2. Assinar com ele assim mesmo?")
                                 .arg(info.holderName, proposal));
    if (!info.carries(proposalNumber))
        return boxes.confirm(parent, QStringLiteral("Confirmação"),
                             QStringLiteral("O certificado é de outra pessoa: %1 (%2). A proposta é do CNPJ/CPF %3. "
                                            "Assinar com ele assim mesmo?")
                                 .arg(info.holderName, numberText(info.cnpj, info.cpf.isEmpty() ? info.responsibleCpf : info.cpf),
                                      proposal));
    return true;
}

bool sign(QWidget *parent, const SignableDocument &document)
{
    std::unique_ptr<Signer> signer = chooseCertificate(parent, document.folder);
    if (!signer)
        return false;
    const CertificateInfo info = signature::describeCertificate(signer->certificate());
    // One reading of the clock serves the validity check, the printed statement and the signature
    // field, so the time on the page and the one in the signature agree.
    const QDateTime now = QDateTime::currentDateTime();
    if (!acceptable(parent, info, document.holderNumber, now.toUTC()))
        return false;
    QString path = SignatureDialogs::saveFile(
        parent, QStringLiteral("Salvar PDF assinado"),
        QDir(document.folder).filePath(document.name + QStringLiteral(" - assinada.pdf")),
        QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    // "proposta" becomes "proposta.pdf"; a name that already has a suffix stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");

    // Only the holder's own numbers are printed. The responsible person's CPF is not used, so
    // without a CNPJ or CPF the statement has no bracketed number.
    const QString statement = signatureStatement(info.holderName, info.cnpj, info.cnpj.isEmpty() ? info.cpf : QString(),
                                                 now, info.issuerName);
    signature::PdfSignatureField field;
    field.signerName = info.holderName;
    field.time = now;
    // Signing has to be the last change to the bytes, since a PDF signature covers the content as
    // it stood. The statement is therefore laid into the pages first; they come from layOut, not
    // from the preview's document.
    const QByteArray pdf = signature::signPdf(ReportPainter::pdfBytes(document.layOut(statement)), *signer, field);
    QSaveFile out(path);
    // QSaveFile replaces the target only in commit(), so a failed open or a short write leaves an
    // existing file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        MessageBoxes::instance().notice(parent, kAviso,
                                        QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".")
                                            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
        return false;
    }
    MessageBoxes::instance().information(
        parent, QStringLiteral("Informação"),
        QStringLiteral("PDF assinado gravado em %1.").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    return true;
}

} // namespace

// The four values are filled in by a single arg() call, so a "%1" inside a name is not taken for a
// placeholder. The number brings its own space and brackets, as in " (CNPJ 11.222.333/0001-81)",
// and leaves no gap when empty. The time is printed in the zone that when carries.
QString signatureStatement(const QString &holderName, const QString &cnpj, const QString &cpf, const QDateTime &when,
                           const QString &issuerName)
{
    const QString number = numberText(cnpj, cpf);
    return QStringLiteral("Documento assinado digitalmente por %1%2 em %3, com certificado ICP-Brasil emitido por %4.")
        .arg(holderName, number.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(number),
             when.toString(QStringLiteral("dd/MM/yyyy HH:mm")), issuerName);
}

// preview may be null; when given, its layout has to reach the last page before anything is asked.
// True means the signed file was written. Exceptions other than SignatureError pass on to the
// caller.
bool signDocument(QWidget *parent, const SignableDocument &document, ReportPreview *preview)
{
    if (preview && !preview->finishLayout())
        return false;
    try {
        return sign(parent, document);
    } catch (const SignatureError &e) {
        MessageBoxes::instance().notice(parent, kAviso, e.message());
        return false;
    }
}

// The command owns its copy of the document, so the caller's may go away. The preview comes in as
// an argument on each run and serves both as parent of the dialogs and as the layout to finish.
void addSigningCommand(ReportPreview &preview, SignableDocument document)
{
    preview.addCommand(QStringLiteral("actSignPdf"), QStringLiteral("Assinar PDF..."),
                       preview.style()->standardIcon(QStyle::SP_DialogApplyButton),
                       [document = std::move(document)](ReportPreview &p) { signDocument(&p, document, &p); });
}

} // namespace tavo
