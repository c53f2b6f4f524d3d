/*
 * Keeps a table in memory with a cursor, an edit buffer and a record of what changed. Rows stay in
 * storage with a status; from them comes a sorted list of the live rows, and from that the
 * filtered view, in which the cursor is a position. Field reads and writes go through the set,
 * which picks the current row, the edit buffer or the row being calculated. An edit copies the row
 * to the buffer, and Post moves it back, marks the row and rebuilds the view only when order or
 * visibility may differ. Most cursor moves first settle a pending edit through CheckBrowseMode, so
 * they can post, run hooks and throw.
 */
#include "RecordSet.h"
#include "RecordSetImpl.h"

#include "EditMask.h"
#include "FieldFormat.h"
#include "RecordFilter.h"
#include "XmlText.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace tavo {

namespace {

QString conversionError(const char *kind, const QString &text)
{
    return QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(kind));
}

// A String declared without a size gets 20, the same default the constructor applies to its
// fields. For other types the declared size passes through unchanged.
int defaultWidth(const FieldDef &def)
{
    return def.type == FieldType::String && def.size <= 0 ? 20 : def.size;
}

// Strict conversion of any value to the field's type; throws EConvertError.
QVariant convertTo(const FieldDef &def, const QVariant &value)
{
    // An invalid QVariant is the one form of null kept in rows, so typed nulls are brought to it
    // here and the rest of the code can test isValid alone.
    if (!value.isValid() || value.isNull())
        return {};
    const QMetaType::Type t = static_cast<QMetaType::Type>(value.typeId());
    switch (def.type) {
    case FieldType::Integer: {
        if (t == QMetaType::Int)
            return value;
        // Fractions round to the nearest whole number instead of being cut or refused: 2.5 is
        // stored as 3.
        if (t == QMetaType::Double || t == QMetaType::Float)
            return int(qRound64(value.toDouble()));
        if (t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong) {
            bool ok = false;
            const int v = value.toInt(&ok);
            if (ok)
                return v;
        }
        if (t == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        const QString text = value.toString().trimmed();
        // Blank text means null, not zero and not an error.
        if (text.isEmpty())
            return {};
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok)
            throw EConvertError(conversionError("integer value", value.toString()));
        return v;
    }
    case FieldType::Float: {
        if (t == QMetaType::Double)
            return value;
        if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float || t == QMetaType::UInt)
            return value.toDouble();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        bool ok = false;
        // The user's locale is tried before the C form. Where dots group thousands, "1.234" is
        // therefore 1234, while "1234.56" is refused by the locale and then read by the C form as
        // 1234.56.
        double v = QLocale().toDouble(text, &ok);
        if (!ok)
            v = QLocale::c().toDouble(text, &ok);
        if (!ok)
            throw EConvertError(conversionError("floating point value", value.toString()));
        return v;
    }
    case FieldType::Date: {
        if (t == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        if (t == QMetaType::QDateTime)
            return value.toDateTime().date();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        // The first form that accepts the text wins: the locale's short format, then
        // day/month/year, then ISO. The order matters for texts that more than one form can read.
        QDate d = QLocale().toDate(text, QLocale::ShortFormat);
        if (!d.isValid())
            d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            throw EConvertError(conversionError("date", value.toString()));
        return d;
    }
    case FieldType::Boolean: {
        if (t == QMetaType::Bool)
            return value;
        if (t == QMetaType::Int || t == QMetaType::Double)
            return value.toDouble() != 0;
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        // Besides true, false, 1 and 0, the letters s and n are accepted in either case. Other
        // text throws rather than counting as false.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")
            || text.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0")
            || text.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0)
            return false;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
    }
    case FieldType::String:
    case FieldType::Other: {
        QString text;
        // Numbers and dates become text in the user's locale, so the stored string carries that
        // locale's decimal sign and date order.
        if (t == QMetaType::Double)
            text = QLocale().toString(value.toDouble(), 'g', 15);
        else if (t == QMetaType::QDate)
            text = QLocale().toString(value.toDate(), QLocale::ShortFormat);
        else
            text = value.toString();
        // What the file cannot hold is dropped here, where every editor's text arrives.
        text = xmltext::withoutNonXmlChars(text);
        // Checked after the characters are dropped, so text made only of dropped ones is stored as
        // null and not as an empty string.
        if (text.isEmpty())
            return {};
        // The width limit applies to String only; text of type Other keeps its full length.
        const int width = defaultWidth(def);
        if (def.type == FieldType::String && width > 0)
            xmltext::truncateText(text, width);
        return text;
    }
    }
    return {};
}

