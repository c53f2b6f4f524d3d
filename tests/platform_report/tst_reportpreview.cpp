/*
 * Runs the preview window on two kinds of input: a finished three-page document, and a long report
 * whose layout goes on while the window is open. The window is driven through its named actions
 * and its public functions, while hooks on the preview stand in for the file dialog, the choice of
 * printer and the list of printers, and scripted message boxes record what the user would be told.
 * For the long report a slice function lays out one page at a time and can be held after a given
 * number of slices, so a test can look at the window half-way and then let the layout run on. What
 * comes out is compared with the same report laid out at once, or counted in the PDF written.
 */
#include "MemorySource.h"
#include "data/Exceptions.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "Poll.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tavo;

namespace {

// Three pages: 40 details of 10 mm under a 30 mm title.
ReportDocument threePages()
{
    // The first page has 190 mm between its margins: the title's 30 mm and 16 details. The second
    // takes 19 details and the third the last 5, which makes 40.
    QList<QVariantMap> rows;
    for (int i = 0; i < 40; ++i)
        rows.append({{"ITEM", QString("Item %1").arg(i + 1)}});
    // Source and report are local: the document returned has its own copy of the texts and needs
    // neither of them afterwards.
    MemorySource data(rows);
    Report report;
    report.setTitle("Proposta");
    report.setDataSet("DATA", &data);
    report.addTitle("T", 30)->addLabel("title", "PROPOSTA", {0, 0, 100, 8});
    report.addDetail("D", 10)->addField("item", "DATA", "ITEM", {0, 0, 100, 5});
    return report.generate();
}

// 400 details of 10 mm under a title, "Página x de y" at the foot of every page: some 22
// pages, laid out a page at a time in the preview's event loop.
struct LongReport {
    // Comes before the report so that it is destroyed after it. A preview made from this struct
    // refers to both, so it has to be destroyed before the struct; the tests declare it later for
    // that reason.
    MemorySource data;
    Report report{"longo"};
    int detailEvents = 0;
    // Runs inside the detail's event, before the band is printed; a test can throw from it to make
    // the layout fail at a chosen record.
    std::function<void()> onDetail;
    explicit LongReport(int rows = 400)
    {
        for (int i = 0; i < rows; ++i)
            data.rows.append({{"ITEM", QString("Item %1").arg(i + 1)}});
        report.setTitle("Proposta");
        report.setDataSet("DATA", &data);
        report.addTitle("T", 30)->addLabel("title", "PROPOSTA", {0, 0, 100, 8});
        ReportBand *detail = report.addDetail("D", 10);
        detail->addField("item", "DATA", "ITEM", {0, 0, 100, 5});
        detail->beforePrint = [this](ReportBand &) {
            ++detailEvents;
            if (onDetail)
                onDetail();
        };
        ReportBand *footer = report.addPageFooter("P", 5);
        ReportControl *number = footer->addValue("page", {150, 0, 100, 5});
        footer->beforePrint = [this, number](ReportBand &) {
            // A count of 0 means not known yet and is written as "...": page 2 reads "Página 2 de
            // ..." during the layout and "Página 2 de 23" if the report ends with 23 pages.
            const int count = report.pageCount();
            number->setText(QString("Página %1 de %2").arg(report.pageNumber()).arg(count ? QString::number(count) : "..."));
        };
    }
    // Slices the preview may still run; -1: any number.
    int slicesLeft = -1;
    // A preview of its layout that lays out a page a slice.
    std::unique_ptr<ReportPreview> preview()
    {
        // The constructor lays out the first page by itself, before the slice function is set. So
        // the slices count from the second page: slicesLeft = 2 holds the layout at three pages.
        auto p = std::make_unique<ReportPreview>(std::make_unique<ReportLayout>(report));
        // The function captures `this` and reads slicesLeft at each call, so a test can hold the
        // layout and release it later by changing the field.
        p->setLayoutSlice([this](ReportLayout &l) {
            // Returning without a step leaves the layout unfinished but not stopped: the window
            // goes on as if the next page were still to come.
            if (slicesLeft == 0)
                return;
            // -1 is left as it is, so it never counts down to 0 and the layout is not held.
            if (slicesLeft > 0)
                --slicesLeft;
            l.stepPages(1);
        });
        return p;
    }
};

// The text of the page number's control, or an empty string when the page has no footer, so a
// missing footer fails the comparison with the expected text.
QString footerText(const ReportPage &page)
{
    for (const ReportItem &item : page.items)
        if (item.controlName == QLatin1String("page"))
            return item.text;
    return QString();
}

// Counts the page objects by their type entry. The character after "/Page" is part of the pattern,
// because the page tree's "/Type /Pages" would be counted as well without it.
int pdfPageCount(const QByteArray &pdf)
{
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/"));
}

// Gives an empty array when the file cannot be opened, so a PDF that was not written fails at the
// check of its "%PDF-" header.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds the action by its object name, not by its caption; a name that does not exist gives a null
// pointer.
QAction *action(ReportPreview &p, const char *name)
{
    return p.findChild<QAction *>(QLatin1String(name));
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void opensAsAnOrdinaryWindowFittedToThePage();
    void movesThroughThePages();
    void zooms();
    void captionsArePortuguese();
    void savePdfWritesWhereTheDialogSays_data();
    void savePdfWritesWhereTheDialogSays();
    void savePdfCancelledWritesNothing();
    void savePdfFailureIsReported();
    void printsOnTheChosenPrinter();
    void printCancelledPrintsNothing();
    void withNoPrinterPrintSaysSoAndAsksNothing();
    void withNoPrinterInstalledHere();
    void aPrintThatCannotStartSaysWhy();
    void printToFileOffersTheProgramFolder();
#ifndef Q_OS_WIN
    void thePrintDialogShowsTheProgramFolder();
#endif
    void execReturnsAfterTheWindowCloses();
    void execHookReplacesTheWindow();

    void aLayoutShowsItsFirstPageAtOnce();
    void theRestIsLaidOutInTheEventLoop();
    void theWindowAnswersWhileItLaysOut();
    void closingMidLayoutEndsTheLayout();
    void savePdfMidLayoutWritesEveryPage();
    void printMidLayoutOffersEveryPage();
    void lastPageWaitsForTheLayout();
    void aFailureMidLayoutIsShownAndStopsIt();
    void aFailureOnTheFirstPagePassesOn();
};

void TestReportPreview::opensAsAnOrdinaryWindowFittedToThePage()
{
    ReportPreview preview(threePages());
    preview.show();
    // The sizes below mean something only once the window is on the screen and its layout has been
    // applied.
    QVERIFY(poll::exposed(&preview));
    QVERIFY(!(preview.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(preview.windowFlags() & Qt::Window);
    QCOMPARE(preview.windowState(), Qt::WindowNoState);
    QVERIFY(preview.fitsWindow());

    // The whole sheet is inside the visible area, and one side nearly fills it.
    auto *scroll = preview.findChild<QScrollArea *>("scrollArea");
    QVERIFY(scroll);
    const QSize viewport = scroll->viewport()->size();
    const QSize page = scroll->widget()->minimumSize();
    // Both sides have to fit, or a part of the sheet would need scrolling.
    QVERIFY2(page.width() <= viewport.width() && page.height() <= viewport.height(),
             qPrintable(QString("%1x%2 in %3x%4").arg(page.width()).arg(page.height())
                            .arg(viewport.width()).arg(viewport.height())));
    // One side is enough, as sheet and viewport differ in proportion; two pixels are left for
    // rounding.
    QVERIFY(page.width() >= viewport.width() - 2 || page.height() >= viewport.height() - 2);

    // Fitting follows the window's size.
    const qreal before = preview.zoomFactor();
    // The new zoom comes with the resize event, which may be handled later, so it is polled for.
    preview.resize(preview.size() / 2);
    POLL_VERIFY(preview.zoomFactor() < before);
}

void TestReportPreview::movesThroughThePages()
{
    ReportPreview preview(threePages());
    // The window is not shown here: moving through the pages works without it. currentPage()
    // counts from 0 while the caption counts from 1.
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.currentPage(), 0);
    auto *label = preview.findChild<QLabel *>("lblPage");
    QCOMPARE(label->text(), QString("Página 1 de 3"));
    QVERIFY(!action(preview, "actFirstPage")->isEnabled());
    QVERIFY(!action(preview, "actPreviousPage")->isEnabled());

    action(preview, "actNextPage")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(label->text(), QString("Página 2 de 3"));
    action(preview, "actLastPage")->trigger();
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!action(preview, "actNextPage")->isEnabled());
    QVERIFY(!action(preview, "actLastPage")->isEnabled());
    // The action is disabled by now, and trigger() on a disabled QAction does nothing, so the page
    // must stay the same.
    action(preview, "actNextPage")->trigger();   // stays on the last page
    QCOMPARE(preview.currentPage(), 2);
    action(preview, "actPreviousPage")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    action(preview, "actFirstPage")->trigger();
    QCOMPARE(preview.pageCaption(), QString("Página 1 de 3"));
}

void TestReportPreview::zooms()
{
    ReportPreview preview(threePages());
    preview.show();
    QVERIFY(poll::exposed(&preview));
    const qreal fit = preview.zoomFactor();
    auto *scroll = preview.findChild<QScrollArea *>("scrollArea");
    const int fitWidth = scroll->widget()->minimumWidth();

    // Zooming by hand ends the fitting; otherwise the next resize would undo the user's choice.
    action(preview, "actZoomIn")->trigger();
    QVERIFY(!preview.fitsWindow());
    QVERIFY(preview.zoomFactor() > fit);
    QVERIFY(scroll->widget()->minimumWidth() > fitWidth);
    // Two steps out after one step in have to end below the fitted zoom, so the range goes past it
    // on both sides.
    action(preview, "actZoomOut")->trigger();
    action(preview, "actZoomOut")->trigger();
    QVERIFY(preview.zoomFactor() < fit);
    // The label shows a whole percentage: a factor of 0.666 reads "67%".
    QCOMPARE(preview.findChild<QLabel *>("lblZoom")->text(),
             QString("%1%").arg(qRound(preview.zoomFactor() * 100)));
    action(preview, "actFit")->trigger();
    QVERIFY(preview.fitsWindow());
    // Fitting is worked out again from the window's size, which has not changed, so it must return
    // to the very same factor.
    QCOMPARE(preview.zoomFactor(), fit);
}

void TestReportPreview::captionsArePortuguese()
{
    ReportPreview preview(threePages());
    // The report's title is carried by the document and ends up in the window's caption.
    QCOMPARE(preview.windowTitle(), QString("Visualização da impressão - Proposta"));
    const QList<QPair<const char *, QString>> expected = {
        {"actFirstPage", "Primeira página"}, {"actPreviousPage", "Página anterior"},
        {"actNextPage", "Próxima página"}, {"actLastPage", "Última página"},    {"actZoomIn", "Ampliar"},        {"actZoomOut", "Reduzir"},
        {"actFit", "Ajustar à janela"}, {"actPrint", "Imprimir"},      {"actSavePdf", "Salvar PDF"},
        {"actClose", "Fechar"},
    };
    for (const auto &[name, text] : expected) {
        QAction *a = action(preview, name);
        // Checked before the caption is read, so a missing action fails with its name instead of a
        // null pointer being used.
        QVERIFY2(a, name);
        QCOMPARE(a->text(), text);
    }
}

void TestReportPreview::savePdfWritesWhereTheDialogSays_data()
{
    QTest::addColumn<QString>("answer");   // relative to the temporary folder
    QTest::addColumn<QString>("written");
    QTest::newRow("as proposed") << "Proposta.pdf" << "Proposta.pdf";
    // A name typed without a suffix gets ".pdf", and the file has to be found under the longer
    // name.
    QTest::newRow("suffix added") << "Minha proposta" << "Minha proposta.pdf";
}

void TestReportPreview::savePdfWritesWhereTheDialogSays()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QTemporaryDir dir;
    ReportPreview preview(threePages());
    preview.setPdfFileName(dir.filePath("Proposta.pdf"));
    QString askedCaption, askedName, askedFilter;
    QWidget *askedParent = nullptr;
    // Takes the place of the file dialog. It writes down what it was asked and answers with a path
    // in the temporary folder, so the checks on the question can come after the action has run.
    preview.getSaveFileName = [&](QWidget *parent, const QString &caption, const QString &proposed,
                                  const QString &filter) {
        askedParent = parent;
        askedCaption = caption;
        askedName = proposed;
        askedFilter = filter;
        return dir.filePath(answer);
    };
    action(preview, "actSavePdf")->trigger();
    QCOMPARE(askedParent, &preview);
    QCOMPARE(askedCaption, QString("Salvar PDF"));
    QCOMPARE(askedName, dir.filePath("Proposta.pdf"));
    QVERIFY(askedFilter.contains("*.pdf"));
    const QByteArray pdf = readAll(dir.filePath(written));
    QVERIFY(pdf.startsWith("%PDF-"));
    // A header alone would pass the check before this one; three pages with their text need more
    // than that.
    QVERIFY(pdf.size() > 2000);
    // The name really written is remembered, with the suffix added, not the name as it was typed.
    QCOMPARE(preview.pdfFileName(), dir.filePath(written));
}

