#include "MemorySource.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "Poll.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tavo;

namespace {

// Three pages: 40 details of 10 mm under a 30 mm title.
ReportDocument threePages()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 40; ++i)
        rows.append({{"ITEM", QString("Item %1").arg(i + 1)}});
    MemorySource data(rows);
    Report report;
    report.setTitle("Proposta");
    report.setDataSet("DATA", &data);
    report.addTitle("T", 30)->addLabel("title", "PROPOSTA", {0, 0, 100, 8});
    report.addDetail("D", 10)->addField("item", "DATA", "ITEM", {0, 0, 100, 5});
    return report.generate();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    void execReturnsAfterTheWindowCloses();
    void execHookReplacesTheWindow();
};

void TestReportPreview::opensAsAnOrdinaryWindowFittedToThePage()
{
    ReportPreview preview(threePages());
    preview.show();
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
    QVERIFY2(page.width() <= viewport.width() && page.height() <= viewport.height(),
             qPrintable(QString("%1x%2 in %3x%4").arg(page.width()).arg(page.height())
                            .arg(viewport.width()).arg(viewport.height())));
    QVERIFY(page.width() >= viewport.width() - 2 || page.height() >= viewport.height() - 2);

    // Fitting follows the window's size.
    const qreal before = preview.zoomFactor();
    preview.resize(preview.size() / 2);
    POLL_VERIFY(preview.zoomFactor() < before);
}

void TestReportPreview::movesThroughThePages()
{
    ReportPreview preview(threePages());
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

    action(preview, "actZoomIn")->trigger();
    QVERIFY(!preview.fitsWindow());
    QVERIFY(preview.zoomFactor() > fit);
    QVERIFY(scroll->widget()->minimumWidth() > fitWidth);
    action(preview, "actZoomOut")->trigger();
    action(preview, "actZoomOut")->trigger();
    QVERIFY(preview.zoomFactor() < fit);
    QCOMPARE(preview.findChild<QLabel *>("lblZoom")->text(),
             QString("%1%").arg(qRound(preview.zoomFactor() * 100)));
    action(preview, "actFit")->trigger();
    QVERIFY(preview.fitsWindow());
    QCOMPARE(preview.zoomFactor(), fit);
}

void TestReportPreview::captionsArePortuguese()
{
    ReportPreview preview(threePages());
    QCOMPARE(preview.windowTitle(), QString("Visualização da impressão - Proposta"));
    const QList<QPair<const char *, QString>> expected = {
        {"actFirstPage", "Primeira página"}, {"actPreviousPage", "Página anterior"},
        {"actNextPage", "Próxima página"}, {"actLastPage", "Última página"},    {"actZoomIn", "Ampliar"},        {"actZoomOut", "Reduzir"},
        {"actFit", "Ajustar à janela"}, {"actPrint", "Imprimir"},      {"actSavePdf", "Salvar PDF"},
        {"actClose", "Fechar"},
    };
    for (const auto &[name, text] : expected) {
        QAction *a = action(preview, name);
        QVERIFY2(a, name);
        QCOMPARE(a->text(), text);
    }
}

void TestReportPreview::savePdfWritesWhereTheDialogSays_data()
{
    QTest::addColumn<QString>("answer");   // relative to the temporary folder
    QTest::addColumn<QString>("written");
    QTest::newRow("as proposed") << "Proposta.pdf" << "Proposta.pdf";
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
    QVERIFY(pdf.size() > 2000);
    QCOMPARE(preview.pdfFileName(), dir.filePath(written));
}

void TestReportPreview::savePdfCancelledWritesNothing()
{
    QTemporaryDir dir;
    ReportPreview preview(threePages());
    preview.setPdfFileName(dir.filePath("Proposta.pdf"));
    preview.getSaveFileName = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
    QVERIFY(!preview.savePdf());
    QVERIFY(!QFile::exists(dir.filePath("Proposta.pdf")));
}

void TestReportPreview::savePdfFailureIsReported()
{
    ScriptedMessageBoxes boxes;
    ReportPreview preview(threePages());
    preview.getSaveFileName = [](QWidget *, const QString &, const QString &, const QString &) {
        return QString("/nonexistent-dir/sub/Proposta.pdf");
    };
    QVERIFY(!preview.savePdf());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Notice);
    QCOMPARE(boxes.last().caption, QString("Aviso"));
    QVERIFY(boxes.last().text.contains("Proposta.pdf"));
}

void TestReportPreview::printsOnTheChosenPrinter()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("impresso.pdf");
    ReportPreview preview(threePages());
    preview.choosePrinter = [&](QPrinter &printer, QWidget *) {
        // A4 landscape, full page, as set up for the dialog.
        const QPageLayout layout = printer.pageLayout();
        if (layout.orientation() != QPageLayout::Landscape || layout.pageSize().id() != QPageSize::A4)
            return false;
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
    int asked = 0;
    preview.choosePrinter = [&](QPrinter &, QWidget *) {
        ++asked;
        return false;
    };
    QVERIFY(!preview.print());
    QCOMPARE(asked, 1);
}

void TestReportPreview::execReturnsAfterTheWindowCloses()
{
    ReportPreview preview(threePages());
    bool wasVisible = false;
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
    ReportPreview::setExecHook([&](ReportPreview &p) {
        seenPages = p.pageCount();
        return 7;
    });
    ReportPreview preview(threePages());
    const int result = preview.exec();
    ReportPreview::setExecHook(nullptr);
    QCOMPARE(result, 7);
    QCOMPARE(seenPages, 3);
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
