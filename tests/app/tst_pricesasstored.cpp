// Prices as typed are what the item sheet stores, and a failed check shows the item to complete.
#include "SeenAsStored.h"
#include "WidgetTestMain.h"

#include "commercial/ItemSheet.h"
#include "platform/FlatButton.h"

using namespace seen;

// Types prices into the sheet and compares the record set with the value meant, then saves
// incomplete proposals and checks which item the sheet moves to. The first test runs under a
// Brazilian or an English locale and splits into accepted and refused typing; a refusal must leave
// the record set, the file and the text in the cell as they were. The second builds one set of 40
// items with gaps for two rules and turns on one rule at a time.
class TestPricesAsStored : public QObject {
    Q_OBJECT
private slots:
    // refused: the price stays as it was, with an "Aviso", and the typing stays in the cell.
    void typedPricesAreReadAsMeant_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("typed");  // "max" and "max+1": nines as many as the cell shows, and one more
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("stored");
        // The same text gives the same price under both locales: when both signs occur, the last
        // one is the decimal sign.
        QTest::newRow("Brazilian, Brazilian form") << false << "1.234,56" << false << 1234.56;
        QTest::newRow("Brazilian, English form") << false << "1,234.56" << false << 1234.56;
        QTest::newRow("English, Brazilian form") << true << "1.234,56" << false << 1234.56;
        QTest::newRow("English, English form") << true << "1,234.56" << false << 1234.56;
        QTest::newRow("both, millions") << false << "1,234,567.5" << false << 1234567.5;
        QTest::newRow("zero") << false << "0" << false << 0.0;
        // A group has three digits, so the dot before "50" is read as a decimal sign even under
        // the Brazilian locale.
        QTest::newRow("a dot before two digits") << false << "12.50" << false << 12.5;
        QTest::newRow("negative") << false << "-5" << true << 0.0;
        // Refused for its sign, although its value would equal the accepted zero.
        QTest::newRow("minus zero") << false << "-0" << true << 0.0;
        QTest::newRow("twenty-one digits") << false << "123456789012345678901" << true << 0.0;
        // -1 marks a value worked out in the test, since the number of digits is known only once
        // the sheet is open.
        QTest::newRow("as many digits as shown") << false << "max" << false << -1.0;
        QTest::newRow("one digit more") << false << "max+1" << true << 0.0;
        QTest::newRow("group of two") << false << "1.23.456" << true << 0.0;
        // The comma would have to be a group sign, but only one digit stands between it and the
        // dot.
        QTest::newRow("both, group of one") << false << "1,2.3" << true << 0.0;
        // The second comma is dropped as it is typed, so the cell holds 1.234,56 and the price is
        // accepted.
        QTest::newRow("a second decimal sign is not taken") << false << "1.234,5,6" << false << 1234.56;
    }
    void typedPricesAreReadAsMeant()
    {
        QFETCH(bool, english);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(double, stored);
        // Made before the window, so the window opens under this locale, and destroyed after it.
        Regional regional(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                  : QLocale(QLocale::Portuguese, QLocale::Brazil));
        Window t;
        t.folder.comercial(items());
        t.open();
        if (typed.startsWith(QLatin1String("max"))) {
            const int digits = t.w->itemSheet()->VisibleIntegerDigits();
            QVERIFY2(digits >= 6, qPrintable(QString::number(digits)));
            // With 6 visible digits "max" becomes 999999 and "max+1" becomes 9999999.
            typed = QString(digits + (typed == QLatin1String("max+1") ? 1 : 0), QLatin1Char('9'));
            if (stored < 0)
                stored = typed.toDouble();
        }
        // The bytes of the file before typing, so that a refused price can be shown to have
        // written nothing at all.
        const QByteArray before = fixture::ReadAll(t.folder.path(files::Comercial));
        typePrice(t, 1, typed);
        Field *price = t.com().FieldByName(QStringLiteral("VALORPROPOSTA"));
        if (refused) {
            QCOMPARE(t.boxes->count(), 1);
            QCOMPARE(t.boxes->last().caption, QStringLiteral("Aviso"));
            QVERIFY(t.boxes->last().text.startsWith(QStringLiteral("Valor Unitário inválido")));
            // Row 1 starts without a price, so unchanged means null here, not 0.
            QVERIFY(t.com().ValueAt(1, price->Index()).isNull());
            QCOMPARE(fixture::ReadAll(t.folder.path(files::Comercial)), before);
            // A line edit with the focus means that the cell is still open after the notice, ready
            // to be corrected.
            auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(ed);
            QCOMPARE(ed->text(), typed);
        } else {
            QCOMPARE(t.boxes->count(), 0);
            QCOMPARE(t.com().ValueAt(1, price->Index()).toDouble(), stored);
        }
    }

    void theSheetShowsTheItemToComplete_data()
    {
        QTest::addColumn<QString>("rule");      // VALIDAMARCAESP or FORMAAPURACAO "G"
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        // Rows count from 0: item 28 is row 27.
        QTest::newRow("brand") << "brand" << "Itens Sem Marca/Especificação. !" << 27;
        // Row 22 is lot 1 + 22 / 10 = 3, order 1 + 22 % 10 = 3. Row 36 is in lot 4: the message
        // names both lots, but the sheet goes to the first gap.
        QTest::newRow("lot") << "lot" << "No(s) Lote(s) 3,4, Existem Item(s) Sem Valor Preenchido(s). Verifique. !" << 22;
    }
    void theSheetShowsTheItemToComplete()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(int, row);
        // 40 items, ten a lot; item 28 has no brand; lots 3 and 4 each lack one price.
        QList<QVariantMap> rows;
        for (int i = 0; i < 40; ++i) {
            QVariantMap extra{{"VALORPROPOSTA", 5.0}, {"OBSPROPOSTA", "Marca"}};
            if (i == 27)
                extra.remove(QStringLiteral("OBSPROPOSTA"));
            if (i == 22 || i == 36)
                extra.remove(QStringLiteral("VALORPROPOSTA"));
            rows << Item(1 + i / 10, 1 + i % 10, QStringLiteral("Item %1").arg(i + 1), 1, extra);
        }
        rows[0].insert(fixture::Supplier());
        // Both gaps are in the data in either case, so only the rule set here, on the first
        // record, decides which message comes.
        if (rule == QLatin1String("brand"))
            rows[0].insert(QStringLiteral("VALIDAMARCAESP"), true);
        else
            rows[0].insert(QStringLiteral("FORMAAPURACAO"), QStringLiteral("G"));
        Window t;
        t.folder.comercial(rows);
        t.open();
        // The check's own notice, then the offer of the list of every problem, declined.
        t.boxes->answers.enqueue(false);
        QTest::mouseClick(t.w->Gravar, Qt::LeftButton);
        QCOMPARE(t.boxes->count(), 2);
        QCOMPARE(t.boxes->shown[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(t.boxes->shown[0].text, message);
        QCOMPARE(t.boxes->last().kind, ScriptedMessageBoxes::Kind::Confirm);
        // The current record and the grid's current cell are checked apart, as one could move
        // without the other.
        QCOMPARE(t.com().RecNo(), row);
        QCOMPARE(t.w->Grid->currentIndex().row(), row);
        // A current cell can lie outside the scrolled area; it is enough that part of it is in the
        // viewport.
        const QRect cell = t.w->Grid->visualRect(t.w->Grid->currentIndex());
        QVERIFY(t.w->Grid->viewport()->rect().intersects(cell));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestPricesAsStored)

#include "tst_pricesasstored.moc"
