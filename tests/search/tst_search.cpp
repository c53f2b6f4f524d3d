/*
 * Drives the item search dialog with real key and mouse events against a proposal written to a
 * temporary folder. A Window stands in for the main window: it loads the rows and binds them to a
 * sheet through the same data source the dialog gets, so a move in one must show in the other. A
 * search takes the typed text as a prefix, ignoring case, and runs on Enter, on the button or on
 * leaving the field. Because leaving the field searches, the tests that need focus elsewhere
 * without a search empty the field first.
 */
#include "ProposalFixture.h"

#include "data/Proposal.h"
#include "platform/DBGrid.h"
#include "platform/DBGridColumn.h"
#include "platform/DBGridModel.h"
#include "platform/DataSource.h"
#include "platform/FlatButton.h"
#include "search/UPesquisa.h"
#include "technical/TechnicalOptions.h"
#include "Poll.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tavo;

namespace {

// Turns the UTF-8 literals of this file into QString, so accented letters arrive intact.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Items listed out of order: by lot and order the first "cane..." is 1/3.
QList<QVariantMap> commercialRows(bool withPromptItem)
{
    // The record set presents these by lot and order, whatever their place here: 1/1, 1/2, 1/3,
    // 2/1, 2/2, 3/1. Row numbers in the tests count in that order, from zero.
    QList<QVariantMap> rows = {
        fixture::Item(2, 1, S("Caneta esferográfica azul")),
        fixture::Item(1, 2, S("Caderno universitário 96 folhas")),
        fixture::Item(1, 1, S("Lápis preto nº 2"), 1, fixture::Supplier()),
        fixture::Item(1, 3, S("CANETA marca-texto amarela")),
        fixture::Item(2, 2, S("Papel sulfite A4")),
        fixture::Item(3, 1, S("Borracha branca")),
    };
    // An item whose description starts with the dialog's own prompt, in capitals. With it present,
    // searching the untouched prompt moves to 2/3; without it, the same search finds nothing.
    if (withPromptItem)
        rows.append(fixture::Item(2, 3, S("DIGITE O TEXTO E TECLE ENTER: item de teste")));
    return rows;
}

// The main window's side: the proposal, its data sources and the item sheet.
struct Window {
    // Members are destroyed in reverse order, and the tests count on it: the sheet goes with its
    // window, then the data sources, then the proposal they point to, and the folder with its
    // files last.
    fixture::Folder folder;
    std::unique_ptr<Proposal> proposal;
    DataSource dsComercial;
    DataSource dsTecnica;
    QWidget sheetWindow;
    // Owned by sheetWindow as its child, so that member has to be declared before this one.
    DBGrid *sheet = new DBGrid(&sheetWindow);

    explicit Window(bool withPromptItem = false) : Window(commercialRows(withPromptItem)) {}
    explicit Window(const QList<QVariantMap> &rows)
    {
        // The file has to be on disk before LoadFile reads it. Only the commercial file is loaded
        // here; a test that needs technical rows writes and loads them itself.
        folder.comercial(rows);
        proposal = std::make_unique<Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QComercial, files::Comercial);
        dsComercial.setDataSet(proposal->QComercial);
        dsComercial.setObjectName(QStringLiteral("dsComercial"));
        dsTecnica.setDataSet(proposal->QTecnica);
        dsTecnica.setObjectName(QStringLiteral("dsTecnica"));
        sheet->setDataSource(&dsComercial);
        sheet->addColumn(QStringLiteral("LOTE"), QStringLiteral("Lote"), QStringLiteral("LOTE"));
        sheet->addColumn(QStringLiteral("ORDEM"), QStringLiteral("Item"), QStringLiteral("ORDEM"));
        sheet->addColumn(QStringLiteral("DESCITEM"), QStringLiteral("Descrição"), QStringLiteral("DESCITEM"));
        sheetWindow.resize(600, 300);
        sheet->setGeometry(0, 0, 600, 300);
        sheetWindow.show();
    }
    RecordSet &c() const { return *proposal->QComercial; }
    // The current row as "lot/order", such as "1/3". Tests compare this rather than a row number
    // when they mean a particular item.
    QString at() const
    {
        return QStringLiteral("%1/%2").arg(c().FieldByName(QStringLiteral("LOTE"))->AsInteger())
            .arg(c().FieldByName(QStringLiteral("ORDEM"))->AsInteger());
    }
    void goTo(int lote, int ordem) const
    {
        // QVERIFY returns from this helper only. A failed Locate marks the test as failed, but the
        // calling test goes on from whatever row is current.
        QVERIFY(c().Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{lote, ordem}));
    }
};

