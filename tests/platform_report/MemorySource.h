#pragma once
// A small in-memory cursor for report tests: rows of named values, display
// text being the value's text.
#include "platform/report/ReportDataSource.h"

#include <QList>
#include <QVariantMap>

class MemorySource : public tavo::ReportDataSource {
public:
    explicit MemorySource(QList<QVariantMap> rows = {}) : rows(std::move(rows)) {}

    void first() override { pos = 0; }
    void next() override
    {
        if (pos < rows.size())
            ++pos;
    }
    bool eof() const override { return pos >= rows.size(); }
    QString displayText(const QString &field) const override { return value(field).toString(); }
    QVariant value(const QString &field) const override
    {
        // Like a dataset at its end, the last row stays readable.
        if (rows.isEmpty())
            return {};
        return rows.at(std::min<qsizetype>(pos, rows.size() - 1)).value(field);
    }
    void beginWalk() override { ++walksBegun; }
    void endWalk() override { ++walksEnded; }

    int row() const { return pos; }

    QList<QVariantMap> rows;
    qsizetype pos = 0;
    int walksBegun = 0;
    int walksEnded = 0;
};
