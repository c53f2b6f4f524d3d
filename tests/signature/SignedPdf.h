#pragma once
// Reads a signed PDF the way a verifier does: the last signature dictionary's /ByteRange
// and /Contents, and checks the CMS over those bytes with OpenSSL against a trusted root.
#include <QByteArray>
#include <QList>
#include <QString>

namespace testcerts {

struct SignedPdf {
    QList<qint64> byteRange;
    QByteArray signedBytes;   // the ranges, joined
    QByteArray cms;           // /Contents, its padding cut
    QByteArray dictionary;    // the signature dictionary's text
    bool read(const QByteArray &pdf, QString *why);
};

// CMS_verify over the detached content, the chain ending at the root; empty when it holds.
QString verifyCms(const QByteArray &cms, const QByteArray &content, const QByteArray &rootDer);
// The short names of the signed attributes, e.g. "contentType messageDigest signingCertificateV2".
QStringList signedAttributeNames(const QByteArray &cms);

} // namespace testcerts
