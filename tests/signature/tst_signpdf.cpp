// "Assinar PDF..." in the proposal's preview, its dialogs answered by the test: the signed
// file with its statement on the last page, and every refusal with its message.
#include "ProposalFixture.h"
#include "ReportSetup.h"
#include "SignedPdf.h"
#include "TestCertificates.h"

#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/ReportPreview.h"
#include "report/PdfSigning.h"
#include "report/ProposalReport.h"
#include "report/SignatureDialogs.h"
#include "report/TechnicalReport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace tavo;
using fixture::Item;
using testcerts::Leaf;

namespace {

// Encrypts the .pfx that certificateFile() builds and is also what the password hook types, so a
// row that types other text gets the refusal for a wrong password.
const QString kPassword = QStringLiteral("senha-de-teste");

// The first argument comes from integer division: i from 1 to 19 gives 1, 20 to 39 gives 2, and 40
// gives 3, so the items spread over three values.
QList<QVariantMap> fortyItems()
{
    QList<QVariantMap> items;
    for (int i = 1; i <= 40; ++i)
        items << Item(1 + i / 20, i, QStringLiteral("Item %1").arg(i), 2,
                      {{"VALORPROPOSTA", 10.0 * i}, {"OBSPROPOSTA", "Marca"}});
    return items;
}

// Declared locally by the tests, so that each starts from its own report. The QFile::exists()
// check in command() depends on no signed file being there from an earlier row.
struct Setup : fixture::ReportSetup {
    Setup() : ReportSetup(fortyItems()) {}
};

// What certificateFile() has to build. A value without its own branch in the switch there would
// yield the plain valid certificate.
enum class Cert { ECnpj, OtherCnpj, Expired, NotYetValid, NoSigningUse, NoFields, ECnpjEc, NotPkcs12, NoKey };

} // namespace

// One certificate chain, made before the first test, issues the files and supplies the root they
// are checked against. The dialogs are answered through static hooks, which are process-wide
// state: a test installs them before it opens the preview, and cleanup() takes the exec hooks away
// again.
class TestSignPdf : public QObject {
    Q_OBJECT
    std::unique_ptr<testcerts::Chain> chain;

