#pragma once
// The printed technical proposal, the second envelope: the frame of the commercial one
// (A4 landscape, the body, the procurement and the supplier in the title, "Página x de
// y" at every foot, the date and the lines to sign on), and for every lot and item of
// the procurement its groups, one line per technical item with the option chosen and
// its points, and the points summed per item, per lot and for the whole proposal.
#include "ReportFrame.h"
#include "data/Proposal.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportDocument.h"
#include "technical/TechnicalCheck.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <memory>

class QWidget;

namespace tavo {

// Rows of named texts, walked in order; the last row stays readable at the end.
class RowsSource : public ReportDataSource {
public:
    using Row = QHash<QString, QString>;
    explicit RowsSource(QList<Row> rows = {}) : m_rows(std::move(rows)) {}

    void first() override { m_pos = 0; }
    void next() override
    {
        if (m_pos < m_rows.size())
            ++m_pos;
    }
    bool eof() const override { return m_pos >= m_rows.size(); }
    QString displayText(const QString &field) const override;
    QVariant value(const QString &field) const override { return displayText(field); }

private:
    QList<Row> m_rows;
    qsizetype m_pos = 0;
};

class TechnicalReport {
public:
    // The technical items are read from QTecnica now, whatever its filter; the
    // supplier from the header when it is loaded, else from the technical file.
    TechnicalReport(Proposal &proposal, bool omitEntity);
    TechnicalReport(const TechnicalReport &) = delete;
    TechnicalReport &operator=(const TechnicalReport &) = delete;

    Report &report() { return m_report; }
    const QList<TechnicalLine> &lines() const { return m_lines; }

    ReportDocument generate() { return m_report.generate(); }
    // The preview of both printed proposals; its PDF command proposes "Proposta
    // Técnica.pdf" in the proposal's folder.
    void Preview(QWidget *parent);

    static QString PdfFileName() { return QStringLiteral("Proposta Técnica.pdf"); }

    // Points as the sums print them.
    static QString PointsText(int points);

private:
    void build();
    void readHeader();
    void reportBeforePrint();
    void itemFooterBeforePrint();
    void lotFooterBeforePrint();
    void totalBandBeforePrint();

    Proposal &m_proposal;
    bool m_omitEntity;
    QList<TechnicalLine> m_lines;
    QMap<QPair<int, int>, int> m_itemPoints;   // (lot, ordem) -> points
    QMap<int, int> m_lotPoints;
    int m_totalPoints = 0;

    std::unique_ptr<RowsSource> m_items;
    std::unique_ptr<ReportDataSource> m_header;
    frame::SignatureStatement m_statement;  // shown only in the signed PDF
    QString m_procurementLine;
    Report m_report{QStringLiteral("QuickRepTecnica")};

    // Controls the before-print steps change.
    ReportControl *m_entity = nullptr;
    ReportControl *m_procurement = nullptr;
    ReportControl *m_itemTotalCaption = nullptr;
    ReportControl *m_itemTotal = nullptr;
    ReportControl *m_lotTotalCaption = nullptr;
    ReportControl *m_lotTotal = nullptr;
    ReportControl *m_total = nullptr;
    ReportControl *m_proposalDate = nullptr;
};

} // namespace tavo
