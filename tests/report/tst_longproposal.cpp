// A proposal of some forty pages, as a supplier with hundreds of items prints it:
// "Página x de y" at the foot of every page, the lot's headings at the top of every
// page, the signature with the last lot; the same in the PDF. With
// QUIRAVEL_REPORT_PDF_DIR set, the PDF is written there to be looked at. Laid out a
// slice at a time, as the preview does while it is shown, it is the same document
// whatever the slices; the preview closed half-way leaves the items and the report
// as a whole layout leaves them.
#include "ProposalFixture.h"

#include "identification/SupplierHeader.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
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
        proposal->QCabecalho->FieldByName("CNPJ_CPF")->SetEditMask(SupplierHeader::MaskFor("J"));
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

    void slicesMakeTheSameProposal_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("size");
        for (int bands : {1, 2, 3, 7, 50, 1000})
            QTest::addRow("%d bands", bands) << "bands" << bands;
        for (int pages : {1, 2, 5})
            QTest::addRow("%d pages", pages) << "pages" << pages;
        QTest::addRow("0 ms") << "ms" << 0;
        QTest::addRow("2 ms") << "ms" << 2;
    }

    void slicesMakeTheSameProposal()
    {
        QFETCH(QString, unit);
        QFETCH(int, size);
        LongProposal whole(1150, 70);
        const ReportDocument expected = whole.report->generate();
        QVERIFY(expected.pageCount() >= 38);

        LongProposal p(1150, 70);
        ReportLayout layout(p.report->report());
        bool finished = false;
        int slices = 0;
        while (!finished) {
            if (unit == QLatin1String("bands"))
                finished = layout.stepBands(size);
            else if (unit == QLatin1String("pages"))
                finished = layout.stepPages(size);
            else
                finished = layout.stepFor(size);
            ++slices;
        }
        if (unit != QLatin1String("ms"))
            QVERIFY(slices > 1);
        const ReportDocument got = layout.takeDocument();
        QCOMPARE(got.pageCount(), expected.pageCount());
        for (int i = 0; i < got.pageCount(); ++i)
            QVERIFY2(got.pages.at(i) == expected.pages.at(i), qPrintable(QStringLiteral("page %1").arg(i + 1)));
        QVERIFY(got == expected);
        // The painted pages too: the first, one in the middle, the last.
        for (int i : {0, got.pageCount() / 2, got.pageCount() - 1})
            QCOMPARE(ReportPainter::renderPage(got, i, 3.0), ReportPainter::renderPage(expected, i, 3.0));
        // The items are left as a whole layout leaves them.
        QCOMPARE(p.proposal->QComercial->RecNo(), whole.proposal->QComercial->RecNo());
        QCOMPARE(p.proposal->QComercial->Eof(), whole.proposal->QComercial->Eof());
        QVERIFY(!p.proposal->QComercial->ControlsDisabled());
        QCOMPARE(p.vLote, whole.vLote);
        QCOMPARE(p.FTotalLote, whole.FTotalLote);
    }

    // The supplier closes the preview while the pages are still being laid out.
    void closingThePreviewMidLayoutLeavesItemsAndReportSound()
    {
        LongProposal whole(1150, 70);
        const ReportDocument expected = whole.report->generate();
        LongProposal p(1150, 70);
        bool midLayout = false;
        int shown = 0;
        QString footer;
        ReportPreview::setExecHook([&](ReportPreview &preview) {
            preview.setLayoutSlice([](ReportLayout &l) { l.stepPages(1); });
            while (preview.pageCount() < 3)
                QCoreApplication::processEvents();
            midLayout = !preview.isLayoutFinished();
            shown = preview.pageCount();
            for (const ReportItem &item : preview.shownPage().items)
                if (item.controlName == QLatin1String("QRLPagina"))
                    footer = item.text;
            preview.close();
            return 0;
        });
        p.report->Preview(nullptr);
        ReportPreview::setExecHook(nullptr);
        QVERIFY(midLayout);
        QVERIFY(shown >= 3 && shown < expected.pageCount());
        QCOMPARE(footer, QStringLiteral("Página 1 de ..."));
        // The walk is over: the sheet follows the cursor again, which is on the last item,
        // where the whole layout leaves it for the summary.
        RecordSet &c = *p.proposal->QComercial;
        QVERIFY(!c.ControlsDisabled());
        QCOMPARE(c.RecNo(), 1149);
        QVERIFY(!c.Eof());
        QVERIFY(!c.Filtered());
        QCOMPARE(p.report->report().activeLayout(), nullptr);
        QCOMPARE(p.report->report().pageNumber(), 0);
        QCOMPARE(p.report->report().pageCount(), 0);
        // The next print is the whole proposal again.
        c.First();
        p.FTotalLote = 0;
        p.vLote = c.FieldByName("LOTE")->AsInteger();
        QVERIFY(p.report->generate() == expected);
        QCOMPARE(c.RecNo(), whole.proposal->QComercial->RecNo());
    }

    // Saving the PDF from a preview still laying out writes every page of the whole layout.
    void thePdfFromAPreviewMidLayoutHasEveryPage()
    {
        LongProposal whole(1150, 70);
        const int pages = whole.report->generate().pageCount();
        LongProposal p(1150, 70);
        bool midLayout = false;
        QByteArray pdf;
        ReportPreview::setExecHook([&](ReportPreview &preview) {
            midLayout = !preview.isLayoutFinished();
            preview.getSaveFileName = [&](QWidget *, const QString &, const QString &proposed, const QString &) {
                return proposed;
            };
            if (preview.savePdf())
                pdf = fixture::ReadAll(preview.pdfFileName());
            return 0;
        });
        p.report->Preview(nullptr);
        ReportPreview::setExecHook(nullptr);
        QVERIFY(midLayout);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdfPages(pdf), pages);
    }
};

QTEST_MAIN(TestLongProposal)
#include "tst_longproposal.moc"
