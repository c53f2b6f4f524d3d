#pragma once
// A record set as a report source: walked in its index order under its filter,
// fields read by name as they display.
#include "ReportDataSource.h"
#include "data/RecordSet.h"

#include <optional>

namespace tavo {

class RecordSetReportSource : public ReportDataSource {
public:
    // suspendControls: views bound to the set do not follow the report's walk.
    explicit RecordSetReportSource(RecordSet &set, bool suspendControls = true);

    RecordSet &recordSet() const { return m_set; }

    void first() override;
    void next() override;
    bool eof() const override;
    QString displayText(const QString &field) const override;
    QVariant value(const QString &field) const override;
    void beginWalk() override;
    void endWalk() override;

private:
    RecordSet &m_set;
    bool m_suspend;
    std::optional<ControlsDisabled> m_walking;  // from beginWalk to endWalk
};

} // namespace tavo
