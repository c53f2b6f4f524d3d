/*
 * Builds small bidding proposals in a temporary folder, runs them through the report, and checks
 * the generated document: which bands land on which page, what each control prints, and where text
 * sits in millimetres. Most tests start from Setup, which writes the items, loads them back,
 * builds the supplier header and only then creates the report, since each step reads what the one
 * before it left. The helper functions turn a document into strings and lists that can be compared
 * in one line. The report shares two running numbers with its caller, the current lot and the
 * lot's subtotal, so several tests also check what a generation leaves in them. The last tests go
 * on to the preview window and to PDF files.
 */
#include "ProposalFixture.h"

#include "identification/SupplierHeader.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportText.h"
#include "report/ProposalReport.h"
#include "Poll.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtMath>
#include <QtTest>

using namespace tavo;
using fixture::Item;

namespace {

const QString kMarca = QStringLiteral("Marca X");

// The extra values are inserted last, so they win over the defaults: an OBSPROPOSTA in extra
// replaces the brand, while a call without extra keeps it.
QVariantMap priced(double price, const QVariantMap &extra = {})
{
    QVariantMap m{{QStringLiteral("VALORPROPOSTA"), price}, {QStringLiteral("OBSPROPOSTA"), kMarca}};
    m.insert(extra);
    return m;
}

// A proposal folder, its header built as at start-up, and the report over it.
struct Setup {
    // Declared first and so destroyed last: the report, header and proposal that use the folder's
    // contents are gone before it.
    fixture::Folder folder;
    std::unique_ptr<Proposal> proposal;
    std::unique_ptr<SupplierHeader> header;
    // The two numbers are handed to the report, which changes them while it prints, so they must
    // be declared before it and outlive it.
    double vLote = 0;
    double FTotalLote = 0;
    std::unique_ptr<ProposalReport> report;

    // first: what the first item (by lot and order) carries besides the supplier.
    explicit Setup(QList<QVariantMap> items, const QVariantMap &first = {}, bool omit = false)
    {
        // With no items, min_element would return end() and the insert below would write through
        // it, so an empty list skips the supplier data altogether.
        if (!items.isEmpty()) {
            auto key = [](const QVariantMap &m) { return qMakePair(m.value("LOTE").toInt(), m.value("ORDEM").toInt()); };
            // Finds the item that sorts first by lot and then order, wherever it stands in the
            // list: lot 1 order 2 comes before lot 2 order 1, because the pairs compare lot first.
            auto firstItem = std::min_element(items.begin(), items.end(), [&](const QVariantMap &a, const QVariantMap &b) {
                return key(a) < key(b);
            });
            QVariantMap head = fixture::Supplier();
            // Values given by the test replace the fixture's supplier values of the same name, and
            // an invalid QVariant replaces one too, which is how a test empties a date.
            head.insert(first);
            // The supplier's fields travel on this one item. Inserting a map overwrites equal
            // keys, so they also win over what the item itself carried.
            firstItem->insert(head);
        }
        // The file must be written before the proposal opens the folder and loads it, so the tests
        // see values that have been through the file and not the maps above.
        folder.comercial(items);
        proposal = std::make_unique<Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QComercial, files::Comercial);
        header = std::make_unique<SupplierHeader>(*proposal);
        // Fills the header record from the loaded items, so it has to come after LoadFile and
        // before TIPOPESSOA is read from the header below.
        header->CarregaCabecalho();
        // The window sets the number's mask by the person type.
        const QString tipo = proposal->QCabecalho->FieldByName("TIPOPESSOA")->AsString();
        proposal->QCabecalho->FieldByName("CNPJ_CPF")->SetEditMask(SupplierHeader::MaskFor(tipo));
        // As the print command leaves things before generating.
        comercial().First();
        // Read with the cursor on the first item; after a generation the same variable holds the
        // last lot printed.
        vLote = comercial().FieldByName("LOTE")->AsInteger();
        report = std::make_unique<ProposalReport>(*proposal, omit, vLote, FTotalLote);
    }
    RecordSet &comercial() const { return *proposal->QComercial; }
    // Leaves only items with a price above zero: items without a price, with zero or with a
    // negative price all drop out. Call it after construction, so that the header has already been
    // built from the full set.
    void pricedOnly()
    {
        comercial().SetFilter("VALORPROPOSTA > 0");
        comercial().SetFiltered(true);
    }
    ReportDocument generate() { return report->generate(); }
};

// Bands in print order, one letter each, pages separated by "|".
QString sequence(const ReportDocument &doc)
{
    // A band name that is not in this table comes out as "?", so an unexpected band shows up in
    // the compared string instead of vanishing.
    static const QHash<QString, QString> letter = {
        {"QRBand1", "T"}, {"QRGroup1", "H"}, {"QRBand2", "D"}, {"QRBand3", "F"}, {"QRBand4", "S"}, {"QRBand5", "P"}};
    QStringList pages;
    for (const ReportPage &page : doc.pages) {
        QString s;
        for (const ReportPlacedBand &b : page.bands)
            s += letter.value(b.bandName, "?");
        pages << s;
    }
    // Two pages give one bar, as in "THDDFHDP|HDFSP": the first page holds the title, all of lot 1
    // and the start of lot 2.
    return pages.join('|');
}

// The lot headers repeat on the pages a lot goes on: one entry per run of equal texts.
QStringList runs(const QStringList &list)
{
    // Only neighbours are merged: 1, 1, 2, 2 becomes 1, 2, but 1, 2, 1 stays as it is, so a lot
    // that came back later would still be seen.
    QStringList out;
    for (const QString &t : list)
        if (out.isEmpty() || out.last() != t)
            out << t;
    return out;
}

// Lists what the control printed, one entry for each time, in the order the document holds them. A
// control that did not print gives an empty list, which differs from one that printed an empty
// text.
QStringList texts(const ReportDocument &doc, const QString &control)
{
    QStringList list;
    for (const auto &hit : doc.find(control))
        list << hit.item.text;
    return list;
}

// The text a control printed once; empty when it printed nothing.
QString textOf(const ReportDocument &doc, const QString &control)
{
    const QStringList list = texts(doc, control);
    // More than one hit only warns and does not fail the test; the first text is still returned,
    // so use texts() where a control can repeat.
    if (list.size() > 1)
        qWarning() << control << "printed" << list.size() << "times";
    return list.value(0);
}

// Gives the first placement only. When the control did not print, a default item comes back, so a
// test has to compare something that a default item would not satisfy.
ReportItem itemOf(const ReportDocument &doc, const QString &control)
{
    const auto hits = doc.find(control);
    return hits.isEmpty() ? ReportItem() : hits.first().item;
}

