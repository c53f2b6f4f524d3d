/*
 * Lists the signing certificates of the Windows user's "MY" store and signs with their keys; on
 * other systems the list is empty and asking for a signer throws. A listed certificate is only its
 * DER bytes and description: StoreSigner opens the store again, finds the certificate by those
 * bytes and keeps its context for as long as it lives. Each signature acquires the key anew and
 * goes through CNG or the older CryptoAPI, depending on the handle Windows returns. Both ways end
 * in the byte forms Signer promises.
 */
#include "WindowsStore.h"

#include "SignatureError.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#include <ncrypt.h>

#include <algorithm>
#include <string>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#endif

namespace tavo::signature {

#ifndef _WIN32

QList<StoreCertificate> storeCertificates() { return {}; }

std::unique_ptr<Signer> storeSigner(const StoreCertificate &)
{
    throw SignatureError(SignatureError::Kind::Failed, QStringLiteral("Não há repositório de certificados."));
}

#else

namespace {

// The code goes through quint32 so that a negative status prints as its eight hex digits:
// -2146893802 appears as 80090016, without the sign extension of a wider type.
[[noreturn]] void fail(const char *what, long code)
{
    throw SignatureError(SignatureError::Kind::Failed,
                         QStringLiteral("A assinatura com o certificado do repositório falhou (%1, código 0x%2).")
                             .arg(QLatin1String(what))
                             .arg(qulonglong(quint32(code)), 8, 16, QLatin1Char('0')));
}

// Copies the bytes, so the result stays valid after the context is freed.
QByteArray derOf(PCCERT_CONTEXT context)
{
    return QByteArray(reinterpret_cast<const char *>(context->pbCertEncoded), int(context->cbCertEncoded));
}

// CNG gives an ECDSA signature as r and s side by side; CMS wants them in DER.
QByteArray ecdsaDer(const QByteArray &raw)
{
    // Both numbers are padded to the same width, so the middle is the border: 64 bytes for a P-256
    // key are 32 of r and 32 of s.
    const int half = int(raw.size() / 2);
    ECDSA_SIG *sig = ECDSA_SIG_new();
    BIGNUM *r = BN_bin2bn(reinterpret_cast<const unsigned char *>(raw.constData()), half, nullptr);
    BIGNUM *s = BN_bin2bn(reinterpret_cast<const unsigned char *>(raw.constData()) + half, half, nullptr);
    // sig takes ownership of r and s here; freeing sig later frees them too, and they must not be
    // freed on their own.
    ECDSA_SIG_set0(sig, r, s);
    // The first call only measures. The DER length varies with the values, as leading zeros are
    // dropped and a set high bit adds a byte.
    const int length = i2d_ECDSA_SIG(sig, nullptr);
    QByteArray der(length, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    // The call advances the pointer it is given, hence the separate p.
    i2d_ECDSA_SIG(sig, &p);
    ECDSA_SIG_free(sig);
    return der;
}

// Owns the store handle and the certificate context. The context has to come from the store, since
// that is the one linked to the private key.
class StoreSigner : public Signer {
public:
    explicit StoreSigner(const QByteArray &der)
    {
        m_store = CertOpenSystemStoreW(0, L"MY");
        if (!m_store)
            fail("CertOpenSystemStoreW", long(GetLastError()));
        // This context is built from the bytes alone and has no key attached; it serves just as
        // the search pattern for the store's own copy.
        PCCERT_CONTEXT wanted = CertCreateCertificateContext(
            X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.constData()), DWORD(der.size()));
        if (wanted)
            m_context = CertFindCertificateInStore(m_store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
        if (wanted)
            CertFreeCertificateContext(wanted);
        if (!m_context)
            fail("CertFindCertificateInStore", long(GetLastError()));
        m_certificate = derOf(m_context);
        // The issuers the system knows, to go with the signature.
        CERT_CHAIN_PARA para{};
        para.cbSize = sizeof para;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        // A chain that cannot be built is no error: the signature then goes without issuers.
        // Element 0 is the signer's certificate itself, so the loop starts at 1 and a chain of
        // three adds two.
        if (CertGetCertificateChain(nullptr, m_context, nullptr, nullptr, &para, 0, nullptr, &chain) && chain) {
            if (chain->cChain > 0)
                for (DWORD i = 1; i < chain->rgpChain[0]->cElement; ++i)
                    m_chain.append(derOf(chain->rgpChain[0]->rgpElement[i]->pCertContext));
            CertFreeCertificateChain(chain);
        }
    }
    ~StoreSigner() override
    {
        if (m_context)
            CertFreeCertificateContext(m_context);
        if (m_store)
            CertCloseStore(m_store, 0);
    }

    QByteArray certificate() const override { return m_certificate; }
    QList<QByteArray> chain() const override { return m_chain; }

    QByteArray signDigest(const QByteArray &sha256) override
    {
        HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
        DWORD spec = 0;
        BOOL mustFree = FALSE;
        // The flag asks for a CNG key first and falls back to a CryptoAPI one; spec tells which
        // kind came back and so decides both how to sign and how to release it.
        if (!CryptAcquireCertificatePrivateKey(m_context, CRYPT_ACQUIRE_PREFER_NCRYPT_KEY_FLAG, nullptr, &key, &spec,
                                               &mustFree))
            fail("CryptAcquireCertificatePrivateKey", long(GetLastError()));
        // Releases the handle on every way out, including an exception from the signing call. When
        // mustFree is false the handle is not the caller's to release.
        struct Release {
            HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key;
            DWORD spec;
            BOOL free;
            ~Release()
            {
                if (!free)
                    return;
                if (spec == CERT_NCRYPT_KEY_SPEC)
                    NCryptFreeObject(key);
                else
                    CryptReleaseContext(key, 0);
            }
        } release{key, spec, mustFree};
        return spec == CERT_NCRYPT_KEY_SPEC ? signCng(key, sha256) : signCsp(key, spec, sha256);
    }

private:
    static QByteArray signCng(NCRYPT_KEY_HANDLE key, const QByteArray &digest)
    {
        wchar_t group[64] = {};
        DWORD got = 0;
        NCryptGetProperty(key, NCRYPT_ALGORITHM_GROUP_PROPERTY, reinterpret_cast<PBYTE>(group), sizeof group, &got, 0);
        // The group decides the padding and the form of the result. ECDSA takes no padding and
        // needs conversion to DER; any other group is signed as RSA with PKCS#1 v1.5, whose
        // padding must name the hash because the digest alone does not tell which one made it.
        const bool ecdsa = std::wstring(group) == L"ECDSA";
        BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
        void *pad = ecdsa ? nullptr : &padding;
        const DWORD flags = ecdsa ? 0 : BCRYPT_PAD_PKCS1;
        auto *hash = reinterpret_cast<PBYTE>(const_cast<char *>(digest.constData()));
        DWORD length = 0;
        // Without an output buffer the call only returns the length needed; the second call signs
        // and sets the length really written.
        SECURITY_STATUS status = NCryptSignHash(key, pad, hash, DWORD(digest.size()), nullptr, 0, &length, flags);
        if (status != ERROR_SUCCESS)
            fail("NCryptSignHash", long(status));
        QByteArray signature(int(length), Qt::Uninitialized);
        status = NCryptSignHash(key, pad, hash, DWORD(digest.size()), reinterpret_cast<PBYTE>(signature.data()), length,
                                &length, flags);
        if (status != ERROR_SUCCESS)
            fail("NCryptSignHash", long(status));
        signature.truncate(int(length));
        return ecdsa ? ecdsaDer(signature) : signature;
    }

    // The same key container in the provider that knows SHA-256: keys imported into the
    // basic RSA provider (PROV_RSA_FULL) cannot hash with it there.
    static HCRYPTPROV aesProvider(HCRYPTPROV provider)
    {
        // Asks for the size first, then the container's name, a null-terminated char string, which
        // is why the ANSI function opens it. Returns 0 when any step fails; otherwise the caller
        // must release the handle.
        DWORD size = 0;
        if (!CryptGetProvParam(provider, PP_CONTAINER, nullptr, &size, 0))
            return 0;
        QByteArray container(int(size), '\0');
        if (!CryptGetProvParam(provider, PP_CONTAINER, reinterpret_cast<BYTE *>(container.data()), &size, 0))
            return 0;
        HCRYPTPROV aes = 0;
        if (!CryptAcquireContextA(&aes, container.constData(), MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, 0))
            return 0;
        return aes;
    }

    // Older tokens' CSPs: RSA only; CryptoAPI writes the value little-endian.
    static QByteArray signCsp(HCRYPTPROV provider, DWORD spec, const QByteArray &digest)
    {
        HCRYPTHASH hash = 0;
        HCRYPTPROV aes = 0;
        if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
            // Saved at once, because the calls in aesProvider can replace it. Only an unknown
            // algorithm is worth a second provider, and if that fails too, the first error is the
            // one reported.
            const DWORD error = GetLastError();
            aes = error == DWORD(NTE_BAD_ALGID) ? aesProvider(provider) : 0;
            if (!aes || !CryptCreateHash(aes, CALG_SHA_256, 0, 0, &hash)) {
                if (aes)
                    CryptReleaseContext(aes, 0);
                fail("CryptCreateHash", long(error));
            }
        }
        // Holds the second provider until the function ends, after the hash made in it has been
        // destroyed. A zero handle means the first provider did the work.
        struct ReleaseAes {
            HCRYPTPROV p;
            ~ReleaseAes()
            {
                if (p)
                    CryptReleaseContext(p, 0);
            }
        } releaseAes{aes};
        QByteArray signature;
        DWORD length = 0;
        // Puts the finished digest into the hash object instead of hashing data. The call takes no
        // length, so the digest must have the full 32 bytes of SHA-256.
        const bool ok = CryptSetHashParam(hash, HP_HASHVAL, reinterpret_cast<const BYTE *>(digest.constData()), 0)
            && CryptSignHashW(hash, spec, nullptr, 0, nullptr, &length);
        if (ok) {
            signature.resize(int(length));
            if (!CryptSignHashW(hash, spec, nullptr, 0, reinterpret_cast<BYTE *>(signature.data()), &length))
                signature.clear();
        }
        // Read before CryptDestroyHash, which may change it. An empty signature is the mark of
        // failure for all the steps above.
        const DWORD error = GetLastError();
        CryptDestroyHash(hash);
        if (signature.isEmpty())
            fail("CryptSignHash", long(error));
        // CMS wants the most significant byte first: 01 02 03 becomes 03 02 01.
        std::reverse(signature.begin(), signature.end());
        return signature;
    }

    HCERTSTORE m_store = nullptr;
    PCCERT_CONTEXT m_context = nullptr;
    QByteArray m_certificate;
    QList<QByteArray> m_chain;
};

} // namespace

QList<StoreCertificate> storeCertificates()
{
    QList<StoreCertificate> found;
    HCERTSTORE store = CertOpenSystemStoreW(0, L"MY");
    if (!store)
        return found;
    PCCERT_CONTEXT context = nullptr;
    // Each call frees the context passed to it, so the body must not free it and can skip ahead
    // with continue. After the last certificate the context is null and nothing is left to
    // release.
    while ((context = CertEnumCertificatesInStore(store, context))) {
        DWORD size = 0;
        // Asks only whether key information is recorded. The key is not opened.
        if (!CertGetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size))
            continue;   // no private key here
        // A certificate that cannot be described is left out, and the rest are still listed.
        try {
            StoreCertificate c{derOf(context), describeCertificate(derOf(context))};
            if (c.info.signingUse)
                found.append(c);
        } catch (const SignatureError &) {
        }
    }
    CertCloseStore(store, 0);
    return found;
}

// Only the DER is used. A certificate removed from the store since it was listed makes the
// constructor throw.
std::unique_ptr<Signer> storeSigner(const StoreCertificate &certificate)
{
    return std::make_unique<StoreSigner>(certificate.der);
}

#endif

} // namespace tavo::signature
