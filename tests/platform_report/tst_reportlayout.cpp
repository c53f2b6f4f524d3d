// A report laid out a slice at a time (ReportLayout), as the preview does in its event loop:
// whatever the slices, the same events in the same order and the same pages as the layout
// done at once; a layout ended half-way leaves the source at its end, its walk ended and the
// report free for the next; pages shown before the end get their footer with the count unknown.
#include "MemorySource.h"

#include "data/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"

#include <QtTest>

#include <functional>

using namespace tavo;

namespace {

// A page 100 mm high: groups whose headers repeat on new pages, footers and a summary that
// keep their last detail with them, details that grow with their text, a page footer that
// numbers the pages; every event writes down that it ran.
struct Fixture {
    // Declared before the report, which keeps a pointer to it: members are destroyed in reverse
    // order, so the report goes while its source still exists.
    MemorySource data;
    Report report{QStringLiteral("rep")};
    ReportBand *pageFooter = nullptr;
    QStringList log;
    int total = 0;

    // The event handlers capture `this` and the bands' controls, so a Fixture has to stay where it
    // was built; a copy's events would still write to the first one's log. Everything the events
    // depend on comes from `records`, so two fixtures of the same size must give equal logs and
    // equal documents.
    explicit Fixture(int records)
    {
        ReportPageSetup page;
        page.paperHeight = 100;
        report.setPageSetup(page);
        // Seven records share a value of G: with 100 records the groups run from 1 to 15 and the
        // last has two. The text is repeated 1 + (i * 5) % 23 times, so for i = 0, 1, 4, 5 that is
        // 1, 6, 21 and 3 times: heights jump from record to record and page breaks fall at uneven
        // places.
        for (int i = 0; i < records; ++i)
            data.rows << QVariantMap{{"G", 1 + i / 7},
                                     {"N", i + 1},
                                     {"T", QStringLiteral("texto ").repeated(1 + (i * 5) % 23)}};
        report.setDataSet(QStringLiteral("d"), &data);
        ReportBand *title = report.addTitle(QStringLiteral("T"), 15);
        title->addLabel(QStringLiteral("title"), QStringLiteral("Relatório"), {0, 0, 60, 6});
        ReportBand *header = report.addGroupHeader(QStringLiteral("H"), 8, [this] { return data.value("G"); });
        header->setRepeatOnNewPage(true);
        header->addField(QStringLiteral("hg"), QStringLiteral("d"), QStringLiteral("G"), {0, 0, 20, 5});
        ReportBand *detail = report.addDetail(QStringLiteral("D"), 5);
        detail->addField(QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("N"), {0, 0, 15, 5});
        ReportControl *text = detail->addField(QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("T"), {20, 0, 60, 5});
        text->setSizing(ReportSizing::GrowsDown);
        ReportControl *sum = detail->addValue(QStringLiteral("sum"), {100, 0, 30, 5});
        ReportBand *footer = report.addGroupFooter(QStringLiteral("F"), 6, header);
        footer->addField(QStringLiteral("fg"), QStringLiteral("d"), QStringLiteral("G"), {0, 0, 20, 5});
        footer->setKeepWithPrevious(1);
        ReportBand *summary = report.addSummary(QStringLiteral("S"), 30);
        summary->addLabel(QStringLiteral("sign"), QStringLiteral("Assinatura"), {0, 20, 40, 5});
        summary->setKeepWithPrevious(2);
        pageFooter = report.addPageFooter(QStringLiteral("P"), 5);
        ReportControl *number = pageFooter->addValue(QStringLiteral("page"), {0, 0, 60, 5});

        // The running total restarts here, not in the constructor only, because some tests lay the
        // same report out twice and the second document has to equal the first.
        report.beforePrint = [this](Report &) {
            log << QStringLiteral("report");
            total = 0;
        };
        title->beforePrint = [this](ReportBand &) { log << QStringLiteral("title@%1").arg(data.row()); };
        header->beforePrint = [this](ReportBand &) { log << QStringLiteral("H@%1").arg(data.row()); };
        // The sum depends on each detail event running once and in order: an event skipped,
        // repeated or run early changes this text and all the later ones, so a fault shows in the
        // document as well as in the log.
        detail->beforePrint = [this, sum](ReportBand &) {
            log << QStringLiteral("D@%1").arg(data.row());
            total += data.value("N").toInt();
            sum->setText(QString::number(total));
        };
        footer->beforePrint = [this](ReportBand &) { log << QStringLiteral("F@%1").arg(data.row()); };
        summary->beforePrint = [this](ReportBand &) { log << QStringLiteral("S@%1").arg(data.row()); };
        // Both numbers go into the log as the event sees them. A count not known yet is 0, so a
        // footer made before the end logs "P2/0" and one made at the end has the real count.
        pageFooter->beforePrint = [this, number](ReportBand &) {
            log << QStringLiteral("P%1/%2").arg(report.pageNumber()).arg(report.pageCount());
            number->setText(QStringLiteral("Página %1 de %2").arg(report.pageNumber()).arg(report.pageCount()));
        };
    }
};

// What the size of a slice is counted in; each value stands for one of the layout's step
// functions: stepBands, stepPages or stepFor.
enum class Slice { Bands, Pages, Milliseconds };

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void slicesMakeTheSameDocument_data();
    void slicesMakeTheSameDocument();
    void pagesBeforeTheEndAreComplete();
    void aPageShownBeforeTheEndHasItsFooterWithoutTheCount();
    void cancelEndsTheWalkWhereAWholeLayoutEnds_data();
    void cancelEndsTheWalkWhereAWholeLayoutEnds();
    void destroyingAnUnfinishedLayoutCancelsIt();
    void oneLayoutAtATime();
    void aFailingEventEndsTheLayout();
    void theReportGoingFirstCancelsItsLayout();
    void takeDocumentWaitsForTheEnd();
    void progressCountsTheRecords();
};

