#include "PdfText.h"
#include "ProposalFixture.h"
#include "ReportTexts.h"

#include "identification/SupplierHeader.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include "report/ReportFrame.h"
#include "report/TechnicalReport.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace tavo;
using fixture::Item;
using fixture::Option;

namespace {

const QString kOptions = QStringLiteral("optionText");

QVariantMap procurement()
{
    return {{"NOMEENTIDADE", QString::fromUtf8("Prefeitura Municipal de Exemplo")},
            {"DESCTIPOLICITACAO", QString::fromUtf8("Concorrência")},
            {"NUMEROLICITACAO", "7"},
            {"EXERCICIO", 2026}};
}

QVariantMap described(const QString &option, int points, const QVariantMap &extra = {})
{
    QVariantMap m{{"DESCPONTUACAO", option}, {"PONTOS", points}};
    m.insert(extra);
    return m;
}

// Lot 1 item 1: group 1 with a two-option technical item (the second chosen, 20 points)
// and a lone option chosen (10); group 2 with a technical item none of whose options is
// chosen. Lot 1 item 2: one technical item, its third option chosen (30). Lot 2 item 1:
// one chosen option (10). Items 30 and 30, lots 60 and 10, the proposal 70.
QList<QVariantMap> standardOptions()
{
    QVariantMap first = procurement();
    first.insert(described("Garantia de 12 meses", 5));
    return {Option(1, 1, 1, 1, 1, "N", first),
            Option(1, 1, 1, 1, 2, "S", described("Garantia de 36 meses", 20)),
            Option(1, 1, 1, 2, 1, "S", described("Manual em português", 10)),
            Option(1, 1, 2, 1, 1, "N", described("Entrega em 10 dias", 8)),
            Option(1, 1, 2, 1, 2, "N", described("Entrega em 20 dias", 4)),
            Option(1, 2, 1, 1, 1, "N", described("Tampo de 15 mm", 2)),
            Option(1, 2, 1, 1, 2, "N", described("Tampo de 20 mm", 6)),
            Option(1, 2, 1, 1, 3, "S", described("Tampo de 30 mm", 30)),
            Option(2, 1, 1, 1, 1, "S", described("Pintura epóxi", 10))};
}

// A proposal folder with a technical file and, when given, a commercial one whose header
// is built as at start-up.
struct Setup {
    fixture::Folder folder;
    std::unique_ptr<Proposal> proposal;
    std::unique_ptr<SupplierHeader> header;

    explicit Setup(const QList<QVariantMap> &options, QList<QVariantMap> items = {})
    {
        folder.tecnica(options);
        if (!items.isEmpty()) {
            QVariantMap head = fixture::Supplier();
            head.insert(procurement());
            head.insert("ENDERECO", QString::fromUtf8("Rua das Palmeiras, 120"));
            items.first().insert(head);
            folder.comercial(items);
        }
        proposal = std::make_unique<Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QTecnica, files::Tecnica);
        if (!items.isEmpty()) {
            proposal->LoadFile(*proposal->QComercial, files::Comercial);
            header = std::make_unique<SupplierHeader>(*proposal);
            header->CarregaCabecalho();
            proposal->QCabecalho->FieldByName("CNPJ_CPF")->SetEditMask(SupplierHeader::MaskFor("J"));
        }
    }
    RecordSet &tecnica() const { return *proposal->QTecnica; }
};

QString pdfOf(const ReportDocument &doc, const QString &path)
{
    ReportPainter::writePdf(doc, path);
    QString error;
    const QString text = pdftext::Read(path, &error);
    if (text.isEmpty())
        qWarning().noquote() << error;
    return text;
}

// Technical items enough for several pages: `items` of them in one group of lot 1 item 1,
// each with its first option chosen (1 point).
QList<QVariantMap> manyTechnicalItems(int items)
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= items; ++i) {
        QVariantMap extra = described(QStringLiteral("Opção escolhida %1").arg(i), 1);
        if (i == 1)
            extra.insert(procurement());
        rows << Option(1, 1, 1, i, 1, "S", extra) << Option(1, 1, 1, i, 2, "N", described("Outra", 0));
    }
    return rows;
}

} // namespace

