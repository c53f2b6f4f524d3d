// A proposal of some forty pages, as a supplier with hundreds of items prints it:
// "Página x de y" at the foot of every page, the lot's headings at the top of every
// page, the signature with the last lot; the same in the PDF. With
// QUIRAVEL_REPORT_PDF_DIR set, the PDF is written there to be looked at.
#include "ProposalFixture.h"

#include "identification/SupplierHeader.h"
#include "platform/report/ReportPainter.h"
#include "report/ProposalReport.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace tavo;

namespace {

const QStringList kWords = QStringLiteral(
    "caneta esferográfica azul papel sulfite A4 pacote com 500 folhas grampeador de mesa para 25 folhas pasta "
    "suspensa marmorizada caixa arquivo morto em polionda cola branca lavável tesoura escolar sem ponta régua "
    "acrílica 30 cm borracha branca macia apontador com depósito envelope pardo tamanho ofício")
                               .split(QLatin1Char(' '));

QString description(int i)
{
    QString d = QStringLiteral("Item %1: ").arg(i + 1);
    const int words = i % 9 == 0 ? 40 : 4 + i % 6;   // now and then a description of several lines
    for (int w = 0; w < words; ++w)
        d += kWords[(i * 7 + w) % kWords.size()] + QLatin1Char(' ');
    return d.trimmed();
}

struct LongProposal {
    fixture::Folder folder;
    std::unique_ptr<Proposal> proposal;
    std::unique_ptr<SupplierHeader> header;
    double vLote = 0, FTotalLote = 0;
    std::unique_ptr<ProposalReport> report;
    LongProposal(int items, int perLot)
    {
        QList<QVariantMap> rows;
        for (int i = 0; i < items; ++i)
            rows << fixture::Item(1 + i / perLot, 1 + i % perLot, description(i), 1 + i % 12,
                                  {{"VALORPROPOSTA", 1.5 + i % 40}, {"VALORMAXIMO", 50.0},
                                   {"OBSPROPOSTA", QStringLiteral("Marca %1").arg(QChar('A' + i % 26))},
                                   {"DESCLOTE", QStringLiteral("Material de expediente, lote %1").arg(1 + i / perLot)}});
        rows[0].insert(fixture::Supplier());
        rows[0].insert(QStringLiteral("PRAZOENTREGA"), QStringLiteral("30"));
        rows[0].insert(QStringLiteral("FORMAPAGTO"), QStringLiteral("Em até trinta dias após a entrega."));
        folder.comercial(rows);
        proposal = std::make_unique<Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QComercial, files::Comercial);
        header = std::make_unique<SupplierHeader>(*proposal);
        header->CarregaCabecalho();
        proposal->QCabecalho->FieldByName("CNPJ_CPF")->SetEditMask(SupplierHeader::MascaraPara("J"));
        proposal->QComercial->First();
        vLote = proposal->QComercial->FieldByName("LOTE")->AsInteger();
        report = std::make_unique<ProposalReport>(*proposal, false, vLote, FTotalLote);
    }
};

int pdfPages(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

class TestLongProposal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void fortyPagesReadWell()
    {
        LongProposal p(1150, 70);
        const ReportDocument doc = p.report->generate();
        QVERIFY2(doc.pageCount() >= 38 && doc.pageCount() <= 42, qPrintable(QString::number(doc.pageCount())));
        const int pages = doc.pageCount();

        const auto numbers = doc.find("QRLPagina");
        QCOMPARE(numbers.size(), pages);
        for (int i = 0; i < pages; ++i) {
            const ReportPage &page = doc.pages.at(i);
            QCOMPARE(numbers.at(i).page, i);
            QCOMPARE(numbers.at(i).item.text, QStringLiteral("Página %1 de %2").arg(i + 1).arg(pages));
            // Every page opens with a lot's headings (under the title on the first one).
            const int first = i == 0 ? 1 : 0;
            QCOMPARE(page.bands.at(first).bandName, QStringLiteral("QRGroup1"));
            int headings = 0;
            for (const ReportItem &item : page.items)
                headings += item.controlName == QLatin1String("QRLabel10") || item.controlName == QLatin1String("QRLabel16");
            QVERIFY(headings >= 2);
            // Nothing runs into the page number or the margin.
            for (const ReportPlacedBand &b : page.bands)
                QVERIFY(b.rectMm.bottom() <= (b.bandName == QLatin1String("QRBand5") ? 200.0 : 195.0) + 1e-6);
        }
        // Every item once; the signature on the last page with items of the last lot.
        QCOMPARE(doc.find("QRDBText10").size(), 1150);
        const auto summary = doc.placements("QRBand4");
        QCOMPARE(summary.size(), 1);
        QCOMPARE(summary.first().first, pages - 1);
        bool items = false;
        for (const ReportPlacedBand &b : doc.pages.last().bands)
            items = items || b.bandName == QLatin1String("QRBand2");
        QVERIFY(items);

        // The PDF has the same pages.
        const QString out = qEnvironmentVariableIsSet("QUIRAVEL_REPORT_PDF_DIR")
            ? QDir(qEnvironmentVariable("QUIRAVEL_REPORT_PDF_DIR")).filePath(QStringLiteral("proposta-longa.pdf"))
            : p.folder.path(QStringLiteral("proposta-longa.pdf"));
        ReportPainter::writePdf(doc, out);
        const QByteArray pdf = fixture::ReadAll(out);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdfPages(pdf), pages);
    }
};

QTEST_MAIN(TestLongProposal)
#include "tst_longproposal.moc"
