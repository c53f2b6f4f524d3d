// Pages of a long report: a page footer that knows its page and the page count,
// group headers printed again on every page their group goes on, and a summary that
// takes the last details along instead of standing alone on a page.
#include "MemorySource.h"

#include "platform/report/Report.h"

#include <QGuiApplication>
#include <QtTest>

using namespace tavo;

namespace {

// Page 100 mm high with 10 mm margins: 80 mm of bands, less the page footer.
struct Fixture {
    MemorySource data;
    Report report{QStringLiteral("rep")};
    ReportBand *header = nullptr;
    ReportBand *detail = nullptr;
    ReportBand *footer = nullptr;
    ReportBand *summary = nullptr;
    ReportBand *pageFooter = nullptr;

    // `groups`: items per group, in order; every band 10 mm unless said otherwise.
    Fixture(const QList<int> &groups, qreal summaryHeight = 10, bool withPageFooter = true)
    {
        ReportPageSetup page;
        page.paperHeight = 100;
        report.setPageSetup(page);
        int n = 0;
        for (int g = 0; g < groups.size(); ++g)
            for (int i = 0; i < groups[g]; ++i)
                data.rows << QVariantMap{{"G", g + 1}, {"N", ++n}};
        report.setDataSet(QStringLiteral("d"), &data);
        header = report.addGroupHeader(QStringLiteral("H"), 10, [this] { return data.value(QStringLiteral("G")); });
        header->addField(QStringLiteral("hg"), QStringLiteral("d"), QStringLiteral("G"), {0, 0, 20, 5});
        header->addLabel(QStringLiteral("heading"), QStringLiteral("Coluna"), {30, 0, 20, 5});
        detail = report.addDetail(QStringLiteral("D"), 10);
        detail->addField(QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("N"), {0, 0, 20, 5});
        footer = report.addGroupFooter(QStringLiteral("F"), 10, header);
        footer->addField(QStringLiteral("fg"), QStringLiteral("d"), QStringLiteral("G"), {0, 0, 20, 5});
        summary = report.addSummary(QStringLiteral("S"), summaryHeight);
        summary->addLabel(QStringLiteral("sign"), QStringLiteral("Assinatura"), {0, 0, 40, 5});
        if (withPageFooter) {
            pageFooter = report.addPageFooter(QStringLiteral("P"), 5);
            ReportControl *number = pageFooter->addValue(QStringLiteral("page"), {0, 0, 60, 5});
            pageFooter->beforePrint = [this, number](ReportBand &) {
                number->setText(QStringLiteral("%1/%2").arg(report.pageNumber()).arg(report.pageCount()));
            };
        }
    }
};

// Bands per page, "|" between pages; details by their number.
QString layout(const ReportDocument &doc)
{
    QStringList pages;
    for (const ReportPage &page : doc.pages) {
        QString s;
        for (const ReportItem &item : page.items)
            if (item.controlName == QLatin1String("n"))
                s += item.text;
            else if (item.controlName == QLatin1String("hg"))
                s += QStringLiteral("H") + item.text;
            else if (item.controlName == QLatin1String("fg"))
                s += QStringLiteral("F") + item.text;
            else if (item.controlName == QLatin1String("sign"))
                s += QStringLiteral("S");
        pages << s;
    }
    return pages.join(QLatin1Char('|'));
}

} // namespace

class TestReportPages : public QObject {
    Q_OBJECT
private slots:
    void everyPageKnowsItsNumberAndTheCount()
    {
        Fixture f({12});
        QVERIFY(f.report.pageNumber() == 0);
        const ReportDocument doc = f.report.generate();
        QVERIFY(doc.pageCount() >= 3);
        const auto numbers = doc.find(QStringLiteral("page"));
        QCOMPARE(numbers.size(), doc.pageCount());
        for (int p = 0; p < doc.pageCount(); ++p) {
            QCOMPARE(numbers.at(p).page, p);
            QCOMPARE(numbers.at(p).item.text, QStringLiteral("%1/%2").arg(p + 1).arg(doc.pageCount()));
            // At the foot, inside the margins; every other band ends above it.
            QCOMPARE(numbers.at(p).item.rectMm.top(), 85.0);
            for (const ReportPlacedBand &b : doc.pages.at(p).bands)
                if (b.bandName != QLatin1String("P"))
                    QVERIFY2(b.rectMm.bottom() <= 85.0 + 1e-6, qPrintable(b.bandName));
        }
        QCOMPARE(f.report.pageNumber(), 0);   // outside its event
        QCOMPARE(f.report.pageCount(), 0);
    }