void TestReportLayout::slicesMakeTheSameDocument_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<Slice>("slice");
    QTest::addColumn<int>("size");
    // The sizes sit around the edges of a group of seven: no record, one, one short of a group,
    // exactly a group, the first record of a second group, and a report of many pages.
    for (int records : {0, 1, 6, 7, 8, 100}) {
        // A slice of one band stops the layout at each point where it can stop; the odd sizes make
        // the stops drift against groups and pages.
        for (int bands : {1, 2, 3, 5, 7, 64, 1000})
            QTest::addRow("%d records, %d bands", records, bands) << records << Slice::Bands << bands;
        for (int pages : {1, 2, 5})
            QTest::addRow("%d records, %d pages", records, pages) << records << Slice::Pages << pages;
        // With no time at all a slice must still get on, or the loop in the test would run into
        // its limit.
        QTest::addRow("%d records, 0 ms", records) << records << Slice::Milliseconds << 0;
        QTest::addRow("%d records, 1 ms", records) << records << Slice::Milliseconds << 1;
    }
}

void TestReportLayout::slicesMakeTheSameDocument()
{
    QFETCH(int, records);
    QFETCH(Slice, slice);
    QFETCH(int, size);

    // The layout done at once is the measure. It has its own fixture because log, total and cursor
    // are changed by a run.
    Fixture whole(records);
    const ReportDocument expected = whole.report.generate();
    QVERIFY(expected.pageCount() >= 1);
    if (records == 100)
        QVERIFY(expected.pageCount() >= 10);

    Fixture f(records);
    ReportLayout layout(f.report);
    int slices = 0;
    bool finished = false;
    while (!finished) {
        switch (slice) {
        case Slice::Bands: finished = layout.stepBands(size); break;
        case Slice::Pages: finished = layout.stepPages(size); break;
        case Slice::Milliseconds: finished = layout.stepFor(size); break;
        }
        // A bound on the loop: a step that makes no progress fails the test here instead of
        // hanging it.
        QVERIFY(++slices < 100000);
    }
    QVERIFY(layout.isFinished());
    QCOMPARE(layout.completePages(), expected.pageCount());
    // The same events with the same record current, in the same order.
    QCOMPARE(f.log, whole.log);
    const ReportDocument got = layout.takeDocument();
    QCOMPARE(got.pageCount(), expected.pageCount());
    // Compared page by page first, so that a difference is reported with its page number; the
    // comparison of the whole document after it covers what lies outside the pages.
    for (int p = 0; p < got.pageCount(); ++p)
        QVERIFY2(got.pages.at(p) == expected.pages.at(p), qPrintable(QStringLiteral("page %1").arg(p + 1)));
    QVERIFY(got == expected);
    // And the same painted pages: the first, one in the middle, the last.
    for (int p : {0, got.pageCount() / 2, got.pageCount() - 1})
        QCOMPARE(ReportPainter::renderPage(got, p, 2.0), ReportPainter::renderPage(expected, p, 2.0));
    // However many slices there were, the source was walked through once, and the finished layout
    // has let go of the report though the object still exists.
    QCOMPARE(f.data.walksBegun, 1);
    QCOMPARE(f.data.walksEnded, 1);
    QCOMPARE(f.report.activeLayout(), nullptr);
}