// Opened as the window opens it, but shown without blocking.
QPointer<TFrm_Pesquisa> open(DataSource *gridSource, DataSource *dsComercial)
{
    // Created on the heap without a parent. The dialog frees itself when closed, which turns the
    // QPointer null; a test that leaves it open deletes it.
    QPointer<TFrm_Pesquisa> d = new TFrm_Pesquisa(gridSource, dsComercial);
    d->show();
    // Focus checks mean nothing until the window is active. A timeout only warns, so the log
    // explains the focus failures that may follow.
    if (!poll::active(d))
        qWarning("search dialog not active");
    return d;
}

// Tells whether a closed dialog is really gone. A deferred deletion waits for the event loop,
// which a test does not return to, so the pending deletions are delivered here before looking at
// the pointer.
bool freed(const QPointer<TFrm_Pesquisa> &d)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return d.isNull();
}

// QTest types ASCII only; other letters go as the key events a keyboard sends.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(w, ch.toLatin1());
            continue;
        }
        // The line edit inserts the text the event carries, so the key code may stay unknown. The
        // event goes straight to the widget, whichever one has the focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Compared before and after a search: a message box saying that nothing was found would raise the
// count by one.
int visibleTopLevels()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->isVisible();
    return n;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void columnFitsBesideScrollBar();
    void search_data();
    void search();
    void doubleClickClosesOnThatRow();
    void closing_data();
    void closing();
    void keys_data();
    void keys();
    void technicalRowsOnly();
    void modalOnLocal();
};