void TestReportPreview::savePdfCancelledWritesNothing()
{
    QTemporaryDir dir;
    ReportPreview preview(threePages());
    preview.setPdfFileName(dir.filePath("Proposta.pdf"));
    // An empty name is how the dialog reports that it was cancelled; it must end the saving with
    // false and without a file.
    preview.getSaveFileName = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
    QVERIFY(!preview.savePdf());
    QVERIFY(!QFile::exists(dir.filePath("Proposta.pdf")));
}

void TestReportPreview::savePdfFailureIsReported()
{
    ScriptedMessageBoxes boxes;
    ReportPreview preview(threePages());
    preview.getSaveFileName = [](QWidget *, const QString &, const QString &, const QString &) {
        // The folder does not exist, so the file cannot be created and saving has to fail after
        // the question was answered.
        return QString("/nonexistent-dir/sub/Proposta.pdf");
    };
    QVERIFY(!preview.savePdf());
    QCOMPARE(boxes.count(), 1);
    // Told as a notice and not as an error, with the file's name in the text so that the user
    // knows which one it was.
    QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Notice);
    QCOMPARE(boxes.last().caption, QString("Aviso"));
    QVERIFY(boxes.last().text.contains("Proposta.pdf"));
}

void TestReportPreview::printsOnTheChosenPrinter()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("impresso.pdf");
    ReportPreview preview(threePages());
    // A made-up printer, so that the test runs the same on a machine that has none: with an empty
    // list print() would end before the choice.
    preview.printerNames = [] { return QStringList{"Impressora"}; };
    // The printer arrives already set up with the report's page. A wrong layout answers false,
    // which makes print() return false and fails the test.
    preview.choosePrinter = [&](QPrinter &printer, QWidget *) {
        // A4 landscape, full page, as set up for the dialog.
        const QPageLayout layout = printer.pageLayout();
        if (layout.orientation() != QPageLayout::Landscape || layout.pageSize().id() != QPageSize::A4)
            return false;
        // Turning the output into a PDF makes the printed pages something that can be counted.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    QVERIFY(preview.print());
    const QByteArray pdf = readAll(out);
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/"), qsizetype(3));
}