// Orders two values for sorting, key search and change detection. Nulls are equal to each other
// and come before everything else. The type of the first value decides the comparison and the
// second is converted to it, so both should come from the same column or have gone through
// convertTo. Text compares case-sensitively by character code, not by the rules of a language.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (a.typeId()) {
    case QMetaType::Int:
        return a.toInt() < b.toInt() ? -1 : (a.toInt() > b.toInt() ? 1 : 0);
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDate:
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    case QMetaType::Bool:
        return int(a.toBool()) - int(b.toBool());
    default:
        return QString::compare(a.toString(), b.toString());
    }
}

} // namespace


// ---------------------------------------------------------------- Field

void Field::SetDisplayFormat(const QString &format)
{
    m_def.displayFormat = format;
    emit m_owner->FieldChanged(this);
}

void Field::SetEditMask(const QString &mask)
{
    m_def.editMask = mask;
    emit m_owner->FieldChanged(this);
}

bool Field::IsNull() const { return !m_owner->fieldRead(*this).isValid(); }
// Null needs no conversion, so it is written directly; the edit-mode checks of fieldWrite still
// apply.
void Field::Clear() { m_owner->fieldWrite(*this, QVariant()); }
QVariant Field::Value() const { return m_owner->fieldRead(*this); }
// Conversion comes before the write: when it throws, the buffer and the modified flag are as they
// were.
void Field::SetValue(const QVariant &value) { m_owner->fieldWrite(*this, convertTo(m_def, value)); }

QString Field::AsString() const { return TextOf(m_def.type, Value()); }

// Plain text of a value, without display format or edit mask. FormatValue is the counterpart for
// the screen that applies both.
QString Field::TextOf(FieldType type, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::Float:
        return FormatFloatPlain(v.toDouble());
    case FieldType::Date:
        return QLocale().toString(v.toDate(), QStringLiteral("dd/MM/yyyy"));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

// Null reads as 0, so callers that must tell the two apart have to ask IsNull. A value of another
// type is converted as on writing: the text "12" gives 12, the float 2.5 gives 3, and text that is
// no number throws EConvertError.
int Field::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    return convertTo(FieldDef{m_def.name, FieldType::Integer}, v).toInt();
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0.0;
    return convertTo(FieldDef{m_def.name, FieldType::Float}, v).toDouble();
}

QDate Field::AsDate() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    return convertTo(FieldDef{m_def.name, FieldType::Date}, v).toDate();
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return false;
    return convertTo(FieldDef{m_def.name, FieldType::Boolean}, v).toBool();
}

// Empty text is written as null for a field of any type.
void Field::SetAsString(const QString &text) { SetValue(text.isEmpty() ? QVariant() : QVariant(text)); }
void Field::SetAsInteger(int value) { SetValue(value); }
void Field::SetAsFloat(double value) { SetValue(value); }
void Field::SetAsDate(const QDate &value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::SetAsBoolean(bool value) { SetValue(value); }

QString Field::DisplayText() const { return FormatValue(m_def, Value()); }

// Static, so that it can format any row's value and not only the current one; DisplayTextAt relies
// on this. A display format affects numbers only and an edit mask affects String only.
QString Field::FormatValue(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (def.type) {
    case FieldType::Integer:
        return def.displayFormat.isEmpty() ? QString::number(value.toInt())
                                           : FormatFloat(def.displayFormat, value.toInt());
    case FieldType::Float:
        return def.displayFormat.isEmpty() ? FormatFloatPlain(value.toDouble())
                                           : FormatFloat(def.displayFormat, value.toDouble());
    case FieldType::Date:
        return QLocale().toString(value.toDate(), QStringLiteral("dd/MM/yyyy"));
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::String:
        if (!def.editMask.isEmpty())
            return EditMask::parseFor(def.editMask, value.toString()).formatStored(value.toString());
        return value.toString();
    case FieldType::Other:
        return value.toString();
    }
    return value.toString();
}

// ---------------------------------------------------------------- RecordSet

RecordSet::RecordSet(const QString &name, const QList<FieldDef> &declared, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_name(name)
{
    // Fields are numbered in declaration order, and that index is separate from m_column, the
    // place of the value in a row. Names are stored in lower case, which makes lookup
    // case-insensitive; of two names that differ only in case, the later one is found.
    d->declared = declared;
    for (int i = 0; i < declared.size(); ++i) {
        FieldDef def = declared[i];
        if (def.type == FieldType::String && def.size <= 0)
            def.size = 20;
        auto *f = new Field(this, def, i);
        m_fieldList.append(f);
        d->byName.insert(def.name.toLower(), f);
    }
}

// The set owns its Field objects, so pointers to them must not outlive it.
RecordSet::~RecordSet() { qDeleteAll(m_fieldList); }

Field *RecordSet::FindField(const QString &name) const { return d->byName.value(name.toLower(), nullptr); }

// For names that must exist: it throws where FindField returns null.
Field *RecordSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: campo '%2' não encontrado").arg(m_name, name));
    return f;
}

void RecordSet::requireActive(const char *operation) const
{
    if (m_state == DataSetState::Inactive)
        throw EDatabaseError(QStringLiteral("%1: operação não permitida com o conjunto de dados fechado (%2)")
                                 .arg(m_name, QLatin1String(operation)));
}

// Tells listeners only of a real change. Post and Cancel set m_state directly instead, because
// they notify only after their buffer, and in Post the cursor too, is settled.
void RecordSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    notifyStateChanged();
}

