/*
 * Carries the supplier's data between the header record and the first commercial item, and derives
 * masks, captions, number checks and locks from the person type and number. CarregaCabecalho
 * rebuilds the header from the first item; ReplicaDados writes the header back to it. The
 * remaining methods either read the header's current fields or judge values handed in by the
 * caller, such as those found in the file.
 */
#include "SupplierHeader.h"

#include "CpfCnpj.h"

#include "data/Exceptions.h"

namespace tavo {

namespace {

// Fields shared by the header and the first item, in the order the header takes them.
const char *const kLoadOrder[] = {"TIPOPESSOA", "NOME_FORNECEDOR", "NOME_CONTATO", "CNPJ_CPF", "ENDERECO",
                                  "INSC_ESTADUAL", "TELEFONE", "VALIDADEPROPOSTA", "DATAPROPOSTA", "NOMEENTIDADE"};
// ...and the order in which they are written back.
const char *const kCopyOrder[] = {"DATAPROPOSTA", "VALIDADEPROPOSTA", "TIPOPESSOA", "NOME_FORNECEDOR", "NOME_CONTATO",
                                  "CNPJ_CPF", "ENDERECO", "INSC_ESTADUAL", "TELEFONE", "NOMEENTIDADE"};

// Both sets must have a field of this name; the value is passed on as it is, not as display text.
void copyField(const RecordSet &from, RecordSet &to, const char *name)
{
    const QString n = QString::fromLatin1(name);
    to.FieldByName(n)->SetValue(from.FieldByName(n)->Value());
}

} // namespace

SupplierHeader::SupplierHeader(Proposal &proposal) : m_proposal(proposal)
{
    // The handler captures this object, which must therefore stay alive and in place for as long
    // as the header can be posted.
    m_proposal.QCabecalho->AfterPost = [this](RecordSet &s) { QCabecalhoAfterPost(s); };
}

void SupplierHeader::CarregaCabecalho()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &cab = *m_proposal.QCabecalho;
    if (com.IsEmpty())
        return;
    // An open header is closed first, so that a reload starts from a new set and holds one record,
    // not a second beside the old.
    if (cab.Active())
        cab.Close();
    cab.CreateDataSet();
    com.First();
    cab.Append();
    for (const char *name : kLoadOrder)
        copyField(com, cab, name);
    cab.Post();
}

void SupplierHeader::ReplicaDados()
{
    RecordSet &com = *m_proposal.QComercial;
    RecordSet &cab = *m_proposal.QCabecalho;
    if (!com.Active() || com.IsEmpty())
        return;
    // The copy goes to the first record, so the current position is remembered here and restored
    // after the post.
    const RecordSet::Bookmark bm = com.GetBookmark();
    com.First();
    com.Edit();
    for (const char *name : kCopyOrder)
        copyField(cab, com, name);
    com.Post();
    com.GotoBookmark(bm);
    com.FreeBookmark(bm);
}

// Judged after cleaning: a text of mask signs alone, such as "../-", identifies nobody.
bool SupplierHeader::FileIdentifiesSupplier(const QString &cnpjCpfDoArquivo)
{
    return !RetiraMascara(cnpjCpfDoArquivo).isEmpty();
}

bool SupplierHeader::SupplierTypeLockable(const QString &tipoDoArquivo)
{
    return tipoDoArquivo == QLatin1String("F") || tipoDoArquivo == QLatin1String("J");
}

// An empty number does not pass, because CheckNumber answers Empty and not Valid. The error thrown
// for an unusable character becomes false, so callers need no handler of their own.
bool SupplierHeader::NumberPasses(const QString &tipoDoArquivo, const QString &numero)
{
    try {
        return CheckNumber(tipoDoArquivo, numero) == NumberCheck::Valid;
    } catch (const Exception &) {
        return false;  // a character the check cannot weigh
    }
}

QString SupplierHeader::MaskFor(const QString &tipo)
{
    return QString::fromLatin1(IsNaturalPerson(tipo) ? kCpfMask : kCnpjMask);
}

QString SupplierHeader::NumberCaption(const QString &tipo)
{
    return IsNaturalPerson(tipo) ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
}

