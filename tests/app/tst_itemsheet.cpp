// The item sheet in the window: the header guard, a typed price posted and written at
// once with totals and footers following, no inserting or deleting, the zeroing and its
// questions, and the save command's focus and failure message.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UExceptions.h"
#include "data/SafeFile.h"
#include "app/UPrincipal.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/DBRadioGroup.h"
#include "platform/FlatButton.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/ReportPreview.h"
#include "technical/TechnicalOptions.h"
#include "Poll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

using namespace tavo;
using fixture::Item;

namespace {

// Builds items numbered three to a lot: with five, i = 0 to 4 gives lots 1, 1, 1, 2, 2. Prices run
// 10, 20, 30, 40, 50 and quantities 1 to 5, and the totals expected in the tests rest on these
// numbers.
QList<QVariantMap> items(const QVariantMap &first, int count = 5)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows << Item(1 + i / 3, 1 + i % 3, QStringLiteral("Item %1").arg(i + 1), i + 1,
                     {{"VALORPROPOSTA", 10.0 * (i + 1)}, {"OBSPROPOSTA", "Marca"}});
    // The supplier's header travels on the first row alone. The count must be at least 1, as there
    // is no row 0 to take it otherwise.
    rows[0].insert(first);
    return rows;
}

// Members are destroyed in reverse order, so the window goes first, while the folder with its
// files and the scripted boxes still exist. Keep w declared last.
struct Sheet {
    fixture::Folder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TFrm_Principal> w;
    explicit Sheet(const QVariantMap &first, bool tecnica = false, int count = 5)
    {
        // The files have to be in the folder before the window is built on its path.
        folder.comercial(items(first, count));
        // The first option is stored as marked and the second is not, so tests that need no marked
        // option build their own folder.
        if (tecnica)
            folder.tecnica({fixture::Option(1, 1, 1, 1, 1, QStringLiteral("S")), fixture::Option(1, 1, 1, 1, 2)});
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        // A window that does not become active is only logged and the test goes on. When focus
        // checks fail, look for this warning first.
        if (!poll::started(*w) || !poll::active(w.get()))
            qWarning("window not active");
    }
    RecordSet &com() { return *w->proposal()->QComercial; }
    DBGrid *grid() { return w->Grid; }
    int col(const char *name) { return grid()->columnIndex(QString::fromLatin1(name)); }
    QPoint centre(int row, const char *column)
    {
        // visualRect answers in viewport coordinates, which is why the clicks are sent to the
        // viewport and not to the grid.
        return grid()->visualRect(grid()->gridModel()->index(row, col(column))).center();
    }
    void click(int row, const char *column) { QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre(row, column)); }
    // The open cell's editor is found as the widget with the focus. The result is null when that
    // widget is no QLineEdit, so callers verify it before use.
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }
    double value(int row, const char *field) { return com().ValueAt(row, com().FieldByName(QString::fromLatin1(field))->Index()).toDouble(); }
    QString footer(const char *column) { return grid()->gridModel()->footerText(col(column)); }
    int writes() { return w->proposal()->WriteCount(); }
    // Types (key by key, any character) or pastes into a cell of the sheet and leaves it with
    // Tab, as a supplier does.
    void type(int row, const char *column, const QString &text, bool paste = false)
    {
        click(row, column);
        QLineEdit *ed = editor();
        // QVERIFY returns from this helper only. The test is marked as failed, but its next
        // statements still run.
        QVERIFY(ed);
        ed->selectAll();
        if (paste) {
            // The text goes in as one piece, as a paste does, instead of character by character.
            ed->insert(text);
        } else {
            for (const QChar c : text) {
                // The events are built by hand, with no key code and the character as their text,
                // so characters such as Ω can be typed too. The loop goes by UTF-16 unit, so a
                // character beyond the BMP would arrive as two halves; the test data pastes those.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(ed, &press);
                QApplication::sendEvent(ed, &release);
            }
        }
        QTest::keyClick(ed, Qt::Key_Tab);
    }
    QVariant stored(int row, const char *field)
    {
        // The folder is read again through a Proposal of its own, so the answer is what the file
        // holds, whatever the window has in memory.
        Proposal reread(folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        return reread.QComercial->ValueAt(row, reread.QComercial->FieldByName(QString::fromLatin1(field))->Index());
    }
};


} // namespace

// Rows are counted from 0 throughout: row 1 is "Item 2", with price 20 and quantity 2. Slots whose
// name ends in _data supply the rows that Qt Test feeds to the slot of the same name without the
// ending.
class TestItemSheet : public QObject {
    Q_OBJECT
private slots:
    void columnsAsDesigned()
    {
        Sheet s(fixture::Supplier());
        const QStringList shown = {"tvLOTE", "tvORDEM", "tvDESCITEM", "tvUNIDADE", "tvQUANTIDADE",
                                   "tvVALORMAXIMO", "tvVALORPROPOSTA", "tvVALORITEM", "tvOBSPROPOSTA"};
        QStringList visible;
        // Hidden columns are skipped, so the comparison covers both which columns are shown and
        // their order.
        for (DBGridColumn *c : s.grid()->gridModel()->columns())
            if (c->visible())
                visible << c->name();
        QCOMPARE(visible, shown);
        QCOMPARE(s.grid()->gridModel()->columns().size(), 32);  // every field but VALIDAMARCAESP
        QCOMPARE(s.grid()->column(QStringLiteral("tvVALORPROPOSTA"))->caption(), QStringLiteral("Valor Unitário"));
        QCOMPARE(s.grid()->columnWidth(s.col("tvDESCITEM")), 221);
        QVERIFY(s.grid()->canFocusColumn(s.col("tvVALORPROPOSTA")));
        QVERIFY(s.grid()->canFocusColumn(s.col("tvOBSPROPOSTA")));
        // The item's total and the lot can be seen but not entered; the price and the brand can.
        QVERIFY(!s.grid()->canFocusColumn(s.col("tvVALORITEM")));
        QVERIFY(!s.grid()->canFocusColumn(s.col("tvLOTE")));
    }