// A page that is complete takes no more bands: what it holds then is what it prints, but
// for the footer laid out at the end.
void TestReportLayout::pagesBeforeTheEndAreComplete()
{
    Fixture whole(100);
    const ReportDocument expected = whole.report.generate();
    Fixture f(100);
    ReportLayout layout(f.report);
    QCOMPARE(layout.completePages(), 0);
    int seen = 0;
    // One band at a time, so that each page is looked at right after the step that completes it.
    // The step that finishes the layout returns true and does not enter the body.
    while (!layout.stepBands(1)) {
        const int complete = layout.completePages();
        QVERIFY(complete >= seen);
        QVERIFY(complete <= layout.document().pageCount());
        // Only newly completed pages are compared. A page seen earlier may have received its
        // footer since, and would no longer equal the page without it.
        for (int p = seen; p < complete; ++p) {
            ReportPage withoutFooter = expected.pages.at(p);
            withoutFooter.items.removeIf([](const ReportItem &i) { return i.bandName == QLatin1String("P"); });
            withoutFooter.bands.removeIf([](const ReportPlacedBand &b) { return b.bandName == QLatin1String("P"); });
            QVERIFY2(layout.document().pages.at(p) == withoutFooter, qPrintable(QString::number(p)));
        }
        seen = complete;
    }
    // `seen` was last set before the finishing step, so every page already counted as complete
    // while the footers were still being laid out.
    QCOMPARE(seen, expected.pageCount());
    QCOMPARE(layout.document(), expected);
}

void TestReportLayout::aPageShownBeforeTheEndHasItsFooterWithoutTheCount()
{
    Fixture f(100);
    ReportLayout layout(f.report);
    QVERIFY(!layout.stepPages(2));
    QVERIFY(layout.completePages() >= 2);
    // Complete is not final: the page takes no more bands of the body, but its footer still waits
    // for the page count.
    QVERIFY(!layout.isPageFinal(1));
    f.log.clear();
    // The index counts from 0 and the page number from 1, so page(1) runs the footer event as page
    // 2. The event runs for this one copy of the page.
    const ReportPage shown = layout.page(1);
    QCOMPARE(f.log, QStringList({"P2/0"}));
    QCOMPARE(f.report.pageNumber(), 0);   // only inside the event
    QCOMPARE(f.report.pageCount(), 0);
    int footers = 0;
    for (const ReportItem &item : shown.items)
        if (item.controlName == QLatin1String("page")) {
            ++footers;
            QCOMPARE(item.text, QStringLiteral("Página 2 de 0"));
        }
    QCOMPARE(footers, 1);
    // The document itself is left as it was.
    for (const ReportItem &item : layout.document().pages.at(1).items)
        QVERIFY(item.controlName != QLatin1String("page"));

    layout.finish();
    QVERIFY(layout.isPageFinal(1));
    const int pages = layout.completePages();
    f.log.clear();
    const ReportPage printed = layout.page(1);
    QVERIFY(f.log.isEmpty());   // no event: the page as printed
    // The page footer is laid out after all the rest, so its only control is the last item of the
    // page.
    QCOMPARE(printed.items.last().text, QStringLiteral("Página 2 de %1").arg(pages));
    Fixture whole(100);
    // Showing a page early must leave no trace: the finished document equals one from a report
    // whose pages were never asked for.
    QCOMPARE(layout.takeDocument(), whole.report.generate());
}