QString SupplierHeader::RegistrationCaption(const QString &tipo)
{
    return IsNaturalPerson(tipo) ? QStringLiteral("RG") : QStringLiteral("Inscrição Estadual");
}

// Lets the conversion error through, for instance for a letter among the first nine places of an
// 11-character CPF. Only a text with no characters gives Empty; one of blanks or mask signs goes
// on to the check and is invalid by its length.
SupplierHeader::NumberCheck SupplierHeader::CheckNumber(const QString &tipo, const QString &numero)
{
    if (numero.isEmpty())
        return NumberCheck::Empty;
    // Checked as it is shown: a CPF for "F", a CNPJ for "J" and for no type chosen.
    if (!IsNaturalPerson(tipo))
        return ValidaCNPJ(numero) ? NumberCheck::Valid : NumberCheck::InvalidCnpj;
    return ValidaCPF(numero) ? NumberCheck::Valid : NumberCheck::InvalidCpf;
}

QString SupplierHeader::field(const char *name) const
{
    return m_proposal.QCabecalho->FieldByName(QString::fromLatin1(name))->AsString();
}

// The lock rests on the number and type in the file, not on what is being typed: a number that is
// missing or fails its check must stay correctable. With a valid CNPJ but no type in the file, the
// identification is locked and the type stays open.
SupplierHeader::Lock SupplierHeader::IdentificationLock(const QString &formattedNumber, const QString &numberInFile,
                                                        const QString &typeInFile)
{
    Lock lock;
    if (formattedNumber.trimmed().isEmpty() || !FileIdentifiesSupplier(numberInFile)
        || !NumberPasses(typeInFile, numberInFile))
        return lock;
    lock.supplierType = SupplierTypeLockable(typeInFile);
    lock.identification = true;
    return lock;
}

// Mask and captions come from the same reading of the type, so they agree; call it again after the
// type changes.
SupplierHeader::Captions SupplierHeader::ApplyPersonType()
{
    const QString tipo = field("TIPOPESSOA");
    m_proposal.QCabecalho->FieldByName(QStringLiteral("CNPJ_CPF"))->SetEditMask(MaskFor(tipo));
    return {NumberCaption(tipo), RegistrationCaption(tipo)};
}

SupplierHeader::NumberCheck SupplierHeader::CheckNumber() const
{
    return CheckNumber(field("TIPOPESSOA"), field("CNPJ_CPF"));
}

// Stores what was typed and reopens the record at once, so that typing can go on. In any other
// state nothing happens, and no edit is started.
void SupplierHeader::PostAndEdit()
{
    RecordSet &cab = *m_proposal.QCabecalho;
    if (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert) {
        cab.Post();
        cab.Edit();
    }
}

bool SupplierHeader::HasPendingChange() const
{
    const RecordSet &cab = *m_proposal.QCabecalho;
    // An open edit is not enough, since PostAndEdit leaves the record in that state with nothing
    // typed.
    return cab.Active() && (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert) && cab.Modified();
}

// An empty number is no problem here. An unusable character yields the message too, as
// NumberPasses turns the error into false.
QString SupplierHeader::PendingNumberProblem() const
{
    const QString tipo = field("TIPOPESSOA");
    const QString numero = field("CNPJ_CPF");
    if (numero.isEmpty() || NumberPasses(tipo, numero))
        return QString();
    return NumberCaption(tipo) + QStringLiteral(" Inválido!");
}

// Judges the key alone, not its place in the number. The limit of 128 keeps out letters such as
// "Ç", which have no value in a CNPJ.
bool SupplierHeader::KeepsNumberKey(const QString &type, QChar key)
{
    if (key == QChar(8))
        return true;
    // A CNPJ takes letters in its first twelve places; the mask puts them in capitals
    // and keeps them out of the check-digit places. Every type but "F" is a CNPJ.
    if (!IsNaturalPerson(type) && key.isLetter() && key.unicode() < 128)
        return true;
    return KeepsDigitKey(key);
}

bool SupplierHeader::KeepsDigitKey(QChar key)
{
    return key == QChar(8) || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

} // namespace tavo