// Joins with single blanks and leaves none at the end, so a text wrapped at blanks can be put
// together again with join(' ') and compared with the original.
QString repeat(const QString &word, int times)
{
    QStringList words;
    for (int i = 0; i < times; ++i)
        words << word;
    return words.join(' ');
}

// Lot 1 comes to 2 x 10.5 + 3 x 1000 = 3021, lot 2 to 1 x 1234.5 + 10 x 0.1234 = 1235.734, and
// both together to 4256.734.
QList<QVariantMap> twoLotsPriced()
{
    return {Item(1, 1, "Caneta", 2, priced(10.5)), Item(1, 2, "Lápis", 3, priced(1000)),
            Item(2, 1, "Caderno", 1, priced(1234.5)), Item(2, 2, "Borracha", 10, priced(0.1234))};
}

int pdfPages(const QByteArray &pdf)
{
    // The look-ahead refuses a letter after "/Page", so the page tree's "/Pages" entry is not
    // counted as a page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 maps each byte to one character, so the binary streams in the PDF cannot break the
    // conversion or shift the matches.
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

// Qt Test runs the private slots as test functions and feeds each one from the slot of the same
// name ending in _data, once per row. No test relies on another's data: each builds its own
// proposal.
class TestProposalReport : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The expected texts use a comma for decimals and a point for
    // thousands, as in "1.000,0000", so the locale must not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void inteiroOuZero_data();
    void inteiroOuZero();

    void twoLotsWithSubtotalsAndGrandTotal();
    void pricedOnlyFilter_data();
    void pricedOnlyFilter();
    void noPricedItemPrintsTitleAndSummary();
    void lotOverTwoPagesHasItsHeadingsOnEveryPage();
    void theSignatureNeverStandsAlone_data();
    void theSignatureNeverStandsAlone();
    void subtotalsStartAgainOnEveryGeneration();
    void grandTotalWalkLeavesTheSheetAlone();

    void deliveryTerm_data();
    void deliveryTerm();
    void validityAndDates_data();
    void validityAndDates();
    void paymentTerms_data();
    void paymentTerms();

    void omitEntityOnAndOffAgain();
    void quotationThenNormalGeneration();
    void nothingPricedKeepsTitleAndTerms_data();
    void nothingPricedKeepsTitleAndTerms();
    void numbersPrintWithTheirMasks_data();
    void numbersPrintWithTheirMasks();
    void longTextsGrowWrapOrClip();
    void captionsFitAndFontsResolve();

    void previewProposesThePdfInTheProposalFolder();
    void previewLaysTextOutAsThePage();
    void exampleProposalAsPdf_data();
    void exampleProposalAsPdf();
};

// Only a whole number that fits an int is taken; blanks around it and a sign are allowed. Anything
// else gives 0, so 0 can mean either a real zero or text that could not be read.
void TestProposalReport::inteiroOuZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("plain") << "30" << 30;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("blanks around") << " 12 " << 12;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // One past the int range gives 0. The value is neither clamped to the largest int nor wrapped
    // round to a negative one.
    QTest::newRow("past the largest") << "2147483648" << 0;
    QTest::newRow("smallest") << "-2147483648" << int(std::numeric_limits<int>::min());
    QTest::newRow("past the smallest") << "-2147483649" << 0;
    QTest::newRow("far too long") << "99999999999999999999" << 0;
    // A decimal is not cut down to its whole part: "1,5" gives 0, not 1, and the point behaves the
    // same as the comma.
    QTest::newRow("decimal") << "1,5" << 0;
    QTest::newRow("decimal point") << "1.5" << 0;
    QTest::newRow("trailing letter") << "12a" << 0;
    QTest::newRow("hexadecimal") << "0x10" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("inner blank") << "1 2" << 0;
    QTest::newRow("words") << "trinta" << 0;
}

void TestProposalReport::inteiroOuZero()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(InteiroOuZero(text), expected);
}

// Checks the whole sheet at once: band order, each column's text, both subtotals and the grand
// total.
void TestProposalReport::twoLotsWithSubtotalsAndGrandTotal()
{
    Setup s(twoLotsPriced(), {{"DESCLOTE", "Escrita"}});
    const ReportDocument doc = s.generate();

    // The summary does not fit under the second lot: the lot's last item and its
    // subtotal go with it, under the lot's headings again.
    QCOMPARE(sequence(doc), QString("THDDFHDP|HDFSP"));
    // Lot 2 appears twice because its headings are printed again on the second page, while the
    // footers further down appear once per lot.
    QCOMPARE(texts(doc, "QRDBText6"), QStringList({"1", "2", "2"}));
    QCOMPARE(texts(doc, "QRDBText17").value(0), QString("Escrita"));
    QCOMPARE(texts(doc, "QRLabel14"), QStringList({"Valor Proposta", "Valor Proposta", "Valor Proposta"}));
    QCOMPARE(texts(doc, "QRDBText9"), QStringList({"1", "2", "1", "2"}));
    QCOMPARE(texts(doc, "QRDBText10"), QStringList({"Caneta", "Lápis", "Caderno", "Borracha"}));
    QCOMPARE(texts(doc, "QRDBText12"), QStringList({"2,00", "3,00", "1,00", "10,00"}));
    QCOMPARE(texts(doc, "QRDBText14"), QStringList({"10,5000", "1.000,0000", "1.234,5000", "0,1234"}));
    // The column rounds 10 x 0.1234 = 1.234 to "1,23", but the subtotal adds the unrounded value:
    // 1234.5 + 1.234 prints as "1.235,7340".
    QCOMPARE(texts(doc, "QRDBText15"), QStringList({"21,00", "3.000,00", "1.234,50", "1,23"}));
    QCOMPARE(texts(doc, "QRDBText16"), QStringList({kMarca, kMarca, kMarca, kMarca}));

    QCOMPARE(texts(doc, "QRLabel17"), QStringList({"Lote = ", "Lote = "}));
    QCOMPARE(texts(doc, "QRDBText8"), QStringList({"1", "2"}));
    QCOMPARE(texts(doc, "QRLabel3"), QStringList({"Valor:", "Valor:"}));
    QCOMPARE(texts(doc, "QRLabel4"), QStringList({"3.021,0000", "1.235,7340"}));
    QCOMPARE(textOf(doc, "QRLabel18"), QString("Valor Total = "));
    QCOMPARE(textOf(doc, "QRLabel5"), QString("4.256,7340"));

    // The footer prints in its own band, below the lot's last line.
    const auto footers = doc.placements("QRBand3");
    const ReportItem subtotal = doc.find("QRLabel4").at(0).item;
    QCOMPARE(subtotal.rectMm.topLeft(), footers.at(0).second.rectMm.topLeft() + QPointF(218.8, 1.1));
    // The report writes the current lot back into the caller's variable, which therefore ends on
    // the last lot, not on the 1 that Setup put there.
    QCOMPARE(s.vLote, 2.0);
}

