/*
 * Builds the detached CMS signature by letting OpenSSL assemble the structure while a Signer
 * supplies the signature value, so the private key is not needed here. buildCadesSignature() adds
 * the certificates and signed attributes, encodes and hashes those attributes, has the hash
 * signed, stores the value and returns the DER. The attributes must be complete before the hash is
 * taken, because the value covers them. The other functions wrap OpenSSL's certificate, digest,
 * key and error calls.
 */
#include "CadesSignature.h"

#include "Certificate.h"
#include "OpenSslUtil.h"
#include "SignatureError.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tavo::signature {

namespace {

struct CmsDeleter {
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
};

// Names the step that failed and adds OpenSSL's own text, which empties the error queue. It does
// not return, so callers may use their pointers after the check.
[[noreturn]] void fail(const char *what)
{
    throw SignatureError(SignatureError::Kind::Failed,
                         QStringLiteral("A assinatura não pôde ser feita (%1): %2").arg(QLatin1String(what), lastOpenSslError()));
}

// DER lengths below 128 take one byte; longer ones take a count byte and then the big-endian
// digits. 127 gives 7F, and 300 (0x012C) gives 82 01 2C.
QByteArray derLength(qsizetype n)
{
    QByteArray out;
    if (n < 0x80) {
        out.append(char(n));
        return out;
    }
    QByteArray digits;
    for (; n > 0; n >>= 8)
        digits.prepend(char(n & 0xff));
    out.append(char(0x80 | digits.size()));
    return out + digits;
}

// The signed attributes as they are signed: a DER SET OF, its members in the order of
// their encodings (the order OpenSSL writes them in the SignerInfo).
QByteArray signedAttributesDer(CMS_SignerInfo *si)
{
    QList<QByteArray> members;
    for (int i = 0; i < CMS_signed_get_attr_count(si); ++i) {
        X509_ATTRIBUTE *attribute = CMS_signed_get_attr(si, i);
        const int length = i2d_X509_ATTRIBUTE(attribute, nullptr);
        if (length <= 0)
            fail("atributos");
        QByteArray der(length, Qt::Uninitialized);
        auto *p = reinterpret_cast<unsigned char *>(der.data());
        i2d_X509_ATTRIBUTE(attribute, &p);
        members.append(der);
    }
    // memcmp compares bytes as unsigned, as DER orders them, and the shorter encoding goes first
    // when it is a prefix of the other. A content-type attribute starting 30 18 thus precedes a
    // SHA-256 message-digest starting 30 2F. Another order would change the hash and the signature
    // would not verify.
    std::sort(members.begin(), members.end(), [](const QByteArray &a, const QByteArray &b) {
        const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
        return c != 0 ? c < 0 : a.size() < b.size();
    });
    QByteArray body;
    for (const QByteArray &m : members)
        body += m;
    // The SignerInfo stores the attributes under an implicit [0] tag, but CMS defines the
    // signature over the SET OF form, hence the tag 0x31.
    return QByteArray(1, char(0x31)) + derLength(body.size()) + body;
}

} // namespace

// Runs once per process, even when several threads arrive together. Reading a PKCS#12 file and
// building a signature both start with it.
void loadProviders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Naming one provider turns off the implicit default: both are named.
        OSSL_PROVIDER_load(nullptr, "default");
        if (!OSSL_PROVIDER_load(nullptr, "legacy"))
            ERR_clear_error();   // without it only files with current ciphers open
    });
}

QString lastOpenSslError()
{
    QString text;
    // The loop drains the queue, so that old errors do not show up in a later message, and keeps
    // the first text, the earliest error.
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (text.isEmpty())
            text = QString::fromLatin1(buffer);
    }
    return text.isEmpty() ? QStringLiteral("erro desconhecido") : text;
}

// The first i2d call measures and the second writes. The second moves its pointer past the data,
// so it gets p and not the array's own pointer. Empty on failure.
QByteArray derOf(X509 *x509)
{
    const int length = i2d_X509(x509, nullptr);
    if (length <= 0)
        return QByteArray();
    QByteArray der(length, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    i2d_X509(x509, &p);
    return der;
}

// Null when the bytes are not a certificate; callers check.
X509Ptr x509Of(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, long(der.size())));
}

// Takes a finished SHA-256 digest and does not hash again; naming the hash lets RSA padding record
// which one was used.
QByteArray signDigestWith(EVP_PKEY *pkey, const QByteArray &digest)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(pkey, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    size_t length = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(digest.constData());
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_sign(ctx.get(), nullptr, &length, in, size_t(digest.size())) <= 0)
        fail("chave");
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, in,
                      size_t(digest.size()))
        <= 0)
        fail("chave");
    // The first call gives an upper bound. An ECDSA signature may come out shorter, and the spare
    // bytes must not stay in the result.
    signature.truncate(qsizetype(length));
    return signature;
}

QByteArray sha256(const QByteArray &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.constData(), size_t(data.size()), md, &length, EVP_sha256(), nullptr))
        fail("SHA-256");
    return QByteArray(reinterpret_cast<const char *>(md), int(length));
}

QByteArray buildCadesSignature(Signer &signer, const QByteArray &contentSha256)
{
    loadProviders();
    X509Ptr cert = x509Of(signer.certificate());
    if (!cert)
        fail("certificado");
    // The signer info is made with the certificate's public key; the value is the signer's.
    PkeyPtr publicKey(X509_get_pubkey(cert.get()));
    // Detached leaves the content out, binary stops text conversion, and partial keeps the
    // structure open for the attributes and the value set below.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    std::unique_ptr<CMS_ContentInfo, CmsDeleter> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms || !publicKey)
        fail("CMS");
    // CMS_CADES: the ESS signing-certificate-v2 attribute.
    CMS_SignerInfo *si = CMS_add1_signer(cms.get(), cert.get(), publicKey.get(), EVP_sha256(),
                                         flags | CMS_CADES | CMS_NOSMIMECAP);
    if (!si)
        fail("signatário");
    for (const QByteArray &der : signer.chain()) {
        X509Ptr issuer = x509Of(der);
        // CMS_add1_signer has already put in the signer's certificate, so a chain that includes it
        // does not add it twice. An entry that does not parse is skipped.
        if (issuer && X509_cmp(issuer.get(), cert.get()) != 0 && !CMS_add1_cert(cms.get(), issuer.get()))
            fail("cadeia");
    }
    // These are set by hand because the content itself is not at hand, only its hash.
    if (!CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1)
        || !CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                        contentSha256.constData(), int(contentSha256.size())))
        fail("atributos");
    // The signer receives the hash of the attributes, not contentSha256, which is covered through
    // message-digest. An attribute added after this point would invalidate the value.
    const QByteArray value = signer.signDigest(sha256(signedAttributesDer(si)));
    if (!ASN1_STRING_set(CMS_SignerInfo_get0_signature(si), value.constData(), int(value.size())))
        fail("valor");
    const int length = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (length <= 0)
        fail("DER");
    QByteArray der(length, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    i2d_CMS_ContentInfo(cms.get(), &p);
    return der;
}

} // namespace tavo::signature
