#pragma once
// What the report tests read of a laid-out document.
#include "platform/report/ReportDocument.h"

#include <QStringList>

// The texts one control printed, in page order.
inline QStringList texts(const tavo::ReportDocument &doc, const QString &control)
{
    QStringList list;
    for (const auto &hit : doc.find(control))
        list << hit.item.text;
    return list;
}