    void withoutANumberAClickGoesToTheHeader()
    {
        Sheet s(fixture::Supplier(QStringLiteral("J"), QString()));
        s.com().MoveTo(2);
        s.com().Edit();
        // This edit is left unposted on purpose. The click below must find a pending change, so
        // that the test can tell dropping it from posting it.
        s.com().FieldByName(QStringLiteral("OBSPROPOSTA"))->SetAsString(QStringLiteral("não gravar"));
        const int writes = s.writes();
        s.click(3, "tvVALORPROPOSTA");
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.w->DBEdit1));
        QVERIFY(!s.grid()->isEditing());
        // The header's fields sit on the first record, so the cursor has to be back at 0 for the
        // number to be typed.
        QCOMPARE(s.com().RecNo(), 0);
        QCOMPARE(s.writes(), writes);  // the pending change was dropped, not posted
        s.com().MoveTo(2);
        QCOMPARE(s.com().FieldByName(QStringLiteral("OBSPROPOSTA"))->AsString(), QStringLiteral("Marca"));
        QCOMPARE(s.boxes.count(), 0);
    }

    void aTypedPriceIsPostedAndWrittenAtOnce()
    {
        Sheet s(fixture::Supplier());
        QCOMPARE(s.footer("tvVALORPROPOSTA"), QStringLiteral("150,0000"));  // 10+20+30+40+50
        QCOMPARE(s.footer("tvVALORITEM"), QStringLiteral("550,00"));        // 10·1+20·2+30·3+40·4+50·5
        const int writes = s.writes();
        s.click(1, "tvVALORPROPOSTA");
        QLineEdit *ed = s.editor();
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClicks(ed, QStringLiteral("12,5"));
        QTest::keyClick(ed, Qt::Key_Tab);
        POLL_COMPARE(s.writes(), writes + 1);
        QCOMPARE(s.value(1, "VALORPROPOSTA"), 12.5);
        // 12.5 times the quantity 2 gives 25. The footers follow: 150 - 20 + 12.5 = 142.5 for the
        // prices, and 550 - 40 + 25 = 535 for the totals.
        QCOMPARE(s.value(1, "VALORITEM"), 25.0);
        QCOMPARE(s.footer("tvVALORPROPOSTA"), QStringLiteral("142,5000"));
        QCOMPARE(s.footer("tvVALORITEM"), QStringLiteral("535,00"));
        // The file holds it.
        Proposal reread(s.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->MoveTo(1);
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 12.5);
        // Tab went on to the brand of the same item.
        QCOMPARE(s.grid()->currentIndex().column(), s.col("tvOBSPROPOSTA"));
    }

    // However the supplier leaves a refused price, the "Aviso" comes and the typing stays
    // in its cell, on the same item, with nothing stored.
    void aRefusedPriceKeepsItsCell_data()
    {
        // One value is a negative price and the other has two points. Crossed with the eight ways
        // of leaving the cell, they give sixteen rows.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        for (const char *typed : {"-5", "1.23.456"})
            for (const char *leave : {"Enter", "Tab", "Shift+Tab", "Down", "Up", "PageDown", "click on another item",
                                      "click on a header box"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(typed), QLatin1String(leave))))
                    << QString::fromLatin1(typed) << QString::fromLatin1(leave);
    }
    void aRefusedPriceKeepsItsCell()
    {
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        Sheet s(fixture::Supplier());
        // The file is compared byte for byte at the end, which also catches a rewrite that would
        // leave the price alone but change something else.
        const QByteArray before = fixture::ReadAll(s.folder.path(files::Comercial));
        s.click(2, "tvVALORPROPOSTA");
        QLineEdit *ed = s.editor();
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClicks(ed, typed);
        if (leave == QLatin1String("Enter"))
            QTest::keyClick(ed, Qt::Key_Return);
        else if (leave == QLatin1String("Tab"))
            QTest::keyClick(ed, Qt::Key_Tab);
        else if (leave == QLatin1String("Shift+Tab"))
            QTest::keyClick(ed, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (leave == QLatin1String("Down"))
            QTest::keyClick(ed, Qt::Key_Down);
        else if (leave == QLatin1String("Up"))
            QTest::keyClick(ed, Qt::Key_Up);
        else if (leave == QLatin1String("PageDown"))
            QTest::keyClick(ed, Qt::Key_PageDown);
        else if (leave == QLatin1String("click on another item"))
            s.click(4, "tvOBSPROPOSTA");
        else
            QTest::mouseClick(s.w->DBEdit4, Qt::LeftButton);
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Aviso"));
        QVERIFY(s.boxes.last().text.startsWith(QStringLiteral("Valor Unitário inválido")));
        QCOMPARE(s.grid()->currentIndex().row(), 2);
        QCOMPARE(s.grid()->currentIndex().column(), s.col("tvVALORPROPOSTA"));
        QVERIFY(s.grid()->isEditing());
        // It must be the very same editor, not a new one opened on the cell: closing and reopening
        // would lose the caret and could lose the typed text.
        QCOMPARE(s.editor(), ed);
        QCOMPARE(ed->text(), typed);
        // The record keeps its old price of 30, so the refused text lives in the editor alone.
        QCOMPARE(s.value(2, "VALORPROPOSTA"), 30.0);
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Comercial)), before);
    }

    // Enter in the sheet stores the cell and goes down its column, staying in the sheet; at
    // the last item it stays there. The next arrow moves in the sheet, never the supplier type.
    void enterInTheSheetGoesDownItsColumn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("typing");  // a value typed in the open cell, or Enter on a closed one
        QTest::newRow("a price, then the next item") << 1 << "tvVALORPROPOSTA" << true;
        QTest::newRow("a brand, then the next item") << 1 << "tvOBSPROPOSTA" << true;
        QTest::newRow("a price at the last item") << 4 << "tvVALORPROPOSTA" << true;
        QTest::newRow("no cell open") << 2 << "tvVALORPROPOSTA" << false;
    }
    void enterInTheSheetGoesDownItsColumn()
    {
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(bool, typing);
        Sheet s(fixture::Supplier());
        const QByteArray name = column.toLatin1();
        const bool price = column == QLatin1String("tvVALORPROPOSTA");
        s.click(row, name.constData());
        QLineEdit *ed = s.editor();
        QVERIFY(ed);
        if (typing) {
            ed->selectAll();
            QTest::keyClicks(ed, price ? QStringLiteral("21,5") : QStringLiteral("Nova"));
        } else {
            // Escape closes the editor that the click opened, which leaves the cell current but
            // not open, the state this row is about.
            QTest::keyClick(ed, Qt::Key_Escape);
            QVERIFY(!s.grid()->isEditing());
        }
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at, Qt::Key_Return);
        // Four is the last of the five rows. From row 1 Enter goes to 2, and from row 4 min(5, 4)
        // stays at 4.
        const int next = std::min(row + 1, 4);
        QCOMPARE(s.grid()->currentIndex().row(), next);
        QCOMPARE(s.grid()->currentIndex().column(), s.col(name.constData()));
        QVERIFY(s.grid()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == s.grid());
        if (typing) {
            const char *field = price ? "VALORPROPOSTA" : "OBSPROPOSTA";
            // The value is looked up in the file under the row that was left, not the row that is
            // now current.
            QCOMPARE(s.stored(row, field), price ? QVariant(21.5) : QVariant(QStringLiteral("Nova")));
        }
        QCOMPARE(s.boxes.count(), 0);
        // The arrow a supplier presses next stays in the sheet.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(s.w->DBRadioGroup1->value(), QStringLiteral("J"));
        // Down moves one row further with the same limit: starting at row 1 it ends at 3, and
        // starting at row 4 it remains at 4. The supplier type is checked as well, since an arrow
        // that escaped to its buttons would change it.
        QCOMPARE(s.grid()->currentIndex().row(), std::min(next + 1, 4));
    }

    // A typed number that passes as the chosen supplier type keeps that type against a stray
    // key: a change asks first. Without a number the type changes without a word.
    void changingTheSupplierTypeOfAValidNumberAsks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("type");
        QTest::newRow("a valid CNPJ, Não") << "11222333000181" << false << 1 << "J";
        QTest::newRow("a valid CNPJ, Sim") << "11222333000181" << true << 1 << "F";
        // No question is expected here, so the queued "Não" goes unused and the type changes to
        // "F" all the same.
        QTest::newRow("no number") << "" << false << 0 << "F";
    }
    void changingTheSupplierTypeOfAValidNumberAsks()
    {
        QFETCH(QString, number);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(QString, type);
        Sheet s(fixture::Supplier(QStringLiteral("J"), QString()));
        if (!number.isEmpty()) {
            // The number is typed and left with Tab, so it goes through the window's own check
            // before the type is touched.
            s.w->DBEdit1->setFocus();
            QTest::keyClicks(s.w->DBEdit1, number);
            QTest::keyClick(s.w->DBEdit1, Qt::Key_Tab);
        }
        // Clearing first makes the count below cover the type change alone, not anything shown
        // while the number was typed.
        s.boxes.clear();
        s.boxes.answers.enqueue(answer);
        // Button 1 is "J", the type in the file. Left from it chooses button 0, which stands for
        // "F".
        QRadioButton *chosen = s.w->DBRadioGroup1->button(1);
        chosen->setFocus();
        QTest::keyClick(chosen, Qt::Key_Left);
        QCOMPARE(s.boxes.count(), questions);
        if (questions) {
            QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
            QCOMPARE(s.boxes.last().text, QStringLiteral("O CNPJ 11.222.333/0001-81 já foi informado. Deseja mudar o Tipo "
                                                         "Fornecedor para \"Fisico\"? O número passará a ser conferido como CPF."));
        }
        QCOMPARE(s.w->DBRadioGroup1->value(), type);
    }

    // A zeroing whose write fails and whose files then cannot be read back says so, with
    // both causes, and nothing more is written: the sheet is not what the files hold.
    void aZeroingThatCannotBeUndoneStopsTheWrites()
    {
        Sheet s(fixture::Supplier());
        Proposal *p = s.w->proposal();
        // This writer breaks the file and then throws. Both halves are needed: the exception makes
        // the zeroing fail, and the cut-off XML makes the reading back fail too.
        p->writeFile = [](const RecordSet &, const QString &path) {
            QFile f(path);  // the write got half-way: what is left cannot be read back
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write("<DATAPACKET");
            throw EFileError(QStringLiteral("disco cheio"));
        };
        s.boxes.answers.enqueue(true);
        QTest::mouseClick(s.w->Apagar, Qt::LeftButton);
        // The first box is the question before the zeroing and the second is the failure.
        QCOMPARE(s.boxes.count(), 2);
        const QString text = s.boxes.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("A proposta não foi zerada: disco cheio")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Os arquivos da proposta também não puderam ser lidos de novo: ")));
        QVERIFY(text.endsWith(QStringLiteral("Os itens na tela não são o que está gravado nos arquivos, e nada mais será "
                                             "gravado até que o programa seja aberto novamente.")));
        QVERIFY(!text.contains(QStringLiteral("cancelar")));
        // Nothing more reaches the files, and the save says why.
        p->writeFile = [](const RecordSet &set, const QString &path) { set.SaveToFile(path); };
        const int writes = s.writes();
        s.boxes.clear();
        // The save runs under Application::runHandler, and its message is then read from the
        // scripted boxes; tests that want the exception itself call GravarClick bare.
        Application::runHandler([&] { s.w->GravarClick(); });
        QCOMPARE(s.writes(), writes);
        QVERIFY(s.boxes.texts().join(QLatin1Char('|')).contains(QStringLiteral("Nada foi gravado: os itens na tela não são o que está gravado")));
        QVERIFY(!s.boxes.texts().contains(QStringLiteral("Informações salvas com sucesso !")));
    }

    // Ctrl+Tab and Ctrl+Shift+Tab change tabs from wherever the focus is, the sheet included.
    void theTabsKeysWorkFromTheSheet()
    {
        Sheet s(fixture::Supplier(), true);
        s.click(1, "tvVALORPROPOSTA");
        // The cell's editor must be open, as this is the hard case: the editor has the focus and
        // sees Ctrl+Tab before the window does.
        QVERIFY(s.grid()->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(s.w->PageControl1->currentWidget(), s.w->tabTecnica);
        QVERIFY(s.w->tabTecnica->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(s.w->PageControl1->currentWidget(), s.w->TabGeral);
        // Coming back puts the focus on the grid, not on the cell's editor that was open before.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.grid()));
    }

    // In the window the options pane is reached by Tab and Shift+Tab while none is
    // ticked, and Space ticks the focused option.
    void theOptionsAreReachedByTheKeyboard_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab from the tabs") << false;
        QTest::newRow("Shift+Tab from the lot") << true;
    }
    void theOptionsAreReachedByTheKeyboard()
    {
        QFETCH(bool, backwards);
        fixture::Folder folder;
        folder.comercial(items(fixture::Supplier()));
        // The folder is filled by hand because neither option may be marked, while Sheet marks the
        // first one.
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1), fixture::Option(1, 1, 1, 1, 2)});
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        QVERIFY(poll::started(w) && poll::active(&w));
        w.PageControl1->setCurrentWidget(w.tabTecnica);
        // The walk starts at a neighbour on either side: the tab bar for Tab, the lot box for
        // Shift+Tab. Both directions have to end on the first option.
        QWidget *from = backwards ? static_cast<QWidget *>(w.ComboBox1) : w.PageControl1->tabBar();
        from->setFocus();
        QTest::keyClick(from, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        const QList<QRadioButton *> options = w.technical()->optionButtons();
        QCOMPARE(options.size(), 2);
        QCOMPARE(QApplication::focusWidget(), options.first());
        QTest::keyClick(options.first(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), options.last());
        QTest::keyClick(options.last(), Qt::Key_Space);
        QVERIFY(options.last()->isChecked());
        // A tick made with Space counts as a pending mark, just like one made with the mouse, so
        // it is not lost unnoticed on closing.
        QVERIFY(w.technical()->MarksPending());
    }

    void aPriceLeftInTheEditorIsNotLost_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("the save command") << false;
        QTest::newRow("closing the window") << true;
    }
    void aPriceLeftInTheEditorIsNotLost()
    {
        QFETCH(bool, closeWindow);
        Sheet s(fixture::Supplier());
        s.click(2, "tvVALORPROPOSTA");
        QLineEdit *ed = s.editor();
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClicks(ed, QStringLiteral("7,25"));  // typed, the cell not left
        // Neither way takes the focus out of the cell first, so the save and the closing each have
        // to collect the open editor's text themselves.
        if (closeWindow) {
            s.w->close();
        } else {
            QTest::mouseClick(s.w->Gravar, Qt::LeftButton);  // the button never takes the focus
            QCOMPARE(s.boxes.last().text, QStringLiteral("Informações salvas com sucesso !"));
        }
        Proposal reread(s.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->MoveTo(2);
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 7.25);
    }

    void destroyingTheWindowWithAnOpenEditorIsSafe()
    {
        Sheet s(fixture::Supplier(), true);
        s.click(2, "tvVALORPROPOSTA");
        QLineEdit *ed = s.editor();
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClicks(ed, QStringLiteral("7,25"));
        // reset() destroys the window without calling close(), so none of the closing questions or
        // checks runs while the editor is still open.
        s.w.reset();  // the event loop ending with the window still up
        Proposal reread(s.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        // What matters is that the destruction leaves a file that can be read, with all five
        // items. Whether the typed 7,25 got there is not checked.
        QCOMPARE(reread.QComercial->RecordCount(), 5);
    }

    void noKeyInsertsOrDeletes()
    {
        Sheet s(fixture::Supplier());
        s.grid()->setFocus();
        // From the last item Down is the key that could append a row, so the cursor is put there
        // before the keys are sent.
        s.com().Last();
        const int writes = s.writes();
        for (auto key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Down, Qt::Key_Down})
            QTest::keyClick(s.grid(), key);
        QTest::keyClick(s.grid(), Qt::Key_Delete, Qt::ControlModifier);
        // Lets anything the keys may have queued happen before the counts are compared.
        QCoreApplication::processEvents();
        QCOMPARE(s.com().RecordCount(), 5);
        QCOMPARE(s.com().State(), DataSetState::Browse);
        QCOMPARE(s.writes(), writes);
    }

    void zeroingAsksAndReturnsToTheItem()
    {
        Sheet s(fixture::Supplier());
        s.com().MoveTo(3);
        const int writes = s.writes();
        // The refusal is tried first, on the same window. It must leave prices and write count
        // alone, so the accepted run below starts from the same data.
        s.boxes.answers.enqueue(false);
        s.w->ApagarClick();
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
        QCOMPARE(s.boxes.last().text, QStringLiteral("Você deseja zerar todos os valores e marcas dos itens? (Desfazer com Ctrl+Z)"));
        QCOMPARE(s.writes(), writes);
        QCOMPARE(s.value(0, "VALORPROPOSTA"), 10.0);

        s.boxes.answers.enqueue(true);
        s.w->ApagarClick();
        QCOMPARE(s.writes(), writes + 1);  // every item changed, then the files written once
        for (int r = 0; r < 5; ++r) {
            QCOMPARE(s.value(r, "VALORPROPOSTA"), 0.0);
            // A zeroed price is the number 0, but a zeroed brand is no value at all, not an empty
            // string.
            QVERIFY(!s.com().ValueAt(r, s.com().FieldByName(QStringLiteral("OBSPROPOSTA"))->Index()).isValid());
        }
        // Zeroing visits every item, so the cursor has to be brought back to record 3, and the
        // grid's current row with it.
        QCOMPARE(s.com().RecNo(), 3);
        QCOMPARE(s.grid()->currentIndex().row(), 3);
        QCOMPARE(s.footer("tvVALORITEM"), QStringLiteral("0,00"));
    }

    void zeroingQuestions_data()
    {
        QTest::addColumn<bool>("tecnica");
        QTest::addColumn<QString>("question");
        QTest::newRow("both") << true
                              << "Você deseja realmente zerar a proposta comercial e a proposta técnica de todos os itens?";
        QTest::newRow("commercial") << false << "Você deseja zerar todos os valores e marcas dos itens? (Desfazer com Ctrl+Z)";
    }
    void zeroingQuestions()
    {
        QFETCH(bool, tecnica);
        QFETCH(QString, question);
        Sheet s(fixture::Supplier(), tecnica);
        s.boxes.answers.enqueue(true);
        s.w->ApagarClick();
        // The wording depends on which files are there. The offer to undo with Ctrl+Z appears only
        // when the commercial items alone are zeroed.
        QCOMPARE(s.boxes.texts().first(), question);
        if (tecnica) {
            RecordSet &t = *s.w->proposal()->QTecnica;
            // The filter is lifted so that the loop sees the options of every item and not just
            // those currently shown.
            t.SetFiltered(false);
            for (t.First(); !t.Eof(); t.Next())
                QCOMPARE(t.FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("N"));
            for (QRadioButton *b : s.w->technical()->optionButtons())
                QVERIFY(!b->isChecked());
        }
    }

    void zeroingWithOnlyATechnicalFile()
    {
        // No commercial file is written, so the window must cope with having nothing but technical
        // options, and the question names them alone.
        fixture::Folder folder;
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1, QStringLiteral("S")), fixture::Option(1, 1, 1, 1, 2)});
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        w.show();
        boxes.answers.enqueue(true);
        w.ApagarClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Você deseja realmente zerar a proposta técnica de todos os itens?")});
        // The zeroing writes what it zeroed, as it does for the items.
        QVERIFY(!w.technical()->MarksPending());
        // A bare record set reads the file directly, without a Proposal, so the marks are checked
        // as they lie on the disk.
        RecordSet disk(QStringLiteral("disk"), TecnicaFields());
        disk.LoadFromFile(folder.path(files::Tecnica));
        for (disk.First(); !disk.Eof(); disk.Next())
            QCOMPARE(disk.FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("N"));
    }

    void saveChecksMoveTheFocus()
    {
        // The number is a valid CPF, but "S" is neither of the two types offered. The save
        // therefore stops at the type, and the focus must go there.
        Sheet s(fixture::Supplier(QStringLiteral("S"), QStringLiteral("52998224725")));
        // The message is shown before EAbort is thrown, so it can be read from the boxes
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(EAbort, s.w->GravarClick());
        QCOMPARE(s.boxes.last().text, QStringLiteral("Informe o Tipo do Fornecedor !"));
        POLL_VERIFY(s.w->DBRadioGroup1->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == s.w->DBRadioGroup1);
    }

    void aFailedWriteNamesTheSave()
    {
        Sheet s(fixture::Supplier());
        s.com().First();
        // Read permission alone makes the write fail on the file itself while the folder stays
        // writable, and the backup can still be made there.
        QFile::setPermissions(s.folder.path(files::Comercial), QFile::ReadOwner);
        try {
            s.w->GravarClick();
            QFAIL("the save did not fail");
        } catch (const ETavoException &e) {
            // Matching up to the carriage return shows that this is the whole first line, with the
            // cause on the lines after it.
            QVERIFY(e.Message().startsWith(QStringLiteral("Erro ao salvar arquivo físico\r")));
        }
        QVERIFY(QFile::exists(s.folder.path(files::backupName(files::Comercial))));
        QVERIFY(!s.boxes.texts().contains(QStringLiteral("Informações salvas com sucesso !")));
    }

    // "Comercial.xml" deleted while the window is open: the save says it saved only because it
    // wrote the file again, with the typed price.
    void aFileDeletedWhileOpenIsSavedAgain()
    {
        Sheet s(fixture::Supplier());
        QVERIFY(QFile::remove(s.folder.path(files::Comercial)));
        s.com().First();
        s.com().Edit();
        s.com().FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(3.5);
        s.com().Post();
        // The file was already removed above, so this removal succeeds only if Post wrote it
        // again. Removing it once more leaves the save with no posted change to write and no file
        // on the disk.
        QVERIFY(QFile::remove(s.folder.path(files::Comercial)));
        QTest::mouseClick(s.w->Gravar, Qt::LeftButton);
        QCOMPARE(s.boxes.last().text, QStringLiteral("Informações salvas com sucesso !"));
        Proposal reread(s.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 3.5);
        // After the save nothing may be left marked as unwritten, or closing would ask about a
        // change that is already in the file.
        QVERIFY(!s.w->proposal()->HasUnwrittenChanges());
    }

    // The print command has keys of its own, so that the whole job needs no mouse.
    void printingByTheKeyboard()
    {
        Sheet s(fixture::Supplier());
        int previews = 0;
        // The hook runs in place of the preview's own loop, so the test does not block on a
        // dialog.
        ReportPreview::setExecHook([&](ReportPreview &) {
            ++previews;
            return 0;
        });
        s.click(1, "tvVALORPROPOSTA");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        // The hook is shared by the whole program and captures this test's variables by reference.
        // It has to be emptied before they go out of scope, or a later preview would use dead
        // ones.
        ReportPreview::setExecHook({});
        QCOMPARE(previews, 1);
        QCOMPARE(s.boxes.count(), 0);  // saved without the success message, as the button does
    }

    // The print command's preview offers the signature beside "Salvar PDF".
    void printingOffersTheSignature()
    {
        Sheet s(fixture::Supplier());
        QStringList commands;
        ReportPreview::setExecHook([&](ReportPreview &p) {
            // Actions without a name, such as separators, are left out, so the positions compared
            // below count named commands only.
            for (QAction *a : p.findChild<QToolBar *>(QStringLiteral("toolbar"))->actions())
                if (!a->objectName().isEmpty())
                    commands << a->objectName();
            return 0;
        });
        s.w->spbImprimirClick();
        ReportPreview::setExecHook({});
        // Only the first three are fixed: the signature has to come right after saving the PDF,
        // and what follows it is free.
        QCOMPARE(commands.mid(0, 3), QStringList({"actPrint", "actSavePdf", "actSignPdf"}));
    }

    void printingSavesPreviewsAndShowsEveryItemAgain()
    {
        Sheet s(fixture::Supplier());
        s.com().First();
        s.com().Edit();
        // A price of 0 makes the first item count as unpriced. With the check box ticked it must
        // drop out of the print, leaving 4 of the 5.
        s.com().FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(0);  // one unpriced item
        s.com().Post();
        s.w->ckImpItemComCotacao->setChecked(true);
        int previews = 0, itemsWhileOpen = 0;
        QStringList lines;
        ReportPreview::setExecHook([&](ReportPreview &p) {
            ++previews;
            // The layout is completed here, since the pages are read right below and a partial
            // document would hold too few lines.
            p.finishLayout();
            itemsWhileOpen = s.com().RecordCount();
            for (const auto &page : p.document().pages)
                for (const auto &item : page.items)
                    if (item.controlName == QLatin1String("QRDBText10"))
                        lines << item.text;
            return 0;
        });
        // Taken after the Post above, which writes on its own, so the one write expected is the
        // print command's save.
        const int writes = s.writes();
        s.w->spbImprimirClick();
        ReportPreview::setExecHook({});
        QCOMPARE(previews, 1);
        QCOMPARE(s.writes(), writes + 1);  // saved first, without the message
        QCOMPARE(s.boxes.count(), 0);
        // Counted while the preview is up, when the record set is narrowed to the priced items.
        // Further down the count must be back at 5.
        QCOMPARE(itemsWhileOpen, 4);
        QCOMPARE(lines.size(), 4);
        QVERIFY(!lines.contains(QStringLiteral("Item 1")));
        QCOMPARE(s.com().RecordCount(), 5);  // the sheet shows every item again
        QVERIFY(!s.com().Filtered());
    }

    // The supplier closes the preview while its pages are still being laid out: the sheet is
    // left as a print whose preview was closed at its end leaves it, and follows the cursor.
    void closingThePreviewMidLayoutLeavesTheSheetAsAWholePrint()
    {
        // Six hundred priced items make a report of more than ten pages, long enough to be stopped
        // at the third.
        Sheet s(fixture::Supplier(), false, 600);
        s.w->ckImpItemComCotacao->setChecked(true);
        int wholePages = 0;
        // The first print runs to its end and serves as the measure: its page count and the cursor
        // position it leaves are what the interrupted print is compared with.
        ReportPreview::setExecHook([&](ReportPreview &p) {
            p.finishLayout();
            wholePages = p.pageCount();
            return 0;
        });
        s.w->spbImprimirClick();
        const int recNo = s.com().RecNo();
        const bool eof = s.com().Eof();
        QVERIFY(wholePages > 10);

        bool midLayout = false;
        int shown = 0;
        ReportPreview::setExecHook([&](ReportPreview &p) {
            // One page per slice keeps the layout slow enough to be caught half-way; with larger
            // slices it could finish before the loop below looks.
            p.setLayoutSlice([](ReportLayout &l) { l.stepPages(1); });
            while (p.pageCount() < 3)
                QCoreApplication::processEvents();
            // Recorded before close(), while the answer still tells that the layout was really cut
            // short. The test would otherwise prove nothing.
            midLayout = !p.isLayoutFinished();
            shown = p.pageCount();
            p.close();
            return 0;
        });
        s.w->spbImprimirClick();
        ReportPreview::setExecHook({});
        QVERIFY(midLayout);
        QVERIFY(shown < wholePages);
        QCOMPARE(s.com().RecNo(), recNo);
        QCOMPARE(s.com().Eof(), eof);
        // Controls left disabled would freeze the sheet: the grid would no longer follow the
        // cursor, which the move to record 10 checks from the user's side.
        QVERIFY(!s.com().ControlsDisabled());
        QVERIFY(!s.com().Filtered());
        QCOMPARE(s.com().RecordCount(), 600);
        QCOMPARE(s.boxes.count(), 0);
        s.com().MoveTo(10);
        QCOMPARE(s.grid()->currentIndex().row(), 10);
        // And the next print is whole again.
        ReportPreview::setExecHook([&](ReportPreview &p) {
            // A third print over the same data must reach the full page count again, so the
            // interrupted one has left no half-finished state behind.
            p.finishLayout();
            shown = p.pageCount();
            return 0;
        });
        s.w->spbImprimirClick();
        ReportPreview::setExecHook({});
        QCOMPARE(shown, wholePages);
    }

    void aFailedCheckPrintsNothing()
    {
        // The right check digits for this number are 81, so the ending 82 fails the check that
        // comes before the save and the print.
        Sheet s(fixture::Supplier(QStringLiteral("J"), QStringLiteral("11222333000182")));
        int previews = 0;
        // The comma operator counts the call and still returns 0. The count has to stay at zero,
        // as the exception must come before the preview is opened.
        ReportPreview::setExecHook([&](ReportPreview &) { return ++previews, 0; });
        QVERIFY_THROWS_EXCEPTION(EAbort, s.w->spbImprimirClick());
        ReportPreview::setExecHook({});
        QCOMPARE(previews, 0);
        QCOMPARE(s.boxes.last().text, QStringLiteral("CNPJ inválido! Verifique antes de gravar"));
    }

    void aPreviewThatFailsLeavesNoFilter()
    {
        Sheet s(fixture::Supplier());
        s.w->ckImpItemComCotacao->setChecked(true);
        // The return type is spelled out because the body only throws: without it the lambda would
        // return void and not fit the hook.
        ReportPreview::setExecHook([](ReportPreview &) -> int { throw EFileError(QStringLiteral("sem impressora")); });
        QVERIFY_THROWS_EXCEPTION(EFileError, s.w->spbImprimirClick());
        ReportPreview::setExecHook({});
        // The filter for priced items is set before the preview runs, so it must also be lifted
        // when the preview ends with an exception. All five items have to be back.
        QVERIFY(!s.com().Filtered());
        QCOMPARE(s.com().RecordCount(), 5);
    }

    void anUnreadableCommercialFileIsNeverReportedSaved()
    {
        fixture::Folder folder;
        QFile bad(folder.path(files::Comercial));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A tag that is never closed cannot be parsed, so the window opens without commercial
        // items while the technical file beside it loads.
        bad.write("<DATAPACKET");
        bad.close();
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1), fixture::Option(1, 1, 1, 1, 2)});
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        QVERIFY_THROWS_EXCEPTION(Exception, w.GravarClick());
        QVERIFY(!boxes.texts().contains(QStringLiteral("Informações salvas com sucesso !")));
        // The broken file must be left byte for byte as it was; writing an empty proposal over it
        // would destroy what might still be recovered.
        QCOMPARE(fixture::ReadAll(folder.path(files::Comercial)), QByteArray("<DATAPACKET"));
    }

    void afterAFailedCancelTheSaveSaysWhatWasNotWritten()
    {
        Sheet s(fixture::Supplier());
        QFile bad(s.folder.path(files::Comercial));
        // The file is spoiled behind the open window's back, so cancelling, which reads the files
        // again, is what runs into it.
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("x");
        bad.close();
        QVERIFY_THROWS_EXCEPTION(ETavoException, s.w->CancelarClick());
        try {
            s.w->GravarClick();
            QFAIL("the save claimed success");
        } catch (const ETavoException &e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("Erro ao salvar arquivo físico\r")));
            // Besides the fixed first line the message has to name the file that was not written.
            QVERIFY(e.Message().contains(files::Comercial));
        }
        QVERIFY(!s.boxes.texts().contains(QStringLiteral("Informações salvas com sucesso !")));
    }

    void aNumberStillBeingTypedIsChecked()
    {
        Sheet s(fixture::Supplier(QStringLiteral("J"), QString()));  // open to typing
        s.w->DBEdit1->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.w->DBEdit1));
        QTest::keyClicks(s.w->DBEdit1, QStringLiteral("11222333000181"));
        QTest::keyClick(s.w->DBEdit1, Qt::Key_Tab);  // valid: posted and written
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.w->DBEdit2));
        // At this point the file holds the valid number, so the comparison at the end shows that
        // the refused one never replaced it.
        const QByteArray before = fixture::ReadAll(s.folder.path(files::Comercial));
        s.w->DBEdit1->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.w->DBEdit1));
        QTest::keyClick(s.w->DBEdit1, Qt::Key_End);
        QTest::keyClick(s.w->DBEdit1, Qt::Key_Backspace);
        // Backspace and "2" turn the ending 81 into 82. The box is not left, so the save has to
        // check the text in it and not the number posted earlier.
        QTest::keyClicks(s.w->DBEdit1, QStringLiteral("2"));  // wrong check digit, not yet left
        QVERIFY_THROWS_EXCEPTION(EAbort, s.w->GravarClick());
        QCOMPARE(s.boxes.last().text, QStringLiteral("CNPJ inválido! Verifique antes de gravar"));
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Comercial)), before);
    }

    void closingWithUnwrittenMarksAsks()
    {
        Sheet s(fixture::Supplier(), true);
        QList<QRadioButton *> buttons = s.w->technical()->optionButtons();
        QCOMPARE(buttons.size(), 2);
        s.w->PageControl1->setCurrentWidget(s.w->tabTecnica);
        POLL_VERIFY(buttons[1]->isVisible());
        // The click is aimed near the left edge, where the round mark is, as a point further along
        // might miss the part that reacts.
        QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(6, buttons[1]->height() / 2));
        QVERIFY(buttons[1]->isChecked());
        QVERIFY(s.w->technical()->MarksPending());
        // The accepted question writes the marks, as the file read back below shows.
        s.boxes.answers.enqueue(true);
        s.w->close();
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
        Proposal reread(s.folder.dir.path());
        reread.LoadFile(*reread.QTecnica, files::Tecnica);
        // The second option is the last record. It was stored unmarked, so an "S" there can come
        // only from the click and the write on closing.
        reread.QTecnica->Last();
        QCOMPARE(reread.QTecnica->FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("S"));
        // Without pending marks closing is silent.
        Sheet quiet(fixture::Supplier(), true);
        quiet.w->close();
        QCOMPARE(quiet.boxes.count(), 0);
    }

    // What the file holds is what the cell shows, also where cp1252 has no such character.
    void aTypedBrandReachesTheFileAsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed outside cp1252") << QStringLiteral(u"≤ 5 mm, Ω, ✓ → \u2212") << false << QStringLiteral(u"≤ 5 mm, Ω, ✓ → \u2212");
        // This one is pasted because the typing helper sends one UTF-16 unit per key, which would
        // split the pair that makes up the character.
        QTest::newRow("pasted beyond the BMP") << QStringLiteral(u"Marca 😀") << true << QStringLiteral(u"Marca 😀");
        QTest::newRow("cp1252 and markup") << QStringLiteral(u"Ação & <Cia> \"já\" 'ok' \\") << false
                                           << QStringLiteral(u"Ação & <Cia> \"já\" 'ok' \\");
        // What no XML file can hold is dropped as it is pasted.
        QTest::newRow("pasted control characters") << QStringLiteral(u"a\u0001b\u001Fc\u0000") << true << QStringLiteral("abc");
    }
    void aTypedBrandReachesTheFileAsShown()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, stored);
        Sheet s(fixture::Supplier());
        const int writes = s.writes();
        s.type(2, "tvOBSPROPOSTA", typed, paste);
        POLL_COMPARE(s.writes(), writes + 1);
        const int field = s.com().FieldByName(QStringLiteral("OBSPROPOSTA"))->Index();
        // The same text is asked for at three places: the record set's display text, the grid's
        // cell and the file read back. A character lost on the way shows up at the place where it
        // went missing.
        QCOMPARE(s.com().DisplayTextAt(2, field), stored);
        QCOMPARE(s.grid()->gridModel()->index(2, s.col("tvOBSPROPOSTA")).data().toString(), stored);
        QCOMPARE(s.stored(2, "OBSPROPOSTA").toString(), stored);
    }

    // A full disk at a typed price: the supplier reads why and what to do, the price stays,
    // closing asks, and the save command writes it once there is room.
    void aFullDiskAtATypedPriceAsksBeforeClosing()
    {
        Sheet s(fixture::Supplier());
        const QByteArray before = fixture::ReadAll(s.folder.path(files::Comercial));
        // One write alone is made to fail, so the later save finds the disk working again without
        // any further set-up.
        testing::FailNextWrite(fixture::DiskFullError());
        s.type(1, "tvVALORPROPOSTA", QStringLiteral("77,5"));
        POLL_VERIFY(s.boxes.count() > 0);
        QCOMPARE(s.boxes.last().kind, ScriptedMessageBoxes::Kind::Error);
        QCOMPARE(s.boxes.last().text, QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': não há espaço livre no disco. "
                                                     "Libere espaço e grave novamente (Gravar, Ctrl + G). Os valores digitados "
                                                     "continuam no programa."));
        QCOMPARE(s.value(1, "VALORPROPOSTA"), 77.5);
        // The old file must survive a failed write whole, and the half-written file beside it must
        // be gone.
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Comercial)), before);
        QVERIFY(!QFile::exists(s.folder.path(WriteAsideName(files::Comercial))));
        QVERIFY(s.w->proposal()->HasUnwrittenChanges());
        // "Não" keeps the window and the price.
        s.boxes.clear();
        s.boxes.answers.enqueue(false);
        // close() returns false when the window refuses, which is how "Não" shows itself to the
        // caller.
        QVERIFY(!s.w->close());
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
        QVERIFY(s.boxes.last().text.startsWith(QStringLiteral("As últimas alterações não puderam ser gravadas")));
        QVERIFY(s.w->isVisible());
        // The save command writes it, and then closing says nothing.
        s.w->GravarClick();
        QCOMPARE(s.stored(1, "VALORPROPOSTA").toDouble(), 77.5);
        // Once the save has gone through, the proposal no longer counts as unwritten, and that is
        // why the second close asks nothing.
        QVERIFY(!s.w->proposal()->HasUnwrittenChanges());
        s.boxes.clear();
        QVERIFY(s.w->close());
        QCOMPARE(s.boxes.count(), 0);
    }

    // Closing after the start-up's write failed, with nothing typed since, says that the files
    // could not be written when the program opened, and why; a price typed after it (whose
    // write fails too) is the last change, and closing asks about it.
    void closingAfterAFailedStartUpWrite_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("a price typed") << true;
    }
    void closingAfterAFailedStartUpWrite()
    {
        QFETCH(bool, typed);
        fixture::Folder folder;
        folder.comercial(items(fixture::Supplier()));
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        // The failing writer is set between building the window and showing it, so that it is in
        // place for the start-up's write.
        w.proposal()->writeFile = [](const RecordSet &, const QString &) { throw EFileError(QStringLiteral("disco cheio")); };
        w.show();
        QApplication::setActiveWindow(&w);
        POLL_VERIFY(boxes.count() > 0);
        QVERIFY(w.proposal()->HasUnwrittenChanges());
        if (typed) {
            // The Post writes at once and this writer throws, so the change runs under
            // Application::runHandler to keep the exception from ending the test.
            Application::runHandler([&] {
                RecordSet &c = *w.proposal()->QComercial;
                c.MoveTo(1);
                c.Edit();
                c.FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(5);
                c.Post();
            });
        }
        // The start-up's own message is cleared away, so the single box counted below is the one
        // shown on closing.
        boxes.clear();
        boxes.answers.enqueue(true);
        QVERIFY(w.close());
        QCOMPARE(boxes.count(), 1);
        if (typed) {
            QVERIFY(boxes.last().text.startsWith(QStringLiteral("As últimas alterações não puderam ser gravadas")));
        } else {
            // With nothing typed there is nothing to decide, so it is a notice and not a question,
            // and it gives the start-up's cause.
            QCOMPARE(boxes.last().caption, QStringLiteral("Aviso"));
            QCOMPARE(boxes.last().text, QStringLiteral("Os arquivos da proposta não puderam ser gravados quando o programa foi "
                                                       "aberto: disco cheio\n\nNada foi digitado desde então, e nada se perde "
                                                       "ao fechar."));
        }
    }

    void closingAfterAFailedWriteMayLoseTheChangesWhenTheSupplierSaysSo()
    {
        Sheet s(fixture::Supplier());
        testing::FailNextWrite(fixture::DiskFullError());
        s.type(1, "tvVALORPROPOSTA", QStringLiteral("5"));
        POLL_VERIFY(s.w->proposal()->HasUnwrittenChanges());
        s.boxes.clear();
        // "Sim" here means closing without the price: the window goes although the change was
        // never written.
        s.boxes.answers.enqueue(true);
        QVERIFY(s.w->close());
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
    }

    // Each cause in the supplier's words, naming the file; the backup stays as after any failure.
    void aFailedWriteSaysWhatToDo_data()
    {
        // The other causes are codes of the running system, a Windows error number or an errno
        // value, hence the two sets of rows. Zero is free to mean something else, as it is no
        // error in either.
        QTest::addColumn<int>("cause");  // 0 read-only file, else the system's error at the write
        QTest::addColumn<QString>("text");
        QTest::newRow("read-only file") << 0 << QStringLiteral("o arquivo é somente leitura. Desmarque \"Somente leitura\"");
#ifdef Q_OS_WIN
        QTest::newRow("folder refused") << int(ERROR_ACCESS_DENIED) << QStringLiteral("não é possível gravar na pasta");
        QTest::newRow("read-only disk") << int(ERROR_WRITE_PROTECT) << QStringLiteral("a unidade da pasta");
#else
        QTest::newRow("folder refused") << int(EACCES) << QStringLiteral("não é possível gravar na pasta");
        QTest::newRow("read-only disk") << int(EROFS) << QStringLiteral("a unidade da pasta");
#endif
    }
    void aFailedWriteSaysWhatToDo()
    {
        QFETCH(int, cause);
        QFETCH(QString, text);
        Sheet s(fixture::Supplier());
        if (cause == 0)
            QFile::setPermissions(s.folder.path(files::Comercial), QFile::ReadOwner);
        else
            testing::FailNextWrite(cause);
        s.type(1, "tvVALORPROPOSTA", QStringLiteral("3"));
        POLL_VERIFY(s.boxes.count() > 0);
        // The fixed opening and the cause are compared together as a prefix, so the advice that
        // follows may vary.
        QVERIFY2(s.boxes.last().text.startsWith(QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': ") + text),
                 qPrintable(s.boxes.last().text));
        QVERIFY(QFile::exists(s.folder.path(files::backupName(files::Comercial))));
    }

    // A save killed half-way leaves its write-aside file; the next opening removes it and
    // nothing else of the folder.
    void openingRemovesOnlyOurLeftovers()
    {
        fixture::Folder folder;
        folder.comercial(items(fixture::Supplier()));
        // The names come from WriteAsideName, the same function the failed write test uses. All
        // three are removed, although only the commercial file itself exists in this folder.
        const QStringList ours = {WriteAsideName(files::Comercial), WriteAsideName(files::Tecnica), WriteAsideName(files::Cotacao)};
        // Near misses, each wrong in one way: another ending, a file that is not the proposal's,
        // the ".xml" missing, and something after the ending. A looser match on the name would
        // delete one of them.
        const QStringList others = {QStringLiteral("Comercial.xml.ab12CD"), QStringLiteral("outro.xml.quiravel-tmp"),
                                    QStringLiteral("Comercial.quiravel-tmp"), QStringLiteral("Tecnica.xml.quiravel-tmp.txt")};
        for (const QString &name : ours + others) {
            QFile f(folder.path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\"?><DATAPACKET");
        }
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        // The window is not shown before this check, so building it is enough to remove the
        // leftovers.
        for (const QString &name : ours)
            QVERIFY2(!QFile::exists(folder.path(name)), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFile::exists(folder.path(name)), qPrintable(name));
        QCOMPARE(boxes.count(), 0);
    }

#ifdef Q_OS_WIN
    // Another program holds the file open without sharing: nothing is lost, the supplier is
    // told what to do, and the save command writes once the file is free.
    void aFileHeldByAnotherProgram()
    {
        Sheet s(fixture::Supplier());
        const std::wstring path = QDir::toNativeSeparators(s.folder.path(files::Comercial)).toStdWString();
        // A share mode of 0 lets no other handle open the file while this one exists, not even for
        // reading.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        s.type(1, "tvVALORPROPOSTA", QStringLiteral("9"));
        POLL_VERIFY(s.boxes.count() > 0);
        QCOMPARE(s.boxes.last().text, QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': o arquivo está aberto em "
                                                     "outro programa. Feche esse programa e grave novamente (Gravar, Ctrl + G). Os "
                                                     "valores digitados continuam no programa."));
        QCOMPARE(s.value(1, "VALORPROPOSTA"), 9.0);
        // The handle must be closed before the save, which would otherwise meet the same refusal
        // as the typed price did.
        CloseHandle(held);
        s.w->GravarClick();
        QCOMPARE(s.stored(1, "VALORPROPOSTA").toDouble(), 9.0);
    }

    void aFileHeldByAnotherProgramAtStartUp()
    {
        fixture::Folder folder;
        folder.comercial(items(fixture::Supplier()));
        const std::wstring path = QDir::toNativeSeparators(folder.path(files::Comercial)).toStdWString();
        // Held before the window is built, so its first reading of the file is already refused.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        w.show();
        POLL_VERIFY(boxes.count() > 0);
        // Closed before the text is checked: a failing check returns from the test at once and
        // would leave the file held.
        CloseHandle(held);
        QVERIFY2(boxes.texts().join(QLatin1Char('\n')).contains(QStringLiteral(
                     "O arquivo \"Comercial.xml\" está aberto em outro programa. Feche esse programa e abra o Quiravel novamente.")),
                 qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    }
#endif
};

// The class with Q_OBJECT lives in this source file, so its generated .moc is included after it;
// without that the slots could not be found and run.
QUIRAVEL_WIDGET_TEST_MAIN(TestItemSheet)

#include "tst_itemsheet.moc"
