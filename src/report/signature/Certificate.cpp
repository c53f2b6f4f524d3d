/*
 * Reads certificates and PKCS#12 files and signs digests with the key such a file holds.
 * describe() gathers names, validity, key use and the ICP-Brasil numbers into a CertificateInfo.
 * Pkcs12File checks the password against the file's MAC, takes out the key, the certificate and
 * its chain, wipes the password, and from then on signs through signDigest(). Failures to read or
 * open are thrown as SignatureError with a kind that tells a wrong password from a bad file or a
 * missing key.
 */
#include "Certificate.h"

#include "OpenSslUtil.h"
#include "SignatureError.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace tavo::signature {

namespace {

using Error = SignatureError;

// Lets numbers written with dots, slashes or dashes compare equal to bare ones.
QString onlyDigits(const QString &text)
{
    QString digits;
    for (const QChar ch : text)
        if (ch.isDigit())
            digits += ch;
    return digits;
}

QString commonName(const X509_NAME *name)
{
    // Takes the first common name, and an empty text when there is none. OpenSSL allocates the
    // UTF-8 buffer, so it is copied into the QString before it is freed; a negative length means
    // that there is nothing to free.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at < 0)
        return QString();
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    if (length < 0)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

QDateTime timeOf(const ASN1_TIME *time)
{
    std::tm tm{};
    // The null check is needed because ASN1_TIME_to_tm reads a null time as the present moment. An
    // unreadable time gives an invalid QDateTime.
    if (!time || !ASN1_TIME_to_tm(time, &tm))
        return QDateTime();
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

// ICP-Brasil's person fields: the birth date (8 digits), then the CPF (11).
QString cpfOfPersonField(const QString &digits)
{
    // Positions 0 to 7 are skipped and 8 to 18 kept. With 18 digits only 10 are left, so the
    // result is empty; eleven zeros also count as no CPF.
    const QString cpf = digits.mid(8, 11);
    return cpf.size() == 11 && cpf != QString(11, QLatin1Char('0')) ? cpf : QString();
}

void readOtherNames(X509 *x509, CertificateInfo &info)
{
    auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(x509, NID_subject_alt_name, nullptr, nullptr));
    if (!names)
        return;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
        if (name->type != GEN_OTHERNAME)
            continue;
        char oid[80];
        // The last argument asks for the dotted number instead of a name, which the comparisons
        // below rely on.
        OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
        const ASN1_TYPE *value = name->d.otherName->value;
        // An OCTET STRING by the rules; some issuers write a printable or UTF-8 string.
        if (!value || value->type == V_ASN1_SEQUENCE || value->type == V_ASN1_SET || value->type == V_ASN1_BOOLEAN
            || value->type == V_ASN1_OBJECT || value->type == V_ASN1_NULL)
            continue;
        const ASN1_STRING *s = value->value.asn1_string;
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                                                 ASN1_STRING_length(s));
        const QByteArray id(oid);
        // The identifier decides which field is filled; if one occurs twice, the later entry wins.
        if (id == "2.16.76.1.3.3")
            info.cnpj = onlyDigits(text).left(14);
        else if (id == "2.16.76.1.3.1")
            info.cpf = cpfOfPersonField(onlyDigits(text));
        else if (id == "2.16.76.1.3.4")
            info.responsibleCpf = cpfOfPersonField(onlyDigits(text));
    }
    GENERAL_NAMES_free(names);
}

CertificateInfo describe(X509 *x509)
{
    CertificateInfo info;
    info.subjectName = commonName(X509_get_subject_name(x509));
    info.holderName = info.subjectName;
    // Drops a number after the last colon: "EMPRESA:123" becomes "EMPRESA", while "EMPRESA:Filial"
    // stays whole because its tail is not just digits. subjectName keeps the full text.
    const int colon = info.holderName.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QString tail = info.holderName.mid(colon + 1).trimmed();
        if (!tail.isEmpty() && onlyDigits(tail) == tail)
            info.holderName = info.holderName.left(colon).trimmed();
    }
    info.issuerName = commonName(X509_get_issuer_name(x509));
    info.notBefore = timeOf(X509_get0_notBefore(x509));
    info.notAfter = timeOf(X509_get0_notAfter(x509));
    const uint32_t usage = X509_get_key_usage(x509);
    // UINT32_MAX means that the certificate has no key usage extension and so sets no limit.
    // Otherwise one of the two signing bits is enough.
    info.signingUse = usage == UINT32_MAX || (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) != 0;
    readOtherNames(x509, info);
    return info;
}

struct Pkcs12Deleter {
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Deleter>;

Pkcs12Ptr readPkcs12(const QByteArray &file)
{
    loadProviders();
    // The BIO reads the array in place without a copy, so it must not outlive file.
    BioPtr bio(BIO_new_mem_buf(file.constData(), int(file.size())));
    Pkcs12Ptr p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12)
        throw Error(Error::Kind::NotPkcs12, QStringLiteral("O arquivo não é um certificado digital A1 (.pfx, .p12)."));
    return p12;
}

