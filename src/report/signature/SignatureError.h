#pragma once
// Why a certificate cannot sign or a PDF cannot be signed; the message is the user's.
#include <QString>

#include <stdexcept>

namespace tavo::signature {

class SignatureError : public std::runtime_error {
public:
    enum class Kind {
        NotPkcs12,       // the file is no PKCS#12 (.pfx, .p12)
        WrongPassword,
        NoPrivateKey,
        NotSignable,     // a PDF this writer does not know how to update
        Failed,          // the key, the store or the library refused
    };
    SignatureError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}
    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace tavo::signature
