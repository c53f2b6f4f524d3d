#pragma once
// The printed commercial proposal: A4 landscape, the body and the procurement in
// the title, the items grouped by lot with a subtotal per lot, the grand total,
// the terms and the two lines to sign on.
#include "ReportFrame.h"
#include "data/Proposal.h"
#include "platform/report/RecordSetReportSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QHash>
#include <QString>

class QWidget;

namespace tavo {

// The whole number the text spells; 0 for anything else, the empty text and
// numbers outside the signed 32-bit range included. Never fails.
int InteiroOuZero(const QString &text);

class ProposalReport {
public:
    // vLote and FTotalLote are the main window's fields; the report reads and writes them.
    ProposalReport(Proposal &proposal, bool omitEntity, double &vLote, double &FTotalLote);
    ProposalReport(const ProposalReport &) = delete;
    ProposalReport &operator=(const ProposalReport &) = delete;

    Report &report() { return m_report; }

    // "Omitir o nome da entidade na impressão."; read again at every generation.
    bool omitEntity() const { return m_omitEntity; }
    void setOmitEntity(bool on) { m_omitEntity = on; }

    // Runs QuickRep1BeforePrint and lays out every page.
    ReportDocument generate();
    // Shows the preview window modally once the first page is laid out; the rest are
    // laid out while it is shown. Returns when it closes (a layout still under way is
    // then ended). Its PDF command proposes "Proposta Comercial.pdf" in the proposal's
    // folder.
    void Preview(QWidget *parent);

    static QString PdfFileName() { return QStringLiteral("Proposta Comercial.pdf"); }

    // Every page again, with the statement of a digital signature under the lines to sign on.
    ReportDocument generateSigned(const QString &statement);

    void QuickRep1BeforePrint();
    void QRBand1BeforePrint();
    void QRBand2BeforePrint();
    void QRBand4BeforePrint();

private:
    void build();
    // The terms of the last printed item, else those of the first item.
    QString paymentTerms() const;
    // A field of the first item with no filter, as the report started.
    QString firstItemField(const char *field) const;

    Proposal &m_proposal;
    bool m_omitEntity;
    double &vLote;
    double &FTotalLote;
    QHash<QString, QString> m_primeiro;

    RecordSetReportSource m_comercial;
    RecordSetReportSource m_cabecalho;
    Report m_report{QStringLiteral("QuickRep1")};

    ReportBand *QRBand1 = nullptr;
    ReportBand *QRGroup1 = nullptr;
    ReportBand *QRBand2 = nullptr;
    ReportBand *QRBand3 = nullptr;
    ReportBand *QRBand4 = nullptr;
    ReportBand *QRBand5 = nullptr;   // page footer

    // Controls the before-print steps change.
    ReportControl *QRDBText4 = nullptr;
    ReportControl *QRLabel1 = nullptr;
    ReportControl *QRLLicitacao = nullptr;
    ReportControl *QRLabel13 = nullptr;
    ReportControl *QRLabel14 = nullptr;
    ReportControl *QRDBText13 = nullptr;
    ReportControl *QRLabel4 = nullptr;
    ReportControl *QRLabel5 = nullptr;
    ReportControl *QRLExtenso = nullptr;   // the total in words
    ReportControl *QRLPrazoMaxMaterial = nullptr;
    ReportControl *QRLPrazoMaxValidade = nullptr;
    ReportControl *qrFormaPagto = nullptr;
    ReportControl *QRLdtvalidade = nullptr;
    ReportControl *QRLdtProposta = nullptr;
    frame::SignatureStatement m_statement;  // shown only in the signed PDF
};

} // namespace tavo
