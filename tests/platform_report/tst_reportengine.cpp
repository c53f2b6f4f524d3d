/*
 * Builds small reports over in-memory rows, generates them, and checks the resulting
 * ReportDocument: which bands land on which page, where each control's box ends up in millimetres,
 * and what text it carries. Most tests start from GroupedReport, add controls or events to its
 * bands, call generate() and query the document by control or band name; a few go on to paint the
 * pages to an image or a PDF. Expected text widths are measured with the font the machine
 * resolves, not written as numbers. Each test builds its own report and sources, so no state
 * passes from one test to the next.
 */
#include "MemorySource.h"
#include "data/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"

#include <QFile>
#include <QPainter>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavo;

namespace {

// One row per entry of lots, in that order. ITEM and VALOR count from 1 over the whole list, not
// per lot: {1, 1, 2} gives "item 1".."item 3" with VALOR 1, 2, 3. An empty list gives no rows, the
// empty data case.
QList<QVariantMap> lotRows(const QList<int> &lots)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < lots.size(); ++i)
        rows.append(QVariantMap{{"LOTE", lots.at(i)}, {"ITEM", QString("item %1").arg(i + 1)}, {"VALOR", i + 1}});
    return rows;
}

// "page:band" for every placed band, in print order.
QString sequence(const ReportDocument &doc)
{
    // Page numbers are the zero-based indexes into doc.pages, so "1:D" is a detail on the second
    // page.
    QStringList parts;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportPlacedBand &b : doc.pages.at(p).bands)
            parts << QString("%1:%2").arg(p).arg(b.bandName);
    return parts.join(' ');
}

// A wrong number of hits only logs a warning; it does not fail the test by itself. With no hit the
// caller gets a default ReportItem and its own comparison has to fail; with several it gets the
// first. The item is returned by value, so passing a temporary document, as in
// only(report.generate(), "c"), is fine.
ReportItem only(const ReportDocument &doc, const QString &control)
{
    const auto hits = doc.find(control);
    if (hits.size() != 1)
        qWarning() << control << "printed" << hits.size() << "times";
    return hits.isEmpty() ? ReportItem() : hits.first().item;
}

// Goes through makeFont, so a substituted font is measured here as well and the expected widths
// hold on machines with different fonts installed.
qreal textWidth(const ReportFont &font, const QString &text)
{
    return ReportText::Measurer(ReportText::makeFont(font)).widthMm(text);
}

// Numbered words separated by single spaces: words(3) is "palavra0 palavra1 palavra2". Single
// spaces matter, because tests join wrapped lines with one space and expect this text back.
QString words(int n)
{
    QStringList w;
    for (int i = 0; i < n; ++i)
        w << QString("palavra%1").arg(i);
    return w.join(' ');
}

// Title, a group on LOTE with its footer, detail and summary, with the given heights.
struct GroupedReport {
    // data comes before report so that it is built first and destroyed last; report keeps the
    // address of data from setDataSet.
    MemorySource data;
    Report report{"rep"};
    ReportBand *title, *header, *detail, *footer, *summary;

