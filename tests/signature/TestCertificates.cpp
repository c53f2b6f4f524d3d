/*
 * Builds a certification chain in memory: a self-signed root that Chain keeps for its lifetime,
 * and for each pkcs12 call a new key and leaf signed by that root and packed as PKCS#12 bytes.
 * makeCert fills in a certificate but doesn't sign it; the caller adds the extensions and signs
 * last, because the signature covers them. The two alt-name functions build strings for
 * Leaf::altNames, which addExt hands to OpenSSL's extension parser. Where check guards a step,
 * failure throws std::runtime_error.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testcerts {

namespace {

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void setTime(ASN1_TIME *field, const QDateTime &when)
{
    check(ASN1_TIME_set(field, time_t(when.toSecsSinceEpoch())) != nullptr, "time");
}

void addExt(X509 *cert, X509 *issuer, int nid, const QString &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The parser reads the keys from these certificates: "hash" needs the subject's public key,
    // "keyid" the issuer's key identifier. Both must be set before the extension is added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    const QByteArray v = value.toUtf8();
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, v.constData());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

X509 *makeCert(const QString &cn, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, const QDateTime &from,
               const QDateTime &to)
{
    X509 *cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, e.g. 0xC3 becomes 0x43. DER would otherwise put a zero byte in front to
    // keep the number positive, making nine bytes.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    setTime(X509_getm_notBefore(cert), from);
    setTime(X509_getm_notAfter(cert), to);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("ICP-Brasil Teste"), -1,
                               -1, 0);
    const QByteArray cnUtf8 = cn.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cnUtf8.constData()),
                               -1, -1, 0);
    // Without an issuer the certificate names itself, as a root does. The name is copied, so its
    // entries must be complete by now.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert, key);
    (void)issuerKey;
    return cert;
}

} // namespace

QString eCnpjAltNames(const QString &cnpj, const QString &responsibleCpf)
{
    const QString zeros(26, QLatin1Char('0'));   // NIS, RG and its issuer
    // Birth date, CPF and zeros run together without separators: 8 + 11 + 26 = 45 digits. OpenSSL
    // splits the whole string at commas, so no value may contain one.
    return QStringLiteral("otherName:2.16.76.1.3.4;OCTETSTRING:15031975") + responsibleCpf + zeros
        + QStringLiteral(",otherName:2.16.76.1.3.2;OCTETSTRING:FULANO DE TAL,otherName:2.16.76.1.3.3;OCTETSTRING:") + cnpj
        + QStringLiteral(",otherName:2.16.76.1.3.7;OCTETSTRING:000000000000");
}

QString eCpfAltNames(const QString &cpf)
{
    const QString zeros(26, QLatin1Char('0'));
    return QStringLiteral("otherName:2.16.76.1.3.1;OCTETSTRING:15031975") + cpf + zeros
        + QStringLiteral(",otherName:2.16.76.1.3.6;OCTETSTRING:000000000000,"
                         "otherName:2.16.76.1.3.5;OCTETSTRING:0000000000000000000");
}

struct Chain::Impl {
    EVP_PKEY *rootKey = nullptr;
    X509 *root = nullptr;
};

Chain::Chain() : d(new Impl)
{
    d->rootKey = EVP_RSA_gen(2048);
    check(d->rootKey != nullptr, "root key");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    d->root = makeCert(QStringLiteral("AC Raiz Teste"), d->rootKey, nullptr, nullptr, now.addYears(-5), now.addYears(10));
    addExt(d->root, d->root, NID_basic_constraints, QStringLiteral("critical,CA:TRUE"));
    addExt(d->root, d->root, NID_key_usage, QStringLiteral("critical,keyCertSign,cRLSign"));
    // Leaves ask for "keyid:always", which fails if the root has no key identifier.
    addExt(d->root, d->root, NID_subject_key_identifier, QStringLiteral("hash"));
    check(X509_sign(d->root, d->rootKey, EVP_sha256()) > 0, "root sign");
}

Chain::~Chain()
{
    X509_free(d->root);
    EVP_PKEY_free(d->rootKey);
    delete d;
}

QByteArray Chain::rootPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, d->root);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // Copies the text while the BIO still owns it; BIO_free releases that memory.
    QByteArray out(data, int(n));
    BIO_free(bio);
    return out;
}

QByteArray Chain::rootDer() const
{
    // The first call only measures. The second writes and moves p to the end, so p must be
    // separate from the array's own pointer.
    const int n = i2d_X509(d->root, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    i2d_X509(d->root, &p);
    return out;
}

QByteArray Chain::pkcs12(const Leaf &leaf, const char *password, bool withKey, bool legacy) const
{
    EVP_PKEY *key = leaf.ecKey ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    check(key != nullptr, "leaf key");
    X509 *cert = makeCert(leaf.commonName, key, d->root, d->rootKey, leaf.notBefore, leaf.notAfter);
    addExt(cert, d->root, NID_basic_constraints, QStringLiteral("critical,CA:FALSE"));
    if (!leaf.keyUsage.isEmpty())
        addExt(cert, d->root, NID_key_usage, leaf.keyUsage);
    addExt(cert, d->root, NID_ext_key_usage, QStringLiteral("clientAuth,emailProtection"));
    addExt(cert, d->root, NID_authority_key_identifier, QStringLiteral("keyid:always"));
    if (!leaf.altNames.isEmpty())
        addExt(cert, d->root, NID_subject_alt_name, leaf.altNames);
    check(X509_sign(cert, d->rootKey, EVP_sha256()) > 0, "leaf sign");

    STACK_OF(X509) *ca = sk_X509_new_null();
    // The stack borrows the root: sk_X509_free releases only the stack, and the root stays with
    // Chain.
    sk_X509_push(ca, d->root);
    // Zero leaves the choice of cipher to OpenSSL's defaults.
    const int keyNid = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    const int certNid = legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    PKCS12 *p12 = PKCS12_create(password, "teste", withKey ? key : nullptr, cert, ca, keyNid, certNid, 0, 0, 0);
    sk_X509_free(ca);
    check(p12 != nullptr, "pkcs12");
    const int n = i2d_PKCS12(p12, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    i2d_PKCS12(p12, &p);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

} // namespace testcerts