// While controls are disabled, this and the three notices below only leave a mark. Whatever kinds
// were held back, EnableControls later sends one DataSetChanged in their place.
void RecordSet::notifyDataSetChanged()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit DataSetChanged();
}

void RecordSet::notifyRecordChanged(int visibleRow)
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit RecordChanged(visibleRow);
}

void RecordSet::notifyCurrentChanged()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit CurrentChanged(d->pos);
}

void RecordSet::notifyStateChanged()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit StateChanged();
}

void RecordSet::DisableControls() { ++m_disableCount; }

// Calls nest: after two DisableControls, the first EnableControls still holds the notices and the
// second releases them. A call without a matching disable is ignored, so the count cannot go
// negative.
void RecordSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        emit DataSetChanged();
    }
}

// Sort columns and filter resolved against the storage just swapped in, calculated
// values from our own hook, then open on the first row: one rebuild, one notice.
void RecordSet::openNewStorage()
{
    // Being inactive makes SetIndexFieldNames take its short path, which only resolves the columns
    // and neither posts an edit nor rebuilds the view.
    m_state = DataSetState::Inactive;
    SetIndexFieldNames(m_indexFieldNames);
    if (!m_filterText.isEmpty()) {
        // The stored filter text may name a field the new storage does not accept. Opening then
        // goes on with filtering switched off and all live rows visible, instead of failing.
        try {
            d->filter = RecordFilter::parse(m_filterText, *this);
        } catch (...) {
            d->filter = {};
            m_filtered = false;
        }
    }
    // Must come before the view is built, since a sort column may be a calculated one. The hook
    // can read fields although the set is inactive, because reads are redirected to the row being
    // calculated.
    recalcAll();
    m_state = DataSetState::Browse;
    openOnFirstRow();
}

// An empty view has position -1 and is at both its beginning and its end; otherwise only the
// beginning flag is set.
void RecordSet::openOnFirstRow()
{
    rebuildView();
    d->pos = d->view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.isEmpty();
    m_modified = false;
    notifyStateChanged();
    notifyDataSetChanged();
}

void RecordSet::recalcAll()
{
    if (!d->calcCount || !OnCalcFields)
        return;
    for (Row &r : d->rows)
        calcInto(r.values);
}

// Runs the calculation hook on one row, which may be a stored row or the edit buffer. For that
// time, field reads and writes of calculated fields go to this row, wherever the cursor is.
void RecordSet::calcInto(QVector<QVariant> &values)
{
    if (!d->calcCount || !OnCalcFields)
        return;
    // Old results are wiped first, so a calculated field that the hook leaves unset is null and
    // does not keep a stale value.
    for (int c = d->storedCount; c < values.size(); ++c)
        values[c] = QVariant();
    // The earlier targets are kept because a hook may lead to another calculation. The local
    // struct puts them back in its destructor, so this also happens when the hook throws;
    // otherwise later reads would still point at this row.
    auto *prevW = d->calcWritable;
    auto *prevT = d->calcTarget;
    d->calcWritable = &values;
    d->calcTarget = &values;
    struct Restore {
        Impl *d;
        QVector<QVariant> *w;
        const QVector<QVariant> *t;
        ~Restore() { d->calcWritable = w; d->calcTarget = t; }
    } restore{d.get(), prevW, prevT};
    OnCalcFields(*this);
}

void RecordSet::Open()
{
    if (Active())
        return;
    // Opening again is a no-op, but a set without loaded data has nothing to show and throws.
    if (!d->hasData)
        throw EDatabaseError(QStringLiteral("%1: não há dados para abrir").arg(m_name));
    m_state = DataSetState::Browse;
    openOnFirstRow();
}