// Pins the dialog as it opens: sizes in pixels, frames, fonts, the grid's single column, the
// initial focus and the prompt. A deliberate change to the form has to be made here as well.
void TestSearch::layout()
{
    Window w;
    QPointer<TFrm_Pesquisa> d = open(&w.dsComercial, &w.dsComercial);
    // The global pointer follows the open dialog, and has to be null again once it is deleted, as
    // checked at the end.
    QCOMPARE(Frm_Pesquisa, d.data());
    QCOMPARE(d->windowTitle(), QStringLiteral("Frm_Pesquisa"));
    QCOMPARE(d->size(), QSize(619, 298));
    const QRect screen = d->screen()->geometry();
    // An odd width such as 619 cannot be centred exactly on a screen of even width, hence the
    // tolerance of two pixels.
    QVERIFY2((d->frameGeometry().center() - screen.center()).manhattanLength() <= 2, "not centred on the screen");

    QCOMPARE(d->Panel1->geometry(), d->rect());
    QCOMPARE(d->Panel1->lineWidth(), 2);
    QCOMPARE(d->Panel1->frameShadow(), QFrame::Raised);
    QCOMPARE(d->Panel2->geometry(), QRect(4, 4, 611, 290));
    QCOMPARE(d->Panel2->frameShadow(), QFrame::Sunken);

    QCOMPARE(d->Edit1->parentWidget(), d->Panel2);
    QCOMPARE(d->Edit1->geometry(), QRect(8, 8, 209, 21));
    QCOMPARE(d->Edit1->text(), QStringLiteral("Digite o texto e tecle ENTER"));
    // The prompt is real text, not a placeholder. It is selected so that the first key replaces
    // it, and if left alone it is searched like any other text.
    QVERIFY(d->Edit1->placeholderText().isEmpty());
    QVERIFY(d->Edit1->hasFocus());
    QCOMPARE(d->Edit1->selectedText(), d->Edit1->text());

    QCOMPARE(d->SpeedButton1->geometry(), QRect(218, 8, 23, 22));
    QVERIFY(d->SpeedButton1->autoRaise());
    QVERIFY(!d->SpeedButton1->icon().isNull());

    QCOMPARE(d->DBGrid1->geometry(), QRect(1, 52, 609, 237));
    QCOMPARE(d->DBGrid1->options(), DBGrid::listOptions());
    QCOMPARE(d->DBGrid1->gridModel()->columnCount(), 1);
    DBGridColumn *col = d->DBGrid1->column(0);
    QCOMPARE(col->caption(), QStringLiteral("Item"));
    QCOMPARE(col->fieldName(), QStringLiteral("DESCITEM"));
    QVERIFY(col->titleFont() && col->titleFont()->bold());
    QCOMPARE(col->titleColor(), QColor(0, 0, 128));
    // The grid is for choosing a row; its cells must not open an editor on the proposal's data.
    QVERIFY(!(d->DBGrid1->gridModel()->index(0, 0).flags() & Qt::ItemIsEditable));
    QCOMPARE(d->DBGrid1->gridModel()->rowCount(), w.c().RecordCount());
    // The whole description reads on one line, and the column fills the grid.
    QCOMPARE(d->DBGrid1->rowHeight(0), d->DBGrid1->verticalHeader()->defaultSectionSize());
    QCOMPARE(d->DBGrid1->columnWidth(0), d->DBGrid1->viewport()->width());

    QCOMPARE(d->Panel3->geometry(), QRect(541, 1, 69, 51));
    QCOMPARE(d->Fechar->parentWidget(), d->Panel3);
    QCOMPARE(d->Fechar->size(), QSize(30, 28));
    QVERIFY(d->Fechar->autoRaise());
    QCOMPARE(d->Fechar->hint(), QStringLiteral("Fechar (F4)"));

    // Typing replaces the prompt; Tab goes from the field to the grid.
    QTest::keyClicks(d->Edit1, QStringLiteral("ca"));
    QCOMPARE(d->Edit1->text(), QStringLiteral("ca"));
    QTest::keyClick(d->Edit1, Qt::Key_Tab);
    QVERIFY(d->DBGrid1->hasFocus());

    // Set the variable to an existing folder to get a picture of the dialog; otherwise nothing is
    // written.
    const QString shots = qEnvironmentVariable("QUIRAVEL_GRAB_DIR");
    if (!shots.isEmpty())
        d->grab().save(shots + QStringLiteral("/search.png"));
    delete d;
    QVERIFY(!Frm_Pesquisa);
}

void TestSearch::columnFitsBesideScrollBar()
{
    // Forty rows overflow the grid's height and 200 extra letters overflow its width. The vertical
    // bar narrows the viewport, so the column has to follow the viewport and not the grid, or a
    // horizontal bar would come up too.
    QList<QVariantMap> rows;
    for (int i = 1; i <= 40; ++i)
        rows << fixture::Item(1, i, QStringLiteral("Item %1 ").arg(i) + QString(200, QLatin1Char('x')));
    Window w(rows);
    QPointer<TFrm_Pesquisa> d = open(&w.dsComercial, &w.dsComercial);
    QVERIFY(d->DBGrid1->verticalScrollBar()->isVisible());
    QVERIFY(!d->DBGrid1->horizontalScrollBar()->isVisible());
    QCOMPARE(d->DBGrid1->columnWidth(0), d->DBGrid1->viewport()->width());
    delete d;
}