    // The group key callback captures this and report is given &data, so an instance has to stay
    // where it was built: a copy would still read the first one's rows. The default heights use 61
    // mm for one record (20 + 10 + 5 + 6 + 20), well inside a page.
    GroupedReport(const QList<QVariantMap> &rows, qreal titleH = 20, qreal headerH = 10, qreal detailH = 5,
                  qreal footerH = 6, qreal summaryH = 20)
        : data(rows)
    {
        report.setDataSet("DATA", &data);
        title = report.addTitle("T", titleH);
        header = report.addGroupHeader("H", headerH, [this] { return data.value("LOTE"); });
        detail = report.addDetail("D", detailH);
        // The footer is tied to its header by this last argument, which is why the header has to
        // be added first.
        footer = report.addGroupFooter("F", footerH, header);
        summary = report.addSummary("S", summaryH);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data runs before
// the slot of the same name and supplies its rows; the values streamed into a row must match the
// columns in order and type, and QFETCH names must match the column names.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void bandsPrintInOrderWithTheRightRecordCurrent();
    void groupsFollowRunsOfEqualKeys_data();
    void groupsFollowRunsOfEqualKeys();
    void emptyDataPrintsTitleAndSummary();
    void progressIsToldToTheEnd();
    void pageBreaks_data();
    void pageBreaks();
    void pageCoordinatesIncludeMargins();
    void growsDownWrapsAndGrowsTheBand();
    void fixedWrapsInsideTheBoxAndClips_data();
    void fixedWrapsInsideTheBoxAndClips();
    void aLabelWiderThanItsBoxGrows_data();
    void aLabelWiderThanItsBoxGrows();
    void autoSizeBoxFollowsTheText_data();
    void autoSizeBoxFollowsTheText();
    void fixedBoxCentredOnBand();
    void beforePrintEventsChangeWhatPrints();
    void reportEventRunsFirstOnEveryGeneration();
    void generationIsDeterministic();
    void walkIsBracketedEvenWhenAnEventThrows();
    void unknownSourceIsAnError();
    void fieldsOfAnotherSource();
    void wrap_data();
    void wrap();
    void fontsFallBackToMetricTwins();
    void lineItems();
    void pdfHasOnePagePerReportPage();
    void pdfToUnwritablePathFails();
};

void TestReportEngine::bandsPrintInOrderWithTheRightRecordCurrent()
{
    GroupedReport r(lotRows({1, 1, 2, 2}));
    r.title->addField("tItem", "DATA", "ITEM", {0, 0, 50, 5});
    r.header->addField("hLote", "DATA", "LOTE", {0, 0, 20, 5});
    r.detail->addField("dItem", "DATA", "ITEM", {0, 0, 50, 5});
    r.footer->addField("fLote", "DATA", "LOTE", {0, 0, 20, 5});
    // A value control has no field behind it; it prints whatever text was last set, here by the
    // detail event.
    ReportControl *subtotal = r.footer->addValue("fSum", {30, 0, 40, 5});
    r.summary->addField("sItem", "DATA", "ITEM", {0, 0, 50, 5});

    int lot = -1;
    int sum = 0;
    // The running sum restarts when LOTE changes, and -1 matches no lot so the first record
    // restarts it too. VALOR runs 1, 2, 3, 4, so the lots add up to 1 + 2 = 3 and 3 + 4 = 7. The
    // footer shows the right subtotal only if this event runs for a lot's last detail before that
    // footer is laid out, and not yet for the next lot.
    r.detail->beforePrint = [&](ReportBand &) {
        if (r.data.value("LOTE").toInt() != lot) {
            lot = r.data.value("LOTE").toInt();
            sum = 0;
        }
        sum += r.data.value("VALOR").toInt();
        subtotal->setText(QString::number(sum));
    };
    QStringList footerSaw;
    // Reads the source from inside the event, so it records where the cursor stands when the
    // footer prints, independently of any control's text.
    r.footer->beforePrint = [&](ReportBand &) { footerSaw << r.data.displayText("ITEM"); };

    const ReportDocument doc = r.report.generate();
    QCOMPARE(sequence(doc), QString("0:T 0:H 0:D 0:D 0:F 0:H 0:D 0:D 0:F 0:S"));
    QCOMPARE(only(doc, "tItem").text, QString("item 1"));
    QStringList items;
    for (const auto &hit : doc.find("dItem"))
        items << hit.item.text;
    QCOMPARE(items, QStringList({"item 1", "item 2", "item 3", "item 4"}));
    // The footer prints while the group's last record is current.
    QCOMPARE(footerSaw, QStringList({"item 2", "item 4"}));
    const auto lots = doc.find("fLote");
    QCOMPARE(lots.size(), 2);
    QCOMPARE(lots.at(0).item.text, QString("1"));
    QCOMPARE(lots.at(1).item.text, QString("2"));
    const auto sums = doc.find("fSum");
    QCOMPARE(sums.at(0).item.text, QString("3"));
    QCOMPARE(sums.at(1).item.text, QString("7"));
    // The summary sees the last record, not a record past the end.
    QCOMPARE(only(doc, "sItem").text, QString("item 4"));
}

// Each expected sequence has the page numbers removed, so these rows are about grouping alone;
// pageBreaks covers the pages.
void TestReportEngine::groupsFollowRunsOfEqualKeys_data()
{
    QTest::addColumn<QList<int>>("lots");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one record") << QList<int>{7} << "T H D F S";
    QTest::newRow("one group") << QList<int>{1, 1, 1} << "T H D D D F S";
    QTest::newRow("every record its own group") << QList<int>{1, 2, 3} << "T H D F H D F H D F S";
    // A key that comes back after another starts a group of its own.
    QTest::newRow("key returns") << QList<int>{1, 1, 2, 1} << "T H D D F H D F H D F S";
}

void TestReportEngine::groupsFollowRunsOfEqualKeys()
{
    QFETCH(QList<int>, lots);
    QFETCH(QString, expected);
    GroupedReport r(lotRows(lots));
    QString got = sequence(r.report.generate());
    // Strips the "0:" prefixes that sequence() writes, turning "0:T 0:H" into "T H".
    got.remove(QRegularExpression("\\d+:"));
    QCOMPARE(got, expected);
}

// Progress must rise strictly, keep the same total throughout and finish at exactly 200 of 200.
// How often it is told is left open beyond a minimum of three calls, so a report that skips
// records between calls still passes.
void TestReportEngine::progressIsToldToTheEnd()
{
    QList<int> lots;
    // Integer division gives four lots of 50: records 0 to 49 are lot 1, and 150 to 199 are lot 4.
    for (int i = 0; i < 200; ++i)
        lots << 1 + i / 50;
    GroupedReport r(lotRows(lots));
    QList<QPair<int, int>> told;
    r.report.onProgress = [&told](int done, int total) { told.append({done, total}); };
    r.report.generate();
    QVERIFY(told.size() >= 3);
    for (qsizetype k = 0; k < told.size(); ++k) {
        QCOMPARE(told[k].second, 200);
        if (k > 0)
            QVERIFY(told[k].first > told[k - 1].first);
    }
    QCOMPARE(told.last().first, 200);
}

// With no records there is no group, so neither header nor footer prints and the detail event must
// not run. The summary follows the title directly, at 10 mm margin + 20 mm title = 30 mm.
void TestReportEngine::emptyDataPrintsTitleAndSummary()
{
    GroupedReport r({});
    r.summary->addLabel("sLabel", "Total", {0, 0, 30, 5});
    int detailEvents = 0;
    r.detail->beforePrint = [&](ReportBand &) { ++detailEvents; };
    const ReportDocument doc = r.report.generate();
    QCOMPARE(sequence(doc), QString("0:T 0:S"));
    QCOMPARE(detailEvents, 0);
    QCOMPARE(doc.placements("S").first().second.rectMm.top(), 10.0 + 20.0);
    QCOMPARE(only(doc, "sLabel").text, QString("Total"));
}

void TestReportEngine::pageBreaks_data()
{
    // Printable height is 190 mm (A4 landscape, 10 mm margins).
    QTest::addColumn<qreal>("titleH");
    // Used height is counted from the top margin, so a band fits while the sum stays at or below
    // 190.
    QTest::addColumn<qreal>("headerH");
    QTest::addColumn<qreal>("detailH");
    QTest::addColumn<qreal>("footerH");
    QTest::addColumn<qreal>("summaryH");
    QTest::addColumn<QList<int>>("lots");
    QTest::addColumn<QString>("expected");

    // 150 + 10 + 3 x 10 = 190 fills the page to the limit. The zero-height footer and summary
    // still fit after it and must not open a page.
    QTest::newRow("detail filling the page exactly stays")
        << 150.0 << 10.0 << 10.0 << 0.0 << 0.0 << QList<int>{1, 1, 1}
        << "0:T 0:H 0:D 0:D 0:D 0:F 0:S";
    // Two details end at 150 + 10 + 21 = 181; a third would reach 191.5, so it moves and the
    // footer and summary follow it.
    QTest::newRow("detail that does not fit goes to the next page")
        << 150.0 << 10.0 << 10.5 << 0.0 << 0.0 << QList<int>{1, 1, 1}
        << "0:T 0:H 0:D 0:D 1:D 1:F 1:S";
    // The header alone would fit; with its first detail it does not.
    QTest::newRow("header moves with its first detail")
        << 170.0 << 10.0 << 15.0 << 5.0 << 5.0 << QList<int>{1, 1}
        << "0:T 1:H 1:D 1:D 1:F 1:S";
    // 20 + 10 + 4 x 40 = 190, so four details fit on the first page. The fifth opens the second
    // page without a repeated header.
    QTest::newRow("group spread over two pages has one header")
        << 20.0 << 10.0 << 40.0 << 5.0 << 5.0 << QList<int>{1, 1, 1, 1, 1, 1}
        << "0:T 0:H 0:D 0:D 0:D 0:D 1:D 1:D 1:F 1:S";
    // The first group ends at 20 + 10 + 120 + 5 = 155. The second header would end at 165, but its
    // detail would reach 205, so both move.
    QTest::newRow("second group header moves with its detail")
        << 20.0 << 10.0 << 40.0 << 5.0 << 5.0 << QList<int>{1, 1, 1, 2, 2}
        << "0:T 0:H 0:D 0:D 0:D 0:F 1:H 1:D 1:D 1:F 1:S";
    // The details end exactly at 190, leaving nothing for the 6 mm footer. Unlike a header it
    // moves alone; the last detail stays behind.
    QTest::newRow("footer that does not fit goes to the next page")
        << 150.0 << 10.0 << 10.0 << 6.0 << 5.0 << QList<int>{1, 1, 1}
        << "0:T 0:H 0:D 0:D 0:D 1:F 1:S";
    // Lot 1 ends at 20 + 10 + 40 + 6 = 76 and lot 2 at 76 + 10 + 10 + 6 = 102. The summary would
    // then reach 215.5, over 190.
    QTest::newRow("summary that does not fit goes to the next page")
        << 20.0 << 10.0 << 5.0 << 6.0 << 113.5 << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2}
        << "0:T 0:H 0:D 0:D 0:D 0:D 0:D 0:D 0:D 0:D 0:F 0:H 0:D 0:D 0:F 1:S";
    // A 200 mm detail fits on no page, so each one starts a fresh page, and the footer after the
    // last starts another. The header stays under the title here: header and detail need 210 mm,
    // which an empty page could not hold either, so moving it would gain nothing.
    QTest::newRow("band taller than a page prints on a page of its own")
        << 20.0 << 10.0 << 200.0 << 5.0 << 5.0 << QList<int>{1, 1}
        << "0:T 0:H 1:D 2:D 3:F 3:S";
    // 100 + 113.5 = 213.5 is over 190, so the summary breaks to a new page even when no record was
    // walked.
    QTest::newRow("empty data, tall summary after the title")
        << 100.0 << 10.0 << 5.0 << 5.0 << 113.5 << QList<int>{}
        << "0:T 1:S";
}