// Replaces the whole storage, along with any edit in progress, which is not posted. Only the
// declared fields and the name lookup carry over. The texts of sort order and filter live outside
// the storage and remain for openNewStorage to resolve again.
void RecordSet::Close()
{
    if (!Active() && !d->hasData)
        return;
    auto fresh = std::make_unique<Impl>();
    fresh->declared = d->declared;
    fresh->byName = d->byName;
    d = std::move(fresh);
    // Without storage no field has a column; fieldRead answers null for -1.
    for (Field *f : m_fieldList)
        f->m_column = -1;
    const bool wasActive = Active();
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_eof = m_bof = true;
    if (wasActive) {
        notifyStateChanged();
        notifyDataSetChanged();
    }
}

// Removes the rows outright instead of marking them deleted, so ChangeCount is 0 afterwards and
// CancelUpdates cannot bring them back.
void RecordSet::EmptyDataSet()
{
    requireActive("EmptyDataSet");
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Cancel();
    d->rows.clear();
    d->view.clear();
    d->sorted.clear();
    // An empty order is already correct for empty storage, so no sort is needed.
    d->sortedValid = true;
    d->pos = -1;
    m_eof = m_bof = true;
    notifyDataSetChanged();
}

// Returns each row to its state before its first change. Rows added since are dropped and deleted
// ones reappear. Dropping rows renumbers the storage, so bookmarks taken earlier may point at
// other rows.
void RecordSet::CancelUpdates()
{
    requireActive("CancelUpdates");
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Cancel();
    QVector<Row> kept;
    kept.reserve(d->rows.size());
    for (Row &r : d->rows) {
        switch (r.status) {
        case RowStatus::Inserted:
        case RowStatus::Discarded:
            continue;
        case RowStatus::Modified:
        case RowStatus::Deleted: {
            // The saved original holds stored columns only. With 5 stored and 2 calculated columns
            // it has 5 values, is widened to 7 with nulls, and calcInto fills the last two.
            QVector<QVariant> v = std::move(r.original);
            v.resize(r.values.size());
            r.values = std::move(v);
            r.original.clear();
            r.status = RowStatus::Unchanged;
            calcInto(r.values);
            break;
        }
        case RowStatus::Unchanged:
            break;
        }
        kept.append(std::move(r));
    }
    d->rows = std::move(kept);
    d->sortedValid = false;
    rebuildView();
    d->pos = d->view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.isEmpty();
    notifyDataSetChanged();
}

// A row that was inserted and then deleted is Discarded and counts as no change.
int RecordSet::ChangeCount() const
{
    int n = 0;
    for (const Row &r : d->rows)
        if (r.status != RowStatus::Unchanged && r.status != RowStatus::Discarded)
            ++n;
    return n;
}

// During an insert the set is not empty even if no row is visible, because the new record is in
// the buffer.
bool RecordSet::IsEmpty() const { return !Active() || (d->view.isEmpty() && m_state != DataSetState::Insert); }

int RecordSet::RecordCount() const { return Active() ? d->view.size() : 0; }

int RecordSet::RecNo() const { return Active() ? d->pos : -1; }

// ---- view

bool RecordSet::rowVisible(int storageIndex) const
{
    const Row &r = d->rows[storageIndex];
    if (r.status == RowStatus::Deleted || r.status == RowStatus::Discarded)
        return false;
    if (m_filtered && !d->filter.isEmpty())
        return d->filter.matches(r.values);
    return true;
}

void RecordSet::rebuildView()
{
    // The sorted order of all live rows is kept between filter changes, which
    // happen far more often than changes of a sort key.
    if (!d->sortedValid) {
        // Entries are storage indexes, not rows. Code that adds, removes or revives rows, or
        // changes a sort key, has to clear sortedValid first, or this step is skipped and the old
        // order stays.
        d->sorted.clear();
        d->sorted.reserve(d->rows.size());
        for (int i = 0; i < d->rows.size(); ++i) {
            const RowStatus st = d->rows[i].status;
            if (st != RowStatus::Deleted && st != RowStatus::Discarded)
                d->sorted.append(i);
        }
        if (!d->sortColumns.isEmpty()) {
            const QVector<int> &cols = d->sortColumns;
            const QVector<Row> &rows = d->rows;
            // Columns are compared in the order given and the first difference decides. The sort
            // is stable, so rows with equal keys stay in storage order.
            std::stable_sort(d->sorted.begin(), d->sorted.end(), [&](int a, int b) {
                for (int c : cols) {
                    const int r = compareValues(rows[a].values[c], rows[b].values[c]);
                    if (r)
                        return r < 0;
                }
                return false;
            });
        }
        d->sortedValid = true;
    }
    if (!m_filtered || d->filter.isEmpty()) {
        d->view = d->sorted;
        return;
    }
    d->view.clear();
    d->view.reserve(d->sorted.size());
    for (int i : d->sorted)
        if (d->filter.matches(d->rows[i].values))
            d->view.append(i);
}

