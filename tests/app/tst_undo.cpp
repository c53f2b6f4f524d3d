// Undo and redo of the stored changes through the window: each kind of step put back and done
// again, read back from the files; the sheet on the item; a failed write; cancel.
#include "LargeLotWindow.h"
#include "WidgetTestMain.h"

#include "commercial/LotTotals.h"
#include "commercial/MaximumValueWarning.h"
#include "commercial/SpreadsheetCommands.h"
#include "data/SafeFile.h"
#include "identification/SupplierHeader.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBGridFooter.h"
#include "technical/TechnicalOptions.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QRadioButton>

using namespace tavo;
using largelot::Window;

namespace {

// Two technical items with two options each. The fourth argument is the technical item and the
// fifth the option within it, so item 1 starts with its first option marked and item 2 with its
// second.
QList<QVariantMap> options()
{
    return {fixture::Option(1, 1, 1, 1, 1, QStringLiteral("S")), fixture::Option(1, 1, 1, 1, 2),
            fixture::Option(1, 1, 1, 2, 1), fixture::Option(1, 1, 1, 2, 2, QStringLiteral("S"))};
}

// An entry of the pop-up menu as the supplier sees it when the menu opens.
QString menuText(Window &s, const char *action)
{
    auto *menu = s.w->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    // Emitted by hand so that whatever prepares the entries runs without a real pop-up, which
    // would wait for input.
    emit menu->aboutToShow();
    QAction *a = s.w->findChild<QAction *>(QString::fromLatin1(action));
    // The prefix marks a disabled entry, so one string comparison checks both the text and whether
    // the entry can be chosen.
    const QString text = a->isEnabled() ? a->text() : QStringLiteral("(cinza) ") + a->text();
    emit menu->aboutToHide();
    return text;
}

// Loads the technical file into a Proposal of its own and finds the option by its two keys. The
// result is what is on disk, so a mark changed in the window does not show here until it has been
// written.
QString storedMark(const QString &folder, int item, int pontuacao)
{
    Proposal again(folder);
    again.LoadFile(*again.QTecnica, files::Tecnica);
    again.QTecnica->Locate(QStringLiteral("ITEMTECNICA;PONTUACAO"), QVariantList{item, pontuacao});
    return again.QTecnica->FieldByName(QStringLiteral("MARCADA"))->AsString();
}

// Writes to each proposal file counted by its name.
struct WriteCounter {
    QHash<QString, int> writes;
    // Takes the place of the proposal's write function, so it must do the saving itself as well as
    // count. The lambda captures this: the proposal must not write through it once the counter is
    // gone.
    explicit WriteCounter(Proposal &p)
    {
        p.writeFile = [this](const RecordSet &set, const QString &path) {
            ++writes[QFileInfo(path).fileName()];
            set.SaveToFile(path);
        };
    }
};

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    // The price is typed with a decimal comma. The names refer to the second grid row, index 1,
    // which is lot 1, item 2 and so reads "1/2".
    void aTypedCellIsUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("price") << "tvVALORPROPOSTA" << "7,5" << "Valor Unitário do item 1/2";
        QTest::newRow("brand") << "tvOBSPROPOSTA" << "Nova marca" << "Marca/Especificação do item 1/2";
    }
    void aTypedCellIsUndoneAndRedone()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        Window s(largelot::cleanItems());
        const QByteArray col = column.toLatin1();
        const char *field = column == QLatin1String("tvVALORPROPOSTA") ? "VALORPROPOSTA" : "OBSPROPOSTA";
        const QVariant before = s.stored(1, field);
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("(cinza) Desfazer"));
        s.type(1, col.constData(), typed);
        // Finishing a cell opens the editor of the next one. It has to be closed first, or the
        // shortcuts would go to that editor and not to the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the next cell's editor
        QVERIFY(!s.grid()->isEditing());
        const QVariant after = s.stored(1, field);
        // Guards the rest of the test: if typing had changed nothing, the comparisons after undo
        // and redo would hold without proving anything.
        QVERIFY(after != before);
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: ") + name);
        // Moves the current cell to row 3, so finding it on row 1 after the undo shows that the
        // undo itself brought it there.
        s.grid()->setCurrentIndex(s.grid()->gridModel()->index(3, s.col("tvVALORPROPOSTA")));  // elsewhere

        s.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(s.stored(1, field), before);
        QCOMPARE(s.value(1, field), before);
        QCOMPARE(s.com().RecNo(), 1);  // the sheet on the item it changed
        QCOMPARE(s.grid()->currentIndex().row(), 1);
        QCOMPARE(s.grid()->currentIndex().column(), s.col(col.constData()));
        QCOMPARE(menuText(s, "Redo1"), QStringLiteral("Refazer: ") + name);

        s.press(QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(s.stored(1, field), after);
        // Undoes once more so that the second redo shortcut, Ctrl+Shift+Z, has a step to bring
        // back.
        s.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
        s.press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(s.stored(1, field), after);
        QVERIFY(s.boxes.shown.isEmpty());
    }

    // In an open cell Ctrl+Z is the editor's: the stored proposal is left alone.
    void notWhileACellIsBeingEdited()
    {
        Window s(largelot::cleanItems());
        // Puts one step in the history first. Without it there would be nothing to undo and the
        // test would pass whatever Ctrl+Z did.
        s.type(0, "tvVALORPROPOSTA", QStringLiteral("9"));
        s.click(2, "tvVALORPROPOSTA");
        auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(ed);
        QTest::keyClicks(ed, QStringLiteral("55"));
        const int writes = s.writes();
        QTest::keySequence(ed, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(s.grid()->isEditing());
        QCOMPARE(s.writes(), writes);
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 9.0);
        // The menu handler is called directly while the cell is still open, and the stored 9 must
        // survive that route too.
        s.w->UndoClick();  // from the menu: nothing either
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 9.0);
    }

    // Tab opens the next cell; with nothing typed there, Ctrl+Z undoes the price just stored.
    void anUntouchedCellLeavesCtrlZToTheWindow()
    {
        Window s(largelot::cleanItems());
        s.type(0, "tvVALORPROPOSTA", QStringLiteral("9"));
        QVERIFY(s.grid()->isEditing());
        // The key goes to the open editor, which has focus. As nothing was typed there, the editor
        // closes and the stored price returns from 9 to the original 1.
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(!s.grid()->isEditing());
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 1.0);
        QCOMPARE(s.value(0, "VALORPROPOSTA").toDouble(), 1.0);
        // The same rule for redo, from an untouched cell in another row and column.
        s.click(1, "tvOBSPROPOSTA");
        QVERIFY(s.grid()->isEditing());
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 9.0);
    }

    void theZeroingIsOneStep()
    {
        Window s(largelot::problemItems());
        // The answer must be queued before the command runs, because the confirmation is answered
        // from this queue while the command waits.
        s.boxes.answers.enqueue(true);
        s.trigger("Apagar1");
        QCOMPARE(s.boxes.last().text, QStringLiteral("Você deseja zerar todos os valores e marcas dos itens? (Desfazer com Ctrl+Z)"));
        QCOMPARE(s.stored(2, "VALORPROPOSTA").toDouble(), 0.0);
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: zerar a proposta (5 itens)"));
        QCOMPARE(s.w->maximumWarning()->count(), 0);
        const int writes = s.writes();
        s.trigger("Undo1");
        // All five items come back in a single write, not one write for each item.
        QCOMPARE(s.writes(), writes + 1);
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 10.0);
        QCOMPARE(s.stored(2, "OBSPROPOSTA").toString(), QStringLiteral("Gama"));
        // The second item had no price at all, and undo must bring back that null and not a zero.
        QVERIFY(s.stored(1, "VALORPROPOSTA").isNull());
        QCOMPARE(s.w->maximumWarning()->count(), 1);  // the warning colours follow
        // Lot totals, footer and warning are derived from the items, so they have to be worked out
        // again after an undo. After the redo the priced count is 0, as a zero price does not
        // count as priced.
        QCOMPARE(s.w->lotTotals()->lot(1).priced, 2);
        QCOMPARE(s.grid()->footer()->text(s.col("tvVALORPROPOSTA")), QStringLiteral("45,0000"));
        s.trigger("Redo1");
        QCOMPARE(s.stored(2, "VALORPROPOSTA").toDouble(), 0.0);
        QCOMPARE(s.w->lotTotals()->lot(1).priced, 0);
    }

    void aBrandCopyAndAnImportAreOneStepEach()
    {
        Window s(largelot::cleanItems());
        // The import: a sheet of two prices and a brand.
        const QString csv = s.folder.path(QStringLiteral("precos.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first line has an empty brand, which leaves the item's brand alone: item 1 still has
        // "Marca 1" when it is copied below. The second line is lot 2, item 2, grid row 3, and
        // changes both price and brand.
        f.write(QStringLiteral("Lote;Ordem;Valor Unitário;Marca/Especificação\n1;1;20;\n2;2;40;Outra\n").toUtf8());
        f.close();
        // These two hooks replace the file dialog and the preview dialog, either of which would
        // block the test waiting for a user.
        s.w->spreadsheet()->chooseFile = [&](QWidget *, const QString &, const QString &, const QString &, bool) { return csv; };
        s.w->spreadsheet()->runPreview = [](QDialog &) { return int(QDialog::Accepted); };
        s.w->ImportSpreadsheetClick();
        QCOMPARE(s.stored(3, "VALORPROPOSTA").toDouble(), 40.0);
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: importação da planilha (2 itens)"));
        // The copy: item 1's brand down to the three others.
        s.click(0, "tvOBSPROPOSTA");
        // The Shift+click extends the selection from row 0 to row 3. The row the brand is taken
        // from is not counted as changed, hence "3 itens" in the menu.
        QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, s.centre(3, "tvOBSPROPOSTA"));
        s.boxes.answers.enqueue(true);  // replace the brands they have
        s.w->CopyBrandClick();
        QCOMPARE(s.stored(2, "OBSPROPOSTA").toString(), QStringLiteral("Marca 1"));
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: copiar marca (3 itens)"));

        // Takes back the copy alone: row 3 returns to "Outra", the brand the import gave it, and
        // keeps the imported price of 40. The second undo then takes back the import, down to
        // "Marca 4" and 4.
        s.trigger("Undo1");
        QCOMPARE(s.stored(2, "OBSPROPOSTA").toString(), QStringLiteral("Marca 3"));
        QCOMPARE(s.stored(3, "OBSPROPOSTA").toString(), QStringLiteral("Outra"));
        QCOMPARE(s.stored(3, "VALORPROPOSTA").toDouble(), 40.0);
        s.trigger("Undo1");
        QCOMPARE(s.stored(3, "OBSPROPOSTA").toString(), QStringLiteral("Marca 4"));
        QCOMPARE(s.stored(3, "VALORPROPOSTA").toDouble(), 4.0);
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 1.0);
        // Redo runs in the order the steps were first made, import and then copy, so row 3 ends
        // with "Marca 1" and not "Outra".
        s.trigger("Redo1");
        s.trigger("Redo1");
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 20.0);
        QCOMPARE(s.stored(3, "OBSPROPOSTA").toString(), QStringLiteral("Marca 1"));
    }

    void theMarksOfATechnicalItemAreOneStep()
    {
        Window s(largelot::cleanItems(), options());
        // Technical item 2 shown, its second option ticked: the supplier ticks the first.
        s.w->technical()->ShowItemOfRow(3);
        s.w->PageControl1->setCurrentWidget(s.w->tabTecnica);
        QList<QRadioButton *> buttons = s.w->technical()->optionButtons();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons[1]->isChecked());
        buttons[0]->click();
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: opções da proposta técnica"));
        // Another technical item on screen when the supplier undoes.
        s.w->ComboBox4->setCurrentIndex(0);
        // Called explicitly so that the page shows the first technical item before the undo, which
        // then has to switch back to the second.
        s.w->technical()->ComboBox4Change(nullptr);
        s.w->UndoClick();
        QCOMPARE(s.w->ComboBox4->currentIndex(), 1);  // the item it changed
        // Fetched again because the page has shown another technical item since the first list was
        // taken.
        buttons = s.w->technical()->optionButtons();
        QVERIFY(!buttons[0]->isChecked());
        QVERIFY(buttons[1]->isChecked());
        // Marks reach the file with the next write, as a click's do.
        QVERIFY(s.w->technical()->MarksPending());
        // Undo changes the marks in memory, so the save is needed before storedMark can see them
        // in the file. The redo below needs its own save for the same reason.
        s.w->GravarClick();
        QCOMPARE(storedMark(s.folder.dir.path(), 2, 2), QStringLiteral("S"));
        QCOMPARE(storedMark(s.folder.dir.path(), 2, 1), QStringLiteral("N"));
        s.w->RedoClick();
        s.w->GravarClick();
        QCOMPARE(storedMark(s.folder.dir.path(), 2, 1), QStringLiteral("S"));
        QCOMPARE(storedMark(s.folder.dir.path(), 2, 2), QStringLiteral("N"));
    }

    void theHeadersCopyIsOneStep()
    {
        Window s(largelot::cleanItems());
        RecordSet &cab = *s.w->proposal()->QCabecalho;
        const QString before = s.stored(0, "NOME_CONTATO").toString();
        // The header may already be in edit state, and then Edit is not called a second time.
        if (cab.State() == DataSetState::Browse)
            cab.Edit();
        cab.FieldByName(QStringLiteral("NOME_CONTATO"))->SetAsString(QStringLiteral("Joana"));
        // Posting copies the header into the first item and stores it, which is the step the
        // history records.
        cab.Post();
        QCOMPARE(s.stored(0, "NOME_CONTATO").toString(), QStringLiteral("Joana"));
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: dados do fornecedor"));
        s.w->UndoClick();
        QCOMPARE(s.stored(0, "NOME_CONTATO").toString(), before);
        // The header shows the first item again: its next post does not bring "Joana" back.
        QCOMPARE(s.w->DBEdit4->text(), before);
        QCOMPARE(cab.FieldByName(QStringLiteral("NOME_CONTATO"))->AsString(), before);
        s.w->RedoClick();
        QCOMPARE(s.stored(0, "NOME_CONTATO").toString(), QStringLiteral("Joana"));
        QCOMPARE(s.w->DBEdit4->text(), QStringLiteral("Joana"));
        // An undo that cannot be written leaves the header as the files have it.
        testing::FailNextWrite(fixture::DiskFullError());
        s.trigger("Undo1");
        // File, edit control, header record and item record must agree after the failure. If one
        // of them kept the undone name, a later post could carry it into the file.
        QCOMPARE(s.stored(0, "NOME_CONTATO").toString(), QStringLiteral("Joana"));
        QCOMPARE(s.w->DBEdit4->text(), QStringLiteral("Joana"));
        QCOMPARE(cab.FieldByName(QStringLiteral("NOME_CONTATO"))->AsString(), QStringLiteral("Joana"));
        QCOMPARE(s.value(0, "NOME_CONTATO").toString(), QStringLiteral("Joana"));
    }

    // A write that fails leaves the files and the sheet as they were and says why; the step
    // stays to be undone later.
    void aFailedWriteOfAnUndo()
    {
        // The options are passed so that there is a technical file too, and both files can be
        // compared byte for byte after the failure.
        Window s(largelot::cleanItems(), options());
        s.type(0, "tvVALORPROPOSTA", QStringLiteral("9"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        const QByteArray comercial = fixture::ReadAll(s.folder.path(files::Comercial));
        const QByteArray tecnica = fixture::ReadAll(s.folder.path(files::Tecnica));
        // Empties the list so that the count of 1 below refers to the failed undo alone.
        s.boxes.clear();
        testing::FailNextWrite(fixture::DiskFullError());
        s.trigger("Undo1");  // as the menu runs it: the failure ends in the error box
        QCOMPARE(s.boxes.count(), 1);
        // Only the beginning is compared, because the reason for the failure follows it.
        QVERIFY2(s.boxes.last().text.startsWith(QStringLiteral("Não foi possível desfazer: os valores gravados nos arquivos foram mantidos.\r")),
                 qPrintable(s.boxes.last().text));
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Comercial)), comercial);
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Tecnica)), tecnica);
        QCOMPARE(s.value(0, "VALORPROPOSTA").toDouble(), 9.0);
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: Valor Unitário do item 1/1"));
        // The failure was set for one write, so the same step now goes through. This shows that
        // the failed attempt did not use it up.
        s.trigger("Undo1");
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 1.0);
    }

    void cancelClearsTheHistory()
    {
        Window s(largelot::cleanItems());
        // Nothing to undo: no question, as before.
        s.trigger("Cancelar1");
        QCOMPARE(s.boxes.count(), 0);
        s.type(0, "tvVALORPROPOSTA", QStringLiteral("9"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // "Não" keeps the history and changes nothing.
        s.trigger("Cancelar1");
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
        QVERIFY(s.boxes.last().text.contains(QStringLiteral("Desfazer")));
        QVERIFY(s.w->proposal()->History().CanUndo());
        s.boxes.answers.enqueue(true);
        s.trigger("Cancelar1");
        QVERIFY(!s.w->proposal()->History().CanUndo());
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("(cinza) Desfazer"));
        // The entry is disabled by now, so triggering it does nothing. The price stays at 9:
        // cancelling drops the history but does not itself take the changes back.
        s.trigger("Undo1");
        QCOMPARE(s.stored(0, "VALORPROPOSTA").toDouble(), 9.0);
    }

    void aZeroingOf10000ItemsIsUndoneWritingEachFileOnce()
    {
        QList<QVariantMap> rows;
        // A hundred lots of a hundred items. Prices run from 1 to 7 and so are never zero, which
        // lets a zeroed item be told from a restored one. Row 5000, for example, gets 3 and "M8".
        for (int i = 0; i < 10000; ++i)
            rows << fixture::Item(1 + i / 100, 1 + i % 100, QStringLiteral("Item %1").arg(i), 1,
                                  largelot::extra(1.0 + i % 7, QStringLiteral("M%1").arg(i % 13), 1000));
        rows[0].insert(fixture::Supplier());
        Window s(rows, options());
        s.boxes.answers.enqueue(true);
        s.trigger("Apagar1");
        QCOMPARE(s.stored(9999, "VALORPROPOSTA").toDouble(), 0.0);
        QCOMPARE(menuText(s, "Undo1"), QStringLiteral("Desfazer: zerar a proposta (10000 itens)"));
        // Installed after the zeroing, so it counts the undo's writes and nothing before them.
        WriteCounter counter(*s.w->proposal());
        s.trigger("Undo1");
        // One write for each file, whatever the number of items: 10000 separate rewrites of the
        // item file would make the undo unusable.
        QCOMPARE(counter.writes.value(files::Comercial), 1);
        QCOMPARE(counter.writes.value(files::Tecnica), 1);
        for (int row : {0, 5000, 9999}) {
            QCOMPARE(s.stored(row, "VALORPROPOSTA").toDouble(), 1.0 + row % 7);
            QCOMPARE(s.stored(row, "OBSPROPOSTA").toString(), QStringLiteral("M%1").arg(row % 13));
        }
        // The two marks set in options() must also be in the technical file after the undo,
        // without a separate save.
        QCOMPARE(storedMark(s.folder.dir.path(), 1, 1), QStringLiteral("S"));
        QCOMPARE(storedMark(s.folder.dir.path(), 2, 2), QStringLiteral("S"));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestUndo)
#include "tst_undo.moc"
