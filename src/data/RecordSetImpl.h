#pragma once
// The inside of a record set, shared by its sources: RecordSet.cpp (cursor, editing, order and
// filter) and RecordSetPacket.cpp (binding a packet or another set's rows, and the packet of the
// rows and their log).
#include "RecordFilter.h"
#include "RecordSet.h"

#include <QHash>

namespace tavo::recordset {

enum class RowStatus { Unchanged, Modified, Inserted, Deleted, Discarded };

struct Row {
    QVector<QVariant> values;    // stored columns, then calculated ones
    QVector<QVariant> original;  // stored columns as loaded; only for Modified and Deleted rows
    RowStatus status = RowStatus::Unchanged;
};

} // namespace tavo::recordset

namespace tavo {

using recordset::Row;
using recordset::RowStatus;

struct RecordSet::Impl {
    QList<FieldDef> declared;
    QHash<QString, Field *> byName;  // lower-case name

    // Storage as bound by the last load or CreateDataSet.
    bool hasData = false;
    QList<PacketField> storedFields;
    QList<QPair<QString, QString>> params;
    int storedCount = 0;
    int calcCount = 0;
    QVector<Row> rows;

    QVector<int> sorted;      // storage indexes of live rows in index order, filter aside
    bool sortedValid = false;
    QVector<int> view;   // storage indexes of visible rows, in index order
    int pos = -1;        // position in view

    QVector<QVariant> buffer;  // edit / insert buffer
    int editRow = -1;          // storage index under edit; -1 when inserting
    const QVector<QVariant> *calcTarget = nullptr;
    QVector<QVariant> *calcWritable = nullptr;

    QVector<int> sortColumns;
    RecordFilter filter;

    int columnOf(const QString &name) const
    {
        for (int i = 0; i < storedFields.size(); ++i)
            if (storedFields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace tavo