void TestReportLayout::cancelEndsTheWalkWhereAWholeLayoutEnds_data()
{
    // 0 cancels before any step, a positive number after that many bands, and -1 as soon as the
    // first page has its footer.
    QTest::addColumn<int>("bands");   // laid out before the cancel
    QTest::newRow("nothing yet") << 0;
    QTest::newRow("the start") << 1;
    QTest::newRow("a few bands") << 5;
    QTest::newRow("half-way") << 90;
    QTest::newRow("in the page footers") << -1;
}

void TestReportLayout::cancelEndsTheWalkWhereAWholeLayoutEnds()
{
    QFETCH(int, bands);
    Fixture whole(100);
    const ReportDocument expected = whole.report.generate();
    // The walk leaves the cursor on the last record, for the summary.
    const qsizetype endRow = whole.data.row();
    // Rows count from 0, so 99 is the last of 100 records; the cursor is on it and not past it,
    // which lets the summary still read its values.
    QCOMPARE(endRow, 99);
    QVERIFY(!whole.data.eof());

    Fixture f(100);
    {
        ReportLayout layout(f.report);
        if (bands > 0)
            QVERIFY(!layout.stepBands(bands));
        if (bands < 0)
            for (;;) {
                // Fetched anew on each turn, since a step may add bands and pages to the lists it
                // refers into.
                const QList<ReportPlacedBand> &placed = layout.document().pages.first().bands;
                if (!placed.isEmpty() && placed.last().bandName == QLatin1String("P"))
                    break;
                // If the layout finished before a footer was seen, this would fail rather than
                // leave the loop without an end.
                QVERIFY(!layout.stepBands(1));
            }
        f.log.clear();
        layout.cancel();
        QCOMPARE(layout.state(), ReportLayout::State::Cancelled);
        QVERIFY(f.log.isEmpty());   // no event runs any more
        // False means "not finished", also after a cancel. A loop that steps until true would
        // never leave a cancelled layout, so such a loop has to look at the state too.
        QVERIFY(!layout.stepBands(1));
        QVERIFY(f.log.isEmpty());
        layout.cancel();   // nothing more happens
        QVERIFY_THROWS_EXCEPTION(Exception, layout.takeDocument());
        QCOMPARE(f.report.activeLayout(), nullptr);
    }
    // The walk begins with the first step, not with the constructor: a layout cancelled before it
    // has no walk to end, and the cursor is not checked then.
    QCOMPARE(f.data.walksBegun, bands == 0 ? 0 : 1);
    QCOMPARE(f.data.walksEnded, f.data.walksBegun);
    if (bands != 0)
        QCOMPARE(f.data.row(), endRow);
    QCOMPARE(f.report.pageNumber(), 0);
    QCOMPARE(f.report.pageCount(), 0);
    // The report is free: the next layout is the whole one.
    f.log.clear();
    // Run on the same report, so anything the cancelled layout left behind, such as a page number
    // or a half-made sum, would show in the document or the log.
    QCOMPARE(f.report.generate(), expected);
    QCOMPARE(f.log, whole.log);
}

void TestReportLayout::destroyingAnUnfinishedLayoutCancelsIt()
{
    Fixture f(100);
    {
        ReportLayout layout(f.report);
        QVERIFY(!layout.stepPages(1));
        QCOMPARE(f.report.activeLayout(), &layout);
    }
    QCOMPARE(f.report.activeLayout(), nullptr);
    QCOMPARE(f.data.walksBegun, 1);
    QCOMPARE(f.data.walksEnded, 1);
    QCOMPARE(f.data.row(), 99);
}

