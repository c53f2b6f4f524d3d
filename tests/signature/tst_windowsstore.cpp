// The Windows store's path under Windows (and Wine): the test's .pfx imported into the
// user's "MY" store with PFXImportCertStore, listed, and a PDF signed with the store's key
// through CryptAcquireCertificatePrivateKey and NCryptSignHash.
#include "SignedPdf.h"
#include "TestCertificates.h"

#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/ReportPainter.h"
#include "report/PdfSigning.h"
#include "report/SignatureDialogs.h"
#include "report/signature/Certificate.h"
#include "report/signature/PdfSignature.h"
#include "report/signature/SignatureError.h"
#include "report/signature/WindowsStore.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>
#include <wincrypt.h>

using namespace tavo;
using namespace tavo::signature;

namespace {

// Wine's ntdll exports wine_get_version and that of Windows does not, so finding the symbol tells
// the two apart. The tests use it to skip instead of fail where the store's key cannot sign.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

// The test functions run in the order they are declared: the first puts the certificate into the
// store, and the second depends on it through imported.
class TestWindowsStore : public QObject {
    Q_OBJECT
    std::unique_ptr<testcerts::Chain> chain;
    QByteArray imported;   // DER of the certificate put into the store

    // Puts the leaf of the .pfx, with its key, into the user's "MY" store.
    QByteArray import(const QByteArray &pfx, const wchar_t *password)
    {
        CRYPT_DATA_BLOB blob{DWORD(pfx.size()), reinterpret_cast<BYTE *>(const_cast<char *>(pfx.constData()))};
        // First asks for the key to go into a CNG provider; where that is refused, a second
        // attempt leaves the choice to the import. An empty array tells the caller that both
        // failed.
        HCERTSTORE temp = PFXImportCertStore(&blob, password, CRYPT_USER_KEYSET | PKCS12_PREFER_CNG_KSP);
        if (!temp)
            temp = PFXImportCertStore(&blob, password, CRYPT_USER_KEYSET);
        if (!temp)
            return QByteArray();
        HCERTSTORE my = CertOpenSystemStoreW(0, L"MY");
        QByteArray der;
        PCCERT_CONTEXT c = nullptr;
        // The enumeration frees the context passed back to it, so the loop must not free c itself,
        // and what is needed of the certificate is copied before the next round.
        while ((c = CertEnumCertificatesInStore(temp, c))) {
            DWORD size = 0;
            // The .pfx may carry the issuer's certificate as well; a certificate without a private
            // key lacks this property and is passed over.
            if (!CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size))
                continue;
            if (CertAddCertificateContextToStore(my, c, CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
                der = QByteArray(reinterpret_cast<const char *>(c->pbCertEncoded), int(c->cbCertEncoded));
        }
        CertCloseStore(my, 0);
        CertCloseStore(temp, 0);
        return der;
    }

private slots:
    void initTestCase() { chain = std::make_unique<testcerts::Chain>(); }

    void cleanupTestCase()
    {
        if (imported.isEmpty())
            return;
        HCERTSTORE my = CertOpenSystemStoreW(0, L"MY");
        PCCERT_CONTEXT wanted = CertCreateCertificateContext(
            X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(imported.constData()), DWORD(imported.size()));
        // Deletes exactly the certificate this run imported from the user's own store. The
        // deletion also frees found, so just wanted is freed below.
        if (PCCERT_CONTEXT found = CertFindCertificateInStore(my, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr))
            CertDeleteCertificateFromStore(found);
        CertFreeCertificateContext(wanted);
        CertCloseStore(my, 0);
    }

    void signsWithTheStoresKey()
    {
        testcerts::Leaf leaf;
        leaf.commonName = QStringLiteral("EMPRESA DO REPOSITORIO LTDA:11222333000181");
        leaf.altNames = testcerts::eCnpjAltNames(QStringLiteral("11222333000181"));
        imported = import(chain->pkcs12(leaf, "store"), L"store");
        QVERIFY2(!imported.isEmpty(), "PFXImportCertStore did not import the test certificate");

        const QList<StoreCertificate> listed = storeCertificates();
        // Matched by the whole encoding, as the user's store may list other certificates.
        auto it = std::find_if(listed.begin(), listed.end(), [&](const StoreCertificate &c) { return c.der == imported; });
        QVERIFY2(it != listed.end(), "the imported certificate is not listed");
        // The common name, written as name, colon and number, is split: the holder's name comes
        // without the number.
        QCOMPARE(it->info.cnpj, QStringLiteral("11222333000181"));
        QCOMPARE(it->info.holderName, QStringLiteral("EMPRESA DO REPOSITORIO LTDA"));

        ReportDocument doc;
        doc.pages.append(ReportPage());
        std::unique_ptr<Signer> signer = storeSigner(*it);
        QByteArray pdf;
        try {
            pdf = signPdf(ReportPainter::pdfBytes(doc), *signer);
        } catch (const SignatureError &e) {
            // Wine imports the key into its basic RSA provider, not CNG, and neither that
            // provider nor the AES one over the same container signs a SHA-256 hash with it.
            if (underWine())
                QSKIP(qPrintable(QStringLiteral("Wine's CryptoAPI does not sign with the imported key: ") + e.message()));
            // QSKIP and QFAIL return from the test, so the checks below run on a signed PDF.
            QFAIL(qPrintable(e.message()));
        }
        testcerts::SignedPdf parts;
        QString why;
        QVERIFY2(parts.read(pdf, &why), qPrintable(why));
        QCOMPARE(testcerts::verifyCms(parts.cms, parts.signedBytes, chain->rootDer()), QString());
    }

    // The command offers the store's certificate, described, and signs with the one chosen.
    void theCommandChoosesFromTheStore()
    {
        QVERIFY(!imported.isEmpty());   // by the test before
        QTemporaryDir dir;
        QStringList lines;
        CertificateChoiceDialog::setExecHook([&](CertificateChoiceDialog &d) {
            for (int i = 0; i < d.list()->count(); ++i)
                lines << d.list()->item(i)->text();
            // The pattern has to match the whole line, hence the trailing .* for the rest of the
            // description. With no match the index is -1 and the dialog is rejected, so the
            // command ends without signing.
            const int line = int(lines.indexOf(QRegularExpression(QStringLiteral("EMPRESA DO REPOSITORIO LTDA .*"))));
            d.chooseLine(line);
            return line >= 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        SignatureDialogs::saveFile = [](QWidget *, const QString &, const QString &proposed, const QString &) {
            return proposed;
        };
        ScriptedMessageBoxes boxes;
        SignableDocument document;
        document.name = QStringLiteral("Proposta Comercial");
        document.folder = dir.path();
        // The same number as in the certificate, so no question about another holder is expected,
        // and boxes has no answer queued.
        document.holderNumber = QStringLiteral("11.222.333/0001-81");
        document.layOut = [](const QString &) {
            ReportDocument doc;
            doc.pages.append(ReportPage());
            return doc;
        };
        const bool signedIt = signDocument(nullptr, document);
        // Removed before the checks, since a failing one leaves the function and the hook refers
        // to the local lines.
        CertificateChoiceDialog::setExecHook(nullptr);
        const QString expected = QStringLiteral("EMPRESA DO REPOSITORIO LTDA - CNPJ 11.222.333/0001-81 - emitido por AC "
                                                "Raiz Teste - válido de ");
        // Checked ahead of the skip, so the listing is tested under Wine too.
        QVERIFY2(!lines.filter(expected).isEmpty(), qPrintable(lines.join('\n')));
        if (!signedIt && underWine()) {
            QVERIFY(boxes.count() > 0);
            QSKIP(qPrintable(QStringLiteral("Wine's CryptoAPI does not sign with the imported key: ") + boxes.last().text));
        }
        QVERIFY2(signedIt, qPrintable(boxes.texts().join('\n')));
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Proposta Comercial - assinada.pdf"))));
    }
};

QTEST_MAIN(TestWindowsStore)
#include "tst_windowsstore.moc"
