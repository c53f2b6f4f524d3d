// The total in words on the summary band of the printed proposal.
#include "ProposalFixture.h"
#include "ReportSetup.h"

#include "identification/SupplierHeader.h"
#include "platform/report/ReportPainter.h"
#include "report/ProposalReport.h"

#include <QDir>
#include <QtTest>

using namespace tavo;
using fixture::Item;

namespace {

// Fields merged into an item to give it a unit price and a remark. An item built without this map
// gets no price, which the "nothing priced" row relies on.
QVariantMap priced(double price)
{
    return {{QStringLiteral("VALORPROPOSTA"), price}, {QStringLiteral("OBSPROPOSTA"), QStringLiteral("Marca X")}};
}

using Setup = fixture::ReportSetup;

// Gives an empty ReportItem unless the control is placed exactly once in the whole document, so a
// control that is absent or printed twice fails the text comparison instead of passing on its
// first hit.
ReportItem itemOf(const ReportDocument &doc, const QString &control)
{
    const auto hits = doc.find(control);
    return hits.size() == 1 ? hits.first().item : ReportItem();
}

} // namespace

// Each test builds a proposal from a few items, generates the report and reads the placed controls
// back by name, so text, position and wrapping are checked on the document itself, without going
// through a PDF.
class TestTotalInWords : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots. The figures expected below are in Brazilian
    // form, with points for thousands and a comma for decimals.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void printedUnderTheTotal_data()
    {
        QTest::addColumn<QList<QVariantMap>>("items");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("words");
        // 2 × 10.50 + 3 × 1000 + 1 × 86499.25 = 89520.25: quantities multiply the prices, and the
        // sum runs across both lots.
        QTest::newRow("two lots") << QList<QVariantMap>{Item(1, 1, "Caneta", 2, priced(10.5)),
                                                        Item(1, 2, "Lápis", 3, priced(1000)),
                                                        Item(2, 1, "Caderno", 1, priced(86499.25))}
                                  << "89.520,2500"
                                  << "oitenta e nove mil, quinhentos e vinte reais e vinte e cinco centavos";
        // Four decimals printed, centavos said: 0,1234 × 10 is 1,2340, "um real e vinte e três centavos".
        QTest::newRow("four decimals") << QList<QVariantMap>{Item(1, 1, "Borracha", 10, priced(0.1234))} << "1,2340"
                                       << "um real e vinte e três centavos";
        // Without a price the words still print, as zero, rather than leaving the line blank.
        QTest::newRow("nothing priced") << QList<QVariantMap>{Item(1, 1, "Borracha", 10)} << "0,0000" << "zero reais";
        // 2 × 1500000 is a round number of millions, which takes "de" before "reais"; the other
        // amounts do not.
        QTest::newRow("exact millions") << QList<QVariantMap>{Item(1, 1, "Obra", 2, priced(1500000))}
                                        << "3.000.000,0000" << "três milhões de reais";
    }
    void printedUnderTheTotal()
    {
        QFETCH(QList<QVariantMap>, items);
        QFETCH(QString, figure);
        QFETCH(QString, words);
        Setup s(items);
        const ReportDocument doc = s.report->generate();
        const ReportItem total = itemOf(doc, "QRLabel5");
        const ReportItem inWords = itemOf(doc, "QRLExtenso");
        QCOMPARE(total.text, figure);
        QCOMPARE(inWords.text, words);
        QCOMPARE(inWords.bandName, QString("QRBand4"));
        // Under the figure, ending where the band ends, above the delivery term.
        QVERIFY(inWords.rectMm.top() >= total.rectMm.bottom());
        QVERIFY(inWords.rectMm.bottom() <= itemOf(doc, "QRLPraxoMaxMaterialCaption").rectMm.top());
        QCOMPARE(inWords.align, Qt::Alignment(Qt::AlignRight));
        QVERIFY(!inWords.truncated);
        QCOMPARE(inWords.lines.join(' '), words);
    }

    // The longest amount below a trillion wraps and still prints whole; with
    // QUIRAVEL_REPORT_PDF_DIR set the page is written there to be looked at.
    void longestAmountPrintsWhole()
    {
        // Just below a trillion a double still resolves steps of about 0.0001, so the 99 centavos
        // survive the conversion.
        Setup s({Item(1, 1, "Usina", 1, priced(999999999999.99))});
        const ReportDocument doc = s.report->generate();
        const ReportItem inWords = itemOf(doc, "QRLExtenso");
        QVERIFY(inWords.text.startsWith("novecentos e noventa e nove bilhões, "));
        QVERIFY(inWords.text.endsWith(" reais e noventa e nove centavos"));
        QVERIFY(inWords.lines.size() > 1);
        QVERIFY2(!inWords.truncated, qPrintable(inWords.lines.join('|')));
        QCOMPARE(inWords.lines.join(' '), inWords.text);
        // The wrapped lines must fit the height set aside for them; the small margin only absorbs
        // floating-point rounding.
        QVERIFY(inWords.lines.size() * inWords.lineHeightMm <= inWords.rectMm.height() + 1e-6);

        const QString out = qEnvironmentVariableIsSet("QUIRAVEL_REPORT_PDF_DIR")
            ? QDir(qEnvironmentVariable("QUIRAVEL_REPORT_PDF_DIR")).filePath("total-por-extenso.pdf")
            : s.folder.path("total-por-extenso.pdf");
        ReportPainter::writePdf(doc, out);
        QVERIFY(fixture::ReadAll(out).startsWith("%PDF-"));
    }

    // Every generation says the total of that generation.
    void followsTheTotalOnEveryGeneration()
    {
        Setup s({Item(1, 1, "Caneta", 1, priced(1)), Item(1, 2, "Lápis", 1, priced(1000))});
        QCOMPARE(itemOf(s.report->generate(), "QRLExtenso").text, QString("mil e um reais"));
        RecordSet &c = *s.proposal->QComercial;
        // The same report object generates again with the item at 1000 hidden. Only 1 is left to
        // sum, so words kept from the first run would show here as "mil e um reais".
        c.SetFilter("VALORPROPOSTA < 10");
        c.SetFiltered(true);
        QCOMPARE(itemOf(s.report->generate(), "QRLExtenso").text, QString("um real"));
    }
};

QTEST_MAIN(TestTotalInWords)
#include "tst_totalinwords.moc"
