// Signing the printed proposal of N items (default 10,000, about 1,090 pages), one run,
// against what "Salvar PDF" does with the same pages:
//   layout      the report laid out (ProposalReport::generate), as the preview has it
//   savePdf     "Salvar PDF": the pages written to a PDF file
//   relayout    the signing command's layout again, with the statement (generateSigned)
//   pdfBytes    the same PDF into memory
//   signPdf     the incremental update: ranges hashed, CMS built and signed (RSA 2048)
//   sign total  relayout + pdfBytes + signPdf + the file written
//   bench/signature/bench_signature [--items=N] [--dir=PATH]
#include "GenPacket.h"
#include "TestCertificates.h"
#include "data/DataPacket.h"
#include "data/Proposal.h"
#include "identification/SupplierHeader.h"
#include "platform/report/ReportPainter.h"
#include "report/ProposalReport.h"
#include "report/PdfSigning.h"
#include "report/signature/Certificate.h"
#include "report/signature/PdfSignature.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavo;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int items = 10000;
    QString base = QDir::currentPath();
    for (const QString &a : app.arguments()) {
        if (a.startsWith("--items="))
            items = a.mid(8).toInt();
        else if (a.startsWith("--dir="))
            base = a.mid(6);
    }
    QTemporaryDir dir(QDir(base).filePath("bench_signature-XXXXXX"));
    DataPacket com = gen::MakeComercial(items);
    gen::PriceEveryItem(com);
    WritePacketFile(QDir(dir.path()).filePath(files::Comercial), com);
    Proposal proposal(dir.path());
    proposal.LoadFile(*proposal.QComercial, files::Comercial);
    SupplierHeader header(proposal);
    header.CarregaCabecalho();
    proposal.QComercial->First();
    double vLote = 0, total = 0;
    ProposalReport report(proposal, false, vLote, total);

    testcerts::Chain chain;
    testcerts::Leaf leaf;
    leaf.altNames = testcerts::eCnpjAltNames("11222333000181");
    QByteArray password("bench");
    signature::Pkcs12File signer(chain.pkcs12(leaf, "bench"), password);

    QElapsedTimer t;
    t.start();
    const ReportDocument doc = report.generate();
    const double layout = t.nsecsElapsed() / 1e6;
    t.restart();
    ReportPainter::writePdf(doc, QDir(dir.path()).filePath("Proposta Comercial.pdf"));
    const double savePdf = t.nsecsElapsed() / 1e6;
    t.restart();
    const QString statement = signatureStatement("EMPRESA TESTE LTDA", "11222333000181", QString(),
                                                 QDateTime::currentDateTime(), "AC Raiz Teste");
    const ReportDocument signedDoc = report.generateSigned(statement);
    const double relayout = t.nsecsElapsed() / 1e6;
    t.restart();
    const QByteArray pdf = ReportPainter::pdfBytes(signedDoc);
    const double bytes = t.nsecsElapsed() / 1e6;
    t.restart();
    const QByteArray signedPdf = signature::signPdf(pdf, signer);
    const double sign = t.nsecsElapsed() / 1e6;
    t.restart();
    QFile out(QDir(dir.path()).filePath("Proposta Comercial - assinada.pdf"));
    out.open(QIODevice::WriteOnly);
    out.write(signedPdf);
    out.close();
    const double write = t.nsecsElapsed() / 1e6;
    const double whole = relayout + bytes + sign + write;

    std::printf("items %d, pages %d, PDF %.1f MB\n", items, int(doc.pageCount()), pdf.size() / 1e6);
    std::printf("%-12s %10s %8s\n", "step", "ms", "x save");
    auto row = [&](const char *name, double ms) { std::printf("%-12s %10.1f %8.3f\n", name, ms, ms / savePdf); };
    row("layout", layout);
    row("savePdf", savePdf);
    row("relayout", relayout);
    row("pdfBytes", bytes);
    row("signPdf", sign);
    row("sign total", whole);
    return 0;
}