// Each row tells what is typed, how the search is set off, and where the record set and the focus
// end up. The start on 3/1, the last item, makes a match further up show as a move.
void TestSearch::search_data()
{
    QTest::addColumn<bool>("promptItem");
    QTest::addColumn<QString>("text");   // null: the prompt left untouched
    QTest::addColumn<QString>("how");    // enter, button or exit
    QTest::addColumn<QString>("at");     // lot/order current afterwards
    QTest::addColumn<bool>("searched");  // focus went to the grid

    // Starts on 3/1.
    QTest::newRow("prefix in another case, Enter") << false << S("caNE") << S("enter") << S("1/3") << true;
    // Ignoring case has to cover accented letters too: "LÁPIS" finds "Lápis".
    QTest::newRow("accented capitals, button") << false << S("LÁPIS PRETO") << S("button") << S("1/1") << true;
    QTest::newRow("leaving the field") << false << S("cad") << S("exit") << S("1/2") << true;
    QTest::newRow("whole description") << false << S("papel sulfite a4") << S("enter") << S("2/2") << true;
    // "Papel sulfite A4" holds the word but does not start with it, so the row stays at 3/1. The
    // focus goes to the grid even so: a search that finds nothing still counts as one.
    QTest::newRow("only inside descriptions") << false << S("sulfite") << S("enter") << S("3/1") << true;
    QTest::newRow("longer than the description") << false << S("Borracha branca macia") << S("enter") << S("3/1") << true;
    QTest::newRow("untouched prompt, Enter") << false << QString() << S("enter") << S("3/1") << true;
    QTest::newRow("untouched prompt, leaving") << false << QString() << S("exit") << S("3/1") << true;
    // Here the prompt is a prefix of item 2/3, so it is found like any typed text.
    QTest::newRow("untouched prompt searched as itself") << true << QString() << S("enter") << S("2/3") << true;
    // Enter on an emptied field is no search: neither the row nor the focus moves.
    QTest::newRow("emptied field, Enter") << false << S("") << S("enter") << S("3/1") << false;
    QTest::newRow("emptied field, leaving") << false << S("") << S("exit") << S("3/1") << false;
    // The button differs from Enter here: it searches the empty text too, which every description
    // starts with, so the first item, 1/1, is found.
    QTest::newRow("emptied field, button") << false << S("") << S("button") << S("1/1") << true;
}

void TestSearch::search()
{
    QFETCH(bool, promptItem);
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(QString, at);
    QFETCH(bool, searched);

    Window w(promptItem);
    w.goTo(3, 1);
    QPointer<TFrm_Pesquisa> d = open(&w.dsComercial, &w.dsComercial);
    // Counted with the dialog already open, so the dialog itself is not taken for something new.
    const int before = visibleTopLevels();
    // A null text keeps the prompt as the dialog opened it. Anything else clears the field first,
    // so an empty text leaves it empty.
    if (!text.isNull()) {
        d->Edit1->clear();
        typeText(d->Edit1, text);
    }
    if (how == QLatin1String("enter"))
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    else if (how == QLatin1String("button"))
        QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    else
        QTest::keyClick(d->Edit1, Qt::Key_Tab);

    QCOMPARE(w.at(), at);
    // Searching only moves; it must not leave the record set in an editing state.
    QCOMPARE(w.c().State(), DataSetState::Browse);
    // The item sheet and the dialog's grid show the same row.
    QCOMPARE(w.sheet->currentIndex().row(), w.c().RecNo());
    QCOMPARE(d->DBGrid1->currentIndex().row(), w.c().RecNo());
    QVERIFY(d->DBGrid1->selectionModel()->isRowSelected(w.c().RecNo(), {}));
    // Nothing else comes up, found or not.
    QCOMPARE(visibleTopLevels(), before);
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == d);
    QVERIFY(d->isVisible());
    // Tab moves the focus to the grid whether or not a search took place, so for "exit" the
    // searched flag says nothing about focus.
    if (searched || how == QLatin1String("exit"))
        QVERIFY(d->DBGrid1->hasFocus());
    else
        QVERIFY(d->Edit1->hasFocus());   // Enter in the field is not the dialog's key
    delete d;
}