class TestTechnicalReport : public QObject {
    Q_OBJECT
private slots:
    void oneLinePerTechnicalItemWithTheChosenOption();
    void sumsPerItemLotAndProposal();
    void readsEveryRowWhateverTheTabLeftFiltered();
    void thePdfSaysEveryOptionItsPointsAndTheSums();
    void supplierOfATechnicalFileAlone();
    void continuedPagesRepeatTheHeadingsAndNoSumStandsAlone_data();
    void continuedPagesRepeatTheHeadingsAndNoSumStandsAlone();
    void previewProposesItsOwnPdf();
    void exampleFolderAsPdf();
};

void TestTechnicalReport::oneLinePerTechnicalItemWithTheChosenOption()
{
    Setup s(standardOptions(), {Item(1, 1, "Cadeira"), Item(1, 2, "Mesa"), Item(2, 1, "Armário")});
    TechnicalReport report(*s.proposal, false);
    const ReportDocument doc = report.generate();
    QCOMPARE(texts(doc, kOptions), QStringList({"Garantia de 36 meses", "Manual em português", "Nenhuma opção marcada",
                                               "Tampo de 30 mm", "Pintura epóxi"}));
    QCOMPARE(texts(doc, "pointsText"), QStringList({"20", "10", "", "30", "10"}));
    QCOMPARE(texts(doc, "technicalItemText").first(), QString::fromUtf8("1 - Técnica 1"));
    // Lot, item and group each head their lines once on a single page.
    QCOMPARE(texts(doc, "lotNumber"), QStringList({"1", "2"}));
    QCOMPARE(texts(doc, "itemText"), QStringList({"1 - Item 1", "2 - Item 2", "1 - Item 1"}));
    QCOMPARE(texts(doc, "groupText"), QStringList({"1 - Grupo 1", "2 - Grupo 2", "1 - Grupo 1", "1 - Grupo 1"}));
    QCOMPARE(texts(doc, "QRLabel1"), QStringList{QString::fromUtf8("PROPOSTA TÉCNICA")});
    QCOMPARE(texts(doc, "QRLLicitacao"), QStringList{QString::fromUtf8("Licitação: Concorrência  7 / 2026")});
}

void TestTechnicalReport::sumsPerItemLotAndProposal()
{
    Setup s(standardOptions(), {Item(1, 1, "Cadeira")});
    TechnicalReport report(*s.proposal, false);
    const ReportDocument doc = report.generate();
    QCOMPARE(texts(doc, "itemTotalCaption"),
             QStringList({"Total de Pontos do Item 1 = ", "Total de Pontos do Item 2 = ", "Total de Pontos do Item 1 = "}));
    QCOMPARE(texts(doc, "itemTotal"), QStringList({"30", "30", "10"}));
    QCOMPARE(texts(doc, "lotTotalCaption"), QStringList({"Total de Pontos do Lote 1 = ", "Total de Pontos do Lote 2 = "}));
    QCOMPARE(texts(doc, "lotTotal"), QStringList({"60", "10"}));
    QCOMPARE(texts(doc, "total"), QStringList{"70"});
    // The date and the lines to sign on, as in the commercial proposal.
    QCOMPARE(texts(doc, "proposalDate"), QStringList{frame::RegionalDate(QDate(2018, 2, 22))});
    QCOMPARE(texts(doc, "QRDBText20"), QStringList{"Papelaria Exemplo Ltda"});
    QCOMPARE(texts(doc, "QRDBText19"), QStringList{"11.222.333/0001-81"});
    QCOMPARE(doc.find("QRShape1").size(), 1);
    QCOMPARE(texts(doc, "QRLabel21"), QStringList{"Assinatura"});

    // Generated again (the preview may), the sums are the same.
    QCOMPARE(report.generate(), doc);
}

void TestTechnicalReport::readsEveryRowWhateverTheTabLeftFiltered()
{
    Setup s(standardOptions());
    RecordSet &t = s.tecnica();
    // As the tab leaves it: filtered on the options of the technical item shown, on its second option.
    t.SetFilter("LOTE = 1  AND ORDEM = 2  AND GRUPO = 1  AND ITEMTECNICA = 1 ");
    t.SetFiltered(true);
    t.First();
    t.Next();
    QCOMPARE(t.RecordCount(), 3);
    TechnicalReport report(*s.proposal, false);
    QCOMPARE(report.lines().size(), 5);
    QCOMPARE(report.generate().find(kOptions).size(), 5);
    QVERIFY(t.Filtered());
    QCOMPARE(t.RecordCount(), 3);
    QCOMPARE(t.FieldByName("PONTUACAO")->AsInteger(), 2);
}