void TestReportPreview::printCancelledPrintsNothing()
{
    ReportPreview preview(threePages());
    preview.printerNames = [] { return QStringList{"Impressora"}; };
    int asked = 0;
    preview.choosePrinter = [&](QPrinter &, QWidget *) {
        // Counted to tell a print the user cancelled from one that never came to the question.
        ++asked;
        return false;
    };
    QVERIFY(!preview.print());
    QCOMPARE(asked, 1);
}

void TestReportPreview::withNoPrinterPrintSaysSoAndAsksNothing()
{
    ScriptedMessageBoxes boxes;
    ReportPreview preview(threePages());
    preview.printerNames = [] { return QStringList(); };
    int asked = 0;
    // The comma counts the call and still accepts: if the preview did ask, the print would go on
    // and the count of 0 below would fail.
    preview.choosePrinter = [&](QPrinter &, QWidget *) { return ++asked, true; };
    QVERIFY(!preview.print());
    QCOMPARE(asked, 0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, QString("Aviso"));
    QCOMPARE(boxes.last().text, QString("Nenhuma impressora está instalada neste computador. Use \"Salvar PDF\" para "
                                        "gravar a proposta e imprimi-la em outro computador."));
    // "Salvar PDF" is the way out, and it works.
    QTemporaryDir dir;
    // Set only now, after print() has been refused: the same preview must still be able to write
    // the PDF its message points to.
    preview.getSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        return dir.filePath("Proposta.pdf");
    };
    QVERIFY(preview.savePdf());
}

