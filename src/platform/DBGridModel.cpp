/*
 * Shows a record set as a Qt table, bound to it directly or through a data source. Signals from
 * the set come back as model resets or dataChanged, while an edit goes through setData() and
 * postValue() to the set's Edit, SetValue and Post. Columns, their field indexes and their footer
 * sums are parallel lists that must stay the same length. Footer sums are computed when first read
 * after being marked dirty, then adjusted row by row. A flag held during a post delays any reset
 * the post itself causes.
 */
#include "DBGridModel.h"

#include "DataSource.h"
#include "data/FieldFormat.h"

#include <QBrush>
#include <QLocale>
#include <QScopedValueRollback>

#include <cmath>

namespace tavo {

// ---------------------------------------------------------------- DBGridColumn

void DBGridColumn::changed(bool layout)
{
    // The model's destructor clears m_owner, after which a setter only changes the column itself.
    if (m_owner)
        m_owner->columnSettingsChanged(this, layout);
}

DBGridColumn *DBGridColumn::setCaption(const QString &caption) { m_caption = caption; changed(false); return this; }
// Width and visibility are the settings that pass true, which reaches listeners of columnChanged
// as its layout argument.
DBGridColumn *DBGridColumn::setWidth(int width) { m_width = width; changed(true); return this; }
DBGridColumn *DBGridColumn::setVisible(bool visible) { m_visible = visible; changed(true); return this; }
DBGridColumn *DBGridColumn::setEditable(bool editable) { m_editable = editable; changed(false); return this; }
DBGridColumn *DBGridColumn::setFocusable(bool focusable) { m_focusable = focusable; changed(false); return this; }
DBGridColumn *DBGridColumn::setEditor(DBGridEditor editor) { m_editor = editor; changed(false); return this; }
// A negative count is raised to 0, so -2 gives whole numbers.
DBGridColumn *DBGridColumn::setDecimals(int decimals) { m_decimals = std::max(0, decimals); changed(false); return this; }
DBGridColumn *DBGridColumn::setAlignment(Qt::Alignment alignment) { m_alignment = alignment; changed(false); return this; }
DBGridColumn *DBGridColumn::setTitleFont(const QFont &font) { m_titleFont = font; changed(false); return this; }
DBGridColumn *DBGridColumn::setTitleColor(const QColor &color) { m_titleColor = color; changed(false); return this; }

DBGridColumn *DBGridColumn::setCellLook(DBGridCellLookFn look)
{
    m_cellLook = std::move(look);
    // The look affects cells only, so the header and the footer sums are left alone, unlike in
    // changed().
    if (m_owner)
        m_owner->refreshColumn(m_index);
    return this;
}

DBGridColumn *DBGridColumn::setValueCheck(std::function<void(const QVariant &)> check)
{
    // Nothing on screen depends on the check, so no signal is sent; postValue() reads it at the
    // next edit. It has no result: it refuses a value by throwing.
    m_valueCheck = std::move(check);
    return this;
}

DBGridColumn *DBGridColumn::setFooter(DBGridFooterKind kind, const QString &format)
{
    m_footer = kind;
    // An empty format makes footerText() fall back on the field's own display format.
    m_footerFormat = format;
    changed(false);
    return this;
}

// ---------------------------------------------------------------- DBGridModel

namespace {

// A copy of the field's description, which footerText() can give another type without touching the
// field.
FieldDef defOf(const Field &f)
{
    return FieldDef{f.FieldName(), f.DataType(), f.Size(), f.Calculated(), f.DisplayFormat(), f.EditMask()};
}

// Whether `typed` stands for the value already stored, so that re-typing it posts nothing.
bool sameValue(const Field &f, const QVariant &stored, QVariant typed)
{
    // Emptied text means null here, as it does in postValue(), so clearing an already null cell
    // posts nothing.
    if (typed.isValid() && typed.typeId() == QMetaType::QString && typed.toString().isEmpty())
        typed = QVariant();
    // Two nulls are the same value; a null against a value is a change.
    if (!stored.isValid() || !typed.isValid())
        return stored.isValid() == typed.isValid();
    bool ok = true;
    switch (f.DataType()) {
    case FieldType::Float: {
        double v = 0;
        if (typed.typeId() == QMetaType::QString) {
            // Text is read in the regional format first, and in the C locale only if that fails.
            v = QLocale().toDouble(typed.toString(), &ok);
            if (!ok)
                v = QLocale::c().toDouble(typed.toString(), &ok);
        } else {
            v = typed.toDouble(&ok);
        }
        // Text that is no number counts as different, so that it reaches the field instead of
        // being dropped here.
        return ok && v == stored.toDouble();
    }
    case FieldType::Integer: {
        const int v = typed.toInt(&ok);
        return ok && v == stored.toInt();
    }
    case FieldType::String: {
        QString text = typed.toString();
        // Compared at the length the field holds: with size 5, typing "ABCDEFG" over a stored
        // "ABCDE" is no change.
        if (f.Size() > 0 && text.size() > f.Size())
            text.truncate(f.Size());
        return text == stored.toString();
    }
    case FieldType::Date:
        return typed.toDate() == stored.toDate();
    case FieldType::Boolean:
        // Only a real boolean can match; text such as "true" is passed on as a change.
        return typed.typeId() == QMetaType::Bool && typed.toBool() == stored.toBool();
    case FieldType::Other:
        return typed == stored;
    }
    return false;
}

} // namespace

DBGridModel::DBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

DBGridModel::~DBGridModel()
{
    // The link back is cut first, so that no column can call into a model that is being destroyed.
    for (DBGridColumn *c : m_columns)
        c->m_owner = nullptr;
    qDeleteAll(m_columns);
}

void DBGridModel::unbind()
{
    // Connections are dropped by their stored handles, which also covers the lambdas and leaves
    // other connections to the set intact.
    for (const auto &c : m_links)
        disconnect(c);
    m_links.clear();
    m_set = nullptr;
    m_source = nullptr;
}

void DBGridModel::setDataSet(RecordSet *set)
{
    // The same set reached through a data source does not count as bound: its links go through the
    // source and have to be replaced by direct ones.
    if (set == m_set && !m_source)
        return;
    unbind();
    m_set = set;
    if (set) {
        m_links << connect(set, &RecordSet::DataSetChanged, this, &DBGridModel::onDataSetChanged)
                << connect(set, &RecordSet::RecordChanged, this, &DBGridModel::onRecordChanged)
                << connect(set, &RecordSet::CurrentChanged, this, &DBGridModel::onCurrentChanged)
                << connect(set, &RecordSet::FieldChanged, this, &DBGridModel::onFieldChanged)
                << connect(set, &RecordSet::UpdateRecord, this, [this] {
                       // A post started by postValue() already carries the typed value, so its own
                       // request for pending edits is not forwarded.
                       if (!m_posting)
                           emit updateRecordRequested();
                   })
                << connect(set, &QObject::destroyed, this, [this] {
                       // The pointer is cleared before the reset, so that resetFromSet() sees no
                       // set and leaves an empty table instead of reading a dying object.
                       m_set = nullptr;
                       resetFromSet();
                   });
    }
    resetFromSet();
}

void DBGridModel::setDataSource(DataSource *source)
{
    // A null source is let through, so that it also releases a set bound by setDataSet().
    if (source == m_source && source)
        return;
    unbind();
    m_source = source;
    if (source) {
        m_set = source->dataSet();
        m_links << connect(source, &DataSource::DataSetChanged, this, [this] {
                       // The source may have been given another set, so the pointer is fetched
                       // again before the rows are read.
                       m_set = m_source ? m_source->dataSet() : nullptr;
                       onDataSetChanged();
                   })
                << connect(source, &DataSource::RecordChanged, this, &DBGridModel::onRecordChanged)
                << connect(source, &DataSource::CurrentChanged, this, &DBGridModel::onCurrentChanged)
                << connect(source, &DataSource::FieldChanged, this, &DBGridModel::onFieldChanged)
                << connect(source, &DataSource::UpdateRecord, this, [this] {
                       if (!m_posting)
                           emit updateRecordRequested();
                   })
                << connect(source, &QObject::destroyed, this, [this] {
                       m_source = nullptr;
                       m_set = nullptr;
                       resetFromSet();
                   });
    }
    resetFromSet();
}

DBGridColumn *DBGridModel::addColumn(const QString &name, const QString &caption, const QString &fieldName)
{
    // New columns go at the end, so the indexes of existing columns stay valid. All three parallel
    // lists grow between the begin and end calls, before views are told that the column exists.
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    auto *c = new DBGridColumn(this, at, name, caption, fieldName);
    m_columns.append(c);
    Field *f = m_set ? m_set->FindField(fieldName) : nullptr;
    // -1 marks a column without a field, also when no set is bound yet; bindFields() looks again
    // at each reset.
    m_fieldIndex.append(f ? f->Index() : -1);
    m_sums.append(FooterSum());
    m_footerDirty = true;
    endInsertColumns();
    return c;
}

DBGridColumn *DBGridModel::column(const QString &name) const
{
    return column(columnIndex(name));
}

int DBGridModel::columnIndex(const QString &name) const
{
    // Names are compared without regard to case, and the first match wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field *DBGridModel::field(int column) const
{
    // Null covers a missing set, a column out of range and a name the set does not have; callers
    // must test for it.
    if (!m_set || column < 0 || column >= m_fieldIndex.size() || m_fieldIndex[column] < 0)
        return nullptr;
    return m_set->Fields().value(m_fieldIndex[column]);
}

void DBGridModel::bindFields()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        Field *f = m_set ? m_set->FindField(m_columns[i]->fieldName()) : nullptr;
        m_fieldIndex[i] = f ? f->Index() : -1;
    }
}

void DBGridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Editability comes from flags(), so views are told to ask about all cells again. An empty
    // table has no valid corner indexes to send.
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), {});
}

void DBGridModel::columnSettingsChanged(DBGridColumn *column, bool layout)
{
    // The setting may have been the footer kind, so the sums cannot be kept.
    m_footerDirty = true;
    emit headerDataChanged(Qt::Horizontal, column->index(), column->index());
    emit columnChanged(column->index(), layout);
    emit footerChanged();
}

// ---- following the set

void DBGridModel::resetFromSet()
{
    // Clearing the flag turns a reset still waiting in the event queue into a no-op, as this one
    // already does its work.
    m_resetQueued = false;
    beginResetModel();
    // The fields may differ after a change of set, so names are resolved again before any cell is
    // read.
    bindFields();
    const bool active = m_set && m_set->Active();
    // The row count is a copy that changes only inside a reset, so that rowCount() agrees with
    // what the views were told even while the set is changing.
    m_rows = active ? m_set->RecordCount() : 0;
    m_currentRow = active ? m_set->RecNo() : -1;
    m_footerDirty = true;
    endResetModel();
    emit footerChanged();
}

void DBGridModel::onDataSetChanged()
{
    // A reset while the view is committing an editor would pull the editor away
    // under Qt's feet (a post that re-sorts, say): do it once the commit is over.
    if (m_posting) {
        // Several changes during one post lead to a single reset.
        if (!m_resetQueued) {
            m_resetQueued = true;
            QMetaObject::invokeMethod(this, [this] { if (m_resetQueued) resetFromSet(); }, Qt::QueuedConnection);
        }
        return;
    }
    resetFromSet();
}