void TestReportEngine::pageBreaks()
{
    QFETCH(qreal, titleH);
    QFETCH(qreal, headerH);
    QFETCH(qreal, detailH);
    QFETCH(qreal, footerH);
    QFETCH(qreal, summaryH);
    QFETCH(QList<int>, lots);
    QFETCH(QString, expected);
    GroupedReport r(lotRows(lots), titleH, headerH, detailH, footerH, summaryH);
    const ReportDocument doc = r.report.generate();
    QCOMPARE(sequence(doc), expected);
    // Every page starts at the top margin.
    for (const ReportPage &page : doc.pages)
        QCOMPARE(page.bands.first().rectMm.top(), 10.0);
}

// Controls are designed relative to their band and come out relative to the paper. For the label,
// x is 10 + 5.5 = 15.5 and y is 10 + 20 + 10 + 1.25 = 41.25. The band itself spans the printable
// width, 297 - 2 x 10 = 277.
void TestReportEngine::pageCoordinatesIncludeMargins()
{
    GroupedReport r(lotRows({1}));
    r.detail->addLabel("lbl", "x", {5.5, 1.25, 30, 4});
    const ReportDocument doc = r.report.generate();
    // Title 20 and header 10 above the detail, 10 mm margins.
    QCOMPARE(only(doc, "lbl").rectMm, QRectF(15.5, 41.25, 30, 4));
    QCOMPARE(doc.placements("D").first().second.rectMm, QRectF(10, 40, 277, 5));
    QCOMPARE(doc.paperWidthMm, 297.0);
    QCOMPARE(doc.paperHeightMm, 210.0);
}