void TestProposalReport::pricedOnlyFilter_data()
{
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("lots");
    QTest::addColumn<QStringList>("subtotals");
    QTest::addColumn<QString>("total");
    // Without the filter, items B and D without a price and C at zero add nothing, and F takes
    // away one: lot 3 is 3 x 2 - 1 = 5, and the total is 5 + 0 + 5 = 10.
    QTest::newRow("every item") << false << QStringList({"A", "B", "C", "D", "E", "F"})
                                << QStringList({"1", "2", "3"})
                                << QStringList({"5,0000", "0,0000", "5,0000"}) << "10,0000";
    // A lot with no priced item has neither header nor footer.
    QTest::newRow("priced only") << true << QStringList({"A", "E"}) << QStringList({"1", "3"})
                                 << QStringList({"5,0000", "6,0000"}) << "11,0000";
}

// The same six items are generated with and without the filter. With it F, priced at -1, is gone
// as well, so lot 3 rises from 5 to 6 and the total from 10 to 11.
void TestProposalReport::pricedOnlyFilter()
{
    QFETCH(bool, filtered);
    QFETCH(QStringList, items);
    QFETCH(QStringList, lots);
    QFETCH(QStringList, subtotals);
    QFETCH(QString, total);
    Setup s({Item(1, 1, "A", 1, priced(5)), Item(1, 2, "B", 1), Item(1, 3, "C", 1, priced(0)),
             Item(2, 1, "D", 4), Item(3, 1, "E", 3, priced(2)), Item(3, 2, "F", 1, priced(-1))});
    if (filtered)
        s.pricedOnly();
    const ReportDocument doc = s.generate();
    QCOMPARE(texts(doc, "QRDBText10"), items);
    // The headings may repeat on a later page, so they are compared by runs; the lot number in the
    // footer prints once per lot and is compared directly.
    QCOMPARE(runs(texts(doc, "QRDBText6")), lots);
    QCOMPARE(texts(doc, "QRDBText8"), lots);
    QCOMPARE(texts(doc, "QRLabel4"), subtotals);
    QCOMPARE(textOf(doc, "QRLabel5"), total);
}

// The filter hides all three items, yet the sheet still has its title with the supplier's name, a
// zero total and the signature line. No lot headings or footers are printed.
void TestProposalReport::noPricedItemPrintsTitleAndSummary()
{
    Setup s({Item(1, 1, "A", 1), Item(1, 2, "B", 2, priced(0)), Item(2, 1, "C", 1)});
    s.pricedOnly();
    const ReportDocument doc = s.generate();
    QCOMPARE(sequence(doc), QString("TSP"));
    QCOMPARE(textOf(doc, "QRDBText3"), QString("Papelaria Exemplo Ltda"));
    QCOMPARE(textOf(doc, "QRLabel5"), QString("0,0000"));
    QCOMPARE(textOf(doc, "QRLabel21"), QString("Assinatura"));
}

// Fifty items at 1 each make lot 1 longer than a page. Its subtotal of 50 must still cover both
// pages, so turning the page must not start the sum again.
void TestProposalReport::lotOverTwoPagesHasItsHeadingsOnEveryPage()
{
    QList<QVariantMap> items;
    for (int i = 1; i <= 50; ++i)
        items << Item(1, i, QString("Item %1").arg(i), 1, priced(1));
    items << Item(2, 1, "Outro", 1, priced(2)) << Item(2, 2, "Mais um", 1, priced(3));
    Setup s(items);
    const ReportDocument doc = s.generate();
    QCOMPARE(doc.pageCount(), 3);

    // Lot 1 begins on the first page and goes on at the top of the second under its
    // headings again; lot 2 begins on the second; the summary takes lot 2's last item
    // and subtotal to the third, under lot 2's headings.
    QCOMPARE(runs(texts(doc, "QRDBText6")), QStringList({"1", "2"}));
    const auto headings = doc.find("QRLabel10");
    // Three pages but four headings: lot 1 on the first page, lot 1 again and then lot 2 on the
    // second, lot 2 again on the third.
    QCOMPARE(headings.size(), 4);
    for (int p = 0; p < doc.pageCount(); ++p) {
        const ReportPage &page = doc.pages.at(p);
        const int first = p == 0 ? 1 : 0;   // under the title on the first page
        QCOMPARE(page.bands.at(first).bandName, QString("QRGroup1"));
        // Pages start at the 10 mm margin. On the first one the title, 34.7 mm high, comes before
        // the headings and pushes them down to 44.7 mm.
        QCOMPARE(page.bands.at(first).rectMm.top(), p == 0 ? 10.0 + 34.7 : 10.0);
    }
    QCOMPARE(texts(doc, "QRDBText6"), QStringList({"1", "1", "2", "2"}));
    const auto footers = doc.find("QRLabel4");
    QCOMPARE(footers.at(0).page, 1);
    QCOMPARE(footers.at(0).item.text, QString("50,0000"));
    QCOMPARE(footers.at(1).page, 2);
    QCOMPARE(footers.at(1).item.text, QString("5,0000"));
    QCOMPARE(doc.placements("QRBand4").first().first, 2);
    // "Página x de y" at the foot of every page; nothing runs into it or the margin.
    const auto numbers = doc.find("QRLPagina");
    QCOMPARE(numbers.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(numbers.at(p).page, p);
        QCOMPARE(numbers.at(p).item.text, QString("Página %1 de 3").arg(p + 1));
        QVERIFY(numbers.at(p).item.rectMm.bottom() <= 200.0 + 1e-6);
    }
    // The other bands must end by 195 mm, which leaves the last 5 mm before 200 to the page's
    // foot. The small tolerance absorbs rounding from adding up band heights.
    for (const ReportPage &page : doc.pages)
        for (const ReportPlacedBand &band : page.bands)
            QVERIFY2(band.rectMm.bottom() <= (band.bandName == "QRBand5" ? 200.0 : 195.0) + 1e-6, qPrintable(band.bandName));
}

void TestProposalReport::theSignatureNeverStandsAlone_data()
{
    QTest::addColumn<int>("count");
    // The counts lie closer together from 10 to 14 and from 38 to 41, and go up to 120 items,
    // which makes five lots.
    for (int n : {1, 2, 5, 10, 11, 12, 13, 14, 20, 30, 38, 39, 40, 41, 45, 60, 80, 120})
        QTest::newRow(qPrintable(QString("%1 items").arg(n))) << n;
}