    void headersRepeatOnlyWhereAGroupGoesOn_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("pages");
        // 75 mm a page, seven bands: header and six details, then the group goes on.
        QTest::newRow("repeated") << true << "H1123456|H178F1H2910|H2F2S";
        QTest::newRow("as before") << false << "H1123456|78F1H2910F2|S";
    }
    void headersRepeatOnlyWhereAGroupGoesOn()
    {
        QFETCH(bool, repeat);
        QFETCH(QString, pages);
        Fixture f({8, 2});
        f.header->setRepeatOnNewPage(repeat);
        const ReportDocument doc = f.report.generate();
        QCOMPARE(layout(doc), pages);
        // A repeated header is the first band of its page, at the top margin.
        if (repeat)
            for (int p = 1; p < doc.pageCount(); ++p) {
                QCOMPARE(doc.pages.at(p).bands.first().bandName, QStringLiteral("H"));
                QCOMPARE(doc.pages.at(p).bands.first().rectMm.top(), 10.0);
            }
    }

    void aGroupThatBeginsOnANewPageIsNotRepeatedThere()
    {
        Fixture f({6, 2});
        f.header->setRepeatOnNewPage(true);
        // Six details and the header fill the first page: the footer goes on under its
        // repeated header, and group 2 begins after it with its own header, once.
        const ReportDocument doc = f.report.generate();
        QCOMPARE(layout(doc), QStringLiteral("H1123456|H1F1H278F2S"));
    }

    void theSummaryTakesTheLastDetailAlong_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<qreal>("summary");
        QTest::addColumn<QString>("pages");
        QTest::newRow("it fits under the last group") << 1 << QList<int>{3} << 10.0 << "H1123F1S";
        QTest::newRow("alone as before") << 0 << QList<int>{5} << 20.0 << "H112345F1|S";
        QTest::newRow("with the last detail") << 1 << QList<int>{5} << 20.0 << "H11234|H15F1S";
        QTest::newRow("with two details") << 2 << QList<int>{5} << 20.0 << "H1123|H145F1S";
        // The last group has one detail: its header goes along with it.
        QTest::newRow("a group's only detail") << 1 << QList<int>{2, 1} << 30.0 << "H112F1|H23F2S";
        // The summary needs the whole page: it has to stand alone.
        QTest::newRow("no page holds them together") << 1 << QList<int>{2} << 75.0 << "H112F1|S";
    }
    void theSummaryTakesTheLastDetailAlong()
    {
        QFETCH(int, keep);
        QFETCH(QList<int>, groups);
        QFETCH(qreal, summary);
        QFETCH(QString, pages);
        Fixture f(groups, summary);
        f.header->setRepeatOnNewPage(true);
        f.summary->setKeepWithPrevious(keep);
        const ReportDocument doc = f.report.generate();
        QCOMPARE(layout(doc), pages);
        // The moved bands follow each other without a gap.
        for (const ReportPage &page : doc.pages)
            for (int i = 1; i < page.bands.size(); ++i)
                if (page.bands.at(i).bandName != QLatin1String("P"))
                    QCOMPARE(page.bands.at(i).rectMm.top(), page.bands.at(i - 1).rectMm.bottom());
        QCOMPARE(doc.find(QStringLiteral("page")).size(), doc.pageCount());
    }

    void aGroupFooterTakesItsLastDetailAlong_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("pages");
        // Header and six details fill the page; the footer does not fit under them.
        QTest::newRow("alone under its repeated header") << 0 << "H1123456|H1F1S";
        QTest::newRow("with the last detail") << 1 << "H112345|H16F1S";
    }
    void aGroupFooterTakesItsLastDetailAlong()
    {
        QFETCH(int, keep);
        QFETCH(QString, pages);
        Fixture f({6});
        f.header->setRepeatOnNewPage(true);
        f.footer->setKeepWithPrevious(keep);
        QCOMPARE(layout(f.report.generate()), pages);
    }

    void withoutAPageFooterThePageIsWhole()
    {
        Fixture f({7}, 10, false);
        const ReportDocument doc = f.report.generate();
        // 80 mm: header, seven details; footer and summary on the next page.
        QCOMPARE(layout(doc), QStringLiteral("H11234567|F1S"));
        QVERIFY(doc.find(QStringLiteral("page")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestReportPages t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_reportpages.moc"