void DBGridModel::onRecordChanged(int row)
{
    // The sum is adjusted before any signal goes out, so that a listener reading the footer gets
    // the new total.
    updateFooterRow(row);
    if (row >= 0 && row < m_rows && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1), {});
    emit footerChanged();
}

void DBGridModel::onCurrentChanged(int row)
{
    const int old = m_currentRow;
    // Stored before the signals, so that a header repainting in response already finds the new
    // row. The old row may lie past the end after a reset, hence the range check.
    m_currentRow = row;
    if (old >= 0 && old < m_rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows && row != old)
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(row);
}

void DBGridModel::onFieldChanged(Field *)
{
    // The signal names no row here, so every row is announced and all sums are computed again at
    // the next read.
    m_footerDirty = true;
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), {});
    emit footerChanged();
}

// ---- footer

bool DBGridModel::hasFooter() const
{
    for (const DBGridColumn *c : m_columns)
        if (c->footer() != DBGridFooterKind::None)
            return true;
    return false;
}

void DBGridModel::FooterSum::add(double x)
{
    const double t = sum + x;
    // Compensated summation: the part lost in rounding is collected from the smaller operand.
    // Adding 1 to 1e16 leaves t at 1e16, and (1e16 - 1e16) + 1 puts the lost 1 into compensation.
    // Without it, the repeated subtracting and adding in updateFooterRow() would let the total
    // drift.
    compensation += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
}

