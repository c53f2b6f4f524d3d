#pragma once
// The CMS SignedData of a PAdES signature (ETSI.CAdES.detached): SHA-256, the signed
// attributes content-type, message-digest and ESS signing-certificate-v2 and no
// signing-time (the PDF holds the time), the signer's certificate and its chain.
#include <QByteArray>

namespace tavo::signature {

class Signer;

// DER of the detached SignedData over content whose SHA-256 is given. The signature value
// comes from the signer, so a key that never leaves a store signs the same way as a file's.
// Throws SignatureError(Failed).
QByteArray buildCadesSignature(Signer &signer, const QByteArray &contentSha256);

QByteArray sha256(const QByteArray &data);

} // namespace tavo::signature