// A GrowsDown control keeps its width, wraps as far as it needs and stretches its band. With desc
// at the top of the band, the band's height equals the control's. The growth belongs to one
// record: the next detail is back at 4 mm, so the grown size must not stick to the band's design.
void TestReportEngine::growsDownWrapsAndGrowsTheBand()
{
    QList<QVariantMap> rows = {{{"DESC", words(60)}}, {{"DESC", "curta"}}};
    MemorySource data(rows);
    Report report;
    report.setDataSet("DATA", &data);
    ReportBand *detail = report.addDetail("D", 4.0);
    ReportControl *desc = detail->addField("desc", "DATA", "DESC", {11.4, 0, 90.5, 4.0});
    desc->setFont("Arial", 8);
    desc->setSizing(ReportSizing::GrowsDown);
    detail->addField("side", "DATA", "DESC", {120, 0, 20, 4.0});   // fixed: does not grow

    const ReportDocument doc = report.generate();
    const auto hits = doc.find("desc");
    QCOMPARE(hits.size(), 2);
    const ReportItem tall = hits.at(0).item;
    QVERIFY(tall.lines.size() > 3);
    // Joining with single spaces gives the whole text back, so no word is lost or split at a
    // break.
    QCOMPARE(tall.lines.join(' '), words(60));
    // Measures with the item's own font, the one the lines were broken for; the small tolerance in
    // the loop absorbs rounding in the width sums.
    const ReportText::Measurer measure(tall.font);
    for (const QString &line : tall.lines)
        QVERIFY2(measure.widthMm(line) <= 90.5 + 1e-6, qPrintable(line));
    QVERIFY(!tall.clip);
    QCOMPARE(tall.rectMm.height(), tall.lines.size() * tall.lineHeightMm);

    const auto bands = doc.placements("D");
    QCOMPARE(bands.at(0).second.rectMm.height(), tall.rectMm.height());
    // The next record starts right below the grown band, at its design height.
    QCOMPARE(bands.at(1).second.rectMm.top(), 10 + tall.rectMm.height());
    QCOMPARE(bands.at(1).second.rectMm.height(), 4.0);
    QCOMPARE(hits.at(1).item.lines, QStringList{"curta"});
    // A fixed control beside it keeps its box.
    QCOMPARE(doc.find("side").at(0).item.rectMm.height(), 4.0);
}

// All boxes are 57.9 mm wide. lines is the number of lines kept, and truncated says whether some
// of the text does not show, either below the box or past its side.
void TestReportEngine::fixedWrapsInsideTheBoxAndClips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("boxHeight");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("truncated");
    QTest::newRow("fits") << "Marca X" << 4.0 << true << 1 << false;
    QTest::newRow("long text cut to one line") << words(20) << 4.0 << true << 1 << true;
    QTest::newRow("two lines fit a taller box") << words(6) << 7.0 << true << 2 << false;
    // A word without spaces cannot be broken, so it stays one line that is too wide. truncated
    // must be true here even though no line was dropped.
    QTest::newRow("one long word clipped at the side") << QString(80, 'W') << 4.0 << true << 1 << true;
    QTest::newRow("empty") << "" << 4.0 << true << 1 << false;
    // Without wrapping the first words stay on the line and the rest is clipped.
    QTest::newRow("no wrap, clipped at the side") << words(20) << 7.0 << false << 1 << true;
}

void TestReportEngine::fixedWrapsInsideTheBoxAndClips()
{
    QFETCH(QString, text);
    QFETCH(qreal, boxHeight);
    QFETCH(bool, wordWrap);
    QFETCH(int, lines);
    QFETCH(bool, truncated);
    MemorySource data({{{"OBS", text}}});
    Report report;
    report.setDataSet("DATA", &data);
    ReportBand *detail = report.addDetail("D", 4.0);
    ReportControl *obs = detail->addField("obs", "DATA", "OBS", {218.8, 0, 57.9, boxHeight});
    obs->setFont("Times New Roman", 8);
    obs->setWordWrap(wordWrap);
    const ReportItem item = only(report.generate(), "obs");
    QCOMPARE(item.lines.size(), lines);
    QCOMPARE(item.wrap, wordWrap);
    QCOMPARE(item.truncated, truncated);
    QVERIFY(item.clip);
    QCOMPARE(item.rectMm, QRectF(228.8, 10, 57.9, boxHeight));
    // The item keeps the full text even when lines holds just the part that fits, so text alone
    // cannot tell whether something was cut.
    QCOMPARE(item.text, text);
    // Text cut by wrapping has lost lines and cannot be joined back. Without wrapping the single
    // line still holds everything, and the clip hides what passes the edge.
    if (!truncated || !wordWrap)
        QCOMPARE(item.lines.join(' '), text);
}

