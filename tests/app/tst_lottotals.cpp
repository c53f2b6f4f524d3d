// Lot totals beside the footer sums: the current item's lot subtotal and "priced /
// items" of that lot and of the whole proposal, following every stored price by the
// changed row alone.
#include "LargeLotWindow.h"
#include "WidgetTestMain.h"

#include "commercial/LotTotals.h"
#include "platform/DBGridFooter.h"

#include <QRandomGenerator>

#include <optional>

using namespace tavo;
using largelot::Window;

class TestLotTotals : public QObject {
    Q_OBJECT
private slots:
    void showsTheCurrentLotAndTheProposal_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("note");
        // Lot 1: 2 × 10 + 30 priced, one item without price; lot 2: 4 × 5 and a price of 0.
        QTest::newRow("first lot") << 0 << "Lote 1: 2/3 com valor, subtotal 50,00   |   Proposta: 3/5 com valor";
        QTest::newRow("an unpriced item of the first lot") << 1 << "Lote 1: 2/3 com valor, subtotal 50,00   |   Proposta: 3/5 com valor";
        QTest::newRow("second lot, 0 is no price") << 4 << "Lote 2: 1/2 com valor, subtotal 20,00   |   Proposta: 3/5 com valor";
    }
    void showsTheCurrentLotAndTheProposal()
    {
        QFETCH(int, row);
        QFETCH(QString, note);
        Window s(largelot::problemItems());
        s.click(row, "tvVALORPROPOSTA");
        QCOMPARE(s.com().RecNo(), row);
        QCOMPARE(s.grid()->footerNote(), note);
        QVERIFY(!s.grid()->footer()->noteRect().isEmpty());
        // Left of the sums, never over them.
        QVERIFY(s.grid()->footer()->noteRect().right() < s.grid()->footer()->cellRect(s.col("tvVALORPROPOSTA")).left());
    }

    void followsATypedPrice_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("note");
        QTest::newRow("the missing price") << 1 << "4,5" << "Lote 1: 3/3 com valor, subtotal 63,50   |   Proposta: 4/5 com valor";
        QTest::newRow("a price changed") << 0 << "1" << "Lote 1: 2/3 com valor, subtotal 32,00   |   Proposta: 3/5 com valor";
        QTest::newRow("a price taken back to 0") << 2 << "0" << "Lote 1: 1/3 com valor, subtotal 20,00   |   Proposta: 2/5 com valor";
        QTest::newRow("the 0 of lot 2 priced") << 4 << "7" << "Lote 2: 2/2 com valor, subtotal 27,00   |   Proposta: 4/5 com valor";
    }
    void followsATypedPrice()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, note);
        Window s(largelot::problemItems());
        const int rebuilds = s.w->lotTotals()->rebuilds();
        const int writes = s.writes();
        s.type(row, "tvVALORPROPOSTA", typed);
        QCOMPARE(s.writes(), writes + 1);   // stored and written, as before
        QCOMPARE(s.com().RecNo(), row);
        QCOMPARE(s.grid()->footerNote(), note);
        QCOMPARE(s.w->lotTotals()->rebuilds(), rebuilds);   // by the changed row alone
    }

    void aReloadCountsAgain()
    {
        Window s(largelot::problemItems());
        s.type(1, "tvVALORPROPOSTA", "2");
        QCOMPARE(s.grid()->footerNote(), QStringLiteral("Lote 1: 3/3 com valor, subtotal 56,00   |   Proposta: 4/5 com valor"));
        // Another writer puts the old file back; "Cancelar" loads it.
        s.folder.comercial(largelot::problemItems());
        s.w->CancelarClick();
        s.com().MoveTo(1);
        QCOMPARE(s.grid()->footerNote(), QStringLiteral("Lote 1: 2/3 com valor, subtotal 50,00   |   Proposta: 3/5 com valor"));
    }

    void manyChangesEndWhereAFreshCountIs()
    {
        // Prices with four decimals, stored and taken back many times: the running
        // figures stay those of counting from scratch.
        QList<QVariantMap> rows;
        for (int i = 0; i < 60; ++i)
            rows << fixture::Item(1 + i / 7, 1 + i % 7, QStringLiteral("Item %1").arg(i), 1.5 + i % 4, {});
        rows[0].insert(fixture::Supplier());
        Window s(rows);
        std::optional<WritesHeld> held(std::in_place, *s.w->proposal());   // the files are not what this is about
        QRandomGenerator random(17);
        RecordSet &c = s.com();
        Field *price = c.FieldByName(QStringLiteral("VALORPROPOSTA"));
        for (int k = 0; k < 2000; ++k) {
            c.MoveTo(int(random.bounded(60)));
            c.Edit();
            if (random.bounded(5) == 0)
                price->Clear();
            else
                price->SetAsFloat(random.bounded(100000) / 1e4);
            c.Post();
        }
        held.reset();
        const LotTotals fresh(c);
        const LotTotals &running = *s.w->lotTotals();
        QCOMPARE(running.whole().priced, fresh.whole().priced);
        QCOMPARE(running.whole().items, 60);
        for (int lote = 1; lote <= 9; ++lote) {
            QCOMPARE(running.lot(lote).items, fresh.lot(lote).items);
            QCOMPARE(running.lot(lote).priced, fresh.lot(lote).priced);
            QVERIFY(std::abs(running.lot(lote).value() - fresh.lot(lote).value()) < 1e-9);
        }
        QCOMPARE(running.text(), fresh.text());
    }

    void noCommercialItemsNoNote()
    {
        fixture::Folder folder;
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1)});
        TFrm_Principal w(folder.dir.path());
        QVERIFY(w.Grid->footerNote().isEmpty());
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestLotTotals)
#include "tst_lottotals.moc"
