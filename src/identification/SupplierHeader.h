#pragma once
// The supplier header: the one-row record set the supplier edits, filled from
// the first commercial item and copied back into it on every post.
#include "data/Proposal.h"

#include <QString>

namespace tavo {

class SupplierHeader {
public:
    explicit SupplierHeader(Proposal &proposal);

    // Builds the header from the first commercial item and posts it, which copies it
    // back and so writes the proposal files once. Nothing when there is no item.
    void CarregaCabecalho();
    // Copies the header into the first commercial item and posts it; the current item
    // is kept. Empty values stay empty: no day zero, no 0 days in the body's file.
    void ReplicaDados();
    // Runs after every post of the header.
    void QCabecalhoAfterPost(RecordSet &) { ReplicaDados(); }

    // Whether the loaded file already identifies the supplier, so that the
    // identification is locked: a number that is not empty once cleaned.
    static bool FileIdentifiesSupplier(const QString &cnpjCpfDoArquivo);
    // The radio group stays open for a stored person type it cannot show.
    static bool SupplierTypeLockable(const QString &tipoDoArquivo);

    static bool IsNaturalPerson(const QString &tipo) { return tipo == QLatin1String("F"); }
    static QString MaskFor(const QString &tipo);
    static QString NumberCaption(const QString &tipo);     // "CPF" / "CNPJ"
    static QString RegistrationCaption(const QString &tipo);  // "RG" / "Inscrição Estadual"

    // Whether the file's number passes the check the window runs on it, so that
    // locking it can never leave the supplier with a number that cannot be saved.
    static bool NumberPasses(const QString &tipoDoArquivo, const QString &numero);

    enum class NumberCheck { Valid, Empty, InvalidCnpj, InvalidCpf };
    // The exit check, by the type the mask and captions show: "F" by CPF, any other
    // type (none chosen included, the window's "J") by CNPJ. A bad character in a
    // weighted place raises the conversion error.
    static NumberCheck CheckNumber(const QString &tipo, const QString &numero);

    // --- the rules behind the header's controls (the window only applies them)

    // Which identification controls a loaded file locks, decided once at start-up. Nothing
    // locks while the formatted number is blank, nor for a file that names a type but no
    // number, nor for a number that fails its check: locked, it could never be put right.
    struct Lock {
        bool supplierType = false;    // the radio group
        bool identification = false;  // number, state registration and name
    };
    static Lock IdentificationLock(const QString &formattedNumber, const QString &numberInFile,
                                   const QString &typeInFile);

    struct Captions {
        QString number;        // above the number
        QString registration;  // above the state registration
    };
    // Gives the header's number the mask of its person type; the captions that go with it.
    Captions ApplyPersonType();

    // The exit check of the header's number, by its person type.
    NumberCheck CheckNumber() const;
    // After the exit check: a pending edit is posted (copied back, files written) and
    // editing goes on, so later changes stay pending until the next post.
    void PostAndEdit();

    // Closing: whether the header holds a change not yet posted, and the message for its
    // number when that fails its check ("CNPJ Inválido!"), empty when it passes or is blank.
    bool HasPendingChange() const;
    QString PendingNumberProblem() const;

    // Key filters of the number and of the state registration: whether a typed character is kept.
    static bool KeepsNumberKey(const QString &type, QChar key);
    static bool KeepsDigitKey(QChar key);

private:
    QString field(const char *name) const;

    Proposal &m_proposal;
};

} // namespace tavo