// Takes names separated by semicolons, the first being the main key. An unknown name throws; a
// known field that has no column at present is passed over.
void RecordSet::SetIndexFieldNames(const QString &names)
{
    m_indexFieldNames = names;
    QVector<int> cols;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        Field *f = FieldByName(name);
        if (f->m_column >= 0)
            cols.append(f->m_column);
    }
    if (!Active()) {
        d->sortColumns = cols;
        d->sortedValid = false;
        return;
    }
    CheckBrowseMode();
    // The cursor follows its row and not its position: the storage index is remembered and looked
    // up in the new order. If the row is not found, the cursor goes to the first one.
    const int keep = d->pos >= 0 && d->pos < d->view.size() ? d->view[d->pos] : -1;
    d->sortColumns = cols;
    d->sortedValid = false;
    rebuildView();
    d->pos = keep >= 0 ? int(d->view.indexOf(keep)) : (d->view.isEmpty() ? -1 : 0);
    if (d->pos < 0 && !d->view.isEmpty())
        d->pos = 0;
    notifyDataSetChanged();
}

void RecordSet::SetFilter(const QString &text)
{
    // Parsing comes first, so a malformed text throws with the old filter still in force. With
    // filtering off, the new one is only kept until SetFiltered turns it on.
    RecordFilter parsed = RecordFilter::parse(text, *this);  // throws when malformed
    m_filterText = text;
    d->filter = std::move(parsed);
    if (m_filtered && Active()) {
        CheckBrowseMode();
        rebuildView();
        goFirstAfterChange();
    }
}

void RecordSet::SetFiltered(bool on)
{
    if (Active())
        CheckBrowseMode();
    m_filtered = on;
    if (Active()) {
        rebuildView();
        goFirstAfterChange();
    }
}

// After a filter change the cursor does not try to follow its row but starts at the top, and
// AfterScroll runs even if that is the same row as before.
void RecordSet::goFirstAfterChange()
{
    d->pos = d->view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.isEmpty();
    notifyDataSetChanged();
    if (AfterScroll)
        AfterScroll(*this);
}

// ---- cursor

void RecordSet::moveToPosition(int pos)
{
    const int n = d->view.size();
    if (n == 0) {
        d->pos = -1;
        m_bof = m_eof = true;
    } else {
        // Positions outside the view are pulled to the nearest end. The beginning and end flags
        // are left to the caller, except for an empty view, where both are set.
        d->pos = std::clamp(pos, 0, n - 1);
    }
    notifyCurrentChanged();
    if (AfterScroll)
        AfterScroll(*this);
}

void RecordSet::First()
{
    requireActive("First");
    CheckBrowseMode();
    moveToPosition(0);
    m_bof = true;
    m_eof = d->view.isEmpty();
}

void RecordSet::Last()
{
    requireActive("Last");
    CheckBrowseMode();
    moveToPosition(d->view.size() - 1);
    m_eof = true;
    m_bof = d->view.isEmpty();
}