// The machine's own printers, as the program finds them (none on a build machine
// without CUPS, nor in a fresh Wine prefix): the platform's dialog is never opened.
void TestReportPreview::withNoPrinterInstalledHere()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this machine has a printer");
    ScriptedMessageBoxes boxes;
    ReportPreview preview(threePages());
    QVERIFY(!preview.print());
    // The whole list is compared, so exactly one box with exactly this text is accepted.
    QCOMPARE(boxes.texts(), QStringList{ReportPreview::noPrinterText()});
}

void TestReportPreview::aPrintThatCannotStartSaysWhy()
{
    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    // The subfolder is never created, so the printer accepts the name but cannot write to it when
    // printing starts.
    const QString out = dir.filePath("sem pasta/impresso.pdf");
    ReportPreview preview(threePages());
    preview.printerNames = [] { return QStringList{"Impressora"}; };
    preview.choosePrinter = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    QVERIFY(!preview.print());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, QString("Aviso"));
    // The message has two sentences: that printing could not start, and then why. The path that
    // follows has the platform's own separators, hence the conversion in the next check.
    QVERIFY2(boxes.last().text.startsWith("Não foi possível iniciar a impressão. Não foi possível gravar a impressão "
                                          "no arquivo"),
             qPrintable(boxes.last().text));
    QVERIFY2(boxes.last().text.contains(QDir::toNativeSeparators(out)), qPrintable(boxes.last().text));
}