// Whatever the number of items, the summary's page holds at least one item of the last
// lot (or the title), and it stays on the last lot's page whenever it fits there.
void TestProposalReport::theSignatureNeverStandsAlone()
{
    QFETCH(int, count);
    QList<QVariantMap> items;
    // Starts a new lot after 25 items: i = 24 is lot 1, order 25, and i = 25 is lot 2, order 1.
    for (int i = 0; i < count; ++i)
        items << Item(1 + i / 25, 1 + i % 25, QString("Item %1").arg(i + 1), 1, priced(1));
    Setup s(items);
    const ReportDocument doc = s.generate();
    const int summaryPage = doc.placements("QRBand4").first().first;
    QCOMPARE(summaryPage, doc.pageCount() - 1);
    const ReportPage &page = doc.pages.at(summaryPage);
    bool company = false;
    for (const ReportPlacedBand &b : page.bands)
        company = company || b.bandName == "QRBand2" || b.bandName == "QRBand1";
    QVERIFY(company);
    QCOMPARE(doc.find("QRDBText10").size(), count);   // every item once, none lost on the way
    // Moved only when it had to: the page before could not hold it with what came along.
    if (summaryPage > 0) {
        // From here on the test works out whether the move was needed: it takes how far down the
        // page before was filled and adds the height of all that came over with the summary.
        const ReportPlacedBand summary = doc.placements("QRBand4").first().second;
        const ReportPage &before = doc.pages.at(summaryPage - 1);
        // The foot stands at a fixed place at the bottom of the page, so counting it would make
        // each page look full.
        qreal bottom = 0;
        for (const ReportPlacedBand &b : before.bands)
            if (b.bandName != "QRBand5")
                bottom = std::max(bottom, b.rectMm.bottom());
        // A lot's headings at the top of the last page are repeated when the lot began before.
        QString lotBefore, lotHere;
        for (const auto &hit : doc.find("QRDBText6")) {
            if (hit.page == summaryPage - 1)
                lotBefore = hit.item.text;   // the last lot there
            if (hit.page == summaryPage && lotHere.isEmpty())
                lotHere = hit.item.text;     // the first lot here
        }
        // Headings repeated for a lot that began earlier exist only because of the page break, so
        // they are left out of the height that moved. Headings of a lot that begins here did move,
        // and they count.
        const bool repeated = page.bands.first().bandName == "QRGroup1" && lotHere == lotBefore;
        const qreal came = summary.rectMm.bottom() - page.bands.at(repeated ? 1 : 0).rectMm.top();
        // If the sum stayed within 195 mm, the summary would have fitted on the page before and
        // the break was made for nothing.
        QVERIFY(bottom + came > 195.0 + 1e-6);
    }
}

// Two generations of one report must give equal documents. A subtotal carried over from the 123
// set here, or from the first run, would show in the footer instead of 5 + 2 = 7.
void TestProposalReport::subtotalsStartAgainOnEveryGeneration()
{
    Setup s({Item(1, 1, "A", 1, priced(5)), Item(1, 2, "B", 1, priced(2))});
    s.FTotalLote = 123;   // whatever the window held
    const ReportDocument first = s.generate();
    const ReportDocument second = s.generate();
    QCOMPARE(texts(first, "QRLabel4"), QStringList{"7,0000"});
    QCOMPARE(texts(second, "QRLabel4"), QStringList{"7,0000"});
    // The subtotal is left standing after printing, so the next generation has to clear it before
    // it adds anything.
    QCOMPARE(s.FTotalLote, 7.0);
    QVERIFY(first == second);
}

// The grand total is worked out before printing by going through all items. The same record set
// also feeds the sheet on screen, so the walk must not be noticed there.
void TestProposalReport::grandTotalWalkLeavesTheSheetAlone()
{
    Setup s({Item(1, 1, "A", 1, priced(5)), Item(1, 2, "B", 2, priced(2)), Item(2, 1, "C", 1, priced(1))});
    RecordSet &c = s.comercial();
    // Moves off the first item, since a walk that ended by going back to the start would otherwise
    // pass unnoticed.
    c.Next();
    c.Next();
    QCOMPARE(c.FieldByName("DESCITEM")->AsString(), QString("C"));
    s.FTotalLote = 9;
    // Connected only after the moves above, so it counts just the signals that the walk itself
    // lets out.
    QSignalSpy moves(&c, &RecordSet::CurrentChanged);
    s.report->QuickRep1BeforePrint();
    QCOMPARE(moves.count(), 0);
    // If the controls were left disabled after the walk, the sheet would no longer follow the
    // record set.
    QVERIFY(!c.ControlsDisabled());
    QCOMPARE(c.FieldByName("DESCITEM")->AsString(), QString("C"));
    // 1 x 5 + 2 x 2 + 1 x 1 = 10, although the cursor stood on the last item when the walk began.
    QCOMPARE(s.report->report().control("QRLabel5")->text(), QString("10,0000"));
    // The subtotal is cleared here from 9 to 0, ready for the first lot.
    QCOMPARE(s.FTotalLote, 0.0);
}

// One day takes the singular "Dia" and larger numbers take "Dias". Zero, a negative number and no
// value print nothing after the caption.
void TestProposalReport::deliveryTerm_data()
{
    QTest::addColumn<QVariant>("prazo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one day") << QVariant(1) << "1 Dia";
    QTest::newRow("two days") << QVariant(2) << "2 Dias";
    QTest::newRow("thirty days") << QVariant(30) << "30 Dias";
    QTest::newRow("zero") << QVariant(0) << "";
    QTest::newRow("negative") << QVariant(-3) << "";
    QTest::newRow("empty") << QVariant() << "";
}

// The first item carries 99 days so that reading the wrong item would show at once in the printed
// term.
void TestProposalReport::deliveryTerm()
{
    QFETCH(QVariant, prazo);
    QFETCH(QString, expected);
    // The summary reads the term of the last item it printed.
    Setup s({Item(1, 1, "A", 1, priced(1, {{"PRAZOENTREGA", 99}})),
             Item(1, 2, "B", 1, priced(1, {{"PRAZOENTREGA", prazo}}))});
    const ReportDocument doc = s.generate();
    QCOMPARE(textOf(doc, "QRLPraxoMaxMaterialCaption"), QString("Prazo máximo de Entrega dos Materiais ofertados: "));
    QCOMPARE(textOf(doc, "QRLPrazoMaxMaterial"), expected);
}

