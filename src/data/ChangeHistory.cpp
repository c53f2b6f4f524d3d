/*
 * Records what posts change in the watched record sets and can put those values back. The
 * constructor hooks each set, record gathers the changes into a step, and push files the step for
 * undo. Apply only restores values; Applied must follow once the result is to stand, as it is what
 * moves the step to the other list. m_depth tells whether a group is open, and m_applying keeps
 * the posts made by Apply out of the history.
 */
#include "ChangeHistory.h"

#include <QSet>

namespace tavo {

namespace {

// An estimate for the memory budget. Only text is counted here, by its capacity at two bytes a
// character; the variant itself is already part of sizeof(Change).
qint64 bytesOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return qint64(v.toString().capacity()) * 2 + 24;
    return 0;
}

} // namespace

// Counts distinct rows in the lowest set index present: changes to rows 3, 3 and 5 of set 0 and
// row 1 of set 1 make 2 items.
int ChangeHistory::Step::Items() const
{
    if (changes.isEmpty())
        return 0;
    int set = changes.first().set;
    for (const Change &c : changes)
        set = qMin(set, int(c.set));
    QSet<qint32> rows;
    for (const Change &c : changes)
        if (c.set == set)
            rows.insert(c.row);
    return int(rows.size());
}

QString ChangeHistory::Step::Description() const
{
    if (!counted)
        return name;
    const int n = Items();
    return name + (n == 1 ? QStringLiteral(" (1 item)") : QStringLiteral(" (%1 itens)").arg(n));
}

bool ChangeHistory::Step::Touches(int set) const
{
    for (const Change &c : changes)
        if (c.set == set)
            return true;
    return false;
}

ChangeHistory::ChangeHistory(const QList<RecordSet *> &sets) : m_sets(sets)
{
    // The index is captured by value and becomes Change::set, so the order of the list gives the
    // recorded numbers their meaning. The handler also holds this object, which is why the
    // destructor removes it; the sets must still exist then.
    for (int i = 0; i < m_sets.size(); ++i)
        m_sets[i]->AfterRowChanged = [this, i](RecordSet &rs, RecordSet::Bookmark row, const QVector<StoredChange> &c) {
            record(i, rs, row, c);
        };
}

ChangeHistory::~ChangeHistory()
{
    for (RecordSet *s : std::as_const(m_sets))
        s->AfterRowChanged = nullptr;
}

void ChangeHistory::record(int set, const RecordSet &rs, RecordSet::Bookmark row, const QVector<StoredChange> &changes)
{
    if (m_applying)
        return;
    Step single;
    // Inside a group the changes only collect in m_open until End; outside one, each post becomes
    // a step of its own at once.
    Step &to = m_depth > 0 ? m_open : single;
    for (const StoredChange &c : changes) {
        to.changes.append({qint32(row), qint16(c.field), qint8(set), c.before, c.after});
        to.bytes += qint64(sizeof(Change)) + bytesOf(c.before) + bytesOf(c.after);
    }
    if (m_depth > 0)
        return;
    single.name = nameOfPost ? nameOfPost(rs, changes) : QStringLiteral("alteração");
    push(std::move(single));
}

void ChangeHistory::push(Step step)
{
    step.changes.squeeze();
    step.bytes += qint64(sizeof(Step)) + step.name.size() * 2;
    // Undone steps hold values from before this change, so they can no longer be redone over it.
    m_redo.clear();
    m_undo.append(std::move(step));
    qint64 used = MemoryUsed();
    // The 1001st step pushes out the oldest. The memory budget drops steps only while more than
    // 100 remain, so a few very large ones may stay above it.
    while (m_undo.size() > kMaxSteps || (used > kMemoryBudget && m_undo.size() > kMinSteps)) {
        used -= m_undo.first().bytes;
        m_undo.removeFirst();
    }
}

void ChangeHistory::Begin(const QString &name, bool counted, bool written)
{
    if (m_depth++ == 0) {
        m_open = Step();
        m_open.name = name;
        m_open.counted = counted;
        m_open.written = written;
    }
}