void DBGridModel::computeFooter() const
{
    m_footerDirty = false;
    const int n = m_set && m_set->Active() ? m_set->RecordCount() : 0;
    for (int c = 0; c < m_columns.size(); ++c) {
        FooterSum &f = m_sums[c];
        f = FooterSum();
        // Other columns keep an empty sum with no rows, which updateFooterRow() skips by the same
        // test; the two conditions must match.
        if (m_columns[c]->footer() != DBGridFooterKind::Sum || m_fieldIndex[c] < 0)
            continue;
        const int fi = m_fieldIndex[c];
        f.rows.resize(n);
        for (int r = 0; r < n; ++r) {
            const QVariant v = m_set->ValueAt(r, fi);
            // The amount counted for each row is kept, so that a later change can take out exactly
            // what was put in. A null counts as 0.
            f.rows[r] = v.isValid() ? v.toDouble() : 0.0;
            f.add(f.rows[r]);
        }
    }
}

void DBGridModel::updateFooterRow(int row)
{
    // A full computation is due anyway and will read the new value.
    if (m_footerDirty)
        return;
    for (int c = 0; c < m_columns.size(); ++c) {
        FooterSum &f = m_sums[c];
        if (m_columns[c]->footer() != DBGridFooterKind::Sum || m_fieldIndex[c] < 0)
            continue;
        // A row the sums have not seen, such as an added one, cannot be adjusted and forces a full
        // computation.
        if (row < 0 || row >= f.rows.size()) {
            m_footerDirty = true;
            return;
        }
        const QVariant v = m_set->ValueAt(row, m_fieldIndex[c]);
        const double now = v.isValid() ? v.toDouble() : 0.0;
        if (now != f.rows[row]) {
            // With a total of 100, a row going from 10 to 12 adds -10 and then 12, giving 102
            // without reading the other rows.
            f.add(-f.rows[row]);
            f.add(now);
            f.rows[row] = now;
        }
    }
}

QVariant DBGridModel::footerValue(int column) const
{
    const DBGridColumn *c = this->column(column);
    if (!c || c->footer() == DBGridFooterKind::None || !field(column))
        return {};
    // Several changes between two reads cost one computation.
    if (m_footerDirty)
        computeFooter();
    return m_sums[column].value();
}

QString DBGridModel::footerText(int column) const
{
    const QVariant v = footerValue(column);
    if (!v.isValid())
        return {};
    const DBGridColumn *c = m_columns[column];
    // The column's own format wins over the field's.
    if (!c->footerFormat().isEmpty())
        return FormatFloat(c->footerFormat(), v.toDouble());
    FieldDef def = defOf(*field(column));
    if (def.type == FieldType::Integer)
        return Field::FormatValue(def, int(qRound64(v.toDouble())));
    // Sums of other types are shown as Float, still with the display format copied from the field.
    def.type = FieldType::Float;
    return Field::FormatValue(def, v.toDouble());
}

// ---- editing

