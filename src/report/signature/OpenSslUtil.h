#pragma once
// Owning handles of OpenSSL's objects and the few helpers the signature code shares.
#include <QByteArray>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace tavo::signature {

struct BioDeleter { void operator()(BIO *p) const { BIO_free(p); } };
struct X509Deleter { void operator()(X509 *p) const { X509_free(p); } };
struct PkeyDeleter { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The default provider and, where there is one, the legacy provider: A1 files made by
// older tools cipher their keys with RC2 or 3DES.
void loadProviders();

QByteArray derOf(X509 *x509);
X509Ptr x509Of(const QByteArray &der);   // nullptr for bytes that are no certificate
// PKCS#1 v1.5 for RSA, DER ECDSA-Sig-Value for EC; throws SignatureError(Failed).
QByteArray signDigestWith(EVP_PKEY *pkey, const QByteArray &sha256);
// The library's last error as text, for a message to the user; empties its queue.
QString lastOpenSslError();

} // namespace tavo::signature