void ChangeHistory::End()
{
    // Only the outermost End files the step. An End with no group open does nothing, which lets a
    // caller's End still run after Discard.
    if (m_depth == 0 || --m_depth > 0)
        return;
    // A group that changed nothing is not filed, so it leaves the redo list intact.
    if (!m_open.changes.isEmpty())
        push(std::move(m_open));
    m_open = Step();
}

void ChangeHistory::Discard()
{
    if (m_depth == 0)
        return;
    // Closes every nested level at once, not just the innermost.
    m_depth = 0;
    m_open = Step();
}

// Opens up the sets involved, verifies the rows, writes the values and restores filters and
// controls before running then. The lists are left alone, so a failure keeps the step where it
// was.
void ChangeHistory::Apply(const Step &step, bool redo, const std::function<void()> &then)
{
    // The destructor resets the flag on exceptions too; without that, later changes would go
    // unrecorded.
    struct Applying {
        bool &flag;
        explicit Applying(bool &f) : flag(f) { flag = true; }
        ~Applying() { flag = false; }
    } applying(m_applying);

    // Rows are found by their bookmarks, which need the whole set visible.
    QList<int> unfiltered;
    QList<int> touched;
    for (const Change &c : step.changes)
        if (!touched.contains(c.set))
            touched << c.set;
    auto restore = [&] {
        for (int s : std::as_const(touched)) {
            if (unfiltered.contains(s))
                m_sets[s]->SetFiltered(true);
            m_sets[s]->EnableControls();
        }
    };
    for (int s : std::as_const(touched)) {
        RecordSet &rs = *m_sets[s];
        rs.DisableControls();
        // A pending edit posted here is not recorded, as m_applying is already set. A caller that
        // wants it in the history must post it beforehand.
        rs.CheckBrowseMode();
        if (rs.Filtered()) {
            rs.SetFiltered(false);
            unfiltered << s;
        }
    }
    try {
        for (const Change &c : step.changes)
            if (!m_sets[c.set]->BookmarkValid(c.row))
                throw Exception(QStringLiteral("O item alterado não foi encontrado em %1.").arg(m_sets[c.set]->Name()));
        // Undone from the last change to the first, so that a field changed twice in a step
        // ends on its first value; done again in the order made.
        const int n = int(step.changes.size());
        // The inner loop advances k, so neighbouring changes to one row share a single Edit and
        // Post. With three changes, undo visits 2, 1, 0 and redo 0, 1, 2.
        for (int k = 0; k < n;) {
            const Change &first = step.changes[redo ? k : n - 1 - k];
            RecordSet &rs = *m_sets[first.set];
            rs.GotoBookmark(first.row);
            rs.Edit();
            for (; k < n; ++k) {
                const Change &c = step.changes[redo ? k : n - 1 - k];
                if (c.set != first.set || c.row != first.row)
                    break;
                rs.Fields()[c.field]->SetValue(redo ? c.after : c.before);
            }
            rs.Post();
        }
        restore();
        // Emptied so that, if then throws, the handler below does not enable the controls a second
        // time.
        touched.clear();
        if (then)
            then();
    } catch (...) {
        // Cancels only a row still in edit. Rows posted before the failure keep their new values,
        // and rolling them back is left to the caller.
        for (int s : std::as_const(touched))
            if (m_sets[s]->State() == DataSetState::Edit)
                m_sets[s]->Cancel();
        restore();
        throw;
    }
}

// Taken from the end of one list and added to the end of the other, so repeated undos come back
// through redo in reverse order.
void ChangeHistory::Applied(bool redo)
{
    QList<Step> &from = redo ? m_redo : m_undo;
    QList<Step> &to = redo ? m_undo : m_redo;
    if (from.isEmpty())
        return;
    to.append(from.takeLast());
}

void ChangeHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_open = Step();
    m_depth = 0;
}

// The open step is not included; it counts from the moment it is pushed.
qint64 ChangeHistory::MemoryUsed() const
{
    qint64 total = 0;
    for (const Step &s : m_undo)
        total += s.bytes;
    for (const Step &s : m_redo)
        total += s.bytes;
    return total;
}

} // namespace tavo