void TestSearch::doubleClickClosesOnThatRow()
{
    Window w;
    QPointer<TFrm_Pesquisa> d = open(&w.dsComercial, &w.dsComercial);
    QTest::keyClick(d->Edit1, Qt::Key_Tab);   // prompt searched, nothing found
    // The prompt matches no item in the default rows, so the move seen below can only come from
    // the double-click.
    QCOMPARE(w.at(), QStringLiteral("1/1"));
    DBGrid *g = d->DBGrid1;
    // Model row 3 is the fourth by lot and order, 2/1, although that item comes first in
    // commercialRows().
    const QPoint p = g->visualRect(g->gridModel()->index(3, 0)).center();
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    QVERIFY(freed(d));
    QCOMPARE(w.at(), QStringLiteral("2/1"));
    QCOMPARE(w.sheet->currentIndex().row(), 3);
    QVERIFY(!Frm_Pesquisa);
}

// The expected row shows whether closing set off a search: 1/2 is where the test starts, 2/3 is
// the item the prompt finds.
void TestSearch::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("at");
    // Fechar takes no focus; the window's close does not leave the field.
    QTest::newRow("Fechar") << S("Fechar") << S("1/2");
    QTest::newRow("window close") << S("close") << S("1/2");
    // F4, as the hint of Fechar says, from the field or from the grid.
    QTest::newRow("F4 in the field") << S("F4") << S("1/2");
    QTest::newRow("F4 in the grid") << S("F4 grid") << S("1/2");
    // The click into the grid leaves the field, which searches the prompt first.
    QTest::newRow("double-click below the rows") << S("dblclick") << S("2/3");
}

void TestSearch::closing()
{
    QFETCH(QString, how);
    QFETCH(QString, at);
    // An item the prompt finds: a search on closing would show as a move.
    Window w(true);
    w.goTo(1, 2);
    QPointer<TFrm_Pesquisa> d = open(&w.dsComercial, &w.dsComercial);
    // The case only means something if the field holds the focus: a way of closing that took it
    // away would run the search.
    QVERIFY(d->Edit1->hasFocus());
    if (how == QLatin1String("Fechar"))
        QTest::mouseClick(d->Fechar, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        QVERIFY(d->close());
    else if (how == QLatin1String("F4"))
        QTest::keyClick(d->Edit1, Qt::Key_F4);
    else if (how == QLatin1String("F4 grid")) {
        d->Edit1->clear();  // leaving the emptied field searches nothing
        // Moves the focus by code; a click in the grid could change the current row as well.
        d->DBGrid1->setFocus();
        QTest::keyClick(d->DBGrid1, Qt::Key_F4);
    }
    else
        QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, d->DBGrid1->viewport()->height() - 5));
    // Whatever the way of closing, the dialog must be freed and not merely hidden.
    QVERIFY(freed(d));
    QVERIFY(!Frm_Pesquisa);
    QCOMPARE(w.at(), at);
}

// None of these keys may close the dialog or move the row; they differ only in where the focus
// ends up.
void TestSearch::keys_data()
{
    QTest::addColumn<QString>("target");   // field, grid or dialog (no control focused)
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focusAfter");

    QTest::newRow("Enter to the dialog goes to the next control") << S("dialog") << int(Qt::Key_Return) << S("field");
    QTest::newRow("keypad Enter to the dialog") << S("dialog") << int(Qt::Key_Enter) << S("field");
    QTest::newRow("Enter in the grid stays there") << S("grid") << int(Qt::Key_Return) << S("grid");
    // A plain QDialog closes on Escape. This one has to stay open, whether the key reaches the
    // field or the dialog itself.
    QTest::newRow("Escape in the field") << S("field") << int(Qt::Key_Escape) << S("field");
    QTest::newRow("Escape to the dialog") << S("dialog") << int(Qt::Key_Escape) << S("dialog");
}

