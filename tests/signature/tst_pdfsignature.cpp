// The signature's file formats: what a certificate says, the refusals of a PKCS#12 file,
// and a signed PDF checked by OpenSSL over its /ByteRange and, on Linux, by OpenSSL's
// command and poppler's pdfsig with an NSS database that trusts the test root.
#include "SignedPdf.h"
#include "TestCertificates.h"

#include "platform/report/ReportPainter.h"
#include "report/signature/Certificate.h"
#include "report/signature/PdfSignature.h"
#include "report/signature/SignatureError.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavo;
using namespace tavo::signature;
using testcerts::Leaf;

namespace {

// Tests copy this into a QByteArray of their own, because Pkcs12File empties the array it is
// given.
const char *kPassword = "s3nh@ Teste";

// Writes a report of the given number of pages and returns the PDF's bytes. The path is the same
// for each call with one directory, so callers keep the bytes and not the file.
QByteArray reportPdf(const QString &dir, int pages)
{
    ReportDocument doc;
    doc.title = QStringLiteral("Proposta Comercial");
    for (int p = 0; p < pages; ++p) {
        ReportPage page;
        ReportItem item;
        item.rectMm = QRectF(10, 10, 200, 6);
        item.text = QStringLiteral("Página %1 da proposta").arg(p + 1);
        // The text is given as its single line here, since nothing in this function breaks text
        // into lines.
        item.lines = {item.text};
        item.font = QFont(QStringLiteral("Liberation Sans"), 10);
        item.lineHeightMm = 5;
        page.items.append(item);
        doc.pages.append(page);
    }
    const QString path = dir + QStringLiteral("/unsigned.pdf");
    ReportPainter::writePdf(doc, path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs a command to its end, with no time limit, and returns what it printed. Error output is
// merged in, so a failed check can show the tool's own message.
QString run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(-1);
    // A crash is reported as -1, so it can't pass for the exit code 0 that the callers look for.
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure QVERIFY records the error but returns from this helper only; the calling test
    // goes on. When the open succeeds, the destructor closes the file, so the bytes are written
    // out before another program reads them.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Qt Test calls the private slots, running a test once per row of its _data function. One root
// serves them all, while each pkcs12 call makes a new leaf under it, so tests share no leaf key.
class TestPdfSignature : public QObject {
    Q_OBJECT
    std::unique_ptr<testcerts::Chain> chain;
    // Lives as long as the test object. The NSS database made for the first signed row is still
    // here for the later ones.
    QTemporaryDir dir;

private slots:
    // Runs before the data functions, which matters because refusals_data already builds its files
    // from the chain.
    void initTestCase() { chain = std::make_unique<testcerts::Chain>(); }

    void describes_data()
    {
        QTest::addColumn<QString>("cn");
        QTest::addColumn<QString>("altNames");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("responsible");
        // The common name has the form "holder:number", and the holder expected is the part before
        // the colon. The CPF in this kind of certificate belongs to the responsible person, so the
        // cpf column stays empty.
        QTest::newRow("e-CNPJ") << "EMPRESA TESTE LTDA:11222333000181" << testcerts::eCnpjAltNames("11222333000181")
                                << "EMPRESA TESTE LTDA" << "11222333000181" << "" << "52998224725";
        QTest::newRow("e-CPF") << "FULANO DE TAL:52998224725" << testcerts::eCpfAltNames("52998224725")
                               << "FULANO DE TAL" << "" << "52998224725" << "";
        // With no colon and no alternative names, the whole common name is the holder and all
        // numbers are empty.
        QTest::newRow("no fields") << "Maria José" << "" << "Maria José" << "" << "" << "";
    }
    void describes()
    {
        QFETCH(QString, cn);
        QFETCH(QString, altNames);
        Leaf leaf;
        leaf.commonName = cn;
        leaf.altNames = altNames;
        QByteArray password(kPassword);
        Pkcs12File file(chain->pkcs12(leaf, kPassword), password);
        // Opening the file must clear the caller's own array, not just a copy of it.
        QVERIFY2(password.isEmpty(), "the password is wiped");
        const CertificateInfo info = describeCertificate(file.certificate());
        QTEST(info.holderName, "holder");
        QTEST(info.cnpj, "cnpj");
        QTEST(info.cpf, "cpf");
        QTEST(info.responsibleCpf, "responsible");
        QCOMPARE(info.issuerName, QStringLiteral("AC Raiz Teste"));
        QVERIFY(info.signingUse);
        // The chain holds the issuers without the leaf, which is here the root alone, byte for
        // byte as Chain encodes it.
        QCOMPARE(file.chain().size(), 1);
        QCOMPARE(file.chain().first(), chain->rootDer());
    }

    void carriesTheProposalsNumber()
    {
        Leaf leaf;
        leaf.altNames = testcerts::eCnpjAltNames("11222333000181", "52998224725");
        QByteArray password(kPassword);
        // The opened file is a temporary and is gone after this statement, so info must stand
        // without it.
        const CertificateInfo info = describeCertificate(Pkcs12File(chain->pkcs12(leaf, kPassword), password).certificate());
        // The certificate holds bare digits, 11222333000181, and must be found from the punctuated
        // form.
        QVERIFY(info.carries(QStringLiteral("11.222.333/0001-81")));
        QVERIFY(info.carries(QStringLiteral("529.982.247-25")));   // the person responsible
        QVERIFY(!info.carries(QStringLiteral("11.444.777/0001-61")));
        // An e-CNPJ has an empty cpf field, so a plain comparison would let an empty number match
        // it. It must count as not carried.
        QVERIFY(!info.carries(QString()));
        QCOMPARE(info.holderNumber(), QStringLiteral("11222333000181"));
        QCOMPARE(formatNumber(info.holderNumber()), QStringLiteral("11.222.333/0001-81"));
    }

    // Either digitalSignature or nonRepudiation alone is enough for signing; encipherment bits
    // without one of them are not.
    void keyUsage_data()
    {
        QTest::addColumn<QString>("usage");
        QTest::addColumn<bool>("signs");
        QTest::newRow("signature") << "critical,digitalSignature" << true;
        QTest::newRow("non-repudiation") << "critical,nonRepudiation" << true;
        QTest::newRow("encipherment only") << "critical,keyEncipherment,dataEncipherment" << false;
    }
    void keyUsage()
    {
        QFETCH(QString, usage);
        Leaf leaf;
        leaf.keyUsage = usage;
        QByteArray password(kPassword);
        QTEST(describeCertificate(Pkcs12File(chain->pkcs12(leaf, kPassword), password).certificate()).signingUse, "signs");
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const Leaf leaf;
        QTest::newRow("wrong password") << chain->pkcs12(leaf, kPassword) << QByteArray("errada")
                                        << int(SignatureError::Kind::WrongPassword)
                                        << "Senha do certificado incorreta.";
        // A missing password gets the same answer as a wrong one, not a kind of its own.
        QTest::newRow("no password given") << chain->pkcs12(leaf, kPassword) << QByteArray()
                                           << int(SignatureError::Kind::WrongPassword)
                                           << "Senha do certificado incorreta.";
        // The password is the right one for the other files, so the refusal must come from the
        // content.
        QTest::newRow("not PKCS#12") << QByteArray("%PDF-1.4 not a certificate") << QByteArray(kPassword)
                                     << int(SignatureError::Kind::NotPkcs12)
                                     << "O arquivo não é um certificado digital A1 (.pfx, .p12).";
        // Made with withKey false: the password opens the file, but only certificates are inside.
        QTest::newRow("certificate only") << chain->pkcs12(leaf, kPassword, false) << QByteArray(kPassword)
                                          << int(SignatureError::Kind::NoPrivateKey)
                                          << "O arquivo de certificado não contém a chave privada.";
    }
    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, password);
        try {
            Pkcs12File opened(file, password);
            // QFAIL returns from the test, so a file that opens by mistake is reported here and
            // never reaches the checks below.
            QFAIL("opened");
        } catch (const SignatureError &e) {
            QTEST(int(e.kind()), "kind");
            QTEST(e.message(), "message");
        }
        // The password must be wiped when opening fails too, not only after success.
        QVERIFY(password.isEmpty());
    }

    void passwords()
    {
        const Leaf leaf;
        QVERIFY(Pkcs12File::needsPassword(chain->pkcs12(leaf, kPassword)));
        // A null password makes a file that opens without one. needsPassword has to tell the two
        // kinds apart from the bytes alone.
        const QByteArray open = chain->pkcs12(leaf, nullptr);
        QVERIFY(!Pkcs12File::needsPassword(open));
        // A named variable, because the constructor changes the array it receives and can't take a
        // temporary.
        QByteArray none;
        QVERIFY(!Pkcs12File(open, none).certificate().isEmpty());
        // Older tools' ciphers (RC2, 3DES) need OpenSSL's legacy provider.
        QByteArray password(kPassword);
        QVERIFY(!Pkcs12File(chain->pkcs12(leaf, kPassword, true, true), password).certificate().isEmpty());
    }

    // Key type and page count together name the output files below (rsa1, rsa3, ec2), so each row
    // needs its own pair.
    void signsIncrementally_data()
    {
        QTest::addColumn<bool>("ec");
        QTest::addColumn<int>("pages");
        QTest::newRow("RSA, one page") << false << 1;
        QTest::newRow("RSA, three pages") << false << 3;
        QTest::newRow("EC") << true << 2;
    }
    void signsIncrementally()
    {
        QFETCH(bool, ec);
        QFETCH(int, pages);
        Leaf leaf;
        leaf.altNames = testcerts::eCnpjAltNames("11222333000181");
        leaf.ecKey = ec;
        QByteArray password(kPassword);
        Pkcs12File signer(chain->pkcs12(leaf, kPassword), password);
        const QByteArray original = reportPdf(dir.path(), pages);
        PdfSignatureField field;
        field.signerName = QStringLiteral("EMPRESA TESTE LTDA");
        // A fixed offset of -3 * 3600 = -10800 seconds makes the expected /M text end in -03'00'
        // whatever the machine's time zone.
        field.time = QDateTime(QDate(2026, 12, 31), QTime(14, 30), QTimeZone(-3 * 3600));
        const QByteArray pdf = signPdf(original, signer, field);

        // The signature must be appended as an update: the original file is a prefix of the signed
        // one.
        QVERIFY(pdf.startsWith(original));   // the unsigned bytes stay as they were
        testcerts::SignedPdf parts;
        QString why;
        QVERIFY2(parts.read(pdf, &why), qPrintable(why));
        QCOMPARE(parts.byteRange[0], 0);
        // Together with the start at 0, this leaves the hole as the only unsigned part. In a
        // 1000-byte file with its hole at 400-599 the range is [0 400 600 400], and 600 + 400 =
        // 1000.
        QCOMPARE(parts.byteRange[2] + parts.byteRange[3], pdf.size());   // to the end of the file
        QVERIFY(parts.dictionary.contains("/SubFilter /ETSI.CAdES.detached"));
        QVERIFY(parts.dictionary.contains("/M (D:20261231143000-03'00')"));
        QCOMPARE(testcerts::verifyCms(parts.cms, parts.signedBytes, chain->rootDer()), QString());
        // The list must match exactly, so an extra attribute such as signingTime fails the test as
        // surely as a missing one. The order is alphabetical because signedAttributeNames sorts.
        QCOMPARE(testcerts::signedAttributeNames(parts.cms),
                 QStringList({"contentType", "id-smime-aa-signingCertificateV2", "messageDigest"}));
        // One byte changed in the signed part: the signature no longer holds.
        QByteArray changed = parts.signedBytes;
        // XOR with 1 flips the lowest bit, so the byte differs whatever it was. The change is made
        // to a copy; the intact bytes are written out below.
        changed[100] = char(changed[100] ^ 1);
        QVERIFY(!testcerts::verifyCms(parts.cms, changed, chain->rootDer()).isEmpty());

#ifndef Q_OS_WIN
        // The independent verifiers: OpenSSL's command and poppler's pdfsig.
        const QString base = dir.path() + (ec ? "/ec" : "/rsa") + QString::number(pages);
        writeFile(base + ".pdf", pdf);
        writeFile(base + ".cms", parts.cms);
        writeFile(base + ".bin", parts.signedBytes);
        writeFile(dir.path() + "/root.pem", chain->rootPem());
        int code = -1;
        // The detached content is passed separately, and -binary keeps its line endings as they
        // are, like CMS_BINARY in verifyCms. The command would print the verified content, so that
        // goes to /dev/null and out keeps only messages.
        QString out = run("openssl", {"cms", "-verify", "-binary", "-inform", "DER", "-in", base + ".cms", "-content",
                                      base + ".bin", "-CAfile", dir.path() + "/root.pem", "-out", "/dev/null"},
                          &code);
        QVERIFY2(code == 0, qPrintable(out));
        const QString nss = dir.path() + "/nss";
        // The database is made once; later rows find cert9.db and skip this step. The root is the
        // same for all of them, so nothing needs renewing.
        if (!QFile::exists(nss + "/cert9.db")) {
            QDir().mkpath(nss);
            out = run("certutil", {"-N", "-d", "sql:" + nss, "--empty-password"}, &code);
            QVERIFY2(code == 0, qPrintable(out));
            // Adds the root as a trusted authority. Without the entry pdfsig could still confirm
            // the signature, but not the certificate behind it.
            out = run("certutil", {"-A", "-d", "sql:" + nss, "-n", "AC Raiz Teste", "-t", "CT,C,C", "-i",
                                   dir.path() + "/root.pem"},
                      &code);
            QVERIFY2(code == 0, qPrintable(out));
        }
        out = run("pdfsig", {"-nssdir", "sql:" + nss, base + ".pdf"}, &code);
        // The verdict is read from the printed text, not the exit code. Signature and certificate
        // are judged separately, and "Total document signed" repeats the range check above by
        // other means.
        QVERIFY2(out.contains("Signature Validation: Signature is Valid."), qPrintable(out));
        QVERIFY2(out.contains("Certificate Validation: Certificate is Trusted."), qPrintable(out));
        QVERIFY2(out.contains("Signature Type: ETSI.CAdES.detached"), qPrintable(out));
        QVERIFY2(out.contains("Total document signed"), qPrintable(out));
        QVERIFY2(out.contains("Signing Hash Algorithm: SHA-256"), qPrintable(out));
#endif
    }

    void refusesWhatItCannotUpdate_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::newRow("not a PDF") << QByteArray("hello");
        // Has a header and an end marker but no xref or startxref, so there is nothing for an
        // update to link back to.
        QTest::newRow("no cross-reference table") << QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
    }
    void refusesWhatItCannotUpdate()
    {
        QFETCH(QByteArray, pdf);
        QByteArray password(kPassword);
        Pkcs12File signer(chain->pkcs12(Leaf(), kPassword), password);
        // Any SignatureError will do here; the kind is left open.
        QVERIFY_THROWS_EXCEPTION(SignatureError, signPdf(pdf, signer));
    }

    // A PDF that already has a signature is refused as NotSignable, even for the same signer. The
    // first signPdf call stands outside the try block, so an error there can't be taken for the
    // expected refusal.
    void refusesASignedPdf()
    {
        QByteArray password(kPassword);
        Pkcs12File signer(chain->pkcs12(Leaf(), kPassword), password);
        const QByteArray once = signPdf(reportPdf(dir.path(), 1), signer);
        try {
            signPdf(once, signer);
            QFAIL("signed twice");
        } catch (const SignatureError &e) {
            QCOMPARE(int(e.kind()), int(SignatureError::Kind::NotSignable));
        }
    }
};

// Supplies main with the application object that fonts and painting need. The .moc include must
// follow the class, since a Q_OBJECT class declared in a .cpp gets its meta-object code that way.
QTEST_MAIN(TestPdfSignature)
#include "tst_pdfsignature.moc"
