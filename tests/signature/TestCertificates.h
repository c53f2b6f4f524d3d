#pragma once
// A certification chain made here, at test time, with OpenSSL: a root "AC Raiz Teste" and
// leaves shaped like ICP-Brasil's. None of it is a real certificate.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace testcerts {

struct Leaf {
    QString commonName = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
    // subjectAltName as OpenSSL's configuration writes it; empty for none.
    QString altNames;
    QString keyUsage = QStringLiteral("critical,digitalSignature,nonRepudiation,keyEncipherment");
    QDateTime notBefore = QDateTime::currentDateTimeUtc().addDays(-30);
    QDateTime notAfter = QDateTime::currentDateTimeUtc().addYears(1);
    bool ecKey = false;
};

// The otherName fields of an e-CNPJ: the responsible person (birth date, CPF), the CNPJ.
QString eCnpjAltNames(const QString &cnpj, const QString &responsibleCpf = QStringLiteral("52998224725"));
// Those of an e-CPF: birth date, then the CPF, then more numbers.
QString eCpfAltNames(const QString &cpf);

class Chain {
public:
    Chain();
    ~Chain();
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;

    QByteArray rootPem() const;
    QByteArray rootDer() const;
    // The leaf with its key and the root, as a PKCS#12 file; a null password makes one
    // without. `legacy`: the RC2 and 3DES ciphers older tools use.
    QByteArray pkcs12(const Leaf &leaf, const char *password, bool withKey = true, bool legacy = false) const;

private:
    struct Impl;
    Impl *d;
};

} // namespace testcerts
