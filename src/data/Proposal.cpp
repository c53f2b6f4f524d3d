/*
 * Holds a proposal's record sets and keeps them in step with the files of one folder. QComercial
 * stands behind two files, Cotacao and Comercial, and QTecnica behind one. A post in QComercial
 * saves the files at once unless writes are held; ChangeThenWriteOnce holds them around a group of
 * changes, saves once and reloads from disk if something fails. Names whose load failed are kept
 * in m_failed, and saving passes them over.
 */
#include "Proposal.h"

#include "FolderNames.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tavo {

namespace {

FieldDef I(const char *name) { return {QString::fromLatin1(name), FieldType::Integer}; }
FieldDef F(const char *name, const char *format = "") { return {QString::fromLatin1(name), FieldType::Float, 0, false, QString::fromLatin1(format)}; }
FieldDef S(const char *name, int width) { return {QString::fromLatin1(name), FieldType::String, width}; }
FieldDef D(const char *name) { return {QString::fromLatin1(name), FieldType::Date}; }
FieldDef B(const char *name) { return {QString::fromLatin1(name), FieldType::Boolean}; }

// Land lines have 10 digits, mobile numbers 11 (since 2016): both forms are shown.
const char *const kTelefoneMask = "(99) 9999-9999;0|(99) 99999-9999;0";

// The file is rewritten aside and renamed over its name, so a second name for the
// same data keeps the previous content at no cost; a copy where links are refused.
void keepBackup(const QString &path, const QString &backup)
{
#ifdef Q_OS_WIN
    if (CreateHardLinkW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(backup).utf16()),
                        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), nullptr))
        return;
#else
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0)
        return;
#endif
    // Neither a link nor QFile::copy replaces an existing target, so the caller removes an old
    // backup first. The result of the copy is not looked at.
    QFile::copy(path, backup);
}

} // namespace

// Built anew on each call, so ReloadFiles can make a second set with the same layout. VALORITEM is
// calculated: QComercialCalcFields fills it.
QList<FieldDef> ComercialFields()
{
    FieldDef tel = S("TELEFONE", 20);
    tel.editMask = QString::fromLatin1(kTelefoneMask);
    FieldDef valorItem = F("VALORITEM", ",0.00");
    valorItem.calculated = true;
    return {I("FORNECEDOR"), I("ENTIDADE"), S("NOMEENTIDADE", 100), I("EXERCICIO"), I("TIPOLICITACAO"),
            S("LICITACAO", 10), S("FORMAAPURACAO", 1), S("DESCTIPOLICITACAO", 100), I("LOTE"), I("ORDEM"),
            S("DESCITEM", 2000), S("UNIDADE", 6), F("QUANTIDADE", ",0.00"), F("VALORMAXIMO", "#,####0.0000"),
            F("VALORPROPOSTA", "#,####0.0000"), S("OBSPROPOSTA", 200), I("NUMEROLICITACAO"), valorItem,
            S("TIPOPESSOA", 1), S("NOME_FORNECEDOR", 80), S("NOME_CONTATO", 60), S("CNPJ_CPF", 20),
            S("ENDERECO", 500), S("INSC_ESTADUAL", 20), S("FORMAPAGTO", 1000), I("VALIDADE"), I("PRAZOENTREGA"),
            tel, I("VALIDADEPROPOSTA"), D("DATAPROPOSTA"), I("TIPO"), S("DESCLOTE", 2000), B("VALIDAMARCAESP")};
}

QList<FieldDef> TecnicaFields()
{
    return {I("FORNECEDOR"), I("ENTIDADE"), I("EXERCICIO"), I("TIPOLICITACAO"), S("LICITACAO", 10),
            S("FORMAAPURACAO", 1), S("DESCTIPOLICITACAO", 100), I("LOTE"), I("ORDEM"), S("DESCITEM", 2000),
            I("GRUPO"), S("DESCGRUPO", 100), I("ITEMTECNICA"), S("DESCITEMTECNICA", 200), I("PONTUACAO"),
            S("DESCPONTUACAO", 200), I("PONTOS"), S("MARCADA", 1), S("NOMEENTIDADE", 100),
            S("NUMEROLICITACAO", 10), S("CNPJ_CPF", 20), S("TIPOPESSOA", 1), S("NOME_FORNECEDOR", 80),
            S("NOME_CONTATO", 60)};
}

