#pragma once
// A proposal folder of the given items (the first one identifying the supplier), loaded with
// its header built as at start-up, and the printed proposal over it.
#include "ProposalFixture.h"

#include "identification/SupplierHeader.h"
#include "report/ProposalReport.h"

#include <memory>

namespace fixture {

struct ReportSetup {
    Folder folder;
    std::unique_ptr<tavo::Proposal> proposal;
    std::unique_ptr<tavo::SupplierHeader> header;
    double vLote = 0;
    double FTotalLote = 0;
    std::unique_ptr<tavo::ProposalReport> report;

    explicit ReportSetup(QList<QVariantMap> items)
    {
        items.first().insert(Supplier());
        folder.comercial(items);
        proposal = std::make_unique<tavo::Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QComercial, tavo::files::Comercial);
        header = std::make_unique<tavo::SupplierHeader>(*proposal);
        header->CarregaCabecalho();
        proposal->QComercial->First();
        vLote = proposal->QComercial->FieldByName(QStringLiteral("LOTE"))->AsInteger();
        report = std::make_unique<tavo::ProposalReport>(*proposal, false, vLote, FTotalLote);
    }
};

} // namespace fixture