void TestProposalReport::validityAndDates_data()
{
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QVariant>("validity");
    QTest::addColumn<QString>("validityText");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("expiryText");
    // 22 February plus 60 days: 6 to the end of February, 31 in March and 23 in April, which gives
    // 23 April.
    QTest::newRow("60 days") << QVariant(QDate(2018, 2, 22)) << QVariant(60) << "60 Dias." << "22/02/2018"
                             << "23/04/2018";
    QTest::newRow("one day, across the year") << QVariant(QDate(2019, 12, 31)) << QVariant(1) << "1 Dias."
                                              << "31/12/2019" << "01/01/2020";
    // A missing validity counts as zero days, so the expiry date equals the proposal's date, while
    // the text keeps its fixed " Dias." with no number before it.
    QTest::newRow("no validity") << QVariant(QDate(2018, 2, 22)) << QVariant() << " Dias." << "22/02/2018"
                                 << "22/02/2018";
    // Without a date there is nothing to count from, so the expiry stays empty even though the
    // validity is known.
    QTest::newRow("no date") << QVariant() << QVariant(60) << "60 Dias." << "" << "";
}

void TestProposalReport::validityAndDates()
{
    QFETCH(QVariant, date);
    QFETCH(QVariant, validity);
    QFETCH(QString, validityText);
    QFETCH(QString, dateText);
    QFETCH(QString, expiryText);
    Setup s({Item(1, 1, "A", 1, priced(1)), Item(1, 2, "B", 1, priced(1))},
            {{"DATAPROPOSTA", date}, {"VALIDADEPROPOSTA", validity}});
    // Makes sure that the missing date really reached the header as null, and that a given one was
    // loaded, before the printed texts are judged.
    QCOMPARE(s.proposal->QCabecalho->FieldByName("DATAPROPOSTA")->IsNull(), !date.isValid());
    const ReportDocument doc = s.generate();
    QCOMPARE(textOf(doc, "QRLdtvalidade"), validityText);
    QCOMPARE(textOf(doc, "QRLdtProposta"), dateText);
    QCOMPARE(textOf(doc, "QRLPrazoMaxValidade"), expiryText);

    // The expiry date follows its caption on the same line.
    const ReportItem caption = itemOf(doc, "QRLPrazoMaxValidadeCaption");
    QCOMPARE(caption.text, QString("Prazo máximo de Validade da Proposta: "));
    // An empty text has no meaningful place on the page, so the position is checked only when a
    // date is expected.
    if (!expiryText.isEmpty()) {
        const ReportItem expiry = itemOf(doc, "QRLPrazoMaxValidade");
        QCOMPARE(expiry.rectMm.top(), caption.rectMm.top());
        QVERIFY(caption.rectMm.right() <= expiry.rectMm.left());
        QCOMPARE(expiry.lines, QStringList{expiryText});
    }
}

// The last item's terms are printed if it has any; otherwise those of the first item are used,
// even when the filter hides that item.
void TestProposalReport::paymentTerms_data()
{
    QTest::addColumn<QVariant>("firstTerms");
    QTest::addColumn<QVariant>("lastTerms");
    QTest::addColumn<bool>("firstPriced");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the last item's own") << QVariant("À vista") << QVariant("30 dias") << true << false << "30 dias";
    QTest::newRow("on the first item only") << QVariant("À vista") << QVariant() << true << false << "À vista";
    QTest::newRow("first item filtered out") << QVariant("À vista") << QVariant() << false << true << "À vista";
    QTest::newRow("none") << QVariant() << QVariant() << true << true << "";
}

// Finding the first item's terms can mean looking past the filter, so the test also checks that
// the filter and the number of visible items are the same afterwards.
void TestProposalReport::paymentTerms()
{
    QFETCH(QVariant, firstTerms);
    QFETCH(QVariant, lastTerms);
    QFETCH(bool, firstPriced);
    QFETCH(bool, filtered);
    QFETCH(QString, expected);
    // A price of 0 is what lets the filter hide the first item. The middle item never has terms,
    // so it cannot be the source of the printed text.
    Setup s({Item(1, 1, "A", 1, priced(firstPriced ? 1 : 0, {{"FORMAPAGTO", firstTerms}})),
             Item(1, 2, "B", 1, priced(2)), Item(2, 1, "C", 1, priced(3, {{"FORMAPAGTO", lastTerms}}))});
    if (filtered)
        s.pricedOnly();
    const int visible = s.comercial().RecordCount();
    const ReportDocument doc = s.generate();
    QCOMPARE(textOf(doc, "QRLCondPagCaption"), QString("Condições de Pagamento:"));
    QCOMPARE(textOf(doc, "qrFormaPagto"), expected);
    // The filter the window set is still in force.
    QCOMPARE(s.comercial().Filtered(), filtered);
    QCOMPARE(s.comercial().RecordCount(), visible);
    QCOMPARE(texts(doc, "QRDBText10").size(), visible);
}

// Switches one report from omitting the entity to printing it and back again, to show that the
// setting takes effect at the next generation and leaves nothing behind.
void TestProposalReport::omitEntityOnAndOffAgain()
{
    Setup s({Item(1, 1, "A", 1, priced(1))}, {}, true);
    ReportDocument doc = s.generate();
    QVERIFY(doc.find("QRDBText4").isEmpty());
    QCOMPARE(textOf(doc, "QRLabel1"), QString("PROPOSTA COMERCIAL"));
    QCOMPARE(textOf(doc, "QRLLicitacao"), QString("Licitação: Pregão Presencial  12 / 2026"));
    // The title band keeps its full height when the name is left out, so the rest of the page does
    // not move up.
    QCOMPARE(doc.placements("QRBand1").first().second.rectMm.height(), 34.7);

    s.report->setOmitEntity(false);
    doc = s.generate();
    const ReportItem name = itemOf(doc, "QRDBText4");
    QCOMPARE(name.text, QString("Prefeitura Municipal de Exemplo"));
    QCOMPARE(name.lines, QStringList{name.text});
    // As wide as the name, in the middle of the page.
    QVERIFY(name.rectMm.width() > 20 && name.rectMm.width() < 273.8);
    QVERIFY(qAbs(name.rectMm.center().x() - 297.0 / 2) < 1e-6);
    QCOMPARE(name.rectMm.top(), 10 + 1.1);

    s.report->setOmitEntity(true);
    QVERIFY(s.generate().find("QRDBText4").isEmpty());
}