// "Print to file" proposes the folder of "Salvar PDF", the program's own.
void TestReportPreview::printToFileOffersTheProgramFolder()
{
    QTemporaryDir dir;
    ReportPreview preview(threePages());
    preview.setPdfFileName(dir.filePath("Proposta.pdf"));
    preview.printerNames = [] { return QStringList{"Impressora"}; };
    QString offered, caption;
    // Writes down the question and gives no name, so nothing is printed whichever way the platform
    // takes.
    preview.getSaveFileName = [&](QWidget *, const QString &c, const QString &proposed, const QString &) {
        caption = c;
        offered = proposed;
        return QString();
    };
#ifdef Q_OS_WIN
    // Windows' dialog ticks "print to file" as the port "FILE:"; the name is asked here.
    preview.choosePrinter = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFileName("FILE:");
        return true;
    };
    QVERIFY(!preview.print());   // the name was not given
    // Here the file dialog is asked, and the proposed name keeps the folder and base name while
    // the suffix changes: "Proposta.pdf" becomes "Proposta.prn".
    QCOMPARE(caption, QString("Imprimir em arquivo"));
    QCOMPARE(offered, dir.filePath("Proposta.prn"));
#else
    // Qt's own dialog shows the printer's file name in its "print to file" line.
    preview.choosePrinter = [&](QPrinter &printer, QWidget *) {
        // The name has to be on the printer before the choice is made, since the dialog takes it
        // from there.
        offered = printer.outputFileName();
        return false;
    };
    QVERIFY(!preview.print());
    QCOMPARE(offered, dir.filePath("Proposta.pdf"));
    // Cancelled in the printer's dialog, so the file dialog was not asked at all.
    QVERIFY(caption.isEmpty());
#endif
}

