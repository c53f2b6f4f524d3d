// The check of the whole proposal: every problem on its own line with lot and order,
// counts per kind, a line chosen puts the sheet on that item's cell, nothing written;
// offered after a save check fails.
#include "LargeLotWindow.h"
#include "WidgetTestMain.h"

#include "commercial/ProposalCheckDialog.h"
#include "platform/DBEdit.h"
#include "platform/FlatButton.h"
#include "Poll.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace tavo;
using largelot::Window;

namespace {

// Runs the check of the whole proposal and compares the lines and counts its dialog would show
// with those expected from known items. A hook takes the place of the dialog's own execution: it
// copies what the dialog holds into a Seen and, where a test passes an action, shows the dialog
// and lets the action choose a line or close it. The tests then look at where the sheet and the
// focus ended up and whether anything was written. The hook has to be set before the command is
// triggered, and the Seen must live until the command returns.
struct Seen {
    QStringList lines;
    QString summary;
    int dialogs = 0;
    QFont font;
};

// Looks at the dialog, then does what `act` does to it (nothing: closes it).
void hook(Seen &seen, std::function<void(ProposalCheckDialog &)> act = {})
{
    // The hook outlives this call, so `act` is copied into it, while `seen` is held by reference
    // and belongs to the test.
    ProposalCheckDialog::setExecHook([&seen, act](ProposalCheckDialog &d) {
        ++seen.dialogs;
        seen.summary = d.summaryLabel()->text();
        seen.font = d.font();
        // The lines are those of the latest dialog, whereas `dialogs` goes on counting over all of
        // them.
        seen.lines.clear();
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = d.list()->topLevelItem(i);
            seen.lines << QStringLiteral("%1|%2|%3").arg(it->text(0), it->text(1), it->text(2));
        }
        if (act) {
            // The actions need a dialog on screen: they click at item positions, send keys and
            // check that it has closed.
            d.show();
            act(d);
        }
        // Hands the command the result that the action left in the dialog, so a chosen line is
        // followed up as after a real run.
        return d.result();
    });
}

} // namespace