// A fixed text label too narrow for its text (the fonts' metrics differ from the design's)
// prints whole, on one line, from its left edge; values and fields keep their box.
void TestReportEngine::aLabelWiderThanItsBoxGrows_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("grows");
    QTest::newRow("label too narrow") << false << "Insc. Estadual:" << 10.0 << int(Qt::AlignLeft) << true;
    QTest::newRow("centred label too narrow") << false << "Insc. Estadual:" << 10.0 << int(Qt::AlignHCenter) << true;
    QTest::newRow("label that fits") << false << "Insc. Estadual:" << 60.0 << int(Qt::AlignLeft) << false;
    QTest::newRow("value too narrow") << true << "Insc. Estadual:" << 10.0 << int(Qt::AlignLeft) << false;
}

// Runs the same text through a label or a value control. The label widens to the measured width of
// its text; the value stays in its design box and reports truncated. In both cases the left edge
// and the height stay as designed, and that includes the centred label, which grows to the right
// and not to both sides.
void TestReportEngine::aLabelWiderThanItsBoxGrows()
{
    QFETCH(bool, value);
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(int, align);
    QFETCH(bool, grows);
    Report report;
    ReportBand *title = report.addTitle("T", 30);
    const QRectF design(225.4 - 60 + width, 24.1, width, 4.2);
    ReportControl *c = value ? title->addValue("c", design) : title->addLabel("c", text, design);
    // addValue takes no text, so it is set here for both kinds; for the label this repeats what it
    // already has.
    c->setText(text);
    c->setFont("Times New Roman", 10, true);
    c->setAlignment(Qt::Alignment(align));
    const ReportItem item = only(report.generate(), "c");
    const qreal w = textWidth({"Times New Roman", 10, true}, text);
    QCOMPARE(item.rectMm.left(), 10 + design.left());
    QCOMPARE(item.rectMm.height(), design.height());
    if (grows) {
        QCOMPARE(item.rectMm.width(), w);
        QCOMPARE(item.lines, QStringList{text});
        QVERIFY(!item.truncated);
        // Its end is painted even where the white box of a control right of it begins.
        title->addValue("next", {design.right() + 0.3, design.top(), 30, design.height()})->setText("254123987");
        const ReportDocument doc = report.generate();
        // The control beside it starts after it, keeping its right edge.
        const ReportItem next = only(doc, "next");
        QCOMPARE(next.rectMm.left(), 10 + design.left() + w);
        QCOMPARE(next.rectMm.right(), 10 + design.right() + 0.3 + 30);
        // Pixels per millimetre, not per inch: the image is 297 x 8 = 2376 pixels wide. Its 60 mm
        // of height are enough, since the label ends at 10 + 24.1 + 4.2 = 38.3 mm.
        const qreal dpm = 8;
        QImage image(int(297 * dpm), int(60 * dpm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            ReportPainter::paintPage(painter, doc.pages.at(0), dpm);
        }
        // The strip between the design box's right edge and the grown end of the label. The
        // neighbour now starts where the strip ends, so dark pixels inside it can come just from
        // the label's own text.
        const QRectF past = QRectF(10 + design.right(), 10 + design.top(), w - width, design.height());
        int dark = 0;
        for (int y = int(past.top() * dpm); y < int(past.bottom() * dpm); ++y)
            for (int x = int(past.left() * dpm); x < int(past.right() * dpm); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        QVERIFY2(dark > 0, "the grown end of the label is not painted");
    } else {
        QCOMPARE(item.rectMm.width(), width);
        // Even for a value the flag depends on the measured width, so the expectation follows the
        // installed font.
        QCOMPARE(item.truncated, w > width);
    }
}

// The alignment decides which part of the design box stays put when the width changes to that of
// the text; centring on the band overrides the design position altogether.
void TestReportEngine::autoSizeBoxFollowsTheText_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("onBand");
    QTest::addColumn<QString>("anchor");   // which edge of the design box is kept
    QTest::newRow("left") << int(Qt::AlignLeft) << false << "left";
    QTest::newRow("right") << int(Qt::AlignRight) << false << "right";
    QTest::newRow("centre") << int(Qt::AlignHCenter) << false << "centre";
    QTest::newRow("centre on band") << int(Qt::AlignHCenter) << true << "band";
}

void TestReportEngine::autoSizeBoxFollowsTheText()
{
    QFETCH(int, align);
    QFETCH(bool, onBand);
    QFETCH(QString, anchor);
    Report report;
    ReportBand *title = report.addTitle("T", 30);
    // The box's centre is at 108 + 30.55 = 138.55 while the band's is at 138.5. The two centred
    // rows therefore differ by just 0.05 mm, which QCOMPARE still tells apart.
    const QRectF design(108.0, 8.2, 61.1, 6.1);
    ReportControl *label = title->addLabel("lbl", "PROPOSTA COMERCIAL", design);
    label->setFont("Times New Roman", 14, true);
    label->setAlignment(Qt::Alignment(align));
    label->setCenterOnBand(onBand);
    label->setAutoSize(true);
    const ReportItem item = only(report.generate(), "lbl");
    const qreal w = textWidth({"Times New Roman", 14, true}, "PROPOSTA COMERCIAL");
    // Rules out a degenerate measurement: with a width of zero the comparisons below could pass
    // without showing anything.
    QVERIFY(w > 20 && w < 80);
    QCOMPARE(item.rectMm.width(), w);
    QCOMPARE(item.rectMm.top(), 10 + 8.2);
    QCOMPARE(item.rectMm.height(), 6.1);
    QCOMPARE(item.lines, QStringList{"PROPOSTA COMERCIAL"});
    QVERIFY(!item.clip);
    const qreal m = 10;   // left margin
    if (anchor == "left")
        QCOMPARE(item.rectMm.left(), m + design.left());
    else if (anchor == "right")
        QCOMPARE(item.rectMm.right(), m + design.right());
    else if (anchor == "centre")
        QCOMPARE(item.rectMm.center().x(), m + design.center().x());
    else
        QCOMPARE(item.rectMm.center().x(), m + 277.0 / 2);
}

// Without auto size the box keeps its 200 mm, and centring replaces the designed left of 0.3 with
// (277 - 200) / 2 = 38.5. The alignment is kept as well and places the text inside the box.
void TestReportEngine::fixedBoxCentredOnBand()
{
    Report report;
    ReportBand *title = report.addTitle("T", 30);
    ReportControl *line = title->addValue("lic", {0.3, 16.7, 200, 5.3});
    line->setText("Licitação: Pregão  12 / 2018");
    line->setAlignment(Qt::AlignHCenter);
    line->setCenterOnBand(true);
    const ReportItem item = only(report.generate(), "lic");
    QCOMPARE(item.rectMm, QRectF(10 + 38.5, 10 + 16.7, 200, 5.3));
    QCOMPARE(item.align, Qt::Alignment(Qt::AlignHCenter));
    // Inner double spaces survive when the text fits.
    QCOMPARE(item.lines, QStringList{"Licitação: Pregão  12 / 2018"});
}

// Events may change controls of their own band and of bands that print later. The report event
// finds a control by name and hides it with a zero width; the title event changes the heading in
// the group header and the colour in the detail, which works because the title is laid out before
// both.
void TestReportEngine::beforePrintEventsChangeWhatPrints()
{
    MemorySource header({{{"NOME", "Prefeitura Municipal de Algum Lugar"}}});
    GroupedReport r(lotRows({1, 1}));
    r.report.addSource("CAB", &header);
    ReportControl *name = r.title->addField("name", "CAB", "NOME", {1.6, 1.1, 273.8, 6.1});
    name->setCenterOnBand(true);
    name->setAlignment(Qt::AlignHCenter);
    ReportControl *caption = r.title->addLabel("caption", "PROPOSTA COMERCIAL", {108, 8.2, 61.1, 6.1});
    ReportControl *heading = r.header->addLabel("heading", "Valor Proposta", {173.3, 5.6, 22.5, 3.7});
    ReportControl *maxValue = r.detail->addField("max", "DATA", "VALOR", {147.9, 0, 22.5, 4});

    bool hideName = true;
    // Auto size has to be off for the zero width to hide the name, since it would take the width
    // from the text again. Nothing here restores the width afterwards: on the second run,
    // switching auto size on is what brings the name back.
    r.report.beforePrint = [&](Report &rep) {
        ReportControl *c = rep.control("name");
        c->setAutoSize(!hideName);
        if (hideName)
            c->setWidth(0);
    };
    bool quotation = true;
    r.title->beforePrint = [&](ReportBand &) {
        if (!quotation)
            return;
        caption->setText(QString());
        heading->setText("Valor Cotação");
        maxValue->setColor(Qt::white);
    };

    ReportDocument doc = r.report.generate();
    QVERIFY(doc.find("name").isEmpty());
    // An empty text does not hide a control: the caption is still placed, with one empty line. A
    // zero width, as used for the name, leaves no item at all.
    QCOMPARE(only(doc, "caption").lines, QStringList{""});
    QCOMPARE(only(doc, "heading").text, QString("Valor Cotação"));
    for (const auto &hit : doc.find("max"))
        QCOMPARE(hit.item.color, QColor(Qt::white));

    // Shown again: as wide as the name, centred on the band.
    hideName = false;
    quotation = false;
    doc = r.report.generate();
    const ReportItem shown = only(doc, "name");
    QCOMPARE(shown.text, QString("Prefeitura Municipal de Algum Lugar"));
    // The name never had a font set, so its width is compared using the report's default font.
    QCOMPARE(shown.rectMm.width(), textWidth(r.report.defaultFont(), shown.text));
    QCOMPARE(shown.rectMm.center().x(), 10 + 277.0 / 2);
}

// Two lots of one record each give two full header, detail, footer rounds. The log is cleared
// before the second run so that both runs can be compared with the same list, which shows that
// generating again starts over from the first record.
void TestReportEngine::reportEventRunsFirstOnEveryGeneration()
{
    GroupedReport r(lotRows({1, 2}));
    QStringList log;
    r.report.beforePrint = [&](Report &) { log << "report"; };
    r.title->beforePrint = [&](ReportBand &) { log << "title"; };
    r.header->beforePrint = [&](ReportBand &) { log << "header"; };
    r.detail->beforePrint = [&](ReportBand &) { log << "detail"; };
    r.footer->beforePrint = [&](ReportBand &) { log << "footer"; };
    r.summary->beforePrint = [&](ReportBand &) { log << "summary"; };
    const QStringList once = {"report", "title", "header", "detail", "footer",
                              "header", "detail", "footer", "summary"};
    r.report.generate();
    QCOMPARE(log, once);
    log.clear();
    r.report.generate();
    QCOMPARE(log, once);
}

// Generates twice from one Report and expects equal documents, down to the pixels of the first
// page. It combines what could leave something behind between runs: growing bands, a line, texts
// set by events and a tall summary.
void TestReportEngine::generationIsDeterministic()
{
    QList<QVariantMap> rows = lotRows({1, 1, 2, 3, 3, 3});
    // Texts of 5, 12, 19, 26, 33 and 40 words, so that details grow to different heights.
    for (int i = 0; i < rows.size(); ++i)
        rows[i]["ITEM"] = words(5 + 7 * i);
    GroupedReport r(rows, 30, 10, 4, 6, 113.5);
    ReportControl *desc = r.detail->addField("desc", "DATA", "ITEM", {11.4, 0, 90.5, 4});
    desc->setSizing(ReportSizing::GrowsDown);
    desc->setFont("Arial", 8);
    r.header->addLine("line", {0.3, 0.3, 276.2, 0.3});
    ReportControl *sum = r.footer->addValue("sum", {218.8, 1.1, 48.2, 4.5});
    int total = 0;
    // The total lives outside the report, so it has to be reset at the start of each run. The
    // footers show 3, 6 and 21, because it runs on across lots; without the reset the second run
    // would show 24, 27 and 42 and the documents would differ.
    r.report.beforePrint = [&](Report &) { total = 0; };
    r.detail->beforePrint = [&](ReportBand &) {
        total += r.data.value("VALOR").toInt();
        sum->setText(QString::number(total));
    };
    const ReportDocument a = r.report.generate();
    const ReportDocument b = r.report.generate();
    QVERIFY(a.pageCount() >= 1);
    QVERIFY(a == b);
    QCOMPARE(ReportPainter::renderPage(a, 0, 2.0), ReportPainter::renderPage(b, 0, 2.0));
}

// beginWalk and endWalk must stay paired, once per generation, even if an event throws halfway.
// The counters run on over both runs: 1 and 1 after the normal one, 2 and 2 after the one that
// stops at the second record.
void TestReportEngine::walkIsBracketedEvenWhenAnEventThrows()
{
    GroupedReport r(lotRows({1, 2, 3}));
    r.report.generate();
    QCOMPARE(r.data.walksBegun, 1);
    QCOMPARE(r.data.walksEnded, 1);

    r.detail->beforePrint = [&](ReportBand &) {
        if (r.data.value("LOTE").toInt() == 2)
            throw EConvertError("bad");
    };
    // The event's exception has to reach the caller with its own type, not swallowed or replaced.
    QVERIFY_THROWS_EXCEPTION(EConvertError, r.report.generate());
    QCOMPARE(r.data.walksBegun, 2);
    QCOMPARE(r.data.walksEnded, 2);
}

void TestReportEngine::unknownSourceIsAnError()
{
    GroupedReport r(lotRows({1}));
    // Adding the field with an unknown source name must succeed; the error is expected from
    // generate(). A throw here would be outside the check below and fail the test.
    r.detail->addField("f", "NOWHERE", "X", {0, 0, 10, 4});
    QVERIFY_THROWS_EXCEPTION(Exception, r.report.generate());
}

void TestReportEngine::fieldsOfAnotherSource()
{
    // The second source is only read, never walked.
    MemorySource header({{{"NOME", "Fornecedor Ltda"}}, {{"NOME", "other"}}});
    GroupedReport r(lotRows({1, 2}));
    r.report.addSource("CAB", &header);
    // Written in lower case on purpose beside "CAB": source names match without regard to case.
    r.title->addField("tName", "cab", "NOME", {0, 0, 80, 5});
    // The summary prints after both DATA records, so it would show "other" if walking DATA moved
    // this source along as well.
    r.summary->addField("sName", "CAB", "NOME", {0, 0, 80, 5});
    const ReportDocument doc = r.report.generate();
    QCOMPARE(only(doc, "tName").text, QString("Fornecedor Ltda"));
    QCOMPARE(only(doc, "sName").text, QString("Fornecedor Ltda"));
    QCOMPARE(header.walksBegun, 0);
    QCOMPARE(header.row(), 0);
}

void TestReportEngine::wrap_data()
{
    // Rows give a width as a sample text instead of millimetres, so they hold for whatever font is
    // installed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitting");   // the width is this text's width
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits as it is") << "aaa  bbb" << "aaa  bbb" << QStringList{"aaa  bbb"};
    QTest::newRow("breaks at the last space that fits") << "aaa bbb ccc" << "aaa bbb"
                                                        << QStringList{"aaa bbb", "ccc"};
    QTest::newRow("spaces at the break are dropped") << "aaa   bbb ccc" << "aaa  "
                                                     << QStringList{"aaa", "bbb", "ccc"};
    // A word wider than the limit is not split; it gets a line of its own and sticks out.
    QTest::newRow("long word on its own line") << "a wwwwwwwwww b" << "a www"
                                               << QStringList{"a", "wwwwwwwwww", "b"};
    // The width would take all three words on one line, so the breaks come from the text alone.
    // "\r\n" counts as one break and leaves no "\r" behind.
    QTest::newRow("line breaks kept") << "aaa\r\nbbb\nccc" << "aaa bbb ccc"
                                      << QStringList{"aaa", "bbb", "ccc"};
    // Empty text gives one empty line, not an empty list, which is why the empty caption in
    // beforePrintEventsChangeWhatPrints has lines {""}.
    QTest::newRow("empty") << "" << "x" << QStringList{""};
}

void TestReportEngine::wrap()
{
    QFETCH(QString, text);
    QFETCH(QString, fitting);
    QFETCH(QStringList, lines);
    const ReportText::Measurer measure(ReportText::makeFont({}));
    QCOMPARE(ReportText::wrap(text, measure.widthMm(fitting), measure), lines);
}

// The expected family depends on the machine, so the check follows the installed list: the
// requested family if present, else its twin, else the requested name unchanged.
void TestReportEngine::fontsFallBackToMetricTwins()
{
    const QStringList families = QFontDatabase::families();
    // A failing QCOMPARE returns from this lambda only; the failure is recorded, but the rest of
    // the test still runs.
    auto check = [&](const QString &family, const QString &twin) {
        const QString got = ReportText::installedFamily(family);
        if (families.contains(family, Qt::CaseInsensitive))
            QCOMPARE(got, family);
        else if (families.contains(twin, Qt::CaseInsensitive))
            QCOMPARE(got, twin);
        else
            QCOMPARE(got, family);
    };
    check("Times New Roman", "Liberation Serif");
    check("Arial", "Liberation Sans");
    QCOMPARE(ReportText::installedFamily("No Such Family 123"), QString("No Such Family 123"));

    Report report;
    ReportBand *title = report.addTitle("T", 20);
    title->addLabel("plain", "x", {0, 0, 10, 5});
    title->addLabel("serif", "x", {0, 5, 10, 5})->setFont("Times New Roman", 14, true);
    const ReportDocument doc = report.generate();
    const QFont plain = only(doc, "plain").font;
    // A control with no font set gets Arial at 10 points, not bold, put through the same family
    // lookup.
    QCOMPARE(plain.family(), ReportText::installedFamily("Arial"));
    QCOMPARE(plain.pointSizeF(), 10.0);
    QVERIFY(!plain.bold());
    const QFont serif = only(doc, "serif").font;
    QCOMPARE(serif.family(), ReportText::installedFamily("Times New Roman"));
    QCOMPARE(serif.pointSizeF(), 14.0);
    QVERIFY(serif.bold());
}

// The rule sits 0.3 mm into the group header, so its top is 10 + 20 + 0.3 = 30.3. The stroke may
// be no thicker than the 0.3 mm box.
void TestReportEngine::lineItems()
{
    GroupedReport r(lotRows({1}));
    r.header->addLine("rule", {0.3, 0.3, 276.2, 0.3});
    const ReportItem line = only(r.report.generate(), "rule");
    QCOMPARE(line.kind, ReportItemKind::Line);
    QCOMPARE(line.rectMm, QRectF(10.3, 30.3, 276.2, 0.3));
    QCOMPARE(line.color, QColor(Qt::black));
    QVERIFY(line.penWidthMm > 0 && line.penWidthMm <= 0.3);

    // Painted as one thin dark stroke across the box.
    ReportDocument doc;
    doc.pages.append(ReportPage{{line}, {}});
    // At this scale the box covers pixel rows 303 to 306 and starts at column 103. The scan takes
    // rows 295 to 314 at column 1500, mid-line, and allows up to three dark rows, the 0.3 mm of
    // the box.
    const QImage img = ReportPainter::renderPage(doc, 0, 10.0);   // 0.1 mm per pixel
    int darkRows = 0;
    for (int y = 295; y < 315; ++y)
        if (qGray(img.pixel(1500, y)) < 128)
            ++darkRows;
    QVERIFY(darkRows >= 1 && darkRows <= 3);
    QVERIFY(qGray(img.pixel(90, 304)) > 200);   // left of the line's start
}

void TestReportEngine::pdfHasOnePagePerReportPage()
{
    // Parentheses matter: this is sixty ones, while braces would make a list of the two numbers 60
    // and 1.
    QList<int> lots(60, 1);
    GroupedReport r(lotRows(lots), 30, 10, 8, 6, 20);
    r.detail->addField("item", "DATA", "ITEM", {0, 0, 80, 5});
    const ReportDocument doc = r.report.generate();
    // Page one holds the title, the header and 18 details (30 + 10 + 144 = 184), page two 23
    // details (184), and page three the last 19 with footer and summary (152 + 6 + 20 = 178).
    QCOMPARE(doc.pageCount(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath("relatorio.pdf");
    ReportPainter::writePdf(doc, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.size() > 2000);
    // Counts page objects by the character after "/Page", so that the page tree's "/Type /Pages"
    // is not taken for a page.
    QCOMPARE(pdf.count(QByteArray("/Type /Page\n")) + pdf.count(QByteArray("/Type /Page ")) +
                 pdf.count(QByteArray("/Type /Page/")),
             qsizetype(3));
}

// The directory does not exist, so the file cannot be created, and writePdf must report that as
// EFileError instead of returning quietly.
void TestReportEngine::pdfToUnwritablePathFails()
{
    Report report;
    report.addTitle("T", 10);
    QVERIFY_THROWS_EXCEPTION(EFileError,
                             ReportPainter::writePdf(report.generate(), "/nonexistent-dir/x/relatorio.pdf"));
}

// QTEST_MAIN sets up the application object before the tests run, which the font and painting
// calls need. The .moc include below it is required because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