#ifndef Q_OS_WIN
void TestReportPreview::thePrintDialogShowsTheProgramFolder()
{
    QTemporaryDir dir;
    ReportPreview preview(threePages());
    preview.setPdfFileName(dir.filePath("Proposta.pdf"));
    preview.printerNames = [] { return QStringList{"Impressora"}; };
    QString shown;
    bool seen = false;
    // Has to be queued before print(), which does not return while its dialog is open: the timer
    // fires in the dialog's own event loop. choosePrinter is not replaced here, so the real dialog
    // comes up.
    QTimer::singleShot(0, [&] {
        poll::until([&] { return QApplication::activeModalWidget() != nullptr; });
        QWidget *dialog = QApplication::activeModalWidget();
        if (auto *file = dialog ? dialog->findChild<QLineEdit *>("filename") : nullptr)
            shown = file->text();
        // Kept apart from the text, so that a dialog that never came is told from one without the
        // line for the file name.
        seen = dialog != nullptr;
        // Closes the dialog; without it print() would wait for a user who is not there.
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    });
    QVERIFY(!preview.print());
    QVERIFY(seen);
    QCOMPARE(shown, dir.filePath("Proposta.pdf"));
}
#endif

void TestReportPreview::execReturnsAfterTheWindowCloses()
{
    ReportPreview preview(threePages());
    bool wasVisible = false;
    // Set before exec(), which blocks until the window closes; the action is triggered from the
    // loop that exec() runs. The preview is the timer's context, so the call is dropped if the
    // window is gone first.
    QTimer::singleShot(50, &preview, [&] {
        wasVisible = preview.isVisible();
        action(preview, "actClose")->trigger();
    });
    preview.exec();
    QVERIFY(wasVisible);
    QVERIFY(!preview.isVisible());
}

void TestReportPreview::execHookReplacesTheWindow()
{
    int seenPages = 0;
    // The hook is shared by all previews and not tied to one. Its return value becomes the result
    // of exec(), and no window has to be closed.
    ReportPreview::setExecHook([&](ReportPreview &p) {
        seenPages = p.pageCount();
        return 7;
    });
    ReportPreview preview(threePages());
    const int result = preview.exec();
    // Removed before the comparisons: a failing QCOMPARE leaves the function at once, and the hook
    // would stay behind with a reference to a local variable that no longer exists.
    ReportPreview::setExecHook(nullptr);
    QCOMPARE(result, 7);
    QCOMPARE(seenPages, 3);
}

void TestReportPreview::aLayoutShowsItsFirstPageAtOnce()
{
    LongReport r;
    auto preview = r.preview();
    // The first page only, laid out in the constructor: nothing else ran.
    QCOMPARE(preview->pageCount(), 1);
    QVERIFY(!preview->isLayoutFinished());
    // The first page holds about 15 of the 400 details, so fewer than 40 events show that the
    // layout stopped there.
    QVERIFY(r.detailEvents < 40);
    // The dots after the count say that more pages are coming; they go when the layout finishes.
    QCOMPARE(preview->pageCaption(), QString("Página 1 de 1..."));
    QCOMPARE(preview->findChild<QLabel *>("lblPage")->text(), QString("Página 1 de 1..."));
    QVERIFY(preview->layoutStatus().startsWith("Preparando as páginas..."));
    QVERIFY(preview->findChild<QProgressBar *>("layoutProgress")->format().endsWith("(1 pronta)"));
    // Its footer is there, the count not known yet.
    QCOMPARE(footerText(preview->shownPage()), QString("Página 1 de ..."));
    // There is no second page to go to yet, so "next" is disabled, while "last" is enabled because
    // it can finish the layout itself.
    QVERIFY(!action(*preview, "actNextPage")->isEnabled());
    QVERIFY(action(*preview, "actLastPage")->isEnabled());   // waits for the last page
}

