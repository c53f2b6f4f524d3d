// What a record set holds, bound and given back: a packet bound to the declared fields, its change
// log made into row states (or another set's storage taken over); and the packet of the rows and
// their log, as the file is written.
#include "RecordSet.h"
#include "RecordSetImpl.h"

#include <QFileInfo>

namespace tavo {

namespace {

// Turns a parsed packet into row storage and row storage back into a packet. Loading checks the
// fields, resolves the change log and fills a separate Impl, which replaces the current one only
// when everything has passed; column numbers are then given to the fields and the set is opened.
// Creating an empty set takes the same path with a packet that has no rows, while taking another
// set's data moves its Impl across whole. Writing goes the other way: row states become packet
// rows and log entries again.
bool sameKind(FieldType declared, FieldType stored) { return declared == stored; }

} // namespace

void RecordSet::LoadFromFile(const QString &path)
{
    Close();
    DataPacket packet = ReadPacketFile(path);
    LoadFromPacket(std::move(packet), QFileInfo(path).fileName());
}

void RecordSet::LoadFromPacket(DataPacket packet, const QString &source)
{
    Close();
    auto fresh = std::make_unique<Impl>();
    // Copied, not moved: a throw further down drops the new storage, and the old one must still
    // have its declarations and name lookup.
    fresh->declared = d->declared;
    fresh->byName = d->byName;
    fresh->storedFields = std::move(packet.fields);
    fresh->params = std::move(packet.params);
    fresh->storedCount = fresh->storedFields.size();

    // Bind every declared data field by name and kind.
    QVector<int> columns(m_fieldList.size(), -1);
    int calc = 0;
    for (Field *f : m_fieldList) {
        // Calculated columns follow the stored ones. With 5 stored fields, the first calculated
        // field gets column 5 and the second column 6.
        if (f->Calculated()) {
            columns[f->Index()] = fresh->storedCount + calc++;
            continue;
        }
        // The lookup ignores case. A stored field that nobody declared is no error: it stays in
        // storedFields and is written back on save.
        const int c = fresh->columnOf(f->FieldName());
        if (c < 0)
            throw EDatabaseError(QStringLiteral("%1: campo '%2' não encontrado no arquivo").arg(source, f->FieldName()));
        if (!sameKind(f->DataType(), fresh->storedFields[c].type))
            throw EDatabaseError(QStringLiteral("%1: o campo '%2' é do tipo '%3' no arquivo, esperado '%4'")
                                     .arg(source, f->FieldName(), fresh->storedFields[c].fieldType,
                                          FieldTypeName(f->DataType())));
        columns[f->Index()] = c;
    }
    fresh->calcCount = calc;
    const int width = fresh->storedCount + calc;

    // Rows and the change log: entries count ROWs from 1.
    const int n = packet.rows.size();
    QVector<int> role(n, 0);  // 0 plain, 1 consumed as an original
    QVector<int> originalOf(n, -1);
    const QVector<int> &log = packet.changeLog;
    // Entries are triples: changed row, its original (0 for none), kind. "2 1 k" gives e = 1 and o
    // = 0, so row 0 holds the old values of row 1. The whole log is resolved before the rows are
    // built, so an original may stand before or after its changed row.
    for (int i = 0; i + 2 < log.size(); i += 3) {
        const int e = log[i] - 1, k = log[i + 2];
        int o = log[i + 1] - 1;
        // Other writers log a deleted row as its own original ("5 5 2"); we write "5 0 2".
        if (o >= 0 && o == e && e < n && packet.rows[e].rowState == RowDeleted)
            o = -1;
        if (e < 0 || e >= n || o >= n || (o >= 0 && o == e))
            throw EDatabaseError(QStringLiteral("%1: registro de alterações aponta para uma linha inexistente").arg(source));
        if (o >= 0) {
            // An original may be claimed once only, because its values are moved out into the row
            // that claims it.
            if (packet.rows[o].rowState != RowOriginal || role[o] != 0)
                throw EDatabaseError(QStringLiteral("%1: registro de alterações inconsistente").arg(source));
            role[o] = 1;
            originalOf[e] = o;
        }
        Q_UNUSED(k);
    }
    fresh->rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        PacketRow &pr = packet.rows[i];
        // An original becomes no row of its own; its values end up in the `original` of the
        // changed row.
        if (role[i] == 1)
            continue;
        Row r;
        if (calc) {
            // Room for the calculated columns from the start: growing later would
            // round every row's block up and copy it.
            r.values.reserve(width);
            for (QVariant &v : pr.values)
                r.values.append(std::move(v));
            // Let go of the packet's row now, not with the packet: two copies of every row's
            // block would be the peak of the load.
            pr.values = QVector<QVariant>();
        } else {
            r.values = std::move(pr.values);
        }
        // Short rows are filled up with invalid variants, which read as null, and long ones cut,
        // so that column numbers hold for each row.
        if (r.values.size() != fresh->storedCount)
            r.values.resize(fresh->storedCount);
        switch (pr.rowState) {
        case RowUnchanged:
            r.status = RowStatus::Unchanged;
            break;
        case RowModified:
            r.status = RowStatus::Modified;
            if (originalOf[i] < 0)
                throw EDatabaseError(QStringLiteral("%1: linha alterada sem o seu original").arg(source));
            r.original = std::move(packet.rows[originalOf[i]].values);
            r.original.resize(fresh->storedCount);
            break;
        case RowInserted:
            r.status = RowStatus::Inserted;
            break;
        case RowDeleted:
            r.status = RowStatus::Deleted;
            // Without a logged original the row's own values serve, since a deleted row is written
            // back from `original`.
            r.original = r.values;
            if (originalOf[i] >= 0) {
                r.original = std::move(packet.rows[originalOf[i]].values);
                r.original.resize(fresh->storedCount);
            }
            break;
        // Reached only by an original that no log entry claimed; claimed ones were skipped above.
        case RowOriginal:
            throw EDatabaseError(QStringLiteral("%1: linha original sem a sua versão alterada").arg(source));
        default:
            throw EDatabaseError(QStringLiteral("%1: estado de linha desconhecido (%2)").arg(source).arg(pr.rowState));
        }
        if (calc)
            r.values.resize(width);
        fresh->rows.append(std::move(r));
    }
    fresh->hasData = true;

