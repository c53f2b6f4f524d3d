#pragma once
// The proposal: its four record sets and the proposal files in one folder.
#include "ChangeHistory.h"
#include "RecordSet.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavo {

namespace files {
inline const QString Cotacao = QStringLiteral(u"Cotação.xml");
inline const QString Comercial = QStringLiteral("Comercial.xml");
inline const QString Tecnica = QStringLiteral("Tecnica.xml");
inline QString backupName(const QString &name) { return QStringLiteral("bkp") + name; }
} // namespace files

QList<FieldDef> ComercialFields();
QList<FieldDef> TecnicaFields();
QList<FieldDef> CabecalhoFields();
QList<FieldDef> AuxFields();

class Proposal : public QObject {
    Q_OBJECT
public:
    explicit Proposal(const QString &folder, QObject *parent = nullptr);
    ~Proposal() override;

    const QString &Folder() const { return m_folder; }
    QString PathOf(const QString &name) const;
    bool Exists(const QString &name) const;
    // Whether the proposal holds the file: it is in the folder, or it was loaded or written and is
    // in memory, so that the next write puts it back where it was.
    bool Holds(const QString &name) const { return Exists(name) || m_held.contains(name); }

    RecordSet *QComercial;
    RecordSet *QTecnica;
    RecordSet *QCabecalho;
    RecordSet *qAux;

    // Loads a proposal file into its record set. A file that fails to load is
    // remembered and never written afterwards, so that its content is not lost.
    void LoadFile(RecordSet &target, const QString &name);
    bool LoadFailed(const QString &name) const { return m_failed.contains(name); }
    // Existing proposal files that writes leave alone because they could not be read.
    QStringList FilesNotWritten() const;
    // A file the supplier chose to leave out (one of another procurement): from now on
    // never written nor loaded again, whatever its record set holds.
    void SetAside(const QString &name) { m_setAside.insert(name); }
    bool IsSetAside(const QString &name) const { return m_setAside.contains(name); }

    // Writes every proposal file it holds from its record set, each guarded by a backup copy
    // that is removed once the file is rewritten; one removed since is written again. The first
    // failure ends the write.
    void SalvarArquivo();
    int WriteCount() const { return m_writeCount; }
    // Writes begun, whether they succeeded or not.
    int WriteAttempts() const { return m_writeAttempts; }
    // While held (WritesHeld), a post of a commercial item writes nothing: a caller
    // that changes many items writes the files once itself.
    // A post made while the writes were held, and no write tried since: the files lag behind.
    bool WriteOwed() const { return m_writeOwed; }
    // Runs `change` (posts of many items) with the writes held, then writes every file once.
    // The commercial set's views are told once, at the end, and its cursor goes back to the
    // item it was on. All or nothing: when the change or the write fails, a pending edit is
    // cancelled and the record sets are loaded again from the files, which are as they were,
    // and the failure goes on; a reload that fails too is thrown instead, as EReloadError.
    // The change is one step of the history, named `stepName` with its number of items.
    void ChangeThenWriteOnce(const std::function<void()> &change,
                             const QString &stepName = QStringLiteral("alteração de itens"));
    // The last write failed: the files do not hold every stored change.
    bool HasUnwrittenChanges() const { return m_unwritten; }
    // The record sets no longer hold what the files hold and cannot be loaded again:
    // every later write fails with `why` rather than write that onto the files.
    void StopWrites(const QString &why) { m_writesStopped = why; }
    bool WritesStopped() const { return !m_writesStopped.isEmpty(); }

    // The stored changes of the session: commercial items and technical marks, watched as
    // the history's sets of these numbers.
    static constexpr int kCommercialSet = 0;
    static constexpr int kTechnicalSet = 1;
    ChangeHistory &History() { return *m_history; }
    const ChangeHistory &History() const { return *m_history; }
    // Undoes the last step (redo: does again the last one undone), written as its command
    // wrote it: a step that changed commercial items writes every file once, all or nothing,
    // as ChangeThenWriteOnce, as does a step its command wrote; marks alone stay in memory
    // until the next write. `alsoChange` runs once the values are back, before the write.
    // False with nothing to undo.
    bool UndoStep(bool redo, const std::function<void(const ChangeHistory::Step &)> &alsoChange = {});

    // Removes what an interrupted save of ours left in the folder (never anything else).
    void RemoveLeftovers();

    // Loads the record sets again from the files. Each file is read into a fresh record
    // set first; the current data is replaced only when that load succeeded. Throws the
    // load's failure; the record sets then keep what they held. The history is cleared.
    void ReloadFiles();

    // Hooks of the commercial record set.
    void QComercialCalcFields(RecordSet &set);
    void QComercialBeforeInsert(RecordSet &set);
    void QComercialBeforeDelete(RecordSet &set);
    void QComercialAfterPost(RecordSet &set);

    // Seam for tests: how one file is rewritten (default: RecordSet::SaveToFile).
    std::function<void(const RecordSet &, const QString &path)> writeFile;

signals:
    void FilesWritten();

private:
    friend class WritesHeld;
    void reload();

    QString m_folder;
    std::unique_ptr<ChangeHistory> m_history;
    QSet<QString> m_failed;
    QSet<QString> m_held;  // loaded or written
    QSet<QString> m_setAside;
    int m_writeCount = 0;
    int m_writeAttempts = 0;
    bool m_unwritten = false;
    bool m_writesHeld = false;
    bool m_writeOwed = false;
    QString m_writesStopped;
    Field *m_quantidade = nullptr;
    Field *m_valorProposta = nullptr;
    Field *m_valorItem = nullptr;
};

// Holds the writes of the proposal files while this lives: a post of a commercial item
// only notes that a write is owed (WriteOwed). The hold before it comes back at the end.
class WritesHeld {
public:
    explicit WritesHeld(Proposal &proposal) : m_proposal(proposal), m_before(proposal.m_writesHeld)
    {
        m_proposal.m_writesHeld = true;
    }
    ~WritesHeld() { m_proposal.m_writesHeld = m_before; }
    WritesHeld(const WritesHeld &) = delete;
    WritesHeld &operator=(const WritesHeld &) = delete;

private:
    Proposal &m_proposal;
    bool m_before;
};

} // namespace tavo
