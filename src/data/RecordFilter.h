#pragma once
// Filter text of a record set: comparisons of a field with a number or a quoted
// text, joined by AND. Anything else is refused, never guessed.
#include "DataPacket.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace tavo {

class RecordSet;

class RecordFilter {
public:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    struct Condition {
        int column = -1;
        FieldType type = FieldType::String;
        Op op = Op::Eq;
        QVariant literal;  // double or QString
    };

    // Throws EDatabaseError naming the problem; an empty or blank text filters nothing.
    static RecordFilter parse(const QString &text, const RecordSet &set);

    bool isEmpty() const { return m_conditions.isEmpty(); }
    bool matches(const QVector<QVariant> &row) const;
    const QVector<Condition> &conditions() const { return m_conditions; }

private:
    QVector<Condition> m_conditions;
};

} // namespace tavo
