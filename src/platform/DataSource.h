#pragma once
// Data sources tie controls to a record set; a field link is one control's
// binding to one field of a data source.
#include "data/RecordSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tavo {

// Passes the notices of its record set on to the controls bound to it. A set
// that is destroyed leaves the source empty, and the controls show nothing.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    DataSource(const QString &name, RecordSet *set, QObject *parent = nullptr);

    RecordSet *dataSet() const { return m_set; }
    void setDataSet(RecordSet *set);

signals:
    void DataSetChanged();
    void RecordChanged(int visibleRow);
    void CurrentChanged(int visibleRow);
    void StateChanged();
    void FieldChanged(tavo::Field *field);
    void UpdateRecord();

private:
    QPointer<RecordSet> m_set;
};

// What a data-aware control needs of its field: which field it is (none while
// the set is closed or has no field of that name), whether the control holds
// a change not yet written, and when to show the field again or write it.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr);

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *source);
    const QString &fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);

    RecordSet *dataSet() const;
    Field *field() const;
    bool active() const { return field() != nullptr; }
    bool editing() const;   // the set is in edit or insert

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // The control may change the field: bound, not read-only, not calculated.
    bool canModify() const;

    // Puts the set into edit for a change the user is about to make. False
    // when the control may not change the field. The control is not asked to
    // show the field again meanwhile, so that a change already on screen stays.
    bool edit();
    // The control now holds a change of the field.
    void setModified() { m_modified = true; }
    bool modified() const { return m_modified; }
    // Drops the control's change and shows the field again.
    void reset();
    // Writes the control's change into the field; nothing when it holds none.
    // A failed write keeps the change, so that the user can correct it.
    void updateRecord();

    // Shows the field's value (or nothing when there is no field).
    std::function<void()> onDataChange;
    // Writes the control's value into field().
    std::function<void()> onUpdateData;
    // The field's display format or edit mask changed; by default the field
    // is shown again.
    std::function<void()> onFieldChange;

private:
    void dataChange();
    void setChanged();
    void recordChanged(int visibleRow);
    void currentChanged();
    void stateChanged();
    void fieldChanged(Field *field);

    QPointer<DataSource> m_source;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    int m_quiet = 0;   // inside edit() or our own write: no refresh
};

} // namespace tavo