// TIPO 1 prints as a quotation and 0 as a commercial proposal. The first pass changes captions and
// colours on the report's own controls, and the second must undo all of that.
void TestProposalReport::quotationThenNormalGeneration()
{
    Setup s({Item(1, 1, "A", 1, priced(1, {{"TIPO", 1}, {"VALORMAXIMO", 9.5}})),
             Item(1, 2, "B", 1, priced(1, {{"TIPO", 1}, {"VALORMAXIMO", 8}}))});
    ReportDocument doc = s.generate();
    QVERIFY(doc.find("QRLabel1").isEmpty());
    QCOMPARE(textOf(doc, "QRLLicitacao"), QString("Pregão Presencial  12 / 2026"));
    QCOMPARE(textOf(doc, "QRLabel14"), QString("Valor Cotação"));
    // The maximum price column is still in the document but drawn in white, so it cannot be seen
    // on paper; that is why the colours are checked and not a missing item.
    QCOMPARE(itemOf(doc, "QRLabel13").color, QColor(Qt::white));
    const auto maxima = doc.find("QRDBText13");
    QCOMPARE(maxima.size(), 2);
    for (const auto &hit : maxima)
        QCOMPARE(hit.item.color, QColor(Qt::white));

    // The same report generated for a commercial proposal gets its design back.
    RecordSet &c = s.comercial();
    // Puts the cursor on the first item, whose TIPO decides the kind of sheet: the second item
    // keeps its 1 and the report still comes out as a commercial proposal.
    c.First();
    c.Edit();
    c.FieldByName("TIPO")->SetAsInteger(0);
    c.Post();
    doc = s.generate();
    QCOMPARE(textOf(doc, "QRLabel1"), QString("PROPOSTA COMERCIAL"));
    QCOMPARE(textOf(doc, "QRLLicitacao"), QString("Licitação: Pregão Presencial  12 / 2026"));
    QCOMPARE(textOf(doc, "QRLabel14"), QString("Valor Proposta"));
    QCOMPARE(itemOf(doc, "QRLabel13").color, QColor(Qt::black));
    QCOMPARE(texts(doc, "QRDBText13"), QStringList({"9,5000", "8,0000"}));
    for (const auto &hit : doc.find("QRDBText13"))
        QCOMPARE(hit.item.color, QColor(Qt::black));
}

// "Imprimir somente itens com valor" with nothing priced: the title and the summary come
// from the first item, not from the empty set the filter leaves.
void TestProposalReport::nothingPricedKeepsTitleAndTerms_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("titulo");   // "" when the line does not print
    QTest::addColumn<QString>("licitacao");
    QTest::newRow("commercial proposal") << 0 << "PROPOSTA COMERCIAL" << "Licitação: Pregão Presencial  12 / 2026";
    QTest::newRow("quotation") << 1 << "" << "Pregão Presencial  12 / 2026";
}

void TestProposalReport::nothingPricedKeepsTitleAndTerms()
{
    QFETCH(int, tipo);
    QFETCH(QString, titulo);
    QFETCH(QString, licitacao);
    // No VALORPROPOSTA is given, so the filter hides both items, while TIPO and the 30 days are
    // still there to be found on the first one.
    const QVariantMap extra{{"TIPO", tipo}, {"PRAZOENTREGA", 30}};
    Setup s({Item(1, 1, "A", 1, extra), Item(1, 2, "B", 1, extra)});
    s.pricedOnly();
    const ReportDocument doc = s.generate();
    // title, summary, the page's foot
    QCOMPARE(sequence(doc), QString("TSP"));
    // textOf gives an empty string for a control that did not print, so the same comparison covers
    // the quotation, where this line is absent.
    QCOMPARE(textOf(doc, "QRLabel1"), titulo);
    QCOMPARE(textOf(doc, "QRLLicitacao"), licitacao);
    QCOMPARE(textOf(doc, "QRLPrazoMaxMaterial"), QString("30 Dias"));
    QCOMPARE(textOf(doc, "QRLabel5"), QString("0,0000"));
    QVERIFY(s.comercial().Filtered());
}

void TestProposalReport::numbersPrintWithTheirMasks_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("printed");
    QTest::newRow("CNPJ") << "J" << "11222333000181" << "11.222.333/0001-81";
    QTest::newRow("CPF") << "F" << "52998224725" << "529.982.247-25";
}

// The header holds bare digits and the mask adds the punctuation when printing. Setup picks the
// mask from TIPOPESSOA: 14 digits for J, 11 for F.
void TestProposalReport::numbersPrintWithTheirMasks()
{
    QFETCH(QString, tipo);
    QFETCH(QString, numero);
    QFETCH(QString, printed);
    Setup s({Item(1, 1, "A", 1, priced(1))},
            {{"TIPOPESSOA", tipo}, {"CNPJ_CPF", numero}, {"TELEFONE", "4733221100"}});
    const ReportDocument doc = s.generate();
    QCOMPARE(textOf(doc, "QRDBText5"), printed);
    QCOMPARE(textOf(doc, "QRDBText19"), printed);
    // The masked number must also stay on one line and not be wrapped or cut by its box.
    QCOMPARE(itemOf(doc, "QRDBText5").lines, QStringList{printed});
    QCOMPARE(textOf(doc, "QRDBText2"), QString("(47) 3322-1100"));
    QCOMPARE(textOf(doc, "QRDBText18"), QString("123456"));
}

// Three boxes treat long text differently: the description grows and takes its band with it, the
// brand is cut at one line, and the payment terms wrap in a box of fixed height.
void TestProposalReport::longTextsGrowWrapOrClip()
{
    const QString description = repeat("Cadeira giratória estofada com braços", 12);
    const QString brand = repeat("Marca Especial", 12);
    const QString terms = repeat("Pagamento em trinta dias após a entrega.", 8);
    // The phrase has 37 characters, so twelve of them with eleven blanks make 455, enough for at
    // least four lines.
    QVERIFY(description.size() > 400);
    // Both items carry the payment terms, because the summary reads them from the last item first.
    Setup s({Item(1, 1, description, 1, priced(1, {{"OBSPROPOSTA", brand}, {"FORMAPAGTO", terms}})),
             Item(1, 2, "Curto", 1, priced(1, {{"FORMAPAGTO", terms}}))});
    const ReportDocument doc = s.generate();

    const ReportItem desc = itemOf(doc, "QRDBText10");
    QVERIFY(desc.lines.size() >= 4);
    // Joining the lines gives back the full text, which shows that the wrap happened only at
    // blanks and lost no word.
    QCOMPARE(desc.lines.join(' '), description);
    QVERIFY(!desc.truncated);
    const auto lines = doc.placements("QRBand2");
    QCOMPARE(lines.size(), 2);
    // The band is as high as its text, the number of lines times the line height, so that nothing
    // prints over the next item.
    QVERIFY(qAbs(lines.at(0).second.rectMm.height() - desc.lines.size() * desc.lineHeightMm) < 1e-6);
    // The second line follows the first, or the lot's headings on the next page.
    if (lines.at(1).first == lines.at(0).first) {
        QCOMPARE(lines.at(1).second.rectMm.top(), lines.at(0).second.rectMm.bottom());
    } else {
        const ReportPage &next = doc.pages.at(lines.at(1).first);
        QCOMPARE(next.bands.first().bandName, QString("QRGroup1"));
        QCOMPARE(lines.at(1).second.rectMm.top(), next.bands.first().rectMm.bottom());
    }
    // The growth belongs to the one long item: the next band is back at its normal 4 mm.
    QCOMPARE(lines.at(1).second.rectMm.height(), 4.0);

    // The brand keeps its one line, cut at the box.
    const ReportItem obs = itemOf(doc, "QRDBText16");
    // The item keeps the whole brand as its text; only the lines that are drawn are cut.
    QCOMPARE(obs.text, brand);
    QCOMPARE(obs.lines.size(), 1);
    QVERIFY(obs.truncated);
    QVERIFY(obs.clip);
    QCOMPARE(obs.rectMm.height(), 4.0);

    // The payment terms wrap inside their box.
    const ReportItem pay = itemOf(doc, "qrFormaPagto");
    QVERIFY(pay.lines.size() > 1);
    QVERIFY(pay.lines.size() * pay.lineHeightMm <= 22.2 + 1e-6);
    QCOMPARE(pay.lines.join(' '), terms);
}