    // Committed: swap in and open.
    fresh->sortColumns.clear();
    fresh->filter = d->filter;
    d = std::move(fresh);
    // Columns are assigned only after the swap, so a failed load leaves the fields matching the
    // old storage.
    for (Field *f : m_fieldList)
        f->m_column = columns[f->Index()];
    openNewStorage();
}

void RecordSet::TakeData(RecordSet &source)
{
    // Only the field count is compared, and columns are then handed over by position: both sets
    // must declare the same fields in the same order.
    if (source.m_fieldList.size() != m_fieldList.size())
        throw EDatabaseError(QStringLiteral("%1: conjuntos de dados incompatíveis").arg(m_name));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Cancel();
    auto taken = std::move(source.d);
    // The source gets an empty Impl with its own declarations and lookup, so it can be loaded
    // again.
    source.d = std::make_unique<Impl>();
    source.d->declared = taken->declared;
    source.d->byName = taken->byName;
    for (int i = 0; i < m_fieldList.size(); ++i) {
        m_fieldList[i]->m_column = source.m_fieldList[i]->m_column;
        source.m_fieldList[i]->m_column = -1;
    }
    source.m_state = DataSetState::Inactive;
    taken->declared = d->declared;
    // The lookup holds Field pointers, so this set's own must be put back; the taken one would
    // lead to the source's fields.
    taken->byName = d->byName;
    taken->filter = {};
    d = std::move(taken);
    openNewStorage();
}

void RecordSet::SaveToFile(const QString &path) const
{
    if (!d->hasData)
        return;
    // Every post writes the files: the rows are shared with the packet, not copied.
    WritePacketFile(path, packetOf(true));
}

DataPacket RecordSet::ToPacket() const { return packetOf(false); }

DataPacket RecordSet::packetOf(bool shareRows) const
{
    DataPacket p;
    p.fields = d->storedFields;
    p.params = d->params;
    p.trailingValues = shareRows;
    p.rows.reserve(d->rows.size() + 8);
    const int sc = d->storedCount;
    // Sharing hands over the whole row, calculated values included, and trailingValues tells of
    // them. Otherwise the row is cut to its stored columns.
    auto stored = [sc, shareRows](const QVector<QVariant> &v) { return shareRows || v.size() == sc ? v : v.mid(0, sc); };
    for (const Row &r : d->rows) {
        switch (r.status) {
        case RowStatus::Unchanged:
            p.rows.append(PacketRow{RowUnchanged, stored(r.values)});
            break;
        case RowStatus::Modified: {
            p.rows.append(PacketRow{RowOriginal, r.original});
            // Taken after the append, the size is the row's number counted from 1. After one
            // unchanged row, the original is row 2, the modified one row 3, and the log gets "3 2"
            // and the kind.
            const int o = p.rows.size();
            p.rows.append(PacketRow{RowModified, stored(r.values)});
            p.changeLog << p.rows.size() << o << RowModified;
            break;
        }
        case RowStatus::Inserted:
            p.rows.append(PacketRow{RowInserted, stored(r.values)});
            p.changeLog << p.rows.size() << 0 << RowInserted;
            break;
        case RowStatus::Deleted:
            p.rows.append(PacketRow{RowDeleted, r.original});
            p.changeLog << p.rows.size() << 0 << RowDeleted;
            break;
        // Discarded rows leave no trace in the packet, neither a row nor a log entry.
        case RowStatus::Discarded:
            break;
        }
    }
    return p;
}

void RecordSet::CreateDataSet()
{
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: CreateDataSet exige o conjunto de dados fechado").arg(m_name));
    DataPacket p;
    for (Field *f : m_fieldList) {
        // Calculated fields stay out of the packet; binding gives them their columns after the
        // stored ones.
        if (f->Calculated())
            continue;
        PacketField pf;
        pf.name = f->FieldName();
        pf.type = f->DataType();
        pf.fieldType = FieldTypeName(f->DataType());
        pf.attributes.append({QStringLiteral("attrname"), pf.name});
        pf.attributes.append({QStringLiteral("fieldtype"), pf.fieldType});
        if (pf.type == FieldType::String) {
            pf.width = f->Size();
            pf.attributes.append({QStringLiteral("WIDTH"), QString::number(pf.width)});
        }
        p.fields.append(pf);
    }
    LoadFromPacket(std::move(p), m_name);
}

} // namespace tavo