void TestReportLayout::oneLayoutAtATime()
{
    Fixture f(30);
    auto layout = std::make_unique<ReportLayout>(f.report);
    layout->stepBands(3);
    // The refusal comes from the constructor, before a step is taken; generate() is refused in the
    // same way while a layout is active.
    QVERIFY_THROWS_EXCEPTION(Exception, ReportLayout second(f.report));
    QVERIFY_THROWS_EXCEPTION(Exception, f.report.generate());
    QCOMPARE(f.data.walksBegun, 1);   // the refused ones touched nothing
    layout->finish();
    // The document is held by value and outlives the layout, which is destroyed before the next
    // run.
    const ReportDocument first = layout->takeDocument();
    layout.reset();
    QCOMPARE(f.report.generate(), first);
}

void TestReportLayout::aFailingEventEndsTheLayout()
{
    Fixture f(100);
    // Replaces the fixture's own event for this band, so details are neither logged nor summed
    // here. Record 40 cannot be on the first page: 40 details of at least 5 mm need 200 mm and the
    // paper is 100 mm high.
    f.report.band(QStringLiteral("D"))->beforePrint = [&f](ReportBand &) {
        if (f.data.value("N").toInt() == 40)
            throw EConvertError(QStringLiteral("bad"));
    };
    ReportLayout layout(f.report);
    QVERIFY(!layout.stepPages(1));
    // The exception comes out with its own type, and the walk is ended by then.
    QVERIFY_THROWS_EXCEPTION(EConvertError, layout.finish());
    QCOMPARE(layout.state(), ReportLayout::State::Failed);
    QCOMPARE(f.data.walksEnded, 1);
    QCOMPARE(f.report.activeLayout(), nullptr);
    // Stepping a failed layout returns false and does not throw a second time; the pages completed
    // before the failure can still be read.
    QVERIFY(!layout.stepBands(1));   // ended
    QVERIFY(layout.completePages() >= 1);
}

void TestReportLayout::theReportGoingFirstCancelsItsLayout()
{
    // The source is declared first and outlives both others. The report is held by a pointer so
    // that it can be destroyed while the layout still exists, the reverse of the usual order.
    MemorySource data(QList<QVariantMap>(50, QVariantMap{{"N", 1}}));
    auto report = std::make_unique<Report>();
    report->setDataSet(QStringLiteral("d"), &data);
    report->addDetail(QStringLiteral("D"), 10)->addField(QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("N"), {0, 0, 10, 5});
    ReportLayout layout(*report);
    QVERIFY(!layout.stepPages(1));
    report.reset();
    QCOMPARE(layout.state(), ReportLayout::State::Cancelled);
    QCOMPARE(data.walksEnded, 1);
    QVERIFY(!layout.stepBands(1));
    QVERIFY(layout.completePages() >= 1);
    // With the report gone no event can run, so the page has to come from the layout's own
    // document.
    QVERIFY(layout.page(0) == layout.document().pages.first());
}

void TestReportLayout::takeDocumentWaitsForTheEnd()
{
    Fixture f(20);
    ReportLayout layout(f.report);
    layout.stepBands(2);
    QVERIFY_THROWS_EXCEPTION(Exception, layout.takeDocument());
    layout.finish();
    QVERIFY(layout.takeDocument().pageCount() >= 1);
}

void TestReportLayout::progressCountsTheRecords()
{
    Fixture f(100);
    QList<QPair<int, int>> told;
    f.report.onProgress = [&told](int done, int total) { told.append({done, total}); };
    ReportLayout layout(f.report);
    QCOMPARE(layout.recordsDone(), 0);
    layout.stepBands(1);
    // Asked only after a step, since that is when the walk has begun.
    QCOMPARE(layout.recordCount(), 100);
    int last = 0;
    while (!layout.stepPages(1)) {
        QVERIFY(layout.recordsDone() >= last);
        // Once all 100 records are counted no page may still be open: the last record counts as
        // done only when its page is complete too.
        QVERIFY(layout.recordsDone() < 100 || layout.completePages() == layout.document().pageCount());
        last = layout.recordsDone();
    }
    QCOMPARE(layout.recordsDone(), 100);
    // Progress is told from the very start, 0 of 100, up to 100 of 100, so a progress bar fed by
    // it begins empty and ends full.
    QCOMPARE(told.first(), qMakePair(0, 100));
    QCOMPARE(told.last(), qMakePair(100, 100));
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