void TestReportPreview::theRestIsLaidOutInTheEventLoop()
{
    LongReport whole;
    const ReportDocument expected = whole.report.generate();
    QVERIFY(expected.pageCount() >= 20);

    LongReport r;
    // One page from the constructor and two from the slices: the window is held at three pages for
    // the checks in the middle.
    r.slicesLeft = 2;
    auto preview = r.preview();
    QList<int> counts;
    // Connected after the constructor, so the first page is not among the counts; that is why one
    // fewer than the number of pages is enough below.
    connect(preview.get(), &ReportPreview::pagesChanged, [&] { counts << preview->pageCount(); });
    bool finishedSignal = false;
    connect(preview.get(), &ReportPreview::layoutFinished, [&] { finishedSignal = true; });
    preview->show();
    QVERIFY(poll::exposed(preview.get()));
    auto *progress = preview->findChild<QProgressBar *>("layoutProgress");
    QVERIFY(progress);
    POLL_COMPARE(preview->pageCount(), 3);
    QVERIFY(!preview->isLayoutFinished());
    QVERIFY(progress->isVisible());
    QVERIFY(progress->text().startsWith("Preparando as páginas..."));
    QVERIFY(progress->text().endsWith("(3 prontas)"));
    QCOMPARE(preview->pageCaption(), QString("Página 1 de 3..."));
    // Releases the layout; the polling that follows runs the event loop in which the remaining
    // slices are done.
    r.slicesLeft = -1;
    POLL_VERIFY(preview->isLayoutFinished());
    QVERIFY(finishedSignal);
    // A page at a time: the count grew page by page.
    QVERIFY(counts.size() >= expected.pageCount() - 1);
    for (int i = 1; i < counts.size(); ++i)
        QVERIFY(counts.at(i) >= counts.at(i - 1));
    QCOMPARE(preview->pageCount(), expected.pageCount());
    QVERIFY(preview->document() == expected);
    QVERIFY(!progress->isVisible());
    QVERIFY(preview->layoutStatus().isEmpty());
    QCOMPARE(preview->pageCaption(), QString("Página 1 de %1").arg(expected.pageCount()));
    // The page on show was painted again with the count.
    QCOMPARE(footerText(preview->shownPage()), QString("Página 1 de %1").arg(expected.pageCount()));
    // The page on show is now the one from the finished document, not the copy made earlier with
    // the unknown count.
    QVERIFY(preview->shownPage() == expected.pages.first());
    QCOMPARE(r.data.walksEnded, 1);
}

// Between slices the window moves through the pages, zooms and scrolls.
void TestReportPreview::theWindowAnswersWhileItLaysOut()
{
    LongReport r;
    r.slicesLeft = 2;
    auto preview = r.preview();
    preview->show();
    QVERIFY(poll::exposed(preview.get()));
    POLL_COMPARE(preview->pageCount(), 3);
    QVERIFY(!preview->isLayoutFinished());
    const qreal fit = preview->zoomFactor();
    action(*preview, "actZoomIn")->trigger();
    QVERIFY(preview->zoomFactor() > fit);
    auto *scroll = preview->findChild<QScrollArea *>("scrollArea");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Allowed although the layout is held: the second page is complete, only its footer has to be
    // made for showing.
    action(*preview, "actNextPage")->trigger();
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(footerText(preview->shownPage()), QString("Página 2 de ..."));
    QVERIFY(!preview->isLayoutFinished());
    r.slicesLeft = -1;
    POLL_VERIFY(preview->isLayoutFinished());
    // The end of the layout paints the page again but must not move the user away from it.
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(footerText(preview->shownPage()), QString("Página 2 de %1").arg(preview->pageCount()));
}

void TestReportPreview::closingMidLayoutEndsTheLayout()
{
    LongReport whole;
    const ReportDocument expected = whole.report.generate();
    LongReport r;
    {
        auto preview = r.preview();
        bool wasRunning = false;
        // Closed by its window's button once three pages are shown.
        connect(preview.get(), &ReportPreview::pagesChanged, preview.get(), [&] {
            // pagesChanged comes for each new page; closing at exactly three, with the window
            // visible, happens in the middle of the layout and from inside its own signal.
            if (preview->pageCount() == 3 && preview->isVisible()) {
                wasRunning = !preview->isLayoutFinished();
                preview->close();
            }
        });
        preview->exec();
        QVERIFY(wasRunning);
        QVERIFY(preview->isLayoutStopped());
        // The pages laid out so far are kept, and closing did not quietly lay out the rest.
        QVERIFY(preview->pageCount() < expected.pageCount());
        // The walk is over, the cursor on the last record as a whole layout leaves it.
        QCOMPARE(r.data.walksEnded, 1);
        QCOMPARE(r.data.row(), whole.data.row());
        QCOMPARE(r.report.activeLayout(), nullptr);
    }
    QCOMPARE(r.report.pageNumber(), 0);
    QCOMPARE(r.report.pageCount(), 0);
    // The report can be used again after the window was closed, and gives the whole document as if
    // the broken-off layout had not been.
    QVERIFY(r.report.generate() == expected);
}

