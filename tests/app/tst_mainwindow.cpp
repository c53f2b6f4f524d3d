// The main window as the supplier meets it: what start-up shows for each set of
// files, the banner, quotation mode, unreadable files, keys and closing.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBGrid.h"
#include "platform/DBGridColumn.h"
#include "platform/DBRadioGroup.h"
#include "platform/DBDateEdit.h"
#include "platform/FlatButton.h"
#include "platform/ScriptedMessageBoxes.h"
#include "search/UPesquisa.h"
#include "Poll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;
using fixture::Option;

namespace {

// Five items in two lots: two in lot 1, three in lot 2. The map `first` is merged into row 0 after
// the rows are built, so its values replace equal keys there and rows 1 to 4 stay without them.
QList<QVariantMap> items(const QVariantMap &first = {})
{
    QList<QVariantMap> rows = {Item(1, 1, QStringLiteral("Caneta azul")), Item(1, 2, QStringLiteral("Lápis preto")),
                               Item(2, 1, QStringLiteral("Caderno")), Item(2, 2, QStringLiteral("Borracha")),
                               Item(2, 3, QStringLiteral("Régua"))};
    rows[0].insert(first);
    return rows;
}

// Two options that share their first four numbers and differ in the fifth. Only the first carries
// the heading and supplier fields, with names other than the commercial fixture's, so a banner
// test can tell which file it was built from.
QList<QVariantMap> options()
{
    return {Option(1, 1, 1, 1, 1, QStringLiteral("N"),
                   {{"NOMEENTIDADE", "Câmara Municipal"}, {"DESCTIPOLICITACAO", "Técnica e Preço"},
                    {"NUMEROLICITACAO", "12"}, {"EXERCICIO", 2026}, {"TIPOPESSOA", "J"},
                    {"CNPJ_CPF", "11222333000181"}, {"NOME_FORNECEDOR", "Fornecedor Técnico"}, {"NOME_CONTATO", "Rui"}}),
            Option(1, 1, 1, 1, 2)};
}

// Used in two steps: a test first puts its files into `folder`, then calls open(), which builds
// the window on that path. Members are destroyed in reverse order, so the window goes first, while
// the scripted boxes and the folder still exist.
struct Window {
    fixture::Folder folder;
    std::unique_ptr<ScriptedMessageBoxes> boxes = std::make_unique<ScriptedMessageBoxes>();
    std::unique_ptr<TFrm_Principal> w;
    // With `show` false the window is only constructed, for tests that look at the state before it
    // is shown. A failing QVERIFY in here returns from open() alone; the calling test carries on,
    // already marked as failed.
    void open(bool show = true)
    {
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        if (show) {
            QVERIFY(poll::started(*w));
        }
    }
    // Both accessors go through `w`, which is null until open() has run.
    RecordSet &com() { return *w->proposal()->QComercial; }
    RecordSet &cab() { return *w->proposal()->QCabecalho; }
};

// Null while no widget of the application has the keyboard focus, so a caller that sends keys
// needs a fallback or must have waited for the focus.
QWidget *focused() { return QApplication::focusWidget(); }

} // namespace