void TestTechnicalReport::thePdfSaysEveryOptionItsPointsAndTheSums()
{
#ifdef Q_OS_WIN
    QSKIP("pdftotext runs on the build machine");
#endif
    Setup s(standardOptions(), {Item(1, 1, "Cadeira")});
    TechnicalReport report(*s.proposal, false);
    const QString text = pdfOf(report.generate(), s.folder.path("tecnica.pdf"));
    QVERIFY(!text.isEmpty());
    // Lot 2 goes over with the total, which may not stand alone.
    const QStringList pages = pdftext::Pages(text);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(0).contains(QString::fromUtf8("Página 1 de 2")));
    QVERIFY(pages.at(1).contains(QString::fromUtf8("Página 2 de 2")));
    QVERIFY(pages.at(1).contains(QString::fromUtf8("Lote : 2")));
    const QString page = pages.join('\n');
    for (const char *line : {"Garantia de 36 meses 20", "Manual em português 10", "Tampo de 30 mm 30", "Pintura epóxi 10",
                             "Nenhuma opção marcada", "Total de Pontos do Item 1 = 30", "Total de Pontos do Item 2 = 30",
                             "Total de Pontos do Lote 1 = 60", "Total de Pontos do Lote 2 = 10",
                             "Total de Pontos da Proposta Técnica = 70", "PROPOSTA TÉCNICA",
                             "Licitação: Concorrência 7 / 2026", "Prefeitura Municipal de Exemplo",
                             "Papelaria Exemplo Ltda", "11.222.333/0001-81", "Assinatura"})
        QVERIFY2(page.contains(QString::fromUtf8(line)), line);
    // The options not chosen are not printed.
    QVERIFY(!page.contains("Garantia de 12 meses"));
    QVERIFY(!page.contains("Entrega em 10 dias"));
}

void TestTechnicalReport::supplierOfATechnicalFileAlone()
{
    QList<QVariantMap> options = standardOptions();
    options.first().insert({{"TIPOPESSOA", "F"}, {"CNPJ_CPF", "52998224725"}, {"NOME_FORNECEDOR", "José da Silva"},
                            {"NOME_CONTATO", "José"}});
    Setup s(options);
    QVERIFY(!s.proposal->QCabecalho->Active());
    TechnicalReport report(*s.proposal, false);
    const ReportDocument doc = report.generate();
    QCOMPARE(texts(doc, "QRDBText3"), QStringList{QString::fromUtf8("José da Silva")});
    QCOMPARE(texts(doc, "QRDBText5"), QStringList{"529.982.247-25"});
    QCOMPARE(texts(doc, "QRDBText4"), QStringList{"Prefeitura Municipal de Exemplo"});
    QCOMPARE(texts(doc, "QRDBText20"), QStringList{QString::fromUtf8("José da Silva")});
    // No header, no date: it is written by hand.
    QCOMPARE(texts(doc, "proposalDate").join(QString()), QString());
    QCOMPARE(texts(doc, "total"), QStringList{"70"});

    // "Omitir o nome da entidade na impressão." holds for this document too.
    TechnicalReport omitted(*s.proposal, true);
    QVERIFY(omitted.generate().find("QRDBText4").isEmpty());
}