void TestReportPreview::savePdfMidLayoutWritesEveryPage()
{
    LongReport whole;
    const int pages = whole.report.generate().pageCount();
    QTemporaryDir dir;
    LongReport r;
    auto preview = r.preview();
    // Only the first page exists at this point and no event loop runs before the saving, so
    // savePdf() has to finish the layout by itself.
    QVERIFY(!preview->isLayoutFinished());
    preview->getSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        return dir.filePath("Proposta.pdf");
    };
    QVERIFY(preview->savePdf());
    QVERIFY(preview->isLayoutFinished());
    const QByteArray pdf = readAll(dir.filePath("Proposta.pdf"));
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfPageCount(pdf), pages);
}

void TestReportPreview::printMidLayoutOffersEveryPage()
{
    LongReport whole;
    const int pages = whole.report.generate().pageCount();
    QTemporaryDir dir;
    LongReport r;
    auto preview = r.preview();
    int offered = 0;
    preview->printerNames = [] { return QStringList{"Impressora"}; };
    preview->choosePrinter = [&](QPrinter &printer, QWidget *) {
        // The range is read when the choice is made: its end is the real last page only if the
        // layout was finished before the question, not after it.
        offered = printer.toPage();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("impresso.pdf"));
        return true;
    };
    QVERIFY(preview->print());
    QCOMPARE(offered, pages);
    QCOMPARE(pdfPageCount(readAll(dir.filePath("impresso.pdf"))), pages);
}

void TestReportPreview::lastPageWaitsForTheLayout()
{
    LongReport r;
    auto preview = r.preview();
    action(*preview, "actLastPage")->trigger();
    // Checked without polling: the action returns only when the layout is done, as the last page
    // is not known before that.
    QVERIFY(preview->isLayoutFinished());
    QCOMPARE(preview->currentPage(), preview->pageCount() - 1);
    // arg() replaces every "%1", so one value fills both places: "Página 23 de 23" for 23 pages.
    QCOMPARE(footerText(preview->shownPage()), QString("Página %1 de %1").arg(preview->pageCount()));
}

void TestReportPreview::aFailureMidLayoutIsShownAndStopsIt()
{
    ScriptedMessageBoxes boxes;
    LongReport r;
    r.onDetail = [&r] {
        // Item 100 lies several pages on, with some 15 details on the first page and 18 on each
        // later one, so the constructor succeeds and the failure comes in a slice run by the event
        // loop.
        if (r.data.value("ITEM").toString() == QLatin1String("Item 100"))
            throw Exception("O item 100 falhou.");
    };
    auto preview = r.preview();
    // Stopped is not finished: the window keeps the pages it has, but the document will not be
    // completed. The window is never shown here; the slices run without it.
    POLL_VERIFY(preview->isLayoutStopped());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Error);
    QCOMPARE(boxes.last().text, QString("O item 100 falhou."));
    QCOMPARE(r.data.walksEnded, 1);
    QVERIFY(preview->pageCount() >= 1);
    auto *progress = preview->findChild<QProgressBar *>("layoutProgress");
    QCOMPARE(progress->text(), QString("As páginas não puderam ser preparadas."));
    // Nothing half laid out is printed.
    preview->getSaveFileName = [](QWidget *, const QString &, const QString &, const QString &) {
        // Were the preview to ask for a name and try to write, the failure would have another text
        // than the one expected below, so the test can tell the two apart.
        return QString("/nonexistent/never.pdf");
    };
    QVERIFY(!preview->savePdf());
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.last().text, QString("As páginas não puderam ser preparadas para o PDF."));
}

void TestReportPreview::aFailureOnTheFirstPagePassesOn()
{
    LongReport r;
    // Fails at the very first detail, which is still inside the preview's constructor: no window
    // exists to show a message, so the caller gets the exception.
    r.onDetail = [] { throw Exception("falhou"); };
    QVERIFY_THROWS_EXCEPTION(Exception, r.preview());
    // The half-built preview has to clean up on its way out: the walk is ended and the report is
    // free for another layout.
    QCOMPARE(r.data.walksEnded, 1);
    QCOMPARE(r.report.activeLayout(), nullptr);
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