bool DBGridModel::postValue(int row, int column, const QVariant &value)
{
    // Returns true only when a record was posted. False means there was nothing to do or nowhere
    // to store it; a refusal comes out as an exception.
    Field *f = field(column);
    if (!f || !m_set || !m_set->Active() || row < 0 || row >= m_set->RecordCount())
        return false;
    // Comes before the check and the move, so that leaving a cell unchanged neither raises a
    // message nor puts the set into edit state.
    if (sameValue(*f, m_set->ValueAt(row, f), value))
        return false;
    if (const DBGridColumn *c = this->column(column); c && c->valueCheck())
        c->valueCheck()(value);
    // Makes onDataSetChanged() queue its reset instead of running it. The rollback restores the
    // flag on the exception path too.
    QScopedValueRollback<bool> posting(m_posting, true);
    // The set edits its current record, so it has to stand on the row of the cell first.
    if (m_set->RecNo() != row)
        m_set->MoveTo(row);
    m_set->Edit();
    try {
        if (value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            f->SetValue(value);
        else
            f->Clear();
        m_set->Post();
    } catch (...) {
        // Handlers run during the post may have destroyed the set, which nulls m_set, or already
        // ended the edit. Cancel is called only while the record is still open, so a refused value
        // does not stay in it.
        const DataSetState st = m_set ? m_set->State() : DataSetState::Inactive;
        if (st == DataSetState::Edit || st == DataSetState::Insert)
            m_set->Cancel();
        // Passed on to the caller; setData() keeps it.
        throw;
    }
    return true;
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        return postValue(index.row(), index.column(), value);
    } catch (...) {
        // The exception must not travel through Qt's view code that called this, so it is kept in
        // m_failure. The false returned below is also the answer for an unchanged value, so only
        // m_failure tells a refusal apart.
        m_failure = std::current_exception();
    }
    return false;
}

// ---- model interface

int DBGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

// A table's cells have no children, so a valid parent has no columns.
int DBGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

Qt::Alignment DBGridModel::alignment(int column) const
{
    const DBGridColumn *c = this->column(column);
    // A zero alignment means none was set; the field's type then decides.
    if (c && c->alignment())
        return c->alignment();
    const Field *f = field(column);
    const bool number = f && (f->DataType() == FieldType::Float || f->DataType() == FieldType::Integer);
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
}

void DBGridModel::refreshColumn(int column)
{
    if (m_rows > 0 && column >= 0 && column < m_columns.size())
        emit dataChanged(index(0, column), index(m_rows - 1, column), {});
}

bool DBGridModel::isFocusable(int column) const
{
    const DBGridColumn *c = this->column(column);
    return c && c->focusable();
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_set || index.row() >= m_rows)
        return {};
    const int fi = m_fieldIndex.value(index.column(), -1);
    switch (role) {
    case Qt::DisplayRole:
        return fi < 0 ? QVariant() : QVariant(m_set->DisplayTextAt(index.row(), fi));
    case Qt::EditRole:
        return fi < 0 ? QVariant() : m_set->ValueAt(index.row(), fi);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::ToolTipRole: {
        const DBGridColumn *c = column(index.column());
        if (!c || !c->cellLook())
            return {};
        // The callback runs anew for each of the three roles asked of a cell, so painting calls it
        // often and it should be quick.
        const DBGridCellLook look = c->cellLook()(index.row());
        if (role == Qt::ToolTipRole)
            return look.hint.isEmpty() ? QVariant() : QVariant(look.hint);
        const QColor &color = role == Qt::BackgroundRole ? look.background : look.foreground;
        // Without a valid colour the answer must stay empty: the delegate takes a brush in
        // BackgroundRole as the sign to draw the selection as a frame.
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no header data, though onCurrentChanged() still sends the vertical signal so that
    // the old and new current rows are redrawn.
    if (orientation == Qt::Vertical)
        return {};
    const DBGridColumn *c = column(section);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return c->caption();
    case Qt::FontRole:
        return c->titleFont() ? QVariant(*c->titleFont()) : QVariant();
    case Qt::ForegroundRole:
        return c->titleColor().isValid() ? QVariant(QBrush(c->titleColor())) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell is selectable: the view keeps the selection off unfocusable
    // columns itself. (A column of unselectable cells makes the header's
    // "is this column selected" check walk every row on each paint.)
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const DBGridColumn *c = column(index.column());
    if (!c)
        return fl;
    const Field *f = field(index.column());
    // Editing needs all of these at once: a writable grid, a column both editable and focusable,
    // and a bound field that is not calculated. setData() tests the same flag, so a direct call
    // cannot get round it.
    if (!m_readOnly && c->editable() && c->focusable() && f && !f->Calculated())
        fl |= Qt::ItemIsEditable;
    return fl;
}

} // namespace tavo