void TestTechnicalReport::continuedPagesRepeatTheHeadingsAndNoSumStandsAlone_data()
{
    QTest::addColumn<int>("items");
    // Around the sizes where the last line, the item's and the lot's sums and the total
    // meet the foot of a page.
    for (int n : {30, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 150})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestTechnicalReport::continuedPagesRepeatTheHeadingsAndNoSumStandsAlone()
{
    QFETCH(int, items);
    Setup s(manyTechnicalItems(items), {Item(1, 1, "Cadeira")});
    TechnicalReport report(*s.proposal, false);
    const ReportDocument doc = report.generate();
    QVERIFY(doc.pageCount() >= 2);
    QCOMPARE(doc.find(kOptions).size(), items);
    for (int p = 0; p < doc.pageCount(); ++p) {
        QStringList bands;
        for (const ReportPlacedBand &b : doc.pages.at(p).bands)
            if (b.bandName != QLatin1String("QRBand5"))   // the page footer
                bands << b.bandName;
        const QString where = QStringLiteral("page %1 of %2: %3").arg(p + 1).arg(doc.pageCount()).arg(bands.join(' '));
        // A page that goes on with the item starts with its lot, item and group.
        if (p > 0)
            QVERIFY2(bands.mid(0, 3) == QStringList({"lotHeader", "itemHeader", "groupHeader"}), qPrintable(where));
        // Every page has a line; the sums come after one.
        QVERIFY2(bands.contains("technicalItemLine"), qPrintable(where));
    }
    const QList<ReportDocument::Hit> total = doc.find("total");
    QCOMPARE(total.size(), 1);
    QCOMPARE(total.first().item.text, QString::number(items));
    QCOMPARE(total.first().page, doc.pageCount() - 1);

#ifndef Q_OS_WIN
    // Every page says which it is, of how many.
    const QStringList pages = pdftext::Pages(pdfOf(doc, s.folder.path("longa.pdf")));
    QCOMPARE(pages.size(), doc.pageCount());
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY2(pages.at(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages.size())), qPrintable(pages.at(p)));
#endif
}

void TestTechnicalReport::previewProposesItsOwnPdf()
{
    Setup s(standardOptions(), {Item(1, 1, "Cadeira")});
    TechnicalReport report(*s.proposal, false);
    QString proposed;
    int pages = 0;
    ReportPreview::setExecHook([&](ReportPreview &p) {
        p.finishLayout();
        proposed = p.pdfFileName();
        pages = p.pageCount();
        return 0;
    });
    report.Preview(nullptr);
    ReportPreview::setExecHook(nullptr);
    QCOMPARE(proposed, s.folder.path(QString::fromUtf8("Proposta Técnica.pdf")));
    QCOMPARE(pages, 2);
}

// The example folder's technical proposal with some options chosen, as a PDF; with
// QUIRAVEL_REPORT_PDF_DIR set, written there to be looked at.
void TestTechnicalReport::exampleFolderAsPdf()
{
    fixture::Folder folder;
    for (const QString &name : {files::Comercial, files::Tecnica})
        QVERIFY(QFile::copy(QStringLiteral(QUIRAVEL_SOURCE_DIR "/examples/") + name, folder.path(name)));
    Proposal proposal(folder.dir.path());
    proposal.LoadFile(*proposal.QComercial, files::Comercial);
    proposal.LoadFile(*proposal.QTecnica, files::Tecnica);
    SupplierHeader header(proposal);
    header.CarregaCabecalho();
    RecordSet &cab = *proposal.QCabecalho;
    cab.FieldByName("CNPJ_CPF")->SetEditMask(SupplierHeader::MaskFor("J"));
    fixture::IdentifyExampleSupplier(cab, QDate(2026, 3, 2));
    // The first option of every technical item but the last one.
    RecordSet &t = *proposal.QTecnica;
    QString previous;
    for (t.First(); !t.Eof(); t.Next()) {
        const QString key = QStringList{t.FieldByName("LOTE")->AsString(), t.FieldByName("ORDEM")->AsString(),
                                        t.FieldByName("GRUPO")->AsString(), t.FieldByName("ITEMTECNICA")->AsString()}
                                .join('/');
        if (key != previous && key != QLatin1String("1/2/1/2")) {
            t.Edit();
            t.FieldByName("MARCADA")->SetAsString("S");
            t.Post();
        }
        previous = key;
    }
    TechnicalReport report(proposal, false);
    const ReportDocument doc = report.generate();
    QCOMPARE(texts(doc, kOptions).count("Nenhuma opção marcada"), 1);
    const QString out = qEnvironmentVariableIsSet("QUIRAVEL_REPORT_PDF_DIR")
        ? QDir(qEnvironmentVariable("QUIRAVEL_REPORT_PDF_DIR")).filePath("proposta-tecnica.pdf")
        : folder.path("proposta-tecnica.pdf");
    ReportPainter::writePdf(doc, out);
    QVERIFY(fixture::ReadAll(out).startsWith("%PDF-"));
}

QTEST_MAIN(TestTechnicalReport)
#include "tst_technicalreport.moc"
