// The item sheet's warning of prices above the maximum value, as the supplier meets
// it: the colour and hint of the price cell, the status line, and the question of the
// save and print commands.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "commercial/ItemSheet.h"
#include "commercial/MaximumValueWarning.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/ReportPreview.h"
#include "Poll.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;

namespace {

// Maximum 10 on every item; prices given per item (lot 1: orders 1-3, lot 2: orders 1-2).
QList<QVariantMap> items(const QList<double> &prices, const QVariantMap &every = {})
{
    QList<QVariantMap> rows;
    for (int i = 0; i < prices.size(); ++i) {
        QVariantMap extra{{"VALORMAXIMO", 10.0}, {"VALORPROPOSTA", prices[i]}, {"OBSPROPOSTA", "Marca"}};
        extra.insert(every);
        rows << Item(1 + i / 3, 1 + i % 3, QStringLiteral("Item %1").arg(i + 1), 1, extra);
    }
    rows[0].insert(fixture::Supplier());
    return rows;
}

struct Sheet {
    fixture::Folder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TFrm_Principal> w;
    explicit Sheet(const QList<QVariantMap> &rows)
    {
        folder.comercial(rows);
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        if (!poll::started(*w) || !poll::active(w.get()))
            qWarning("window not active");
        boxes.clear();
    }
    RecordSet &com() { return *w->proposal()->QComercial; }
    DBGrid *grid() { return w->Grid; }
    int col(const char *name) { return grid()->columnIndex(QString::fromLatin1(name)); }
    QVariant cell(int row, const char *column, int role)
    {
        return grid()->gridModel()->index(row, col(column)).data(role);
    }
    bool warned(int row) { return cell(row, "tvVALORPROPOSTA", Qt::BackgroundRole).isValid(); }
    QList<int> warnedRows()
    {
        QList<int> out;
        for (int r = 0; r < com().RecordCount(); ++r)
            if (warned(r))
                out << r;
        return out;
    }
    QLabel *status() { return w->maximumWarning()->statusLine(); }
    QByteArray file() const { return fixture::ReadAll(folder.path(files::Comercial)); }
    // Types into a price cell and leaves it with Tab, as a supplier does.
    void type(int row, const QString &text)
    {
        const QPoint at = grid()->visualRect(grid()->gridModel()->index(row, col("tvVALORPROPOSTA"))).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClicks(ed, text);
        QTest::keyClick(ed, Qt::Key_Tab);
    }
};

} // namespace

class TestMaximumWarning : public QObject {
    Q_OBJECT
private slots:
    void priceCellsAndStatusLine()
    {
        Sheet s(items({5, 12.5, 10, 0, 100}));
        QCOMPARE(s.warnedRows(), QList<int>({1, 4}));
        QCOMPARE(s.cell(1, "tvVALORPROPOSTA", Qt::BackgroundRole).value<QBrush>().color(),
                 MaximumValueWarning::warningBackground());
        QCOMPARE(s.cell(1, "tvVALORPROPOSTA", Qt::ForegroundRole).value<QBrush>().color(),
                 MaximumValueWarning::warningText());
        QCOMPARE(s.cell(1, "tvVALORPROPOSTA", Qt::ToolTipRole).toString(),
                 QString("Valor Unitário acima do Valor Máximo (10,0000): o item pode ser desclassificado."));
        // Only the price cell, and no hint where the price is within the maximum.
        QVERIFY(!s.cell(1, "tvVALORMAXIMO", Qt::BackgroundRole).isValid());
        QVERIFY(!s.cell(1, "tvVALORITEM", Qt::BackgroundRole).isValid());
        QVERIFY(!s.cell(0, "tvVALORPROPOSTA", Qt::ToolTipRole).isValid());
        QVERIFY(s.status()->isVisible());
        QCOMPARE(s.status()->text(), QString("2 itens com Valor Unitário acima do Valor Máximo"));
        QCOMPARE(s.w->maximumWarning()->count(), 2);
        // Under the sheet, across its width.
        QVERIFY(s.status()->geometry().top() >= s.grid()->geometry().bottom());
        QCOMPARE(s.status()->width(), s.grid()->width());
    }

    // The price just typed is the selected cell: its warning must show there too.
    void selectedCellKeepsTheWarning()
    {
        Sheet s(items({5, 12.5, 5}));
        const QModelIndex above = s.grid()->gridModel()->index(1, s.col("tvVALORPROPOSTA"));
        const QModelIndex within = s.grid()->gridModel()->index(0, s.col("tvVALORPROPOSTA"));
        const QColor highlight = s.grid()->palette().color(QPalette::Active, QPalette::Highlight);
        auto colourIn = [&](const QModelIndex &cell, QPoint offset) {
            s.grid()->setCurrentIndex(cell);
            QCoreApplication::processEvents();
            const QImage image = s.grid()->viewport()->grab().toImage();
            return image.pixelColor(s.grid()->visualRect(cell).topLeft() + offset);
        };
        // Inside the frame the warning's colour, on the frame the selection's.
        QCOMPARE(colourIn(above, QPoint(4, 4)), MaximumValueWarning::warningBackground());
        QCOMPARE(colourIn(above, QPoint(0, 4)), highlight);
        // A selected cell without a warning is selected as always.
        QCOMPARE(colourIn(within, QPoint(4, 4)), highlight);
    }

