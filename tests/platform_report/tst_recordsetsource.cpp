/*
 * Fills a tavo::RecordSet with rows out of order, gives it an index and a filter, and generates a
 * report through RecordSetReportSource to see that the printed rows follow both. The group key and
 * the printed fields all read that one source, so they depend on its current row. The set is also
 * watched for its controls being disabled while details print and enabled again once generate()
 * returns.
 */
#include "data/RecordSet.h"
#include "platform/report/RecordSetReportSource.h"
#include "platform/report/Report.h"

#include <QtTest>

using namespace tavo;

// The report walks a record set in its index order under its filter.
class TestRecordSetSource : public QObject {
    Q_OBJECT
private slots:
    void walksInIndexOrderUnderTheFilter();
};

void TestRecordSetSource::walksInIndexOrderUnderTheFilter()
{
    RecordSet set("QComercial", {{"LOTE", FieldType::Integer},
                                 {"ORDEM", FieldType::Integer},
                                 {"DESCITEM", FieldType::String, 40},
                                 {"PRECO", FieldType::Integer}});
    set.CreateDataSet();
    const QList<std::tuple<int, int, QString, int>> rows = {
        {2, 1, "Caneta", 3}, {1, 2, "Lápis", 0}, {1, 1, "Borracha", 2}, {2, 2, "Caderno", 5}, {1, 3, "Régua", 1}};
    for (const auto &[lote, ordem, desc, preco] : rows) {
        set.Append();
        set.FieldByName("LOTE")->SetAsInteger(lote);
        set.FieldByName("ORDEM")->SetAsInteger(ordem);
        set.FieldByName("DESCITEM")->SetAsString(desc);
        set.FieldByName("PRECO")->SetAsInteger(preco);
        set.Post();
    }
    // Five rows go in and four print: PRECO > 0 drops Lápis, and LOTE;ORDEM puts Borracha (1,1)
    // and Régua (1,3) before Caneta (2,1) and Caderno (2,2).
    set.SetIndexFieldNames("LOTE;ORDEM");
    set.SetFilter("PRECO > 0");
    set.SetFiltered(true);

    RecordSetReportSource source(set);
    Report report;
    report.setDataSet("QComercial", &source);
    ReportBand *header = report.addGroupHeader("H", 10, [&] { return source.value("LOTE"); });
    ReportBand *detail = report.addDetail("D", 5);
    detail->addField("desc", "QComercial", "descitem", {0, 0, 60, 5});
    ReportBand *footer = report.addGroupFooter("F", 5, header);
    footer->addField("lote", "QComercial", "LOTE", {0, 0, 20, 5});
    // With &= a single detail that finds the controls enabled leaves this false for good. The
    // comparison of printed names shows that details did run, so it cannot stay true just because
    // nothing was walked.
    bool disabledWhileWalking = true;
    detail->beforePrint = [&](ReportBand &) { disabledWhileWalking &= set.ControlsDisabled(); };

    const ReportDocument doc = report.generate();
    QStringList printed;
    for (const auto &hit : doc.find("desc"))
        printed << hit.item.text;
    QCOMPARE(printed, QStringList({"Borracha", "Régua", "Caneta", "Caderno"}));
    QStringList lots;
    for (const auto &hit : doc.find("lote"))
        lots << hit.item.text;
    QCOMPARE(lots, QStringList({"1", "2"}));
    QVERIFY(disabledWhileWalking);
    QVERIFY(!set.ControlsDisabled());
}

QTEST_MAIN(TestRecordSetSource)
#include "tst_recordsetsource.moc"