void TestSearch::keys()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(QString, focusAfter);

    Window w;
    w.goTo(2, 2);
    QPointer<TFrm_Pesquisa> d = open(&w.dsComercial, &w.dsComercial);
    // Maps the names used in the data rows to widgets; any name other than "field" or "grid" means
    // the dialog itself.
    auto widget = [&](const QString &name) -> QWidget * {
        if (name == QLatin1String("field"))
            return d->Edit1;
        if (name == QLatin1String("grid"))
            return d->DBGrid1;
        return d;
    };
    // The grid gets the focus without a search: the field is emptied first.
    d->Edit1->clear();
    widget(target)->setFocus();
    // Makes sure the key is about to go where the data row says, or the result would describe
    // another control.
    QCOMPARE(QApplication::focusWidget(), widget(target));
    QTest::keyClick(widget(target), Qt::Key(key));
    // Checked before the pointer is used below, in case the key got the dialog deleted.
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QCOMPARE(QApplication::focusWidget(), widget(focusAfter));
    // Still the starting row, so Enter in the grid or on the dialog did not search either.
    QCOMPARE(w.at(), QStringLiteral("2/2"));
    delete d;
}

// The dialog over the technical rows: its grid shows what the technical tab has filtered, and
// searching there must leave the filter, the tab's selectors and buttons, and the commercial row
// as they were.
void TestSearch::technicalRowsOnly()
{
    Window w;
    // Every option row repeats the description of its item, so one search text matches several
    // rows and the test can tell which of them is taken.
    auto opt = [](int lote, int ordem, int grupo, int item, int pont, const char *desc) {
        return fixture::Option(lote, ordem, grupo, item, pont, QStringLiteral("N"), {{QStringLiteral("DESCITEM"), S(desc)}});
    };
    // Item 1/1 has two technical items, with two and three options; item 1/2 has one with two
    // options. The tab ends up on the one with three.
    w.folder.tecnica({
        opt(1, 1, 1, 1, 1, "Caneta azul"),
        opt(1, 1, 1, 1, 2, "Caneta azul"),
        opt(1, 1, 1, 2, 1, "Caneta azul"),
        opt(1, 1, 1, 2, 2, "Caneta azul"),
        opt(1, 1, 1, 2, 3, "Caneta azul"),
        opt(1, 2, 1, 1, 1, "Lápis preto"),
        opt(1, 2, 1, 1, 2, "Lápis preto"),
    });
    RecordSet &t = *w.proposal->QTecnica;
    w.proposal->LoadFile(t, files::Tecnica);

    // The technical tab, its third technical item... the second of item 1 selected.
    QWidget tab;
    auto *c1 = new QComboBox(&tab), *c2 = new QComboBox(&tab), *c3 = new QComboBox(&tab), *c4 = new QComboBox(&tab);
    auto *box = new QGroupBox(QStringLiteral("Opções"), &tab);
    box->setGeometry(10, 73, 663, 296);
    TechnicalOptions options(&tab, c1, c2, c3, c4, box, &t);
    tab.show();
    options.Lote();
    options.ComboBox1Change(c1);
    c4->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to make the tab react.
    emit c4->activated(1);
    QVERIFY(t.Filtered());
    const QString filter = t.Filter();
    QCOMPARE(t.RecordCount(), 3);
    auto selectors = [&] {
        return QStringList{c1->currentText(), c2->currentText(), c3->currentText(), c4->currentText()};
    };
    const QStringList selected = selectors();
    // Kept as pointers: comparing them later shows that the tab did not build its buttons anew,
    // which equal captions alone would not.
    const QList<QRadioButton *> buttons = options.optionButtons();
    QCOMPARE(buttons.size(), 3);
    // Asks for the buttons again on each call, so the later comparison reads the tab as it is
    // then.
    auto ticks = [&] {
        QList<bool> l;
        for (QRadioButton *b : options.optionButtons())
            l << b->isChecked();
        return l;
    };
    const QList<bool> ticked = ticks();

    // Moves to the third option before opening, to see that the dialog starts on the current row
    // and not on the first.
    t.Last();
    QPointer<TFrm_Pesquisa> d = open(&w.dsTecnica, &w.dsComercial);
    QCOMPARE(d->DBGrid1->gridModel()->rowCount(), 3);
    QCOMPARE(d->DBGrid1->currentIndex().row(), 2);
    const QString commercialAt = w.at();

    // Moving in the dialog moves the technical row and nothing else.
    QTest::mouseClick(d->DBGrid1->viewport(), Qt::LeftButton, {},
                      d->DBGrid1->visualRect(d->DBGrid1->gridModel()->index(1, 0)).center());
    // RecNo counts within the filter: row 1 is the second of the three options shown.
    QCOMPARE(t.RecNo(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("PONTUACAO"))->AsInteger(), 2);

    // A description of rows outside the filter is not found.
    d->Edit1->setFocus();
    d->Edit1->selectAll();
    typeText(d->Edit1, S("lápis"));
    QTest::keyClick(d->Edit1, Qt::Key_Return);
    // Rows starting with "Lápis" are in the file, under item 1/2, but the filter hides them. The
    // search neither widens the filter nor moves.
    QCOMPARE(t.RecNo(), 1);

    // The first row under the filter is.
    d->Edit1->setFocus();
    d->Edit1->selectAll();
    QTest::keyClicks(d->Edit1, S("CANETA"));
    QTest::keyClick(d->Edit1, Qt::Key_Return);
    // All three visible rows match and the second was current, so reaching row 0 shows that the
    // search starts at the top and not at the current row.
    QCOMPARE(t.RecNo(), 0);
    QCOMPARE(t.FieldByName(QStringLiteral("ITEMTECNICA"))->AsInteger(), 2);
    QCOMPARE(t.FieldByName(QStringLiteral("PONTUACAO"))->AsInteger(), 1);
    QVERIFY(d->DBGrid1->hasFocus());

    QCOMPARE(t.Filter(), filter);
    QVERIFY(t.Filtered());
    QCOMPARE(t.RecordCount(), 3);
    QCOMPARE(selectors(), selected);
    QCOMPARE(options.optionButtons(), buttons);
    QCOMPARE(ticks(), ticked);
    QCOMPARE(w.at(), commercialAt);
    // Moving and searching must not mark the technical data as changed.
    QVERIFY(!t.Modified());

    QTest::mouseClick(d->Fechar, Qt::LeftButton);
    QVERIFY(freed(d));
    // The row reached in the dialog stays current after it closes.
    QCOMPARE(t.RecNo(), 0);
}

