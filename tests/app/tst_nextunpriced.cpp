// The key to the next item without price (F3): from the current item on, wrapping to
// the first, so that a lot is priced with that key, the digits and Enter alone.
#include "LargeLotWindow.h"
#include "WidgetTestMain.h"

#include "commercial/ItemNavigation.h"
#include "platform/DBEdit.h"
#include "Poll.h"

using namespace tavo;
using largelot::Window;

class TestNextUnpriced : public QObject {
    Q_OBJECT
private slots:
    void goesToTheNextItemWithoutPrice_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Row 1 has no price, row 4 a price of 0; every other item is priced.
        QTest::newRow("from the first") << 0 << 1;
        QTest::newRow("past an unpriced one") << 1 << 4;
        QTest::newRow("between them") << 2 << 4;
        QTest::newRow("wraps to the first") << 4 << 1;
    }
    void goesToTheNextItemWithoutPrice()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        Window s(largelot::problemItems());
        s.com().MoveTo(from);
        const int writes = s.writes();
        s.press(QKeySequence(Qt::Key_F3));
        QCOMPARE(s.com().RecNo(), to);
        QCOMPARE(s.grid()->currentIndex().row(), to);
        QCOMPARE(s.grid()->currentIndex().column(), s.col("tvVALORPROPOSTA"));
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.grid()));
        QCOMPARE(s.writes(), writes);
        QCOMPARE(s.boxes.count(), 0);
    }

    void pricesALotWithTheKeyTheDigitsAndEnter()
    {
        Window s(largelot::problemItems());
        s.w->DBEdit3->setFocus();   // anywhere in the window
        for (const char *price : {"4,5", "2"}) {
            s.press(QKeySequence(Qt::Key_F3));
            POLL_COMPARE(QApplication::focusWidget() == s.grid() || s.grid()->isEditing(), true);
            for (const QChar c : QString::fromLatin1(price))   // the first digit opens the cell
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(s.value(1, "VALORPROPOSTA").toDouble(), 4.5);
        QCOMPARE(s.value(4, "VALORPROPOSTA").toDouble(), 2.0);
        // On disk as on screen.
        QCOMPARE(s.stored(1, "VALORPROPOSTA").toDouble(), 4.5);
        QCOMPARE(s.stored(4, "VALORPROPOSTA").toDouble(), 2.0);
        // Nothing left: it says so and stays.
        const int row = s.com().RecNo();
        s.press(QKeySequence(Qt::Key_F3));
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Informação"));
        QCOMPARE(s.boxes.last().text, QStringLiteral("Todos os itens têm Valor Unitário preenchido."));
        QCOMPARE(s.com().RecNo(), row);
    }

    void aPriceStillInItsCellIsStoredFirst()
    {
        Window s(largelot::problemItems());
        s.click(1, "tvVALORPROPOSTA");
        auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(ed);
        QTest::keyClicks(ed, QStringLiteral("3"));
        // The key while the cell is open: the item is priced now, so the next one is row 4.
        s.press(QKeySequence(Qt::Key_F3));
        QCOMPARE(s.value(1, "VALORPROPOSTA").toDouble(), 3.0);
        QCOMPARE(s.stored(1, "VALORPROPOSTA").toDouble(), 3.0);
        QCOMPARE(s.com().RecNo(), 4);
    }

    void theSearchAlone_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("found");
        QTest::newRow("no current item") << -1 << 1;
        QTest::newRow("the last item") << 4 << 1;
    }
    void theSearchAlone()
    {
        QFETCH(int, from);
        QFETCH(int, found);
        Window s(largelot::problemItems());
        QCOMPARE(ItemNavigation::NextUnpricedRow(s.com(), from), found);
        Window clean(largelot::cleanItems());
        QCOMPARE(ItemNavigation::NextUnpricedRow(clean.com(), from), -1);
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestNextUnpriced)
#include "tst_nextunpriced.moc"
