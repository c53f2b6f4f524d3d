#pragma once
#include <QString>
#include <QByteArray>
#include <exception>

namespace tavo {

// Base of every failure the program raises; the message is what the user sees.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The silent abort: unwinds the current action, never shown.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// A text that does not convert to the number asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Misuse of a record set, a bad packet, a field that does not bind.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Why a file could not be read or written, where the system tells: what the user can mend.
// ReadOnlyDisk: the whole disk or mount (a locked pen drive), which no file attribute mends.
enum class FileProblem { Other, InUse, ReadOnly, DiskFull, NoPermission, ReadOnlyDisk };

// Loading the files again, after a change of many items failed, failed too. The message
// is the reload's; `Failure()` is what failed first.
class EReloadError : public EDatabaseError {
public:
    EReloadError(QString message, QString failure = QString())
        : EDatabaseError(std::move(message)), m_failure(std::move(failure)) {}
    const QString &Failure() const { return m_failure; }

private:
    QString m_failure;
};

// A file that cannot be read, written, copied or replaced.
class EFileError : public Exception {
public:
    explicit EFileError(QString message, FileProblem problem = FileProblem::Other)
        : Exception(std::move(message)), m_problem(problem) {}
    FileProblem Problem() const { return m_problem; }

private:
    FileProblem m_problem;
};

// The program's own failure: a Portuguese prefix in front of the platform's message. Declared
// here, below every subsystem that throws it; the program's unit UExceptions names it.
class ETavoException : public Exception {
public:
    explicit ETavoException(const QString &AMsg) : Exception(AMsg) {}
    static ETavoException Create(const QString &AMsg) { return ETavoException(AMsg); }
};

} // namespace tavo
