/*
 * Carries a record set's signals to the controls bound to its fields. DataSource passes them on,
 * so its listeners stay connected when the set is switched; FieldLink turns them into
 * onDataChange, to show the field, and onUpdateData, to write it. Two members steer this:
 * m_modified marks input not yet written, and m_quiet mutes the link while it changes the set
 * itself.
 */
#include "DataSource.h"

namespace tavo {

namespace {

// Mutes a link for one scope. A counter allows nesting, and the destructor restores it when the
// set throws.
struct Quiet {
    explicit Quiet(int &n) : n(n) { ++n; }
    ~Quiet() { --n; }
    int &n;
};

} // namespace

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(const QString &name, RecordSet *set, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    setDataSet(set);
}

void DataSource::setDataSet(RecordSet *set)
{
    if (m_set == set)
        return;
    if (m_set)
        disconnect(m_set, nullptr, this, nullptr);
    m_set = set;
    if (set) {
        connect(set, &RecordSet::DataSetChanged, this, &DataSource::DataSetChanged);
        connect(set, &RecordSet::RecordChanged, this, &DataSource::RecordChanged);
        connect(set, &RecordSet::CurrentChanged, this, &DataSource::CurrentChanged);
        connect(set, &RecordSet::StateChanged, this, &DataSource::StateChanged);
        connect(set, &RecordSet::FieldChanged, this, &DataSource::FieldChanged);
        connect(set, &RecordSet::UpdateRecord, this, &DataSource::UpdateRecord);
        // The disconnect above also removes this lambda, since this is its receiver.
        connect(set, &QObject::destroyed, this, [this] { emit DataSetChanged(); });
    }
    emit DataSetChanged();
}

// ---------------------------------------------------------------- FieldLink

FieldLink::FieldLink(QObject *parent) : QObject(parent) {}

void FieldLink::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &DataSource::DataSetChanged, this, &FieldLink::setChanged);
        connect(source, &DataSource::RecordChanged, this, &FieldLink::recordChanged);
        connect(source, &DataSource::CurrentChanged, this, &FieldLink::currentChanged);
        connect(source, &DataSource::StateChanged, this, &FieldLink::stateChanged);
        connect(source, &DataSource::FieldChanged, this, &FieldLink::fieldChanged);
        connect(source, &DataSource::UpdateRecord, this, &FieldLink::updateRecord);
        connect(source, &QObject::destroyed, this, &FieldLink::setChanged);
    }
    setChanged();
}

void FieldLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    setChanged();
}

RecordSet *FieldLink::dataSet() const { return m_source ? m_source->dataSet() : nullptr; }

// Looked up by name at each call, so the result follows a switched or reopened set.
Field *FieldLink::field() const
{
    RecordSet *set = dataSet();
    if (!set || !set->Active() || m_fieldName.isEmpty())
        return nullptr;
    return set->FindField(m_fieldName);
}

bool FieldLink::editing() const
{
    RecordSet *set = dataSet();
    return set && (set->State() == DataSetState::Edit || set->State() == DataSetState::Insert);
}

void FieldLink::setReadOnly(bool on)
{
    m_readOnly = on;
    dataChange();
}

bool FieldLink::canModify() const
{
    const Field *f = field();
    return f && !m_readOnly && !f->Calculated();
}

bool FieldLink::edit()
{
    if (!canModify())
        return false;
    if (!editing()) {
        // The state change raised by Edit would otherwise run onDataChange and show the old value
        // over the user's new input.
        Quiet q(m_quiet);
        dataSet()->Edit();
    }
    return editing();
}

void FieldLink::reset()
{
    m_modified = false;
    dataChange();
}

void FieldLink::updateRecord()
{
    if (!m_modified)
        return;
    // Input that can no longer be written is dropped, and the control shows the field again.
    if (!field() || !editing()) {
        reset();
        return;
    }
    {
        // Keeps the write's own FieldChanged from reloading the control halfway. If the write
        // throws, m_modified stays set and the input remains pending.
        Quiet q(m_quiet);
        if (onUpdateData)
            onUpdateData();
    }
    m_modified = false;
    dataChange();   // the value as the field keeps it
}

void FieldLink::dataChange()
{
    if (m_quiet == 0 && onDataChange)
        onDataChange();
}

void FieldLink::setChanged()
{
    if (m_quiet)
        return;
    m_modified = false;
    dataChange();
}

void FieldLink::recordChanged(int visibleRow)
{
    if (m_quiet)
        return;
    RecordSet *set = dataSet();
    // With RecNo at 4, a change of row 7 is ignored; a negative row passes and counts for the
    // current record.
    if (set && visibleRow >= 0 && visibleRow != set->RecNo())
        return;   // another row, as a grid sees it
    // A write of another field while the user types here keeps the typing.
    if (m_modified && editing())
        return;
    m_modified = false;
    dataChange();
}

void FieldLink::currentChanged() { setChanged(); }

void FieldLink::stateChanged()
{
    if (m_quiet)
        return;
    // Entering edit keeps pending input; once the set is neither in Edit nor Insert, it is dropped
    // and the field shown again.
    if (m_modified && editing())
        return;
    m_modified = false;
    dataChange();
}

void FieldLink::fieldChanged(Field *f)
{
    if (m_quiet || f != field())
        return;
    // When set, onFieldChange takes the place of onDataChange for a change of this field alone.
    if (onFieldChange)
        onFieldChange();
    else
        dataChange();
}

} // namespace tavo
