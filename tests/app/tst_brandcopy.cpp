// Copying a brand down: the first selected item's "Marca/Especificação" goes to the
// other selected items, each stored as a typed brand, the files written once.
#include "LargeLotWindow.h"
#include "WidgetTestMain.h"

#include "data/Exceptions.h"

using namespace tavo;
using largelot::Window;

namespace {

QStringList brands(Window &s)
{
    // Rows are read through their numbers up to RecordCount, so the list has one entry per item,
    // and an item without a brand gives an empty string.
    QStringList out;
    for (int r = 0; r < s.com().RecordCount(); ++r)
        out << s.value(r, "OBSPROPOSTA").toString();
    return out;
}

QStringList storedBrands(Window &s)
{
    QStringList out;
    for (int r = 0; r < s.com().RecordCount(); ++r)
        out << s.stored(r, "OBSPROPOSTA").toString();
    return out;
}

void shiftClick(Window &s, int row) { QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, s.centre(row, "tvOBSPROPOSTA")); }
void ctrlClick(Window &s, int row) { QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, s.centre(row, "tvOBSPROPOSTA")); }

} // namespace

class TestBrandCopy : public QObject {
    Q_OBJECT
private slots:
    void copiesToTheSelectedItemsBelow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("after");
        // Brands before: Acme, Beta, Gama, (none), Delta.
        QTest::newRow("Shift + click") << "shift-click" << QStringList{"Acme", "Beta", "Gama", "Gama", "Delta"};
        QTest::newRow("Shift + Down") << "shift-down" << QStringList{"Acme", "Beta", "Gama", "Gama", "Delta"};
        // Rows 0, 2 and 3 are selected here. "Acme" from row 0 lands on rows 2 and 3, while row 1
        // lies between them unselected and keeps "Beta".
        QTest::newRow("Ctrl + click skips the rows between") << "ctrl-click" << QStringList{"Acme", "Beta", "Acme", "Acme", "Delta"};
    }
    void copiesToTheSelectedItemsBelow()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, after);
        Window s(largelot::problemItems());
        if (how == QLatin1String("shift-click")) {
            s.click(2, "tvOBSPROPOSTA");
            shiftClick(s, 3);
        } else if (how == QLatin1String("shift-down")) {
            s.click(2, "tvOBSPROPOSTA");
            QTest::keyClick(s.grid(), Qt::Key_Down, Qt::ShiftModifier);
        } else {
            s.click(0, "tvOBSPROPOSTA");
            ctrlClick(s, 2);
            ctrlClick(s, 3);
            // The question comes up in this case alone: row 2 holds "Gama", which differs from
            // "Acme". In the Shift cases the one target is row 3, which has no brand, so nothing
            // is replaced and no answer is queued.
            s.boxes.answers.enqueue(true);   // row 2 has a brand of its own
        }
        QVERIFY(!s.grid()->isEditing());
        // The count is taken after the selection is made, so the comparison below measures what
        // the copying writes and nothing from the start or the clicks.
        const int writes = s.writes();
        s.press(QKeySequence(Qt::CTRL | Qt::Key_M));
        QCOMPARE(brands(s), after);
        QCOMPARE(s.writes(), writes + 1);   // once, however many items
        QCOMPARE(storedBrands(s), after);
        QCOMPARE(s.com().State(), DataSetState::Browse);
    }

    void asksBeforeReplacingOtherBrands_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("after");
        // Rows 1 to 3 are the targets. Rows 1 and 2 hold "Beta" and "Gama" and row 3 holds none,
        // hence "2 dos 3" in the expected question.
        QTest::newRow("Sim") << true << QStringList{"Acme", "Acme", "Acme", "Acme", "Delta"};
        // A "Não" refuses the whole copy. Row 3 stays empty too, although filling it would have
        // replaced nothing.
        QTest::newRow("Não") << false << QStringList{"Acme", "Beta", "Gama", "", "Delta"};
    }
    void asksBeforeReplacingOtherBrands()
    {
        QFETCH(bool, answer);
        QFETCH(QStringList, after);
        Window s(largelot::problemItems());
        s.click(0, "tvOBSPROPOSTA");
        shiftClick(s, 3);
        s.boxes.answers.enqueue(answer);
        const int writes = s.writes();
        s.trigger("CopyBrand1");
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
        QCOMPARE(s.boxes.last().text,
                 QStringLiteral("2 dos 3 itens selecionados já têm outra Marca/Especificação. Deseja substituí-la por \"Acme\"?"));
        QCOMPARE(brands(s), after);
        // "Sim" costs one write for three changed items, and "Não" must not touch the files at
        // all.
        QCOMPARE(s.writes(), writes + (answer ? 1 : 0));
        QCOMPARE(storedBrands(s), after);
    }

    void refusesWithoutASelectionOrABrand_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("message");
        // Equal first and last mean a single click with no Shift + click after it, so there is a
        // source but no item to receive its brand.
        QTest::newRow("one item") << 2 << 2
                                  << "Selecione o item com a Marca/Especificação e os itens abaixo dele que vão recebê-la "
                                     "(Shift + clique ou Shift + seta para baixo; Ctrl + clique acrescenta um item).";
        // Row 3 has no brand and row 4 has "Delta". The source is the first selected item even
        // then: "Delta" is not copied upwards, the command just refuses.
        QTest::newRow("the first has no brand") << 3 << 4 << "O primeiro item selecionado não tem Marca/Especificação para copiar.";
    }
    void refusesWithoutASelectionOrABrand()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, message);
        Window s(largelot::problemItems());
        s.click(first, "tvOBSPROPOSTA");
        if (last != first)
            shiftClick(s, last);
        const QStringList before = brands(s);
        const int writes = s.writes();
        s.trigger("CopyBrand1");
        // Comparing the whole list also proves that exactly one box was shown.
        QCOMPARE(s.boxes.texts(), QStringList{message});
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Aviso"));
        QCOMPARE(brands(s), before);
        QCOMPARE(s.writes(), writes);
    }

    void aFailedWriteLeavesTheSheetAsTheFiles()
    {
        Window s(largelot::problemItems());
        s.click(2, "tvOBSPROPOSTA");
        shiftClick(s, 3);
        // The failing writer goes in after the selection, right before the command, so the error
        // can come from the copying itself.
        s.w->proposal()->writeFile = [](const RecordSet &, const QString &) {
            throw EFileError(QStringLiteral("disco cheio"));
        };
        s.trigger("CopyBrand1");
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().kind, ScriptedMessageBoxes::Kind::Error);
        s.w->proposal()->writeFile = nullptr;
        // Row 3 had no brand and was to get "Gama". The write failed, so the copy must be taken
        // back in memory as well, or the sheet would show a brand that the file lacks.
        QCOMPARE(brands(s), storedBrands(s));
        QCOMPARE(s.value(3, "OBSPROPOSTA").toString(), QString());
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestBrandCopy)
#include "tst_brandcopy.moc"
