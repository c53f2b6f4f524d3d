#pragma once
// In-memory table with typed fields, a cursor, edit states, sort order, filter,
// change log and persistence as a data packet.
#include "DataPacket.h"
#include "Exceptions.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>

namespace tavo {

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum LocateOption : int {
    loNone = 0,
    loCaseInsensitive = 1,
    loPartialKey = 2,
};
using LocateOptions = int;

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;              // width of a text field; 0 means 20
    bool calculated = false;   // filled by OnCalcFields, never stored
    QString displayFormat;     // number format such as ",0.00"
    QString editMask;          // such as "(99) 9999-9999;0"; alternatives split by "|"
};

class RecordSet;

// A declared field of a record set; reads and writes the current record.
class Field {
public:
    const QString &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    bool Calculated() const { return m_def.calculated; }
    int Index() const { return m_index; }   // position among the declared fields
    RecordSet *DataSet() const { return m_owner; }

    QString DisplayFormat() const { return m_def.displayFormat; }
    void SetDisplayFormat(const QString &format);
    QString EditMask() const { return m_def.editMask; }
    void SetEditMask(const QString &mask);

    bool IsNull() const;
    void Clear();
    QVariant Value() const;               // invalid when null
    void SetValue(const QVariant &value); // converted to the field's type

    // A null reads as "", 0, 0.0, an invalid date, false.
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    QDate AsDate() const;
    bool AsBoolean() const;
    // Writing needs the set in edit or insert (or a calc pass for calculated fields).
    // An empty text, or an invalid date, makes the field null.
    void SetAsString(const QString &text);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsDate(const QDate &value);
    void SetAsBoolean(bool value);

    // The plain text of a value of the given type, as AsString gives it.
    static QString TextOf(FieldType type, const QVariant &value);
    // The value as shown: display format for numbers, edit mask for text.
    QString DisplayText() const;
    static QString FormatValue(const FieldDef &def, const QVariant &value);

    std::function<void(Field &)> OnChange;

private:
    friend class RecordSet;
    friend class RecordFilter;
    Field(RecordSet *owner, FieldDef def, int index) : m_owner(owner), m_def(std::move(def)), m_index(index) {}
    RecordSet *m_owner;
    FieldDef m_def;
    int m_index;
    int m_column = -1;  // column in the record buffer
};

class RecordSet : public QObject {
    Q_OBJECT
public:
    using Bookmark = qint64;  // 0: none
    using Hook = std::function<void(RecordSet &)>;

    RecordSet(const QString &name, const QList<FieldDef> &declared, QObject *parent = nullptr);
    ~RecordSet() override;

    const QString &Name() const { return m_name; }

    // --- persistence
    // Closes, reads the whole packet, opens. On failure the set is left closed.
    void LoadFromFile(const QString &path);
    // Binds a parsed packet; `source` names it in error messages.
    void LoadFromPacket(DataPacket packet, const QString &source);
    // Rewrites the file with the packet (always XML). Nothing when never opened.
    void SaveToFile(const QString &path) const;
    DataPacket ToPacket() const;
    // Moves every row, the log and the stored fields of `source` (same declared fields)
    // into this set, which keeps its hooks, sort order and filter; `source` ends closed.
    void TakeData(RecordSet &source);

    void CreateDataSet();   // closed set only: empty from the declared fields, then open
    void Open();
    void Close();
    void EmptyDataSet();
    void CancelUpdates();   // drops the pending edit and every logged change

    bool Active() const { return m_state != DataSetState::Inactive; }
    DataSetState State() const { return m_state; }
    bool IsEmpty() const;
    int RecordCount() const;        // rows visible under the filter
    bool Modified() const { return m_modified; }
    int ChangeCount() const;        // logged changes

    // --- cursor
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;              // 0-based position among visible rows, -1 when none
    void MoveBy(int distance);
    void MoveTo(int visibleRow);    // leaves edit as every move does

    Bookmark GetBookmark() const;
    bool GotoBookmark(Bookmark bookmark);
    void FreeBookmark(Bookmark) {}
    bool BookmarkValid(Bookmark bookmark) const;

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Fields separated by ";", one value each. True and moved on the first match.
    bool Locate(const QString &keyFields, const QVariantList &values, LocateOptions options = loNone);
    bool Locate(const QString &keyField, const QVariant &value, LocateOptions options = loNone)
    {
        return Locate(keyField, QVariantList{value}, options);
    }

    // --- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts when modified, else cancels; what every move does first.
    void CheckBrowseMode();

    // --- fields
    Field *FieldByName(const QString &name) const;  // throws EDatabaseError when missing
    Field *FindField(const QString &name) const;    // nullptr when missing
    const QList<Field *> &Fields() const { return m_fieldList; }

    // --- order and filter
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &text);   // refused with EDatabaseError when malformed
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);

    // --- read access for views; does not move the cursor.
    // The current row reads its edit buffer.
    QVariant ValueAt(int visibleRow, int fieldIndex) const;
    QString DisplayTextAt(int visibleRow, int fieldIndex) const;

    // --- hooks; a silent abort (EAbort) from a before-hook cancels the operation.
    Hook BeforeInsert;
    Hook BeforeDelete;
    Hook BeforePost;
    Hook AfterPost;
    Hook AfterScroll;
    Hook OnCalcFields;

signals:
    // Whole set changed: opened, closed, reloaded, sort or filter changed, EnableControls.
    void DataSetChanged();
    // Values of one visible row changed (field write in edit, post, cancel).
    void RecordChanged(int visibleRow);
    // The cursor moved to another row.
    void CurrentChanged(int visibleRow);
    void StateChanged();
    // Sent at the start of every Post (before BeforePost) and before every move, whatever
    // DisableControls says: bound controls write their pending text into the record now.
    void UpdateRecord();
    // Display format or edit mask of a field changed.
    void FieldChanged(tavo::Field *field);

private:
    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> d;

    QString m_name;
    QList<Field *> m_fieldList;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    bool m_pendingNotify = false;
    QString m_indexFieldNames;
    QString m_filterText;
    bool m_filtered = false;

    void rebuildView();
    bool rowVisible(int storageIndex) const;
    void goFirstAfterChange();
    void moveToPosition(int pos);
    const QVector<QVariant> *activeBuffer() const;
    void recalcAll();
    DataPacket packetOf(bool shareRows) const;
    void openOnFirstRow();
    void openNewStorage();
    void calcInto(QVector<QVariant> &values);
    void notifyDataSetChanged();
    void notifyRecordChanged(int visibleRow);
    void notifyCurrentChanged();
    void notifyStateChanged();
    void setState(DataSetState state);
    void requireActive(const char *operation) const;
    void fieldWrite(Field &field, const QVariant &value);
    QVariant fieldRead(const Field &field) const;
};

// The set's views switched off while this lives (DisableControls), and on again
// however the scope ends (EnableControls): one refresh at the end of a walk.
class ControlsDisabled {
public:
    explicit ControlsDisabled(RecordSet &set) : m_set(set), m_unwinding(std::uncaught_exceptions())
    {
        m_set.DisableControls();
    }
    // A failure of the refresh is reported, unless a failure already under way is.
    ~ControlsDisabled() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_unwinding) {
            m_set.EnableControls();
            return;
        }
        try {
            m_set.EnableControls();
        } catch (...) {
        }
    }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    RecordSet &m_set;
    int m_unwinding;
};

} // namespace tavo