// The wording comes from each control, not from a list in the test, so a changed caption is still
// checked for fitting on its line.
void TestProposalReport::captionsFitAndFontsResolve()
{
    Setup s(twoLotsPriced());
    const ReportDocument doc = s.generate();
    // Every caption prints whole on one line, even where its box is a hair too narrow.
    const char *const captions[] = {
        "QRLabel1", "QRLabel2", "QRLabel22", "QRLabel24", "QRLabel7", "QRLabel6", "QRLabel23", "QRLabel8",
        "QRLabel26", "QRLabel10", "QRLabel11", "QRLabel9", "QRLabel12", "QRLabel13", "QRLabel14", "QRLabel15",
        "QRLabel16", "QRLabel17", "QRLabel3", "QRLabel18", "QRLPraxoMaxMaterialCaption", "QRLPrazoMaxValidadeCaption",
        "QRLCondPagCaption", "QRLabel19", "QRLabel20", "QRLabel25", "QRLabel21"};
    for (const char *captionName : captions) {
        const ReportControl *c = s.report->report().control(captionName);
        // Tells a misspelt control name apart from a caption that did not print; both messages
        // name the control.
        QVERIFY2(c, captionName);
        const auto hits = doc.find(c->name());
        QVERIFY2(!hits.isEmpty(), captionName);
        for (const auto &hit : hits)
            QVERIFY2(hit.item.lines == QStringList{c->text()}, captionName);
    }

    // Times New Roman and Arial, or their metric twins.
    const ReportItem name = itemOf(doc, "QRDBText4");
    // A machine may have either the named font or its replacement with the same widths, so both
    // families are accepted; the layout does not depend on which one it is.
    QVERIFY2(QStringList({"Times New Roman", "Liberation Serif"}).contains(name.font.family()),
             qPrintable(name.font.family()));
    QCOMPARE(name.font.pointSizeF(), 14.0);
    QVERIFY(name.font.bold());
    const ReportItem total = itemOf(doc, "QRLabel5");
    QVERIFY2(QStringList({"Arial", "Liberation Sans"}).contains(total.font.family()), qPrintable(total.font.family()));
    QCOMPARE(total.font.pointSizeF(), 12.0);
    QVERIFY(total.font.bold());
    // "Fornecedor:" keeps the middle of its design box.
    const ReportItem supplier = itemOf(doc, "QRLabel2");
    // 10 mm of margin, 1.9 to the box and half of its 17.7 mm width put the middle at 20.75 mm.
    QVERIFY(qAbs(supplier.rectMm.center().x() - (10 + 1.9 + 17.7 / 2)) < 1e-6);
    QCOMPARE(itemOf(doc, "QRDBText12").align, Qt::Alignment(Qt::AlignRight));
    QCOMPARE(itemOf(doc, "QRDBText9").align, Qt::Alignment(Qt::AlignHCenter));
}

void TestProposalReport::previewProposesThePdfInTheProposalFolder()
{
    Setup s(twoLotsPriced());
    QString proposed;
    int pages = 0;
    QString total;
    // The hook runs in place of the dialog's own loop, so Preview returns without anyone having to
    // close a window, and the test can read the preview while it is alive.
    ReportPreview::setExecHook([&](ReportPreview &p) {
        // The layout has to be finished first, or the page count and the total could be read from
        // a document that is not complete.
        p.finishLayout();
        proposed = p.pdfFileName();
        pages = p.pageCount();
        total = textOf(p.document(), "QRLabel5");
        return 0;
    });
    s.report->Preview(nullptr);
    // The hook outlives this function but refers to its local variables, so it must be taken out
    // before they go.
    ReportPreview::setExecHook(nullptr);
    QCOMPARE(proposed, s.folder.path("Proposta Comercial.pdf"));
    QCOMPARE(pages, 2);
    QCOMPARE(total, QString("4.256,7340"));
}