void TestSearch::modalOnLocal()
{
    // As the window runs it: a local, modal, on the commercial tab.
    Window w;
    w.goTo(3, 1);
    bool ran = false;
    // exec() blocks, so the steps are queued beforehand. The timer fires inside the dialog's own
    // event loop, and the final click on Fechar ends that loop.
    QTimer::singleShot(0, [&] {
        TFrm_Pesquisa *d = Frm_Pesquisa;
        // A failure here leaves only the lambda, so ran stays false and the check after exec()
        // fails too.
        QVERIFY(d && d->isModal() && d->isVisible());
        QCOMPARE(d->Edit1->selectedText(), TFrm_Pesquisa::Prompt);
        QTest::keyClicks(d->Edit1, QStringLiteral("CAD"));
        QTest::keyClick(d->Edit1, Qt::Key_Return);
        QTest::mouseClick(d->Fechar, Qt::LeftButton);
        ran = true;
    });
    {
        // Unlike the dialogs from open(), this one lives on the stack and has to outlive its own
        // closing: it is still read after exec(). The inner block then destroys it, before the
        // global pointer is checked.
        TFrm_Pesquisa dialog(&w.dsComercial, &w.dsComercial, &w.sheetWindow);
        dialog.exec();
        QVERIFY(!dialog.isVisible());
    }
    QVERIFY(ran);
    QVERIFY(!Frm_Pesquisa);
    // "CAD" is the start of "Caderno universitário", item 1/2; the row found remains current after
    // the dialog is gone.
    QCOMPARE(w.at(), QStringLiteral("1/2"));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