// The password as the file was made with it: none and the empty one are both tried.
const char *passwordFor(PKCS12 *p12, const QByteArray &password, bool &ok)
{
    ok = true;
    // Without a MAC there is nothing to check the password against, so ok stays true and a wrong
    // one shows only when the contents are opened. The pointer returned may point into password,
    // which must stay intact until then.
    if (!PKCS12_mac_present(p12))
        return password.isEmpty() ? "" : password.constData();
    // PKCS#12 derives different keys from no password and from an empty one, so the form that
    // matched is returned for PKCS12_parse.
    if (password.isEmpty()) {
        if (PKCS12_verify_mac(p12, nullptr, 0))
            return nullptr;
        if (PKCS12_verify_mac(p12, "", 0))
            return "";
    } else if (PKCS12_verify_mac(p12, password.constData(), int(password.size()))) {
        return password.constData();
    }
    ok = false;
    return nullptr;
}

} // namespace

QString CertificateInfo::holderNumber() const
{
    // The company's number comes first, then the holder's CPF, then that of the person
    // responsible; empty when the certificate has none of them.
    if (!cnpj.isEmpty())
        return cnpj;
    return !cpf.isEmpty() ? cpf : responsibleCpf;
}

bool CertificateInfo::carries(const QString &number) const
{
    const QString digits = onlyDigits(number);
    // Missing numbers are empty texts, so without the first test an input with no digits would
    // match them.
    return !digits.isEmpty() && (digits == cnpj || digits == cpf || digits == responsibleCpf);
}

CertificateInfo describeCertificate(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    X509Ptr x509(d2i_X509(nullptr, &p, long(der.size())));
    if (!x509)
        throw Error(Error::Kind::Failed, QStringLiteral("O certificado não pôde ser lido."));
    return describe(x509.get());
}

// "12345678000199" gives "12.345.678/0001-99" and "12345678901" gives "123.456.789-01". Text of
// another length, or with other characters, comes back unchanged.
QString formatNumber(const QString &digits)
{
    if (digits.size() == 14 && onlyDigits(digits) == digits)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12, 2));
    if (digits.size() == 11 && onlyDigits(digits) == digits)
        return QStringLiteral("%1.%2.%3-%4").arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 3), digits.mid(9, 2));
    return digits;
}

Signer::~Signer() = default;

// OPENSSL_cleanse is a write the compiler may not drop, and it must come before clear(), which
// lets go of the buffer.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

struct Pkcs12File::Key {
    PkeyPtr pkey;
};

// Tries the file with no password and with the empty one; true when neither matches. Throws
// NotPkcs12 for other files.
bool Pkcs12File::needsPassword(const QByteArray &file)
{
    Pkcs12Ptr p12 = readPkcs12(file);
    bool ok = false;
    passwordFor(p12.get(), QByteArray(), ok);
    return !ok;
}

Pkcs12File::Pkcs12File(const QByteArray &file, QByteArray &password) : m_key(std::make_unique<Key>())
{
    // The destructor wipes the caller's password on every way out, exceptions included. It runs
    // when the constructor's body ends, after the last use of pass, which may point into those
    // bytes.
    struct Wipe {
        QByteArray &bytes;
        ~Wipe() { wipe(bytes); }
    } wiped{password};

    Pkcs12Ptr p12 = readPkcs12(file);
    bool ok = false;
    const char *pass = passwordFor(p12.get(), password, ok);
    if (!ok)
        throw Error(Error::Kind::WrongPassword, QStringLiteral("Senha do certificado incorreta."));
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    if (!PKCS12_parse(p12.get(), pass, &pkey, &cert, &ca))
        throw Error(Error::Kind::NotPkcs12,
                    QStringLiteral("O certificado não pôde ser aberto: o arquivo está danificado ou usa uma cifra "
                                   "desconhecida."));
    // Key and certificate get owners before the check below, so that its throw does not leak them.
    m_key->pkey.reset(pkey);
    X509Ptr owned(cert);
    for (int i = 0; ca && i < sk_X509_num(ca); ++i)
        m_chain.append(derOf(sk_X509_value(ca, i)));
    sk_X509_pop_free(ca, X509_free);
    // PKCS12_parse also succeeds for a file that lacks the key or the certificate and leaves that
    // pointer null.
    if (!pkey || !cert)
        throw Error(Error::Kind::NoPrivateKey, QStringLiteral("O arquivo de certificado não contém a chave privada."));
    m_certificate = derOf(cert);
}

// Defaulted here, where Key is a complete type, as the unique_ptr needs in order to delete it.
Pkcs12File::~Pkcs12File() = default;

QByteArray Pkcs12File::signDigest(const QByteArray &sha256)
{
    return signDigestWith(m_key->pkey.get(), sha256);
}

} // namespace tavo::signature