    void noStatusLineWhenNothingIsAbove()
    {
        Sheet s(items({5, 10, 0}));
        QVERIFY(s.warnedRows().isEmpty());
        QVERIFY(!s.status()->isVisible());
    }

    // A typed price shows at once, both ways.
    void typedPriceShowsAtOnce()
    {
        Sheet s(items({5, 5, 5}));
        s.type(1, "100");
        QCOMPARE(s.com().ValueAt(1, s.com().FieldByName("VALORPROPOSTA")->Index()).toDouble(), 100.0);
        QCOMPARE(s.warnedRows(), QList<int>({1}));
        QVERIFY(s.status()->isVisible());
        QCOMPARE(s.status()->text(), QString("1 item com Valor Unitário acima do Valor Máximo"));
        s.type(2, "10,0001");
        QCOMPARE(s.warnedRows(), QList<int>({1, 2}));
        QCOMPARE(s.status()->text(), QString("2 itens com Valor Unitário acima do Valor Máximo"));
        s.type(1, "9,99");
        s.type(2, "10");
        QVERIFY(s.warnedRows().isEmpty());
        QVERIFY(!s.status()->isVisible());
    }

    // Zeroing posts every item with the sheet's controls off: the count follows all the same.
    void zeroingClearsTheWarning()
    {
        Sheet s(items({50, 60, 5}));
        QCOMPARE(s.w->maximumWarning()->count(), 2);
        s.boxes.answers.enqueue(true);
        s.w->ApagarClick();
        QCOMPARE(s.w->maximumWarning()->count(), 0);
        QVERIFY(s.warnedRows().isEmpty());
        QVERIFY(!s.status()->isVisible());
    }

    // A quotation shows no maximum: no colour, no count, no question.
    void quotationShowsAndAsksNothing()
    {
        Sheet s(items({50, 60, 5}, {{"TIPO", 1}}));
        QVERIFY(s.warnedRows().isEmpty());
        QVERIFY(!s.cell(0, "tvVALORPROPOSTA", Qt::ToolTipRole).isValid());
        QVERIFY(!s.status()->isVisible());
        s.w->GravarClick();
        QCOMPARE(s.boxes.texts(), QStringList{"Informações salvas com sucesso !"});
    }

    // "Não" in the save command: back to the first such item's price, nothing written.
    void saveAnsweredNoGoesToThePrice()
    {
        Sheet s(items({5, 5, 5, 70, 80}));
        s.com().Last();
        const QByteArray before = s.file();
        const int writes = s.w->proposal()->WriteCount();
        s.boxes.answers.enqueue(false);
        QVERIFY_THROWS_EXCEPTION(EAbort, s.w->GravarClick());
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QString("Confirmação"));
        QCOMPARE(s.boxes.last().parent, s.w.get());
        QVERIFY(s.boxes.last().text.contains("em 2 itens:\n\nLote 2, Ordem 1\nLote 2, Ordem 2\n\n"));
        QCOMPARE(s.w->proposal()->WriteCount(), writes);
        QCOMPARE(s.file(), before);
        QCOMPARE(s.com().RecNo(), 3);
        QCOMPARE(s.grid()->currentIndex(), s.grid()->gridModel()->index(3, s.col("tvVALORPROPOSTA")));
        QCOMPARE(QApplication::focusWidget(), s.grid());
    }

    // "Sim" saves as ever; the print command asks the same and previews only after "Sim".
    void printAsksTooAndPreviewsOnlyAfterYes()
    {
        Sheet s(items({5, 50}));
        int previews = 0;
        ReportPreview::setExecHook([&](ReportPreview &) { return ++previews, 0; });
        s.boxes.answers.enqueue(false);
        QVERIFY_THROWS_EXCEPTION(EAbort, s.w->spbImprimirClick());
        QCOMPARE(previews, 0);
        QVERIFY(s.boxes.last().text.endsWith("Deseja gravar e emitir a proposta assim mesmo?"));
        const int writes = s.w->proposal()->WriteCount();
        s.boxes.answers.enqueue(true);
        s.w->spbImprimirClick();
        ReportPreview::setExecHook({});
        QCOMPARE(previews, 1);
        QCOMPARE(s.w->proposal()->WriteCount(), writes + 1);
        QCOMPARE(s.boxes.count(), 2);   // the two questions; printing shows no success message

        s.boxes.answers.enqueue(true);
        s.w->GravarClick();
        QCOMPARE(s.boxes.texts().mid(2), QStringList({s.boxes.shown[2].text, "Informações salvas com sucesso !"}));
        QVERIFY(s.boxes.shown[2].text.endsWith("Deseja gravar a proposta assim mesmo?"));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestMaximumWarning)
#include "tst_maximumwarning.moc"