void RecordSet::Next()
{
    requireActive("Next");
    CheckBrowseMode();
    // On the last row the cursor stays and only the end flag changes. With 3 rows, the Next called
    // at position 2 is the one that sets it, which is what ends a loop over the rows.
    if (d->pos + 1 < d->view.size()) {
        moveToPosition(d->pos + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void RecordSet::Prior()
{
    requireActive("Prior");
    CheckBrowseMode();
    if (d->pos > 0) {
        moveToPosition(d->pos - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void RecordSet::MoveBy(int distance)
{
    requireActive("MoveBy");
    CheckBrowseMode();
    if (d->view.isEmpty())
        return;
    // Computed after CheckBrowseMode, because posting may itself move the cursor.
    const int target = d->pos + distance;
    moveToPosition(target);
    // The two ends differ. Landing on the first row sets the beginning flag, but the end flag
    // needs a move past the last row: with 5 rows and the cursor at 3, moving by 1 leaves it
    // clear, while moving by 2 stops at 4 and sets it.
    m_bof = target <= 0;
    m_eof = target >= d->view.size() - 1 && distance > 0 && target >= d->view.size();
}

void RecordSet::MoveTo(int visibleRow)
{
    requireActive("MoveTo");
    // Moving to the current row does nothing while browsing. During an edit it goes on, so the
    // edit is posted or cancelled even though the row is the same.
    if (visibleRow == d->pos && m_state == DataSetState::Browse)
        return;
    CheckBrowseMode();
    if (d->view.isEmpty())
        return;
    moveToPosition(visibleRow);
    m_bof = d->pos == 0;
    m_eof = false;
}

RecordSet::Bookmark RecordSet::GetBookmark() const
{
    if (!Active() || d->pos < 0 || d->pos >= d->view.size())
        return 0;
    // A bookmark is the storage index plus one, which leaves 0 for no row. It survives sorting,
    // filtering and Delete, since none of these removes a row from storage.
    return Bookmark(d->view[d->pos]) + 1;
}

bool RecordSet::BookmarkValid(Bookmark bookmark) const
{
    return Active() && bookmark > 0 && bookmark <= d->rows.size() && rowVisible(int(bookmark - 1));
}

bool RecordSet::GotoBookmark(Bookmark bookmark)
{
    requireActive("GotoBookmark");
    CheckBrowseMode();
    // Checked after the pending edit is settled, as posting can change which rows are visible. A
    // row hidden by the filter counts as not valid, and the cursor stays.
    if (!BookmarkValid(bookmark))
        return false;
    const int p = int(d->view.indexOf(int(bookmark - 1)));
    if (p < 0)
        return false;
    moveToPosition(p);
    m_bof = m_eof = false;
    return true;
}

// ---- locate

bool RecordSet::Locate(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    requireActive("Locate");
    CheckBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Keys and values pair up by position, so differing counts throw before any row is looked at.
    if (names.size() != values.size())
        throw EDatabaseError(QStringLiteral("%1: Locate com %2 campos e %3 valores").arg(m_name).arg(names.size()).arg(values.size()));
    struct Key {
        int column;
        FieldType type;
        QVariant value;
        QString text;
    };
    QVector<Key> keys;
    for (int i = 0; i < names.size(); ++i) {
        Field *f = FieldByName(names[i].trimmed());
        Key k{f->m_column, f->DataType(), {}, {}};
        // Text keys are compared as text, where null reads as empty, so an empty key finds a null
        // field. With loPartialKey an empty key puts no limit on its column.
        if (f->DataType() == FieldType::String || f->DataType() == FieldType::Other) {
            k.text = values[i].toString();
            k.value = k.text.isEmpty() ? QVariant() : QVariant(k.text);
        } else {
            // Converted once to the field's type, so compareValues sees like types on both sides.
            // A value that cannot be converted throws instead of reporting no match.
            k.value = convertTo(FieldDef{f->FieldName(), f->DataType()}, values[i]);
        }
        keys.append(k);
    }
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & loPartialKey;
    // The search runs through the view from its first row, not from the cursor, and so finds
    // visible rows only. Without a match the cursor is not moved.
    for (int p = 0; p < d->view.size(); ++p) {
        const QVector<QVariant> &row = d->rows[d->view[p]].values;
        bool match = true;
        for (const Key &k : keys) {
            const QVariant &v = row[k.column];
            if (k.type == FieldType::String || k.type == FieldType::Other) {
                const QString s = v.toString();
                match = partial ? s.startsWith(k.text, cs) : s.compare(k.text, cs) == 0;
            } else {
                match = compareValues(v, k.value) == 0;
            }
            if (!match)
                break;
        }
        if (match) {
            moveToPosition(p);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// ---- editing

void RecordSet::CheckBrowseMode()
{
    // Typing still held by a bound control counts as a change; a control may also
    // start the edit now (a grid's open cell editor).
    if (Active())
        emit UpdateRecord();
    // The state is tested after the signal, since a listener may just have started an edit. An
    // insert or edit in which nothing was written is cancelled, so it leaves no blank row behind.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void RecordSet::Edit()
{
    requireActive("Edit");
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing with no visible row starts a new record instead of failing.
    if (d->view.isEmpty()) {
        Insert();
        return;
    }
    // The row is noted by storage index, which still names the same row if the view is rebuilt
    // during the edit. The row itself stays untouched until Post.
    d->editRow = d->view[d->pos];
    d->buffer = d->rows[d->editRow].values;
    m_modified = false;
    setState(DataSetState::Edit);
}

void RecordSet::Insert()
{
    requireActive("Insert");
    CheckBrowseMode();
    // Runs once the previous edit is settled and before the new buffer exists; a hook that throws
    // here prevents the insert.
    if (BeforeInsert)
        BeforeInsert(*this);
    d->editRow = -1;
    // Every column starts as null, and the calculated ones are then filled from that blank record.
    // The cursor position is not changed, so Cancel returns to the row it was on.
    d->buffer = QVector<QVariant>(d->storedCount + d->calcCount);
    calcInto(d->buffer);
    m_modified = false;
    setState(DataSetState::Insert);
    notifyDataSetChanged();
}

// The same as Insert: new rows go to the end of storage, and the sort order decides where they
// appear.
void RecordSet::Append() { Insert(); }

void RecordSet::Post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    emit UpdateRecord();
    // Listeners of UpdateRecord write their pending text into the buffer and may end the edit
    // themselves, in which case nothing is left to post.
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // A hook that throws leaves the edit open with its buffer intact.
    if (BeforePost)
        BeforePost(*this);
    const int sc = d->storedCount;
    int storage;
    bool reorder = false;
    QVector<StoredChange> changes;
    if (m_state == DataSetState::Edit) {
        storage = d->editRow;
        Row &r = d->rows[storage];
        // The type is compared too, because compareValues converts the second value to the first
        // one's type and would take the integer 1 and the float 1.0 as equal.
        const auto differs = [&r, this](int c) {
            return compareValues(r.values[c], d->buffer[c]) != 0 || r.values[c].typeId() != d->buffer[c].typeId();
        };
        bool changed = false;
        // Only stored columns count; a difference in calculated values alone does not mark the row
        // as modified.
        for (int c = 0; c < sc && !changed; ++c)
            changed = differs(c);
        if (changed) {
            for (int c : d->sortColumns)
                if (compareValues(r.values[c], d->buffer[c]) != 0) {
                    reorder = true;
                    d->sortedValid = false;
                }
            // The row no longer passes the filter, so the view must be rebuilt; the sorted list
            // can stay valid if no sort key changed.
            if (m_filtered && !d->filter.isEmpty() && !d->filter.matches(d->buffer))
                reorder = true;
            // Old and new values are collected here, while the row still holds the old ones. The
            // hook itself runs only when the post is complete.
            if (AfterRowChanged)
                for (Field *f : m_fieldList)
                    if (!f->Calculated() && f->m_column >= 0 && differs(f->m_column))
                        changes.append({f->Index(), r.values[f->m_column], d->buffer[f->m_column]});
            // Only the first change saves the original; later edits keep it, so CancelUpdates goes
            // back to the loaded values. An inserted row stays Inserted and has none.
            if (r.status == RowStatus::Unchanged) {
                r.original = r.values.mid(0, sc);
                r.status = RowStatus::Modified;
            }
        }
        r.values = std::move(d->buffer);
    } else {
        Row r;
        r.values = std::move(d->buffer);
        r.status = RowStatus::Inserted;
        // Adding at the end leaves the storage index of every other row, and so their bookmarks,
        // as they were.
        d->rows.append(std::move(r));
        storage = d->rows.size() - 1;
        reorder = true;
        d->sortedValid = false;
    }
    d->buffer.clear();
    d->editRow = -1;
    m_modified = false;
    // Editing is over before anyone is told, so listeners and the hooks below can read the posted
    // row and may start a new edit.
    m_state = DataSetState::Browse;
    if (reorder) {
        rebuildView();
        int p = int(d->view.indexOf(storage));
        // The filter may hide the row just posted. The cursor then stays at its old position,
        // limited to the view: from 4 in a view that now has 4 rows it goes to 3.
        if (p < 0)
            p = std::min<int>(std::max(d->pos, 0), d->view.size() - 1);
        d->pos = d->view.isEmpty() ? -1 : p;
        m_eof = d->view.isEmpty();
        notifyStateChanged();
        notifyDataSetChanged();
    } else {
        notifyStateChanged();
        notifyRecordChanged(d->pos);
    }
    if (!changes.isEmpty())
        AfterRowChanged(*this, Bookmark(storage) + 1, changes);
    // Runs after each completed Post, even one that changed no value, whereas AfterRowChanged
    // needs a changed stored field of an existing row.
    if (AfterPost)
        AfterPost(*this);
}

void RecordSet::Cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    const bool wasInsert = m_state == DataSetState::Insert;
    d->buffer.clear();
    d->editRow = -1;
    m_modified = false;
    m_state = DataSetState::Browse;
    notifyStateChanged();
    // Dropping an insert takes a record off the display, so the whole set is announced; dropping
    // an edit concerns one row only.
    if (wasInsert)
        notifyDataSetChanged();
    else
        notifyRecordChanged(d->pos);
}

void RecordSet::Delete()
{
    requireActive("Delete");
    // A record still being inserted is not in storage yet, so deleting it is just a cancel, and
    // BeforeDelete does not run.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (d->view.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: não há registro para excluir").arg(m_name));
    if (BeforeDelete)
        BeforeDelete(*this);
    CheckBrowseMode();
    // Taken only after CheckBrowseMode, because a post there can rebuild the view and move the
    // cursor to another position.
    Row &r = d->rows[d->view[d->pos]];
    // A row added since loading leaves no trace as a change. Others stay as Deleted with their
    // original values, and one modified earlier keeps the original saved then.
    if (r.status == RowStatus::Inserted) {
        r.status = RowStatus::Discarded;
    } else {
        if (r.status == RowStatus::Unchanged)
            r.original = r.values.mid(0, d->storedCount);
        r.status = RowStatus::Deleted;
    }
    const int keep = d->pos;
    d->sortedValid = false;
    rebuildView();
    // The following row moves up into the same position. Deleting the last of 3 rows, at position
    // 2, puts the cursor at 1.
    d->pos = d->view.isEmpty() ? -1 : std::min<int>(keep, d->view.size() - 1);
    m_eof = d->view.isEmpty();
    notifyDataSetChanged();
}

// ---- field access

const QVector<QVariant> *RecordSet::activeBuffer() const
{
    // The row under calculation comes first, even during an edit, so that the hook reads the row
    // it is computing and not the current one.
    if (d->calcTarget)
        return d->calcTarget;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return &d->buffer;
    if (!Active() || d->pos < 0 || d->pos >= d->view.size())
        return nullptr;
    return &d->rows[d->view[d->pos]].values;
}

QVariant RecordSet::fieldRead(const Field &field) const
{
    const QVector<QVariant> *buf = activeBuffer();
    if (!buf || field.m_column < 0 || field.m_column >= buf->size())
        return {};
    return (*buf)[field.m_column];
}

void RecordSet::fieldWrite(Field &field, const QVariant &value)
{
    // Calculated fields can be written only while calcInto runs, and stored fields only outside
    // it. This keeps a calculation from changing data or starting itself again.
    if (field.Calculated()) {
        if (!d->calcWritable)
            throw EDatabaseError(QStringLiteral("%1: o campo calculado '%2' não pode ser alterado").arg(m_name, field.FieldName()));
        (*d->calcWritable)[field.m_column] = value;
        return;
    }
    if (d->calcWritable)
        throw EDatabaseError(QStringLiteral("%1: campo '%2' alterado durante o cálculo").arg(m_name, field.FieldName()));
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw EDatabaseError(QStringLiteral("%1: o conjunto de dados não está em modo de edição").arg(m_name));
    if (field.m_column < 0)
        throw EDatabaseError(QStringLiteral("%1: campo '%2' sem coluna").arg(m_name, field.FieldName()));
    d->buffer[field.m_column] = value;
    // Set even when the new value equals the old, so CheckBrowseMode will post this edit rather
    // than cancel it.
    m_modified = true;
    // Calculated fields are brought up to date before listeners and OnChange run, so both see
    // matching values. OnChange comes last and may write other fields, which passes through here
    // again.
    calcInto(d->buffer);
    notifyRecordChanged(d->pos);
    if (field.OnChange)
        field.OnChange(field);
}

// Reads any visible row without moving the cursor or settling an edit.
QVariant RecordSet::ValueAt(int visibleRow, int fieldIndex) const
{
    if (!Active() || fieldIndex < 0 || fieldIndex >= m_fieldList.size())
        return {};
    const int col = m_fieldList[fieldIndex]->m_column;
    // The row under the cursor shows the buffer while editing, so unposted changes are visible.
    // During an insert, the new record's values appear at that same position.
    if (visibleRow == d->pos && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return col < d->buffer.size() ? d->buffer[col] : QVariant();
    if (visibleRow < 0 || visibleRow >= d->view.size())
        return {};
    const QVector<QVariant> &v = d->rows[d->view[visibleRow]].values;
    return col >= 0 && col < v.size() ? v[col] : QVariant();
}

QString RecordSet::TextAt(int visibleRow, const Field *field) const
{
    return Field::TextOf(field->DataType(), ValueAt(visibleRow, field));
}

double RecordSet::FloatAt(int visibleRow, const Field *field) const
{
    const QVariant v = ValueAt(visibleRow, field);
    // Null counts as 0, as in AsFloat, which lets callers add up a column without testing each
    // row.
    if (!v.isValid())
        return 0.0;
    return convertTo(FieldDef{field->FieldName(), FieldType::Float}, v).toDouble();
}

QString RecordSet::DisplayTextAt(int visibleRow, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= m_fieldList.size())
        return {};
    return Field::FormatValue(m_fieldList[fieldIndex]->m_def, ValueAt(visibleRow, fieldIndex));
}

} // namespace tavo
