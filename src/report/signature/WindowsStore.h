#pragma once
// The certificates of the user's store ("Pessoal") on Windows: A1 certificates installed
// there and A3 tokens or smart cards, whose keys never leave them. Elsewhere the store is
// empty.
#include "Certificate.h"

#include <QList>

#include <memory>

namespace tavo::signature {

struct StoreCertificate {
    QByteArray der;
    CertificateInfo info;
};

// Those with a private key and a signing use, in the store's order.
QList<StoreCertificate> storeCertificates();
// Signs with the store's key (CryptoAPI/CNG; a token asks its PIN itself). Throws
// SignatureError(Failed).
std::unique_ptr<Signer> storeSigner(const StoreCertificate &certificate);

} // namespace tavo::signature