    // Starts from a valid e-CNPJ with the number of the test proposal and lets the chosen case
    // spoil one aspect of it, so that a refusal can be put down to that aspect. Two cases return
    // on their own, since they differ in the file rather than in the leaf.
    QByteArray certificateFile(Cert kind)
    {
        Leaf leaf;
        leaf.altNames = testcerts::eCnpjAltNames(QStringLiteral("11222333000181"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        switch (kind) {
        case Cert::ECnpj: break;
        case Cert::OtherCnpj:
            leaf.commonName = QStringLiteral("OUTRA EMPRESA SA:11444777000161");
            leaf.altNames = testcerts::eCnpjAltNames(QStringLiteral("11444777000161"), QStringLiteral("11144477735"));
            break;
        case Cert::Expired:
            // Fixed dates, because the expected message spells both out. Noon UTC is the same
            // calendar day in zones from twelve hours behind to eleven hours ahead.
            leaf.notBefore = QDateTime(QDate(2020, 1, 10), QTime(12, 0), Qt::UTC);
            leaf.notAfter = QDateTime(QDate(2021, 1, 10), QTime(12, 0), Qt::UTC);
            break;
        case Cert::NotYetValid:
            // Counted from today, so the case does not go stale; the expected text of its row
            // therefore stops before the date.
            leaf.notBefore = now.addDays(10);
            leaf.notAfter = now.addYears(1);
            break;
        case Cert::NoSigningUse: leaf.keyUsage = QStringLiteral("critical,keyEncipherment"); break;
        case Cert::NoFields:
            // The number is removed from both places: the common name has none after a colon, and
            // the alternative names are cleared.
            leaf.commonName = QStringLiteral("Maria José");
            leaf.altNames.clear();
            break;
        case Cert::ECnpjEc: leaf.ecKey = true; break;
        case Cert::NotPkcs12: return QByteArray("-----BEGIN CERTIFICATE-----\nnada\n");
        case Cert::NoKey: return chain->pkcs12(leaf, kPassword.toUtf8().constData(), false);
        }
        return chain->pkcs12(leaf, kPassword.toUtf8().constData());
    }

    // Empty when the file's signature is whole and made by a certificate of the test root.
    QString signatureProblem(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot open ") + path;
        testcerts::SignedPdf parts;
        QString why;
        // read() splits the file into the CMS signature and the bytes it covers. If it cannot, the
        // reason is returned, and the caller's comparison with an empty string prints it.
        if (!parts.read(f.readAll(), &why))
            return why;
        return testcerts::verifyCms(parts.cms, parts.signedBytes, chain->rootDer());
    }

    // The PDF's text as pdftotext reads it, blanks folded.
    static QString pdfWords(const QString &path)
    {
        // Needs the pdftotext program on the PATH. If it cannot be started, the output is empty
        // and the caller's search for the statement fails instead of passing unnoticed.
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-layout", path, "-"});
        pdftotext.waitForFinished(-1);
        // simplified() turns line breaks and runs of blanks into one blank, so a sentence wrapped
        // over two lines of the page is still found as one string.
        return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // On Windows the store may hold certificates (another test's): the file is chosen.
    static void chooseTheFileInTheList()
    {
        CertificateChoiceDialog::setExecHook([](CertificateChoiceDialog &d) {
            d.chooseFile();
            return int(QDialog::Accepted);
        });
    }

private slots:
    void initTestCase() { chain = std::make_unique<testcerts::Chain>(); }

    void cleanup()
    {
        // Runs after each row, also when a failed check left the test early. The preview and
        // password hooks capture the test's local variables by reference, so one left in place
        // would reach variables that no longer exist.
        ReportPreview::setExecHook(nullptr);
        PasswordDialog::setExecHook(nullptr);
        CertificateChoiceDialog::setExecHook(nullptr);
    }

    void command_data()
    {
        QTest::addColumn<int>("cert");
        QTest::addColumn<QString>("password");   // empty: the dialog is cancelled
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("caption");    // of the last box; empty: none
        QTest::addColumn<QString>("text");       // its beginning
        QTest::addColumn<bool>("signed_");
        const QString avisoCaption = QStringLiteral("Aviso");
        QTest::newRow("e-CNPJ of the proposal") << int(Cert::ECnpj) << kPassword << QList<bool>() << "Informação"
                                                << "PDF assinado gravado em " << true;
        QTest::newRow("EC key") << int(Cert::ECnpjEc) << kPassword << QList<bool>() << "Informação"
                                << "PDF assinado gravado em " << true;
        QTest::newRow("wrong password") << int(Cert::ECnpj) << "errada" << QList<bool>() << avisoCaption
                                        << "Senha do certificado incorreta." << false;
        // No caption means that no box at all may appear: cancelling is not reported as an error.
        QTest::newRow("password cancelled") << int(Cert::ECnpj) << "" << QList<bool>() << "" << "" << false;
        QTest::newRow("not a PKCS#12") << int(Cert::NotPkcs12) << kPassword << QList<bool>() << avisoCaption
                                       << "O arquivo não é um certificado digital A1 (.pfx, .p12)." << false;
        QTest::newRow("no private key") << int(Cert::NoKey) << kPassword << QList<bool>() << avisoCaption
                                        << "O arquivo de certificado não contém a chave privada." << false;
        QTest::newRow("expired") << int(Cert::Expired) << kPassword << QList<bool>() << avisoCaption
                                 << "O certificado está vencido: valeu de 10/01/2020 a 10/01/2021." << false;
        QTest::newRow("not yet valid") << int(Cert::NotYetValid) << kPassword << QList<bool>() << avisoCaption
                                       << "O certificado ainda não é válido: vale de " << false;
        QTest::newRow("no signing use") << int(Cert::NoSigningUse) << kPassword << QList<bool>() << avisoCaption
                                        << "O certificado não se presta à assinatura digital" << false;
        // The answer false turns the question down, so the question itself is the last box seen.
        // In the next row the same certificate is accepted, and the last box is the success
        // message.
        QTest::newRow("another CNPJ, Não") << int(Cert::OtherCnpj) << kPassword << QList<bool>{false} << "Confirmação"
                                           << "O certificado é de outra pessoa: OUTRA EMPRESA SA (CNPJ "
                                              "11.444.777/0001-61). A proposta é do CNPJ/CPF 11.222.333/0001-81."
                                           << false;
        QTest::newRow("another CNPJ, Sim") << int(Cert::OtherCnpj) << kPassword << QList<bool>{true} << "Informação"
                                           << "PDF assinado gravado em " << true;
        QTest::newRow("no number, Não") << int(Cert::NoFields) << kPassword << QList<bool>{false} << "Confirmação"
                                        << "O certificado de Maria José não informa CNPJ nem CPF do titular. A "
                                           "proposta é do CNPJ/CPF 11.222.333/0001-81."
                                        << false;
    }
    // Prepares the certificate file and the scripted answers first and then opens the preview
    // once. The whole command runs inside that Preview() call, and the checks come after it.
    void command()
    {
        QFETCH(int, cert);
        QFETCH(QString, password);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, signed_);
        Setup s;
        const QString pfx = s.folder.path("certificado.pfx");
        QVERIFY(writeFile(pfx, certificateFile(Cert(cert))));
        const QString out = s.folder.path("Proposta Comercial - assinada.pdf");
        QString proposedSave, openCaption, openFilter;
        SignatureDialogs::openFile = [&](QWidget *, const QString &caption, const QString &, const QString &filter) {
            openCaption = caption;
            openFilter = filter;
            return pfx;
        };
        // Accepts the proposed path as it is, so the file lands where the command suggests, and
        // keeps it for the comparison with out.
        SignatureDialogs::saveFile = [&](QWidget *, const QString &, const QString &proposed, const QString &) {
            proposedSave = proposed;
            return proposed;
        };
        chooseTheFileInTheList();
        // Stays false if the password dialog is never opened, so the later check also proves that
        // the password was asked for.
        bool hidden = false;
        PasswordDialog::setExecHook([&](PasswordDialog &d) {
            hidden = d.field()->echoMode() == QLineEdit::Password && d.windowTitle() == "Senha do certificado";
            if (password.isEmpty())
                return int(QDialog::Rejected);
            d.field()->setText(password);
            return int(QDialog::Accepted);
        });
        ScriptedMessageBoxes boxes;
        for (bool a : answers)
            boxes.answers.enqueue(a);
        QString actionText;
        // Takes the place of showing the preview window. The action is found by its object name;
        // if it were missing, actionText would stay empty and the comparison below would fail.
        ReportPreview::setExecHook([&](ReportPreview &p) {
            if (auto *action = p.findChild<QAction *>("actSignPdf")) {
                actionText = action->text();
                action->trigger();
            }
            return 0;
        });
        s.report->Preview(nullptr);
        QCOMPARE(actionText, QStringLiteral("Assinar PDF..."));
        if (Cert(cert) != Cert::NotPkcs12) {
            QVERIFY(hidden);
        }
        QCOMPARE(openCaption, QStringLiteral("Certificado digital"));
        QCOMPARE(openFilter, QStringLiteral("Certificado A1 (*.pfx *.p12)"));
        QFETCH(QString, caption);
        QFETCH(QString, text);
        if (caption.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
        } else {
            QVERIFY(boxes.count() > 0);
            QCOMPARE(boxes.last().caption, caption);
            QVERIFY2(boxes.last().text.startsWith(text), qPrintable(boxes.last().text));
        }
        // Works in both directions: a refusal must not leave a file behind, and a success must
        // have written one.
        QCOMPARE(QFile::exists(out), signed_);
        if (!signed_)
            return;
        QCOMPARE(proposedSave, out);
        QCOMPARE(boxes.last().text, QStringLiteral("PDF assinado gravado em %1.").arg(QDir::toNativeSeparators(out)));
        QCOMPARE(signatureProblem(out), QString());
#ifndef Q_OS_WIN
        const QString words = pdfWords(out);
        // The statement has to name the holder of the certificate, not the proposal's company, and
        // the row with another CNPJ tells the two apart. The other signed rows keep the leaf's
        // default common name.
        const QString holder = Cert(cert) == Cert::OtherCnpj
            ? QStringLiteral("OUTRA EMPRESA SA (CNPJ 11.444.777/0001-61)")
            : QStringLiteral("EMPRESA TESTE LTDA (CNPJ 11.222.333/0001-81)");
        QVERIFY2(words.contains("Documento assinado digitalmente por " + holder + " em "), qPrintable(words.right(400)));
        QVERIFY(words.contains(", com certificado ICP-Brasil emitido por AC Raiz Teste."));
#endif
    }

    // The technical proposal, the second envelope, is signed through the same preview.
    void theTechnicalProposalIsSignedToo()
    {
        Setup s;
        s.folder.tecnica({fixture::Option(1, 1, 1, 1, 1, QStringLiteral("S")), fixture::Option(1, 1, 1, 1, 2)});
        s.proposal->LoadFile(*s.proposal->QTecnica, files::Tecnica);
        TechnicalReport report(*s.proposal, false);
        const QString pfx = s.folder.path("certificado.pfx");
        QVERIFY(writeFile(pfx, certificateFile(Cert::ECnpj)));
        QString proposedSave;
        SignatureDialogs::openFile = [&](QWidget *, const QString &, const QString &, const QString &) { return pfx; };
        SignatureDialogs::saveFile = [&](QWidget *, const QString &, const QString &proposed, const QString &) {
            proposedSave = proposed;
            return proposed;
        };
        chooseTheFileInTheList();
        PasswordDialog::setExecHook([&](PasswordDialog &d) {
            d.field()->setText(kPassword);
            return int(QDialog::Accepted);
        });
        ScriptedMessageBoxes boxes;
        ReportPreview::setExecHook([&](ReportPreview &p) {
            if (auto *action = p.findChild<QAction *>("actSignPdf"))
                action->trigger();
            return 0;
        });
        report.Preview(nullptr);
        const QString out = s.folder.path("Proposta Técnica - assinada.pdf");
        QCOMPARE(proposedSave, out);
        QCOMPARE(signatureProblem(out), QString());
#ifndef Q_OS_WIN
        const QString words = pdfWords(out);
        QVERIFY(words.contains("Total de Pontos da Proposta Técnica"));
        QVERIFY2(words.contains("Documento assinado digitalmente por EMPRESA TESTE LTDA (CNPJ 11.222.333/0001-81) em "),
                 qPrintable(words.right(400)));
#endif
    }

    // The statement goes on the last page only, under the lines to sign on, and the
    // report's next generation is as before.
    void statementOnTheLastPage()
    {
        Setup s;
        const ReportDocument plain = s.report->generate();
        const ReportDocument signedDoc = s.report->generateSigned(QStringLiteral("Documento assinado digitalmente por X"));
        const QList<ReportDocument::Hit> hits = signedDoc.find(QStringLiteral("signatureStatement"));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().page, signedDoc.pageCount() - 1);
        // The label may occur more than once; its last occurrence is the one compared. Millimetres
        // grow downwards, so a larger top means lower on the page.
        const ReportDocument::Hit line = signedDoc.find(QStringLiteral("QRLabel25")).constLast();
        QVERIFY(hits.first().item.rectMm.top() > line.item.rectMm.bottom());
        QVERIFY(plain.find(QStringLiteral("signatureStatement")).isEmpty());
        // Generating a third time shows that generateSigned() leaves nothing of the statement in
        // the report.
        QCOMPARE(s.report->generate(), plain);
    }

    void statementText_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("expected");
        // 5 March 2026, 9:07, comes out with the day first and with zeros filled in: 05/03/2026
        // 09:07.
        const QString tail = QStringLiteral(" em 05/03/2026 09:07, com certificado ICP-Brasil emitido por AC Teste.");
        QTest::newRow("CNPJ") << "11222333000181" << "" << "Documento assinado digitalmente por N (CNPJ 11.222.333/0001-81)" + tail;
        QTest::newRow("CPF") << "" << "52998224725" << "Documento assinado digitalmente por N (CPF 529.982.247-25)" + tail;
        QTest::newRow("none") << "" << "" << "Documento assinado digitalmente por N" + tail;
    }
    void statementText()
    {
        QFETCH(QString, cnpj);
        QFETCH(QString, cpf);
        // The date is passed in, so the text does not depend on the clock. QTEST compares with the
        // column named expected.
        QTEST(signatureStatement("N", cnpj, cpf, QDateTime(QDate(2026, 3, 5), QTime(9, 7)), "AC Teste"), "expected");
    }
};

QTEST_MAIN(TestSignPdf)
#include "tst_signpdf.moc"