// Every test function makes its own Window, so files, write counts and message box counts start
// afresh and can be compared with absolute numbers.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void layoutAsDesigned()
    {
        Window t;
        t.folder.comercial(items());
        t.open();
        TFrm_Principal &w = *t.w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Quiravel"));
        QCOMPARE(w.size(), QSize(904, 591));
        QCOMPARE(w.Panel1->height(), 177);
        QCOMPARE(w.Panel2->height(), 37);
        // The page control gets what the two panels leave: 591 - 177 - 37 = 377 pixels. After the
        // resize below it is 700 - 177 - 37 = 486, with both panels unchanged.
        QCOMPARE(w.PageControl1->height(), 591 - 177 - 37);
        QCOMPARE(w.DBEdit1->geometry(), QRect(240, 64, 171, 21));
        QCOMPARE(w.Fechar->geometry(), QRect(835, 6, 39, 24));
        QCOMPARE(w.Gravar->toolTip(), QStringLiteral("Gravar (Ctrl + G)"));
        // Without a focus policy a click on the button leaves the focus in the field being edited,
        // and Tab passes the button by.
        QCOMPARE(w.Gravar->focusPolicy(), Qt::NoFocus);
        // Enlarging gives all extra room to the page control.
        w.resize(1100, 700);
        // Layout work can wait in the event queue after a resize; the sizes are read once it has
        // been handled.
        QCoreApplication::processEvents();
        QCOMPARE(w.Panel1->height(), 177);
        QCOMPARE(w.Panel2->height(), 37);
        QCOMPARE(w.PageControl1->height(), 700 - 177 - 37);
        QCOMPARE(w.PageControl1->width(), 1100);
    }

    void visibilityByFiles_data()
    {
        QTest::addColumn<bool>("comercial");
        QTest::addColumn<bool>("tecnica");
        QTest::addColumn<bool>("geral");
        QTest::addColumn<bool>("tecnicaShown");
        QTest::addColumn<bool>("imprimir");
        QTest::newRow("commercial only") << true << false << true << false << true;
        // The print button serves both envelopes.
        QTest::newRow("technical only") << false << true << false << true << true;
        QTest::newRow("both") << true << true << true << true << true;
        QTest::newRow("none") << false << false << false << false << true;
    }
    // Runs once per data row, each time with a new folder. In the row "none" neither file is
    // written, both tabs are hidden and one message box is expected; in the other three rows none
    // may appear.
    void visibilityByFiles()
    {
        QFETCH(bool, comercial);
        QFETCH(bool, tecnica);
        QFETCH(bool, geral);
        QFETCH(bool, tecnicaShown);
        QFETCH(bool, imprimir);
        Window t;
        if (comercial)
            t.folder.comercial(items(fixture::Supplier()));
        if (tecnica)
            t.folder.tecnica(options());
        t.open();
        QCOMPARE(t.w->TabVisible(t.w->TabGeral), geral);
        QCOMPARE(t.w->TabVisible(t.w->tabTecnica), tecnicaShown);
        QCOMPARE(t.w->spbImprimir->isVisible(), imprimir);
        // A folder with no proposal file says so.
        QCOMPARE(t.boxes->count(), comercial || tecnica ? 0 : 1);
        // The two options, alike in their first four numbers, give a single entry in the combo
        // box.
        if (tecnica)
            QCOMPARE(t.w->ComboBox1->count(), 1);
    }

    void bannerFromTheCommercialFile()
    {
        Window t;
        QVariantMap noContact = fixture::Supplier();
        // The contact is taken out to show that its label stays in the banner with nothing after
        // it.
        noContact.remove(QStringLiteral("NOME_CONTATO"));
        t.folder.comercial(items(noContact));
        t.open();
        // Banner lines are separated by a carriage return (13), not by a line feed.
        const QChar cr(13);
        QCOMPARE(t.w->Banner(), QStringLiteral("Prefeitura Municipal de Exemplo") + cr + QStringLiteral("Pregão Presencial   12 / 2026")
                                    + cr + cr + QStringLiteral("11.222.333/0001-81  -  Papelaria Exemplo Ltda") + cr
                                    + QStringLiteral("Contato: "));
        // split() keeps empty parts, so the blank line between the heading and the supplier
        // counts: two heading lines, the blank one, the supplier and the contact make five.
        QCOMPARE(t.w->Banner().split(cr).size(), 5);
        QCOMPARE(t.w->FCNPJ_CPF, QStringLiteral("11.222.333/0001-81"));
    }

    void theTechnicalFilesBannerWins()
    {
        Window t;
        t.folder.comercial(items(fixture::Supplier()));
        t.folder.tecnica(options());
        t.open();
        // Both files hold a heading and a supplier, so the start and the end of the banner are
        // checked separately: neither part may come from the commercial file.
        QVERIFY(t.w->Banner().startsWith(QStringLiteral("Câmara Municipal\rTécnica e Preço   12 / 2026")));
        QVERIFY(t.w->Banner().endsWith(QStringLiteral("Fornecedor Técnico\rContato: Rui")));
    }

    void theQuotationWinsAndChangesCaptions()
    {
        Window t;
        t.folder.comercial(items(fixture::Supplier()));
        QList<QVariantMap> cot = items(fixture::Supplier());
        for (QVariantMap &r : cot)
            r.insert(QStringLiteral("TIPO"), 1);
        // The quotation is otherwise a copy of the commercial items; this one description shows
        // which of the two files was loaded.
        cot[0].insert(QStringLiteral("DESCITEM"), QStringLiteral("Item cotado"));
        t.folder.comercial(cot, files::Cotacao);
        t.folder.tecnica(options());
        t.open();
        // FieldByName reads the current record, so the cursor goes to the row with the changed
        // description first.
        t.com().First();
        QCOMPARE(t.com().FieldByName(QStringLiteral("DESCITEM"))->AsString(), QStringLiteral("Item cotado"));
        QVERIFY(!t.w->Grid->column(QStringLiteral("tvVALORMAXIMO"))->visible());
        // The technical file is in the folder, yet its tab stays hidden while a quotation is open.
        QVERIFY(!t.w->TabVisible(t.w->tabTecnica));
        QCOMPARE(t.w->lData->text(), QStringLiteral("Data Cotação:"));
        QCOMPARE(t.w->lValidade->text(), QStringLiteral("Validade Cotação:"));
        QCOMPARE(t.w->PageControl1->tabText(0), QStringLiteral("Cotação"));
    }

    void anUnreadableFileIsNamedOnceTheWindowShows()
    {
        Window t;
        QFile bad(t.folder.path(files::Comercial));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The root element's start tag is cut off, so the file exists but cannot be parsed as XML.
        bad.write("<?xml version=\"1.0\"?><DATAPACKET");
        bad.close();
        t.folder.tecnica(options());
        t.open(false);
        QCOMPARE(t.boxes->count(), 0);  // nothing while the window is being made
        t.w->show();
        // The message comes from the event loop some time after show(), hence polling instead of a
        // direct comparison.
        POLL_COMPARE(t.boxes->count(), 1);
        QCOMPARE(t.boxes->last().caption, QStringLiteral("Aviso"));
        QVERIFY(t.boxes->last().text.contains(files::Comercial));
        // Start-up went on: the technical tab works, the commercial one stays hidden.
        QVERIFY(!t.w->TabVisible(t.w->TabGeral));
        QVERIFY(t.w->TabVisible(t.w->tabTecnica));
        QVERIFY(!t.w->proposal()->QComercial->Active());
    }

    void startUpWritesTheFilesOnceAndDefaultsTheType()
    {
        Window t;
        t.folder.comercial(items());  // no identification, no date, no validity
        t.open(false);
        // The write waits for the window's first paint.
        QCOMPARE(t.w->proposal()->WriteCount(), 0);
        t.w->show();
        POLL_COMPARE(t.w->proposal()->WriteCount(), 1);
        // The shown window put "J" into the first item, left in edit until the next move.
        QCOMPARE(t.com().State(), DataSetState::Edit);
        QCOMPARE(t.com().FieldByName(QStringLiteral("TIPOPESSOA"))->AsString(), QStringLiteral("J"));
        // Empty dates and validities stay empty in the body's file.
        Proposal reread(t.folder.dir.path());
        // A second Proposal on the same folder reads what was written to disk; the window's own
        // data set would only show what is in memory.
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        QVERIFY(reread.QComercial->FieldByName(QStringLiteral("DATAPROPOSTA"))->IsNull());
        QVERIFY(reread.QComercial->FieldByName(QStringLiteral("VALIDADEPROPOSTA"))->IsNull());
    }

    void aWindowClosedBeforeItsFirstPaintStillWrites()
    {
        Window t;
        t.folder.comercial(items());
        t.open(false);
        t.w->close();
        // Compared without polling: the write has to happen within close() itself, as no events
        // are processed in between. The count of 1 also rules out a second write.
        QCOMPARE(t.w->proposal()->WriteCount(), 1);
    }

    void enterMovesLikeTab()
    {
        Window t;
        t.folder.comercial(items());
        t.open();
        TFrm_Principal &w = *t.w;
        w.DBEdit1->setFocus();
        POLL_COMPARE(focused(), static_cast<QWidget *>(w.DBEdit1));
        QTest::keyClick(focused(), Qt::Key_Return);
        POLL_COMPARE(focused(), static_cast<QWidget *>(w.DBEdit2));
        // Return must only move the focus; a character or line break left in the field would show
        // up here.
        QCOMPARE(w.DBEdit1->storedText(), QString());  // nothing inserted
        w.edtData->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(focused(), Qt::Key_Return);
        POLL_VERIFY(focused() == w.edtValidadeProposta);
        QTest::keyClick(focused(), Qt::Key_Return);
        // On to the page control, never to the print options.
        QVERIFY(focused() != w.ckOmiti && focused() != w.ckImpItemComCotacao);
        // Either the page control itself or something inside it may take the focus, so the test
        // does not depend on which child comes first.
        QVERIFY(w.PageControl1->isAncestorOf(focused()) || focused() == w.PageControl1);
    }

    void theCheckBoxesAreNoTabStops()
    {
        Window t;
        t.folder.comercial(items());
        t.open();
        for (int i = 0; i < 40; ++i) {
            // With nothing focused the key goes to the window, since keyClick needs a widget to
            // send to.
            QTest::keyClick(focused() ? focused() : t.w.get(), Qt::Key_Tab);
            QVERIFY(focused() != t.w->ckOmiti && focused() != t.w->ckImpItemComCotacao);
        }
        // Being left out of the Tab order must not disable the box: the mouse still ticks it.
        QTest::mouseClick(t.w->ckOmiti, Qt::LeftButton);
        QVERIFY(t.w->ckOmiti->isChecked());
    }

    void shortcutsRunTheCommands()
    {
        Window t;
        t.folder.comercial(items(fixture::Supplier()));
        t.open();
        // Opening the window writes too, so saving is measured against the count reached by now.
        const int writes = t.w->proposal()->WriteCount();
        QTest::keyClick(t.w->DBEdit4, Qt::Key_G, Qt::ControlModifier);
        POLL_COMPARE(t.boxes->count(), 1);
        QCOMPARE(t.boxes->last().text, QStringLiteral("Informações salvas com sucesso !"));
        QVERIFY(t.w->proposal()->WriteCount() > writes);
        // Ctrl+Del asks the zeroing question; No changes nothing.
        t.boxes->answers.enqueue(false);
        QTest::keyClick(t.w->DBEdit4, Qt::Key_Delete, Qt::ControlModifier);
        POLL_COMPARE(t.boxes->count(), 2);
        QCOMPARE(t.boxes->last().text, QStringLiteral("Você deseja zerar todos os valores e marcas dos itens? (Desfazer com Ctrl+Z)"));
        // F4 closes at once.
        QTest::keyClick(t.w->DBEdit4, Qt::Key_F4);
        POLL_VERIFY(!t.w->isVisible());
        // The count is cumulative: the save message and the zeroing question make 2, so closing
        // with F4 added no box.
        QCOMPARE(t.boxes->count(), 2);
        QVERIFY(!t.w->proposal()->qAux->Active());
    }

    void fecharClosesWithoutAQuestion()
    {
        Window t;
        t.folder.comercial(items(fixture::Supplier()));
        t.open();
        QTest::mouseClick(t.w->Fechar, Qt::LeftButton);
        POLL_VERIFY(!t.w->isVisible());
        QCOMPARE(t.boxes->count(), 0);
    }

    // With QUIRAVEL_SCREENSHOT_DIR set, the example folder's window is saved as PNGs to look at.
    void screenshotsOfTheExampleFolder()
    {
        const QString dir = qEnvironmentVariable("QUIRAVEL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("QUIRAVEL_SCREENSHOT_DIR not set");
        Window t;
        // The window writes to the folder it works on, so it is given copies and the example files
        // stay as they are.
        for (const QString &name : {files::Comercial, files::Tecnica})
            QFile::copy(QStringLiteral(QUIRAVEL_SOURCE_DIR "/examples/") + name, t.folder.path(name));
        t.open();
        QVERIFY(t.w->grab().save(dir + QStringLiteral("/janela-comercial.png")));
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        QCoreApplication::processEvents();
        QVERIFY(t.w->grab().save(dir + QStringLiteral("/janela-tecnica.png")));
        // Declared after `t` and therefore destroyed before the main window it was given.
        TFrm_Pesquisa search(t.w->dsComercial, t.w->dsComercial, t.w.get());
        search.show();
        QVERIFY(poll::exposed(&search));
        QVERIFY(search.grab().save(dir + QStringLiteral("/pesquisa.png")));
        search.close();
    }

    void aFailedCancelKeepsTheDataAndSaysSo()
    {
        Window t;
        t.folder.comercial(items(fixture::Supplier()));
        t.open();
        t.com().First();
        t.com().Edit();
        t.com().FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(3);
        t.com().Post();
        QFile bad(t.folder.path(files::Comercial));
        // Truncate replaces the whole file, so the reload that cancelling attempts finds nothing
        // it can read.
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("x");
        bad.close();
        t.boxes->answers.enqueue(true);  // the price typed can be undone: cancel asks first
        QTest::mouseClick(t.w->Cancelar, Qt::LeftButton);
        // Two boxes in order: the question answered above, then the error that last() returns.
        POLL_COMPARE(t.boxes->count(), 2);
        QCOMPARE(int(t.boxes->last().kind), int(ScriptedMessageBoxes::Kind::Error));
        QVERIFY(t.boxes->last().text.startsWith(QStringLiteral("Problemas ao cancelar. ")));
        t.com().First();
        // The posted price of 3 is still in memory, so the failed reload did not empty or replace
        // the data set.
        QCOMPARE(t.com().FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 3.0);
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