QList<FieldDef> CabecalhoFields()
{
    FieldDef tel = S("TELEFONE", 20);
    tel.editMask = QString::fromLatin1(kTelefoneMask);
    return {S("TIPOPESSOA", 1), S("NOME_FORNECEDOR", 80), S("NOME_CONTATO", 60), S("CNPJ_CPF", 20),
            S("ENDERECO", 500), S("INSC_ESTADUAL", 20), tel, I("VALIDADEPROPOSTA"), D("DATAPROPOSTA"),
            S("NOMEENTIDADE", 100)};
}

QList<FieldDef> AuxFields() { return {I("LOTE"), I("QTDE"), I("QTDE_INVALIDO")}; }

Proposal::Proposal(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
    QComercial = new RecordSet(QStringLiteral("QComercial"), ComercialFields(), this);
    QTecnica = new RecordSet(QStringLiteral("QTecnica"), TecnicaFields(), this);
    QCabecalho = new RecordSet(QStringLiteral("QCabecalho"), CabecalhoFields(), this);
    qAux = new RecordSet(QStringLiteral("qAux"), AuxFields(), this);
    QComercial->SetIndexFieldNames(QStringLiteral("lote;ordem"));
    QTecnica->SetIndexFieldNames(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"));
    qAux->SetIndexFieldNames(QStringLiteral("lote"));

    // Looked up once for use in QComercialCalcFields. The pointers rely on QComercial keeping its
    // field objects, also when ReloadFiles hands it new data.
    m_quantidade = QComercial->FieldByName(QStringLiteral("QUANTIDADE"));
    m_valorProposta = QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"));
    m_valorItem = QComercial->FieldByName(QStringLiteral("VALORITEM"));
    QComercial->OnCalcFields = [this](RecordSet &s) { QComercialCalcFields(s); };
    QComercial->BeforeInsert = [this](RecordSet &s) { QComercialBeforeInsert(s); };
    QComercial->BeforeDelete = [this](RecordSet &s) { QComercialBeforeDelete(s); };
    QComercial->AfterPost = [this](RecordSet &s) { QComercialAfterPost(s); };

    // SalvarArquivo writes through this member, so another function put here replaces the way each
    // file is written.
    writeFile = [](const RecordSet &set, const QString &path) { set.SaveToFile(path); };
}

// Worked out on each call, so a file that appears under another Unicode form of its name is found
// the next time.
QString Proposal::PathOf(const QString &name) const { return QDir(m_folder).filePath(NameOnDisk(m_folder, name)); }

bool Proposal::Exists(const QString &name) const { return QFileInfo::exists(PathOf(name)); }

// A failed load marks the name, since the set does not hold that file's content and saving it
// would overwrite the file with something else. A later load that succeeds lifts the mark.
void Proposal::LoadFile(RecordSet &target, const QString &name)
{
    try {
        target.LoadFromFile(PathOf(name));
        m_failed.remove(name);
    } catch (...) {
        m_failed.insert(name);
        throw;
    }
}

// Writes the sets to those files that already exist and creates no missing one. An exception from
// writeFile ends the loop: earlier files are already new, later ones still old, and neither the
// count nor the signal follows.
void Proposal::SalvarArquivo()
{
    struct Target {
        const QString &name;
        RecordSet *set;
    };
    const Target targets[] = {{files::Cotacao, QComercial}, {files::Comercial, QComercial}, {files::Tecnica, QTecnica}};
    // Cleared only when every file is written: a failure leaves it set.
    m_unwritten = true;
    // This save covers whatever a held post asked for. If it fails, m_unwritten is what still
    // tells of it.
    m_writeOwed = false;
    for (const Target &t : targets) {
        if (!Exists(t.name) || m_failed.contains(t.name))
            continue;
        const QString path = PathOf(t.name);
        const QString backup = PathOf(files::backupName(t.name));
        // A backup left by an earlier failure is replaced; a failed copy is ignored.
        QFile::remove(backup);
        keepBackup(path, backup);
        writeFile(*t.set, path);
        // Reached only when the write returned; after an exception the previous content stays
        // under the backup name.
        QFile::remove(backup);
    }
    m_unwritten = false;
    ++m_writeCount;
    emit FilesWritten();
}

// Runs change() with writes held, so ten posts in it lead to one save instead of ten. The save
// also runs when change() posts nothing. On failure the caller gets the original exception, or
// EReloadError when going back to the files failed as well.
void Proposal::ChangeThenWriteOnce(const std::function<void()> &change)
{
    RecordSet &com = *QComercial;
    const RecordSet::Bookmark where = com.Active() ? com.GetBookmark() : 0;
    {
        const ControlsDisabled off(com);
        try {
            {
                // The inner block ends the hold before SalvarArquivo runs, also when change()
                // throws.
                const WritesHeld held(*this);
                change();
            }
            SalvarArquivo();
        } catch (...) {
            // A row still being edited is dropped first, so that the reload does not meet a
            // half-made change.
            if (com.State() == DataSetState::Edit || com.State() == DataSetState::Insert)
                com.Cancel();
            try {
                ReloadFiles();
            } catch (const Exception &e) {
                throw EReloadError(e.Message());
            }
            throw;
        }
    }
    // The bookmark is 0 when the set was not active, and its row may be gone after the change. A
    // failure leaves by the throw above without moving back.
    if (where && com.BookmarkValid(where))
        com.GotoBookmark(where);
}

void Proposal::RemoveLeftovers()
{
    // A file found under another form of its name was written aside under that form.
    QStringList names;
    for (const QString &name : {files::Cotacao, files::Comercial, files::Tecnica})
        names << NameOnDisk(m_folder, name);
    RemoveWriteAsideLeftovers(m_folder, names);
}

// Names the files SalvarArquivo leaves alone because their load failed. A missing file is not
// listed, as there is nothing on disk to be out of date.
QStringList Proposal::FilesNotWritten() const
{
    QStringList out;
    for (const QString &name : {files::Cotacao, files::Comercial, files::Tecnica})
        if (m_failed.contains(name) && Exists(name))
            out << name;
    return out;
}

// Replaces the data in memory with what the files hold, in the order of the targets: when both
// Cotacao and Comercial exist, QComercial ends with the content of Comercial. If a later file
// fails, sets taken over before it keep their new data and m_unwritten stays as it was.
void Proposal::ReloadFiles()
{
    struct Target {
        const QString &name;
        RecordSet *set;
    };
    const Target targets[] = {{files::Cotacao, QComercial}, {files::Comercial, QComercial}, {files::Tecnica, QTecnica}};
    for (const Target &t : targets) {
        if (!Exists(t.name))
            continue;
        if (!t.set->Active())
            throw EDatabaseError(QStringLiteral("%1: o arquivo %2 não foi carregado na abertura").arg(t.set->Name(), t.name));
        // Loaded into a separate set first, so a file that can't be read leaves the data of the
        // real set untouched.
        RecordSet fresh(t.set->Name(), t.set == QComercial ? ComercialFields() : TecnicaFields());
        try {
            fresh.LoadFromFile(PathOf(t.name));
        } catch (...) {
            m_failed.insert(t.name);
            throw;
        }
        m_failed.remove(t.name);
        t.set->TakeData(fresh);
    }
    // The record sets hold what the files hold again.
    m_unwritten = false;
}

// Quantity times proposed price, so 10 at 2.5 gives 25; the product is not rounded here.
void Proposal::QComercialCalcFields(RecordSet &)
{
    m_valorItem->SetAsFloat(m_quantidade->AsFloat() * m_valorProposta->AsFloat());
}

// The items are those of the loaded file: Abort() stops an insert here and a deletion below.
void Proposal::QComercialBeforeInsert(RecordSet &) { Abort(); }

void Proposal::QComercialBeforeDelete(RecordSet &) { Abort(); }

// The row is already posted when this runs, so a failed save reaches the poster as an exception
// while the new values stay in memory. Under a hold the post is only noted, and the save is left
// to whoever holds the writes.
void Proposal::QComercialAfterPost(RecordSet &)
{
    if (!m_writesHeld)
        SalvarArquivo();
    else
        m_writeOwed = true;
}

} // namespace tavo
