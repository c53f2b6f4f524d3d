/*
 * Passes the report's walk and field reads on to a record set, which it holds by reference and
 * which must outlive it.
 */
#include "RecordSetReportSource.h"

#include "data/RecordSet.h"

namespace tavo {

RecordSetReportSource::RecordSetReportSource(RecordSet &set, bool suspendControls)
    : m_set(set), m_suspend(suspendControls)
{
}

void RecordSetReportSource::first() { m_set.First(); }
void RecordSetReportSource::next() { m_set.Next(); }
bool RecordSetReportSource::eof() const { return m_set.Eof(); }

QString RecordSetReportSource::displayText(const QString &field) const
{
    return m_set.FieldByName(field)->DisplayText();
}

QVariant RecordSetReportSource::value(const QString &field) const
{
    return m_set.FieldByName(field)->Value();
}

void RecordSetReportSource::beginWalk()
{
    if (m_suspend)
        m_walking.emplace(m_set);
}

void RecordSetReportSource::endWalk()
{
    // Drops the guard made by beginWalk(); without one, as when suspendControls was false, this
    // does nothing.
    m_walking.reset();
}

} // namespace tavo
