#pragma once
// What a signer's certificate says (holder, ICP-Brasil numbers, issuer, validity, use),
// the private key's side of a signature, and an A1 certificate read from its file.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace tavo::signature {

struct CertificateInfo {
    QString subjectName;     // the subject's common name as it stands
    QString holderName;      // without the ":<CNPJ or CPF>" ICP-Brasil appends to it
    QString issuerName;      // the issuer's common name
    // Digits from the subjectAltName otherName fields; empty where the certificate has none.
    QString cnpj;            // 2.16.76.1.3.3: the company (e-CNPJ)
    QString cpf;             // 2.16.76.1.3.1: the person (e-CPF), after the birth date
    QString responsibleCpf;  // 2.16.76.1.3.4: the person responsible for the company
    QDateTime notBefore;     // UTC
    QDateTime notAfter;
    bool signingUse = false; // digital signature or non-repudiation (or no key usage at all)

    bool hasHolderNumber() const { return !cnpj.isEmpty() || !cpf.isEmpty() || !responsibleCpf.isEmpty(); }
    // The number the certificate is of: the CNPJ, else the CPF (digits).
    QString holderNumber() const;
    // Whether the number (digits, or formatted) is one the certificate carries.
    bool carries(const QString &number) const;
};

// Throws SignatureError(Failed) for bytes that are no X.509 certificate.
CertificateInfo describeCertificate(const QByteArray &der);

// The private key's side of a signature: a key read from a file, or one in a store.
class Signer {
public:
    virtual ~Signer();
    virtual QByteArray certificate() const = 0;       // DER
    virtual QList<QByteArray> chain() const = 0;      // DER: the issuers that came with it
    // Signs a SHA-256 digest: RSA PKCS#1 v1.5, or ECDSA as a DER ECDSA-Sig-Value.
    virtual QByteArray signDigest(const QByteArray &sha256) = 0;
};

// An A1 certificate: a PKCS#12 file (.pfx, .p12) with its private key.
class Pkcs12File : public Signer {
public:
    // Whether the file opens without a password. Throws NotPkcs12.
    static bool needsPassword(const QByteArray &file);
    // Opens the file; the password's bytes are wiped here, whatever happens. Throws
    // NotPkcs12, WrongPassword, NoPrivateKey.
    Pkcs12File(const QByteArray &file, QByteArray &password);
    ~Pkcs12File() override;

    QByteArray certificate() const override { return m_certificate; }
    QList<QByteArray> chain() const override { return m_chain; }
    QByteArray signDigest(const QByteArray &sha256) override;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
    QByteArray m_certificate;
    QList<QByteArray> m_chain;
};

// Overwrites the bytes (a password) and empties the array.
void wipe(QByteArray &bytes);

// The texts of the program for a CNPJ (11.222.333/0001-81) or a CPF (123.456.789-09);
// anything else as it is.
QString formatNumber(const QString &digits);

} // namespace tavo::signature
