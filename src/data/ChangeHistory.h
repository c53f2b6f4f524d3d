#pragma once
// The session's record of stored changes, for undo and redo: each step holds the rows and
// fields one command changed, with their values before and after. Kept in memory only.
#include "RecordSet.h"

#include <QList>
#include <QString>
#include <QVector>

#include <functional>

namespace tavo {

class ChangeHistory {
public:
    struct Change {
        qint32 row;    // bookmark of the row
        qint16 field;  // index among the declared fields
        qint8 set;     // index among the watched record sets
        QVariant before;
        QVariant after;
    };
    struct Step {
        QString name;
        bool counted = false;  // the description gives the number of items
        bool written = false;  // its command wrote the files, whatever it changed
        QVector<Change> changes;
        qint64 bytes = 0;
        // Rows changed in the first watched set that has any.
        int Items() const;
        // "copiar marca (4 itens)", "Valor Unitário do item 2/5".
        QString Description() const;
        bool Touches(int set) const;
    };

    // Every post that changes a row of `sets` is recorded; the sets keep nothing else of ours.
    explicit ChangeHistory(const QList<RecordSet *> &sets);
    ~ChangeHistory();
    ChangeHistory(const ChangeHistory &) = delete;
    ChangeHistory &operator=(const ChangeHistory &) = delete;

    // Names the step of a post made outside any open step (a typed cell).
    std::function<QString(const RecordSet &, const QVector<StoredChange> &)> nameOfPost;

    // Until the matching End, every change joins one step; the outermost Begin names it.
    void Begin(const QString &name, bool counted = false, bool written = false);
    void End();
    // Ends the open step and forgets it: what it recorded was rolled back.
    void Discard();

    bool CanUndo() const { return !m_undo.isEmpty(); }
    bool CanRedo() const { return !m_redo.isEmpty(); }
    const Step &NextUndo() const { return m_undo.last(); }
    const Step &NextRedo() const { return m_redo.last(); }
    int UndoCount() const { return int(m_undo.size()); }

    // Puts the step's values back (undo) or again (redo), each row edited and posted once,
    // recording nothing, and then runs `then`, recording nothing either. Writes nothing.
    // Every row is found before any is touched.
    void Apply(const Step &step, bool redo, const std::function<void()> &then = {});
    // The step just applied goes over to the other list.
    void Applied(bool redo);
    void Clear();

    RecordSet *Set(int index) const { return m_sets.value(index); }
    // What the steps hold, in bytes (values shared with the rows counted in full).
    qint64 MemoryUsed() const;

    // The oldest steps go beyond this many, or beyond the memory budget while more than
    // kMinSteps remain; a step is always kept whole.
    static constexpr int kMaxSteps = 1000;
    static constexpr int kMinSteps = 100;
    static constexpr qint64 kMemoryBudget = qint64(256) << 20;

private:
    void record(int set, const RecordSet &rs, RecordSet::Bookmark row, const QVector<StoredChange> &changes);
    void push(Step step);

    QList<RecordSet *> m_sets;
    QList<Step> m_undo;
    QList<Step> m_redo;
    Step m_open;
    int m_depth = 0;
    bool m_applying = false;
};

} // namespace tavo