class TestProposalCheck : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, failed ones too, so no hook is
    // left pointing to a Seen that is gone.
    void cleanup() { ProposalCheckDialog::setExecHook({}); }

    void listsEveryProblemWithItsLotAndOrder()
    {
        Window s(largelot::problemItems());
        Seen seen;
        hook(seen);
        // Starts on row 2 instead of row 0, so that a check that went through the records and came
        // back to the first would be noticed.
        s.grid()->setCurrentIndex(s.grid()->gridModel()->index(2, s.col("tvOBSPROPOSTA")));
        const int writes = s.writes();
        s.trigger("CheckProposal1");
        QCOMPARE(seen.dialogs, 1);
        // The item of lot 2, order 2 has a price of 0 and gives two lines: zero counts as no price
        // in a lot with priced items, and is also reported as zero.
        QCOMPARE(seen.lines, (QStringList{
                                 "1|2|Sem Valor Unitário, num lote com outros itens com valor",
                                 "1|3|Valor Unitário 30,0000 acima do Valor Máximo 20,0000",
                                 "2|1|Sem Marca/Especificação",
                                 "2|2|Sem Valor Unitário, num lote com outros itens com valor",
                                 "2|2|Valor Unitário igual a zero",
                             }));
        // The counts add up to the number of lines: 2 + 1 + 1 + 1 = 5.
        QCOMPARE(seen.summary, QStringLiteral("5 problemas: 2 sem valor em lote incompleto, 1 sem Marca/Especificação, "
                                              "1 acima do Valor Máximo, 1 com Valor Unitário zero."));
        QCOMPARE(seen.font, s.w->font());   // the window's, as its other dialogs
        // Read only: nothing written, nothing moved, nothing left in edit.
        QCOMPARE(s.writes(), writes);
        QCOMPARE(s.com().RecNo(), 2);
        QCOMPARE(s.com().State(), DataSetState::Browse);
        QCOMPARE(s.boxes.count(), 0);
    }

    void rulesOffListOnlyWhatTheyAllow()
    {
        // Brands not required and lots not counted: only the price problems remain.
        QList<QVariantMap> rows = largelot::problemItems();
        // The rules are read from the first record. Turning both off takes away three of the five
        // lines; the item priced 0 keeps only its line about zero.
        rows[0].insert(QStringLiteral("VALIDAMARCAESP"), false);
        rows[0].insert(QStringLiteral("FORMAAPURACAO"), QStringLiteral("I"));
        Window s(rows);
        Seen seen;
        hook(seen);
        s.trigger("CheckProposal1");
        QCOMPARE(seen.lines, (QStringList{"1|3|Valor Unitário 30,0000 acima do Valor Máximo 20,0000",
                                          "2|2|Valor Unitário igual a zero"}));
        QCOMPARE(seen.summary, QStringLiteral("2 problemas: 1 acima do Valor Máximo, 1 com Valor Unitário zero."));
    }

    void choosingALinePutsTheSheetOnThatCell_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::newRow("double-click, unpriced") << 0 << "double-click" << 1 << "tvVALORPROPOSTA";
        QTest::newRow("Enter, no brand") << 2 << "enter" << 3 << "tvOBSPROPOSTA";
        QTest::newRow("button, above the maximum") << 1 << "button" << 2 << "tvVALORPROPOSTA";
    }
    void choosingALinePutsTheSheetOnThatCell()
    {
        QFETCH(int, line);
        QFETCH(QString, how);
        QFETCH(int, row);
        QFETCH(QString, column);
        Window s(largelot::problemItems());
        Seen seen;
        hook(seen, [&](ProposalCheckDialog &d) {
            QTreeWidgetItem *it = d.list()->topLevelItem(line);
            // Enter and the button act on the current line, so it is set before any of the three
            // ways is tried.
            d.list()->setCurrentItem(it);
            // The rectangle is in viewport coordinates, which is why the clicks go to the viewport
            // and not to the list.
            const QPoint at = d.list()->visualItemRect(it).center();
            if (how == QLatin1String("double-click")) {
                // A real double-click starts with a single click, so one is sent ahead of it.
                QTest::mouseClick(d.list()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(d.list()->viewport(), Qt::LeftButton, {}, at);
            } else if (how == QLatin1String("enter")) {
                QTest::keyClick(d.list(), Qt::Key_Return);
            } else {
                d.findChild<QPushButton *>(QStringLiteral("btnIr"))->click();
            }
            // Choosing must close the dialog by itself. A failure here leaves only this lambda;
            // the test is marked as failed but runs on.
            QVERIFY(!d.isVisible());
        });
        const int writes = s.writes();
        s.trigger("CheckProposal1");
        QCOMPARE(s.grid()->currentIndex().row(), row);
        QCOMPARE(s.grid()->currentIndex().column(), s.col(column.toLatin1().constData()));
        QCOMPARE(s.com().RecNo(), row);
        // The focus may return to the grid only after the dialog has gone, hence the polling.
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.grid()));
        QCOMPARE(s.writes(), writes);
    }

    void closingMovesNothing()
    {
        Window s(largelot::problemItems());
        Seen seen;
        // Goes through the same hook as a choice, but the sheet has to stay on row 0, where it
        // opened.
        hook(seen, [](ProposalCheckDialog &d) { d.findChild<QPushButton *>(QStringLiteral("btnFechar"))->click(); });
        s.trigger("CheckProposal1");
        QCOMPARE(s.com().RecNo(), 0);
    }

    void headerProblems_data()
    {
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<QStringList>("lines");
        // The check digits worked out from 112223330001 are 81, so 82 fails.
        QTest::newRow("invalid CNPJ") << QVariantMap{{"CNPJ_CPF", "11222333000182"}} << QStringList{"-|-|CNPJ inválido"};
        // Type F has the number checked as a CPF: 123456789 calls for the digits 09, not 01. The
        // lines show "-" for lot and order because the problem belongs to no item.
        QTest::newRow("invalid CPF") << QVariantMap{{"TIPOPESSOA", "F"}, {"CNPJ_CPF", "12345678901"}}
                                     << QStringList{"-|-|CPF inválido"};
        // An invalid QVariant stands for a field that is absent, and a name of one blank counts as
        // not given.
        QTest::newRow("no number, no name")
            << QVariantMap{{"CNPJ_CPF", QVariant()}, {"NOME_FORNECEDOR", " "}}
            << QStringList{"-|-|CNPJ ou CPF não informado", "-|-|Nome ou Razão Social não informado"};
        // With an unknown type only the type is reported; the number gets no line of its own.
        QTest::newRow("a type the save does not know") << QVariantMap{{"TIPOPESSOA", "S"}}
                                                       << QStringList{"-|-|Tipo do Fornecedor não informado"};
    }
    void headerProblems()
    {
        QFETCH(QVariantMap, header);
        QFETCH(QStringList, lines);
        QList<QVariantMap> rows = largelot::cleanItems();
        // A missing field is made by removing its key from the first record, which is not the same
        // as storing an empty value.
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            if (it.value().isValid())
                rows[0].insert(it.key(), it.value());
            else
                rows[0].remove(it.key());
        Window s(rows);
        Seen seen;
        hook(seen);
        s.trigger("CheckProposal1");
        QCOMPARE(seen.lines, lines);
    }

    void aHeaderProblemSendsTheFocusToItsField()
    {
        QList<QVariantMap> rows = largelot::cleanItems();
        rows[0].remove(QStringLiteral("NOME_FORNECEDOR"));
        Window s(rows);
        Seen seen;
        // No line is chosen beforehand, so this also relies on the list opening with its only line
        // current.
        hook(seen, [](ProposalCheckDialog &d) { QTest::keyClick(d.list(), Qt::Key_Return); });
        s.trigger("CheckProposal1");
        QCOMPARE(seen.lines, QStringList{"-|-|Nome ou Razão Social não informado"});
        QCOMPARE(seen.summary, QStringLiteral("1 problema: 1 na identificação do fornecedor."));
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s.w->DBEdit3));
    }

    void nothingToReportSaysSo()
    {
        Window s(largelot::cleanItems());
        Seen seen;
        hook(seen);
        // Uses the F9 key where the other tests trigger the action by name, so the shortcut is
        // covered as well.
        s.press(QKeySequence(Qt::Key_F9));
        // With no problems the dialog is not opened at all; a message box takes its place.
        QCOMPARE(seen.dialogs, 0);
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.boxes.last().kind, ScriptedMessageBoxes::Kind::Information);
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Verificação da proposta"));
        QCOMPARE(s.boxes.last().text, QStringLiteral("Nenhum problema encontrado na proposta."));
    }

    void offeredWhenASaveCheckFails_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("print");
        QTest::newRow("save, Sim shows the list") << true << false;
        QTest::newRow("save, Não ends the save") << false << false;
        QTest::newRow("print, Sim shows the list") << true << true;
    }
    void offeredWhenASaveCheckFails()
    {
        QFETCH(bool, answer);
        QFETCH(bool, print);
        Window s(largelot::problemItems());
        Seen seen;
        hook(seen);
        // One answer is enough for two boxes: the first only informs, the second asks.
        s.boxes.answers.enqueue(answer);
        (print ? s.w->spbImprimir : s.w->Gravar)->click();
        // The check's own message first, as before; then the offer.
        QCOMPARE(s.boxes.texts(), (QStringList{"Itens Sem Marca/Especificação. !", ProposalCheckCommand::OfferQuestion()}));
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Confirmação"));
        // Não must leave the list closed; Sim opens it once, whether saving or printing led there.
        QCOMPARE(seen.dialogs, answer ? 1 : 0);
    }

    void notOfferedForAHeaderCheck()
    {
        QList<QVariantMap> rows = largelot::problemItems();
        // Three blanks count as no name. The items keep their problems, so the missing offer comes
        // from the kind of check that failed and not from a lack of things to list.
        rows[0].insert(QStringLiteral("NOME_FORNECEDOR"), QStringLiteral("   "));
        Window s(rows);
        Seen seen;
        hook(seen);
        s.w->Gravar->click();
        QCOMPARE(s.boxes.texts(), QStringList{"Informe o Nome ou Razão Social !"});
        QCOMPARE(seen.dialogs, 0);
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestProposalCheck)
#include "tst_proposalcheck.moc"