// At the zoom the preview opens with, a description ends inside its box as on paper,
// never over the "Unidade" column beside it.
void TestProposalReport::previewLaysTextOutAsThePage()
{
    QList<QVariantMap> rows;
    const QStringList words = {"Caneta esferográfica azul, ponta média, corpo sextavado transparente",
                               "Papel sulfite A4 branco, 75 g/m², caixa com dez resmas de quinhentas folhas",
                               "Grampeador de mesa metálico para até vinte e cinco folhas, com extrator"};
    // The unit is emptied so that its column stays blank and any ink found there can only come
    // from the description beside it.
    for (int i = 0; i < 12; ++i)
        rows << Item(1, i + 1, repeat(words.at(i % 3), 3), 1, priced(1, {{"UNIDADE", QString()}}));
    Setup s(rows);
    ReportPreview preview(s.generate());
    preview.show();
    QVERIFY(poll::exposed(&preview));
    // Confirms that the preview opens fitted to its window; the zoom read next is therefore the
    // one the user first sees.
    QVERIFY(preview.fitsWindow());
    // Pixels per millimetre at that zoom: at 96 dots per inch and a zoom of 1 it is 96 / 25.4,
    // about 3.78.
    const qreal dpm = preview.zoomFactor() * preview.logicalDpiX() / 25.4;
    const QImage page = ReportPainter::renderPage(preview.document(), 0, dpm).convertToFormat(QImage::Format_RGB32);
    const auto boxes = preview.document().find("QRDBText10");
    QVERIFY(boxes.size() >= 6);
    int inkNearTheEnd = 0;
    for (const auto &hit : boxes) {
        // Only the first page was rendered, so boxes on later pages have no pixels to look at.
        if (hit.page != 0)
            continue;
        const QRectF r = hit.item.rectMm;
        // Rounds inwards, so that only rows of pixels lying wholly inside the box are read and a
        // neighbour's edge is not counted.
        const int top = qCeil(r.top() * dpm), bottom = qFloor(r.bottom() * dpm);
        // Paler greys from the smoothed edges of letters are not counted as ink.
        auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
        // From half a millimetre past the box to the middle of the empty unit column.
        for (int y = top; y < bottom; ++y)
            for (int x = qCeil((r.right() + 0.5) * dpm); x < qFloor((r.right() + 10) * dpm); ++x)
                QVERIFY2(!dark(x, y), qPrintable(QStringLiteral("ink at %1 mm, %2 mm past the description")
                                                     .arg(x / dpm, 0, 'f', 1).arg(x / dpm - r.right(), 0, 'f', 1)));
        // Counts ink in the last 8 mm of the box. Without it, the check above would also pass if
        // the text were short or not drawn at all.
        for (int y = top; y < bottom; ++y)
            for (int x = qFloor((r.right() - 8) * dpm); x < qFloor(r.right() * dpm); ++x)
                inkNearTheEnd += dark(x, y);
    }
    QVERIFY(inkNearTheEnd > 0);  // the lines do reach the end of their box
    // The picture is saved only when the variable is set, so a normal run leaves no files behind.
    const QString dir = qEnvironmentVariable("QUIRAVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(preview.grab().save(dir + QStringLiteral("/previa-zoom-inicial.png")));
}

void TestProposalReport::exampleProposalAsPdf_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("pdfName");
    QTest::newRow("commercial") << "examples/Comercial.xml" << files::Comercial << "proposta.pdf";
    QTest::newRow("quotation") << QString::fromUtf8("examples/cotacao/Cotação.xml") << files::Cotacao << "cotacao.pdf";
}

// The example folders' proposals, priced and identified, as PDF files. With
// QUIRAVEL_REPORT_PDF_DIR set, they are written there to be looked at.
void TestProposalReport::exampleProposalAsPdf()
{
    QFETCH(QString, example);
    QFETCH(QString, fileName);
    QFETCH(QString, pdfName);
    fixture::Folder folder;
    // Works on a copy in the temporary folder, stored under the name that the proposal loads, so
    // the example itself is never changed.
    QVERIFY(QFile::copy(QStringLiteral(QUIRAVEL_SOURCE_DIR "/") + example, folder.path(fileName)));
    Proposal proposal(folder.dir.path());
    proposal.LoadFile(*proposal.QComercial, fileName);
    SupplierHeader header(proposal);
    header.CarregaCabecalho();
    RecordSet &cab = *proposal.QCabecalho;
    // The mask is given for J directly, because TIPOPESSOA is written only further down.
    cab.FieldByName("CNPJ_CPF")->SetEditMask(SupplierHeader::MaskFor("J"));
    cab.Edit();
    cab.FieldByName("TIPOPESSOA")->SetAsString("J");
    cab.FieldByName("CNPJ_CPF")->SetAsString("11222333000181");
    cab.FieldByName("NOME_FORNECEDOR")->SetAsString("Papelaria e Móveis Exemplo Ltda");
    cab.FieldByName("NOME_CONTATO")->SetAsString("Maria da Silva");
    cab.FieldByName("ENDERECO")->SetAsString("Rua das Palmeiras, 120 - Centro - São João das Araucárias/SC");
    cab.FieldByName("INSC_ESTADUAL")->SetAsString("254123987");
    cab.FieldByName("TELEFONE")->SetAsString("4733221100");
    cab.FieldByName("VALIDADEPROPOSTA")->SetAsInteger(60);
    cab.FieldByName("DATAPROPOSTA")->SetAsDate(QDate(2018, 2, 22));
    cab.Post();

    RecordSet &c = *proposal.QComercial;
    int n = 0;
    QSet<int> lots;
    // Each item is put into edit mode and posted before moving on, so the cursor never leaves a
    // record with changes still open.
    for (c.First(); !c.Eof(); c.Next()) {
        lots.insert(c.FieldByName("LOTE")->AsInteger());
        c.Edit();
        const double max = c.FieldByName("VALORMAXIMO")->AsFloat();
        // With a maximum price the offer is 90 % of it, rounded to four decimals: 3.3333 x 9000 =
        // 29999.7, rounded to 30000, gives 3.0000. Without one, prices rise by 1.25 per item from
        // 10, so the third is 12.50.
        c.FieldByName("VALORPROPOSTA")->SetAsFloat(max > 0 ? std::round(max * 9000) / 10000 : 10 + 1.25 * n);
        // The letter starts again after 26 items while the model number goes on: the first is
        // "Marca A modelo 1" and the 27th "Marca A modelo 27".
        c.FieldByName("OBSPROPOSTA")->SetAsString(QString("Marca %1 modelo %2").arg(QChar('A' + n % 26)).arg(n + 1));
        c.Post();
        ++n;
    }
    QVERIFY(lots.size() >= 2);
    // The loop above ends past the last item, so the cursor must go back before the first lot is
    // read.
    c.First();
    double vLote = c.FieldByName("LOTE")->AsInteger();
    double FTotalLote = 0;
    ProposalReport report(proposal, false, vLote, FTotalLote);
    const ReportDocument doc = report.generate();
    // The set counts distinct lots and the runs count stretches of headings; they agree only if no
    // lot is printed in two separate places.
    QCOMPARE(runs(texts(doc, "QRDBText6")).size(), lots.size());
    QCOMPARE(doc.find("QRDBText10").size(), n);
    QCOMPARE(doc.find("QRLPagina").size(), doc.pageCount());

    const QString out = qEnvironmentVariableIsSet("QUIRAVEL_REPORT_PDF_DIR")
        ? QDir(qEnvironmentVariable("QUIRAVEL_REPORT_PDF_DIR")).filePath(pdfName)
        : folder.path(pdfName);
    ReportPainter::writePdf(doc, out);
    const QByteArray pdf = fixture::ReadAll(out);
    QVERIFY(pdf.startsWith("%PDF-"));
    // Counts the page objects in the written file, so a page lost between the document and the PDF
    // would be noticed.
    QCOMPARE(pdfPages(pdf), doc.pageCount());
}

QTEST_MAIN(TestProposalReport)
#include "tst_proposalreport.moc"
