#pragma once
// What a report reads its records from: a forward cursor and the fields of
// the current record.
#include <QString>
#include <QVariant>

namespace tavo {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    // The field as it prints (display format, edit mask) and its raw value.
    virtual QString displayText(const QString &field) const = 0;
    virtual QVariant value(const QString &field) const = 0;

    // Around each generation that walks this source, so that views bound to
    // it can stop following the cursor meanwhile.
    virtual void beginWalk() {}
    virtual void endWalk() {}
};

} // namespace tavo
