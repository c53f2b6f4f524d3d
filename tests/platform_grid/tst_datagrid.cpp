/*
 * Drives a database grid bound to an in-memory record set with simulated mouse and keyboard input,
 * then checks the cells, the stored records, the footer sums and the painting. Most tests build a
 * fresh Sheet, which loads five items, sorts them and binds a visible grid; its helpers then click
 * and type in cells and read back display texts or stored values. The sheet's post counter shows
 * whether an action wrote to the set once, several times or not at all. Tests that depend on
 * keyboard focus first wait for the window to become active, since the open editor is found
 * through the application's focus widget. The expected texts use comma decimals and dot grouping,
 * so the locale has to be set before the first test runs.
 */
#include "platform/Application.h"
#include "platform/DBGrid.h"
#include "platform/DBGridDelegate.h"
#include "platform/DBGridFooter.h"
#include "platform/DBGridModel.h"
#include "platform/DataSource.h"
#include "platform/ScriptedMessageBoxes.h"
#include "data/RecordSet.h"
#include "Poll.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace tavo;

namespace {

// Long enough to wrap over several lines in the 150-pixel description column, which gives the row
// height and memo tests a tall row to work with.
const QString kLong = QStringLiteral(
    "Papel sulfite branco formato A4, gramatura 75 g/m2, pacote com 500 folhas, próprio para impressoras "
    "laser e jato de tinta, embalagem resistente à umidade, com certificação ambiental de manejo florestal, "
    "entregue em caixas com dez pacotes cada, validade mínima de doze meses a contar da entrega ao órgão.");

// TOTAL is the one field that passes true, and its value comes from the OnCalcFields handler in
// Sheet instead of being loaded. The 400 given for DESCRICAO leaves room for kLong, which has some
// 300 characters.
QList<FieldDef> itemFields()
{
    FieldDef total{QStringLiteral("TOTAL"), FieldType::Float, 0, true, QStringLiteral(",0.00"), {}};
    return {{QStringLiteral("LOTE"), FieldType::Integer, 0, false, {}, {}},
            {QStringLiteral("ORDEM"), FieldType::Integer, 0, false, {}, {}},
            {QStringLiteral("DESCRICAO"), FieldType::String, 400, false, {}, {}},
            {QStringLiteral("CODIGO"), FieldType::String, 10, false, {}, {}},
            {QStringLiteral("PRECO"), FieldType::Float, 0, false, QStringLiteral("#,####0.0000"), {}},
            {QStringLiteral("QTD"), FieldType::Float, 0, false, QStringLiteral(",0.00"), {}},
            total,
            {QStringLiteral("OBS"), FieldType::String, 40, false, {}, {}}};
}

// These are model column numbers, so the order must match the addColumn calls in Sheet. Inserting
// a column in one place only would make the tests read the wrong cells.
enum Col { cLote, cOrdem, cDesc, cCodigo, cPreco, cQtd, cTotal, cObs };

// Price and remark are QVariant so that a row can hold a null, which the tests tell apart from
// zero or empty text.
struct Row {
    int lote, ordem;
    QString desc;
    QVariant preco;
    double qtd;
    QVariant obs;
};

// Items sorted by lot and order, a calculated total, a post counter, and a grid
// laid out as an item sheet: two editable columns, the rest shown or hidden.
struct Sheet {
    // Declared before the grid because members are destroyed in reverse order: the grid, which
    // holds a pointer to this set, goes first.
    RecordSet set{QStringLiteral("Itens"), itemFields()};
    DBGrid grid;
    int posts = 0;

    explicit Sheet(const QList<Row> &rows = defaultRows(), DBGrid::Options options = DBGrid::sheetOptions() | DBGrid::Footer)
    {
        // AsFloat reads a null price as 0, so an item without a price gets a total of 0 and not a
        // null. The handler is in place before the rows are loaded, so their totals are computed
        // too.
        set.OnCalcFields = [](RecordSet &s) {
            s.FieldByName(QStringLiteral("TOTAL"))->SetAsFloat(s.FieldByName(QStringLiteral("PRECO"))->AsFloat()
                                                               * s.FieldByName(QStringLiteral("QTD"))->AsFloat());
        };
        set.CreateDataSet();
        int n = 0;
        for (const Row &r : rows) {
            set.Append();
            f("LOTE")->SetAsInteger(r.lote);
            f("ORDEM")->SetAsInteger(r.ordem);
            f("DESCRICAO")->SetAsString(r.desc);
            // Codes follow the order of loading, not the sorted order. Caneta is loaded second and
            // so carries C2, although it ends up in row 0.
            f("CODIGO")->SetAsString(QStringLiteral("C%1").arg(++n));
            f("PRECO")->SetValue(r.preco);
            f("QTD")->SetAsFloat(r.qtd);
            f("OBS")->SetValue(r.obs);
            set.Post();
        }
        // After sorting, the default rows are 0 Caneta, 1 the long item, 2 Borracha, 3 Caderno and
        // 4 Lápis. The row numbers in the tests refer to this order.
        set.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
        set.First();
        // Hooked up only after loading, so the counter starts at 0 and the posts made above are
        // not counted.
        set.AfterPost = [this](RecordSet &) { ++posts; };

        // With the flags set here, Preço and Obs are the only visible columns that can take the
        // focus. The navigation tests depend on exactly that pair.
        grid.addColumn(QStringLiteral("tvLOTE"), QStringLiteral("Lote"), QStringLiteral("LOTE"))->setFocusable(false);
        grid.addColumn(QStringLiteral("tvORDEM"), QStringLiteral("Ordem"), QStringLiteral("ORDEM"))->setFocusable(false);
        grid.addColumn(QStringLiteral("tvDESCRICAO"), QStringLiteral("Item"), QStringLiteral("DESCRICAO"))
            ->setWidth(150)->setEditor(DBGridEditor::Memo)->setFocusable(false);
        // Editable and left focusable, yet hidden, so that the tests can show that hiding alone
        // keeps the cursor out of a column.
        grid.addColumn(QStringLiteral("tvCODIGO"), QStringLiteral("Código"), QStringLiteral("CODIGO"))
            ->setVisible(false)->setEditable(true);
        grid.addColumn(QStringLiteral("tvPRECO"), QStringLiteral("Preço"), QStringLiteral("PRECO"))
            ->setWidth(90)->setEditable(true)->setEditor(DBGridEditor::Currency)->setDecimals(4)
            ->setFooter(DBGridFooterKind::Sum);
        grid.addColumn(QStringLiteral("tvQTD"), QStringLiteral("Qtd"), QStringLiteral("QTD"))->setFocusable(false);
        grid.addColumn(QStringLiteral("tvTOTAL"), QStringLiteral("Total"), QStringLiteral("TOTAL"))
            ->setWidth(81)->setFocusable(false)->setFooter(DBGridFooterKind::Sum);
        grid.addColumn(QStringLiteral("tvOBS"), QStringLiteral("Obs"), QStringLiteral("OBS"))->setWidth(120)->setEditable(true);
        grid.setOptions(options);
        grid.setDataSet(&set);
        grid.resize(760, 320);
        grid.show();
        // Activation is asynchronous, so a test that needs focus has to wait for it before it
        // clicks or types.
        grid.activateWindow();
    }

    // Prices add up to 2.5 + 1234.5 + 0.1 = 1237.1 and totals to 25 + 2469 + 0.4 = 2494.4, with
    // the two null prices adding nothing. Changing a row here changes the sums expected in several
    // tests.
    static QList<Row> defaultRows()
    {
        return {{2, 1, QStringLiteral("Borracha"), 1234.5, 2, QVariant()},
                {1, 1, QStringLiteral("Caneta esferográfica azul"), 2.5, 10, QStringLiteral("Bic")},
                {1, 2, kLong, QVariant(), 3, QVariant()},
                {2, 2, QStringLiteral("Caderno"), 0.1, 4, QStringLiteral("Tilibra")},
                {3, 1, QStringLiteral("Lápis"), QVariant(), 1, QVariant()}};
    }

    Field *f(const char *name) { return set.FieldByName(QString::fromLatin1(name)); }
    DBGridModel *model() { return grid.gridModel(); }
    QModelIndex at(int row, int col) { return model()->index(row, col); }
    // Gives the formatted text that the cell shows; value() gives what the record holds. For a
    // null price the first is empty and the second is a null variant.
    QString text(int row, int col) { return at(row, col).data().toString(); }
    QVariant value(int row, const char *field) { return set.ValueAt(row, f(field)->Index()); }
    // visualRect works in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the grid.
    QPoint centre(int row, int col) { return grid.visualRect(at(row, col)).center(); }
    void click(int row, int col) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(row, col)); }
    // Null when the focus is elsewhere or on another kind of editor, such as the memo, so callers
    // check the result before using it.
    QLineEdit *lineEditor() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }
    bool editing() { return grid.isEditing(); }
    QPair<int, int> current() { return {grid.currentIndex().row(), grid.currentIndex().column()}; }

    // Clicks the cell, replaces the editor's text and leaves with `key`.
    bool type(int row, int col, const QString &text, Qt::Key key = Qt::Key_Tab)
    {
        click(row, col);
        QLineEdit *ed = lineEditor();
        // False means only that the click opened no line editor. A post that is refused later
        // still returns true, and callers have to look at the set or the message boxes.
        if (!ed)
            return false;
        ed->selectAll();
        // Typing an empty string would send no key at all and leave the selected text in place, so
        // clearing takes an explicit Delete.
        if (text.isEmpty())
            QTest::keyClick(ed, Qt::Key_Delete);
        else
            QTest::keyClicks(ed, text);
        QTest::keyClick(ed, key);
        // Lets events queued by the key run before the caller looks at the result.
        QCoreApplication::processEvents();
        return true;
    }
};

using Cell = QPair<int, int>;

// Event filter that counts the repaints of the widget it is installed on, used to show that a
// frozen grid does not redraw.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints and behaves as
        // usual.
        return false;
    }
};

} // namespace

// Qt Test runs the private slots in order. A slot ending in _data fills a table, and the slot of
// the same name then runs once for each row of it. Because the class has Q_OBJECT in a .cpp file,
// the moc output is included at the end.
class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests; texts such as "1.234,5000" and the parsing of typed prices
    // depend on this locale.
    void initTestCase() { Application::setTestLocale(); }

    void showsDisplayTexts_data();
    void showsDisplayTexts();
    void typedValuePostsAtOnce_data();
    void typedValuePostsAtOnce();
    void unchangedEditPostsNothing_data();
    void unchangedEditPostsNothing();
    void currencyEditorAcceptsRegionalNumbers_data();
    void currencyEditorAcceptsRegionalNumbers();
    void typedPricesAsMeant_data();
    void typedPricesAsMeant();
    void memoEditorOnlyShows();
    void failedPostIsRaisedAndCancelled();
    void postThatResortsFollowsTheRecord();
    void tabVisitsFocusableCellsRowByRow();
    void arrowsAndClicksNeverLandOnUnfocusableCells();
    void keysNeverInsertOrDelete_data();
    void keysNeverInsertOrDelete();
    void enterIsLeftToTheWindow();
    void cursorFollowsBothWays();
    void setMovingAwayPostsTheOpenEditor();
    void postByTheSetTakesTheOpenEditorsText();
    void disabledControlsFreezeTheView();
    void cellClickGuard_data();
    void cellClickGuard();
    void hiddenColumnsAndLookup();
    void footerStaysUnderItsColumns();
    void aWideSumIsShownWhole();
    void footerFollowsEveryPost();
    void rowsSizedOnlyWhenInView();
    void readOnlyList();
    void boundThroughDataSource();
};

void TestDataGrid::showsDisplayTexts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right");
    QTest::newRow("integer") << 0 << int(cLote) << "1" << true;
    QTest::newRow("text") << 0 << int(cDesc) << "Caneta esferográfica azul" << false;
    // Row 2 is Borracha with a price of 1234.5, shown with a grouping dot and padded to four
    // decimals.
    QTest::newRow("display format with grouping") << 2 << int(cPreco) << "1.234,5000" << true;
    QTest::newRow("null number shows nothing") << 1 << int(cPreco) << "" << true;
    QTest::newRow("calculated field") << 2 << int(cTotal) << "2.469,00" << true;
    // The price cell of this row is empty while its total shows zero, because the calculation
    // takes the null as 0: 0 * 3 = 0.
    QTest::newRow("calculated from a null price") << 1 << int(cTotal) << "0,00" << true;
    // Caderno was loaded fourth, hence C4. The model goes on serving a column that the view hides.
    QTest::newRow("hidden column still bound") << 3 << int(cCodigo) << "C4" << false;
    QTest::newRow("null text") << 1 << int(cObs) << "" << false;
}

void TestDataGrid::showsDisplayTexts()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(bool, right);
    Sheet s;
    QCOMPARE(s.model()->rowCount(), 5);
    QCOMPARE(s.text(row, col), text);
    // The model hands the alignment over as a plain number, so it is turned back into flags before
    // the right-aligned bit is tested.
    const auto align = Qt::Alignment(s.at(row, col).data(Qt::TextAlignmentRole).toInt());
    QCOMPARE(bool(align & Qt::AlignRight), right);
    QCOMPARE(s.set.RecNo(), 0);   // reading never moves the cursor
}

// The expected sums come from replacing row 0 alone. For 12,5 the price sum is 1234.6 + 12.5 =
// 1247.1, the row total 12.5 * 10 = 125, and the sum of totals 2469.4 + 125 = 2594.4.
void TestDataGrid::typedValuePostsAtOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("priceSum");
    QTest::addColumn<QString>("totalSum");
    // Row 0 has quantity 10 and price 2,5; the others sum to 1234,6 and 2469,40.
    QTest::newRow("decimals") << "12,5" << QVariant(12.5) << "125,00" << "1.247,1000" << "2.594,40";
    QTest::newRow("grouping typed") << "1.000,25" << QVariant(1000.25) << "10.002,50" << "2.234,8500" << "12.471,90";
    // Clearing the cell must store a null, not 0; the total and both sums then behave as if the
    // row had no price.
    QTest::newRow("cleared") << "" << QVariant() << "0,00" << "1.234,6000" << "2.469,40";
}

void TestDataGrid::typedValuePostsAtOnce()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, total);
    QFETCH(QString, priceSum);
    QFETCH(QString, totalSum);
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    QCOMPARE(s.text(0, cTotal), "25,00");
    QVERIFY(s.type(0, cPreco, typed));
    // One Tab makes exactly one post and leaves the set in Browse. A second post here would mean
    // that closing the editor wrote the value again.
    QCOMPARE(s.posts, 1);
    QCOMPARE(s.set.State(), DataSetState::Browse);
    QCOMPARE(s.value(0, "PRECO"), stored);
    QCOMPARE(s.text(0, cTotal), total);
    QCOMPARE(s.grid.footer()->text(cPreco), priceSum);
    QCOMPARE(s.grid.footer()->text(cTotal), totalSum);
    // Tab went on to the next editable cell of the row.
    QCOMPARE(s.current(), Cell(0, cObs));
}

// Leaving an editor must not write when the value is the same. "2,5" and "2,5000" differ as text
// but are the same number, so a comparison of texts would post by mistake.
void TestDataGrid::unchangedEditPostsNothing_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");   // null: leave the editor untouched
    QTest::newRow("price untouched") << 0 << int(cPreco) << QString();
    QTest::newRow("same price retyped") << 0 << int(cPreco) << "2,5000";
    QTest::newRow("same price, fewer decimals") << 0 << int(cPreco) << "2,5";
    QTest::newRow("null price left empty") << 1 << int(cPreco) << "";
    QTest::newRow("same text retyped") << 0 << int(cObs) << "Bic";
}

void TestDataGrid::unchangedEditPostsNothing()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, typed);
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    // Taken after loading, so the check at the end is that the change count has not grown,
    // whatever the loading itself added to it.
    const int logged = s.set.ChangeCount();
    int changes = 0;
    QObject::connect(&s.set, &RecordSet::RecordChanged, [&] { ++changes; });
    // A null string and an empty one mean different things here: QString() leaves the editor
    // untouched, while "" makes type() press Delete first.
    if (typed.isNull()) {
        s.click(row, col);
        QVERIFY(s.lineEditor());
        QTest::keyClick(s.lineEditor(), Qt::Key_Tab);
    } else {
        QVERIFY(s.type(row, col, typed));
    }
    QCOMPARE(s.posts, 0);
    QCOMPARE(changes, 0);
    QCOMPARE(s.set.State(), DataSetState::Browse);
    QCOMPARE(s.set.ChangeCount(), logged);
}

// In a line edit, Invalid input is refused as it is typed, while Intermediate input is let through
// as a step towards something valid. Text that a user passes through on the way to a good number
// must therefore not be Invalid.
void TestDataGrid::currencyEditorAcceptsRegionalNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("empty") << "" << int(QValidator::Acceptable);
    QTest::newRow("integer") << "12" << int(QValidator::Acceptable);
    QTest::newRow("four decimals") << "12,3456" << int(QValidator::Acceptable);
    // The validator is built for four decimals, so the fifth digit after the comma is refused.
    QTest::newRow("five decimals") << "12,34567" << int(QValidator::Invalid);
    QTest::newRow("grouped") << "1.234,5" << int(QValidator::Acceptable);
    QTest::newRow("two points") << "1,2,3" << int(QValidator::Invalid);
    QTest::newRow("letters") << "12a" << int(QValidator::Invalid);
    QTest::newRow("minus alone") << "-" << int(QValidator::Intermediate);
    QTest::newRow("negative") << "-3,5" << int(QValidator::Acceptable);
    QTest::newRow("point alone") << "," << int(QValidator::Intermediate);
    QTest::newRow("whole groups") << "1.234.567" << int(QValidator::Acceptable);
    // Two digits after a dot may still grow into a full group, as in 12.500, so the text is let
    // through but not accepted yet.
    QTest::newRow("dot before two digits") << "12.50" << int(QValidator::Intermediate);
    QTest::newRow("dot before one digit") << "1.5" << int(QValidator::Intermediate);
    QTest::newRow("short middle group") << "1.23.456" << int(QValidator::Intermediate);
}

void TestDataGrid::currencyEditorAcceptsRegionalNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    // States travel through the data table as int, so the validator's result is converted before
    // it is compared.
    CurrencyValidator v(4);
    int pos = 0;
    QCOMPARE(int(v.validate(text, pos)), state);
}

// What reaches the record when the cell is left: a dot that cannot be a thousands
// separator is the decimal point the supplier meant, never a price a hundred times larger.
void TestDataGrid::typedPricesAsMeant_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<double>("stored");
    QTest::newRow("comma") << "12,5" << false << 12.5;
    QTest::newRow("dot before two digits") << "12.50" << false << 12.5;
    QTest::newRow("dot before one digit") << "1.5" << false << 1.5;
    // Exactly three digits after the dot make a thousands group, so this is 1250 and not 1.25. On
    // the way there the editor holds "1.2" and "1.25", which must not be blocked.
    QTest::newRow("thousands") << "1.250" << false << 1250.0;
    QTest::newRow("thousands and decimals") << "1.234,5" << false << 1234.5;
    QTest::newRow("keypad decimal key") << "12.5" << true << 12.5;
}

void TestDataGrid::typedPricesAsMeant()
{
    QFETCH(QString, typed);
    QFETCH(bool, keypad);
    QFETCH(double, stored);
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.click(0, cPreco);
    QLineEdit *ed = s.lineEditor();
    QVERIFY(ed);
    ed->selectAll();
    // Typed one character at a time so that the dot can be sent as the keypad's decimal key, which
    // carries a modifier that plain typing does not have.
    for (QChar c : typed) {
        if (keypad && c == QLatin1Char('.'))
            QTest::keyClick(ed, Qt::Key_Period, Qt::KeypadModifier);
        else
            QTest::keyClicks(ed, QString(c));
    }
    QTest::keyClick(ed, Qt::Key_Tab);
    // QCOMPARE on doubles allows for tiny rounding differences, so values computed in binary need
    // not match bit for bit.
    QCOMPARE(s.value(0, "PRECO").toDouble(), stored);
}

void TestDataGrid::memoEditorOnlyShows()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    // The sheet keeps the description out of reach of the focus, so it is opened up here to get
    // its memo editor.
    s.grid.column(QStringLiteral("tvDESCRICAO"))->setFocusable(true)->setEditable(true);
    s.click(1, cDesc);
    auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    QVERIFY(memo);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->toPlainText(), kLong);
    QTest::keyClicks(memo, QStringLiteral("xyz"));
    QTest::keyClick(memo, Qt::Key_Tab);
    // Tab may close editing altogether or open an editor in another cell. Both are accepted, as
    // long as the memo no longer has the focus.
    QVERIFY(!s.editing() || QApplication::focusWidget() != memo);
    QCOMPARE(s.value(1, "DESCRICAO"), QVariant(kLong));
    QCOMPARE(s.posts, 0);
}

// A refused post takes three steps: the error is shown in a box, the record goes back to Browse
// with its old price, and the editor stays open with the typed text.
void TestDataGrid::failedPostIsRaisedAndCancelled()
{
    ScriptedMessageBoxes boxes;
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.set.BeforePost = [](RecordSet &) { throw EDatabaseError(QStringLiteral("gravação recusada")); };
    QVERIFY(s.type(0, cPreco, QStringLiteral("9")));
    // The exception thrown by BeforePost has to end as one message box; it must not escape through
    // the key event that caused the post.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("gravação recusada")});
    QCOMPARE(s.posts, 0);
    QCOMPARE(s.set.State(), DataSetState::Browse);
    QCOMPARE(s.value(0, "PRECO"), QVariant(2.5));
    // The editor keeps the refused text so that the user can correct it.
    QVERIFY(s.editing());
    QCOMPARE(s.lineEditor()->text(), QStringLiteral("9"));
    // With the refusal lifted, the same open editor is left again. This shows that the kept text
    // can still be posted, and that it goes to the same record.
    s.set.BeforePost = nullptr;
    QTest::keyClick(s.lineEditor(), Qt::Key_Tab);
    QCOMPARE(s.posts, 1);
    QCOMPARE(s.value(0, "PRECO"), QVariant(9.0));
}

void TestDataGrid::postThatResortsFollowsTheRecord()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    // ORDEM is part of the sort index, so editing it makes the post itself move the row.
    s.grid.column(QStringLiteral("tvORDEM"))->setFocusable(true)->setEditable(true);
    // "Caneta" (lot 1, order 1) moves behind the long item (lot 1, order 2).
    QVERIFY(s.type(0, cOrdem, QStringLiteral("3"), Qt::Key_Return));
    // Polled because the grid may follow the moved record a little after the key press returns.
    POLL_COMPARE(s.grid.currentIndex().row(), 1);
    QCOMPARE(s.text(1, cDesc), QStringLiteral("Caneta esferográfica azul"));
    QCOMPARE(s.posts, 1);
    QCOMPARE(s.set.RecNo(), 1);
    QCOMPARE(s.model()->rowCount(), 5);
}

void TestDataGrid::tabVisitsFocusableCellsRowByRow()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.grid.setFocus();
    // Keys go to the grid itself here, with no editor open, so this checks plain cell navigation
    // and the record cursor that follows it.
    s.grid.setCurrentIndex(s.at(3, cObs));
    QCOMPARE(s.set.RecNo(), 3);
    // The hidden code column is editable and focusable but never visited.
    const QList<Cell> forward{{4, cPreco}, {4, cObs}};
    for (const Cell &c : forward) {
        QTest::keyClick(&s.grid, Qt::Key_Tab);
        QCOMPARE(s.current(), c);
    }
    QCOMPARE(s.set.RecNo(), 4);
    // Past the last cell the focus leaves the grid; the current cell stays.
    QTest::keyClick(&s.grid, Qt::Key_Tab);
    QCOMPARE(s.current(), Cell(4, cObs));
    // The last Tab gave the focus away, so the grid has to get it back before the way backwards
    // can be tested.
    s.grid.setFocus();
    const QList<Cell> back{{4, cPreco}, {3, cObs}, {3, cPreco}, {2, cObs}};
    for (const Cell &c : back) {
        QTest::keyClick(&s.grid, Qt::Key_Backtab);
        QCOMPARE(s.current(), c);
    }
    QCOMPARE(s.set.RecNo(), 2);
}

// Moves skip to the nearest column that can take the focus, or stay put when there is none: Right
// from Preço passes over Qtd and Total to reach Obs, and a second Right changes nothing.
void TestDataGrid::arrowsAndClicksNeverLandOnUnfocusableCells()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.grid.setFocus();
    s.grid.setCurrentIndex(s.at(0, cPreco));
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QCOMPARE(s.current(), Cell(0, cObs));
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QCOMPARE(s.current(), Cell(0, cObs));
    // Home goes to the first focusable column, Preço, and not to Lote at the far left.
    QTest::keyClick(&s.grid, Qt::Key_Home);
    QCOMPARE(s.current(), Cell(0, cPreco));
    QTest::keyClick(&s.grid, Qt::Key_Left);
    QCOMPARE(s.current(), Cell(0, cPreco));
    // A click on the description picks the row and keeps the focused column.
    s.click(3, cDesc);
    QCOMPARE(s.current(), Cell(3, cPreco));
    QCOMPARE(s.set.RecNo(), 3);
    QVERIFY(!s.editing());
    // The clicked cell is not selected either, so what is highlighted agrees with the current
    // cell.
    QVERIFY(!s.grid.selectionModel()->isSelected(s.at(3, cDesc)));
    // Code asking for an unfocusable cell gets the same treatment.
    s.grid.setCurrentIndex(s.at(1, cTotal));
    QCOMPARE(s.current(), Cell(1, cPreco));
}

void TestDataGrid::keysNeverInsertOrDelete_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier);
    QTest::newRow("Down on the last row") << int(Qt::Key_Down) << int(Qt::NoModifier);
    QTest::newRow("Page down on the last row") << int(Qt::Key_PageDown) << int(Qt::NoModifier);
    QTest::newRow("Tab on the last cell") << int(Qt::Key_Tab) << int(Qt::NoModifier);
}

void TestDataGrid::keysNeverInsertOrDelete()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    const int logged = s.set.ChangeCount();
    // Counting in the Before hooks also catches an insert that is started and then cancelled,
    // which would leave the record count at 5.
    int hooks = 0;
    s.set.BeforeInsert = [&](RecordSet &) { ++hooks; };
    s.set.BeforeDelete = [&](RecordSet &) { ++hooks; };
    // Moving the set to the end brings the grid along to row 4, the row where Down, Page Down or
    // Tab could be taken as a wish for a new record.
    s.set.Last();
    QCOMPARE(s.grid.currentIndex().row(), 4);
    s.grid.setFocus();
    s.grid.setCurrentIndex(s.at(4, cObs));
    QTest::keyClick(&s.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(hooks, 0);
    QCOMPARE(s.set.RecordCount(), 5);
    QCOMPARE(s.model()->rowCount(), 5);
    QCOMPARE(s.set.State(), DataSetState::Browse);
    QCOMPARE(s.set.ChangeCount(), logged);
    QCOMPARE(s.posts, 0);
    QCOMPARE(s.grid.currentIndex().row(), 4);
    QCOMPARE(s.text(4, cObs), QString());
}

// With no editor open, Return must travel on to the parent window, for instance to reach a default
// button. With an editor open, the same key commits the cell.
void TestDataGrid::enterIsLeftToTheWindow()
{
    // Stands in for a form around the grid and counts the Return keys that the grid leaves
    // unhandled.
    struct Window : QWidget {
        int enters = 0;
        void keyPressEvent(QKeyEvent *e) override
        {
            if (e->key() == Qt::Key_Return)
                ++enters;
        }
    } window;
    Sheet s;
    // A Qt parent deletes its children, but this grid is a member of the sheet. The sheet is
    // declared after the window and so is destroyed first, even when a failed check returns early.
    s.grid.setParent(&window);
    window.resize(800, 360);
    window.show();
    QVERIFY(poll::active(&window));
    s.grid.setFocus();
    s.grid.setCurrentIndex(s.at(2, cPreco));
    QTest::keyClick(&s.grid, Qt::Key_Return);
    QCOMPARE(window.enters, 1);
    QCOMPARE(s.current(), Cell(2, cPreco));
    QVERIFY(!s.editing());
    // In an editor, Enter commits the cell.
    QVERIFY(s.type(2, cPreco, QStringLiteral("3"), Qt::Key_Return));
    QCOMPARE(s.posts, 1);
    QCOMPARE(s.value(2, "PRECO"), QVariant(3.0));
    QVERIFY(!s.editing());
    // Detached so that the window no longer counts the grid among its children when the test ends.
    s.grid.setParent(nullptr);
}

void TestDataGrid::cursorFollowsBothWays()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    QCOMPARE(s.current(), Cell(0, cPreco));   // the first focusable column
    // Qtd cannot take the focus, yet clicking it still moves the record to that row.
    s.click(2, cQtd);
    QCOMPARE(s.set.RecNo(), 2);
    QTest::keyClick(&s.grid, Qt::Key_Down);
    QCOMPARE(s.set.RecNo(), 3);
    QTest::keyClick(&s.grid, Qt::Key_Up);
    QTest::keyClick(&s.grid, Qt::Key_Up);
    QCOMPARE(s.set.RecNo(), 1);

    // Created after the key presses, so it counts only the single move below.
    QSignalSpy moved(&s.set, &RecordSet::CurrentChanged);
    s.set.MoveTo(4);
    QCOMPARE(moved.count(), 1);   // the view following does not move the set again
    QCOMPARE(s.current(), Cell(4, cPreco));
    // "cad" matches Caderno in row 3 by its beginning and regardless of case; Caneta, in row 0,
    // does not match.
    QVERIFY(s.set.Locate(QStringLiteral("DESCRICAO"), QStringLiteral("cad"), loCaseInsensitive | loPartialKey));
    QCOMPARE(s.grid.currentIndex().row(), 3);
    s.set.First();
    QCOMPARE(s.grid.currentIndex().row(), 0);
    QVERIFY(s.grid.selectionModel()->isSelected(s.grid.currentIndex()));
}

// Typed text belongs to the record it was typed in. When the set moves from row 0 to row 2 with an
// editor open, the 7 must be posted to row 0 before the move.
void TestDataGrid::setMovingAwayPostsTheOpenEditor()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.click(0, cPreco);
    QVERIFY(s.lineEditor());
    s.lineEditor()->selectAll();
    QTest::keyClicks(s.lineEditor(), QStringLiteral("7"));
    s.set.MoveTo(2);  // a command moving the set: the typed price goes with the move
    QVERIFY(!s.editing());
    QCOMPARE(s.current(), Cell(2, cPreco));
    QCOMPARE(s.value(0, "PRECO"), QVariant(7.0));
    QCOMPARE(s.posts, 1);
    // An editor whose text was not changed posts nothing.
    s.click(2, cPreco);
    QVERIFY(s.lineEditor());
    s.set.MoveTo(0);
    QCOMPARE(s.posts, 1);
}

void TestDataGrid::postByTheSetTakesTheOpenEditorsText()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.click(0, cPreco);
    QVERIFY(s.lineEditor());
    s.lineEditor()->selectAll();
    QTest::keyClicks(s.lineEditor(), QStringLiteral("7"));
    // Code posting the current record (a save command, say) includes the typing.
    s.set.Edit();
    s.f("OBS")->SetAsString(QStringLiteral("Faber"));
    s.set.Post();
    QCOMPARE(s.posts, 1);
    QCOMPARE(s.value(0, "PRECO"), QVariant(7.0));
    QCOMPARE(s.value(0, "OBS"), QVariant(QStringLiteral("Faber")));
    // Leaving the editor afterwards has nothing more to post.
    QTest::keyClick(s.lineEditor(), Qt::Key_Tab);
    QCOMPARE(s.posts, 1);
}

void TestDataGrid::disabledControlsFreezeTheView()
{
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    s.set.MoveTo(2);
    QCOMPARE(s.grid.currentIndex().row(), 2);
    // Flushes repaints that are still pending from the move, so that the counter starts from a
    // quiet grid.
    QCoreApplication::processEvents();
    PaintCounter counter;
    s.grid.viewport()->installEventFilter(&counter);
    QSignalSpy changed(s.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(s.model(), &QAbstractItemModel::modelReset);
    QSignalSpy footer(s.model(), &DBGridModel::footerChanged);

    s.set.DisableControls();
    // Goes through the five rows once each: the price is not part of the index, so posting it does
    // not shift the rows under the loop.
    for (s.set.First(); !s.set.Eof(); s.set.Next()) {
        s.set.Edit();
        s.f("PRECO")->SetAsFloat(1);
        s.set.Post();
        // Gives a wrongly scheduled repaint the chance to happen and be counted. Without it, the
        // paint check below would pass for lack of an event loop.
        QCoreApplication::processEvents();
    }
    QCOMPARE(s.posts, 5);
    QCOMPARE(s.grid.currentIndex().row(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(footer.count(), 0);
    QCOMPARE(counter.paints, 0);

    // Moves the cursor while the view is still frozen, so that enabling has both new values and a
    // new position to catch up with.
    s.set.Locate(QStringLiteral("DESCRICAO"), QStringLiteral("Caderno"));
    s.set.EnableControls();
    // The grid catches up with a single reset, not one signal for each change. With a price of 1
    // in five rows, the prices sum to 5 and the totals to the quantities: 10 + 3 + 2 + 4 + 1 = 20.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(s.grid.currentIndex().row(), 3);
    QCOMPARE(s.grid.footer()->text(cPreco), QStringLiteral("5,0000"));
    QCOMPARE(s.grid.footer()->text(cTotal), QStringLiteral("20,00"));
    QCOMPARE(s.text(0, cTotal), QStringLiteral("10,00"));
    // Painting is scheduled and not immediate, so the repaint is waited for.
    POLL_VERIFY(counter.paints > 0);
}

void TestDataGrid::cellClickGuard_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent abort") << true;
    QTest::newRow("other failure") << false;
}

// An exception from the click handler must stop the click before it has any effect: no editor, no
// new current cell and no move of the record. Abort does so without a message; any other error
// also shows a box.
void TestDataGrid::cellClickGuard()
{
    QFETCH(bool, silent);
    ScriptedMessageBoxes boxes;
    Sheet s;
    QVERIFY(poll::active(&s.grid));
    QList<Cell> clicks;
    bool refuse = true;
    s.grid.onCellClick = [&](int row, int col) {
        clicks << Cell(row, col);
        if (!refuse)
            return;
        // Abort must not return: the throw below would then raise a message box, and the silent
        // case expects none.
        if (silent)
            Abort();
        throw EDatabaseError(QStringLiteral("sem CNPJ"));
    };
    // Where a click would open the editor: the current, editable cell.
    s.click(0, cPreco);
    QVERIFY(!s.editing());
    s.click(3, cObs);
    QVERIFY(!s.editing());
    QCOMPARE(s.current(), Cell(0, cPreco));
    QCOMPARE(s.set.RecNo(), 0);
    QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, s.centre(0, cPreco));
    QVERIFY(!s.editing());
    // Only the first two clicks are compared, because the number of times a double click reports
    // itself is left open. The box count below is taken from the list for the same reason.
    QCOMPARE(clicks.mid(0, 2), (QList<Cell>{{0, cPreco}, {3, cObs}}));
    QCOMPARE(boxes.count(), silent ? 0 : int(clicks.size()));
    if (!silent)
        QCOMPARE(boxes.last().text, QStringLiteral("sem CNPJ"));

    // The same click on the same cell now goes through, so it was the handler that held it back
    // before.
    refuse = false;
    s.click(3, cObs);
    QVERIFY(s.editing());
    QCOMPARE(s.current(), Cell(3, cObs));
    QCOMPARE(s.set.RecNo(), 3);
}

void TestDataGrid::hiddenColumnsAndLookup()
{
    Sheet s;
    QCOMPARE(s.model()->columnCount(), 8);
    // Lookup by name ignores case and finds hidden columns too; an unknown name gives a null
    // pointer, not an error.
    QCOMPARE(s.grid.column(QStringLiteral("TVcodigo")), s.grid.column(cCodigo));
    QCOMPARE(s.grid.column(QStringLiteral("tvNADA")), nullptr);
    QVERIFY(s.grid.isColumnHidden(cCodigo));
    QCOMPARE(s.at(0, cCodigo).data(Qt::EditRole), QVariant(QStringLiteral("C2")));

    DBGridColumn *price = s.grid.column(QStringLiteral("tvPRECO"));
    // Hides the column that holds the current cell, so the grid has to find another place for it
    // in the same row.
    price->setVisible(false);
    QVERIFY(s.grid.isColumnHidden(cPreco));
    QCOMPARE(s.current(), Cell(0, cObs));   // the current cell left the hidden column
    QVERIFY(s.grid.footer()->cellRect(cPreco).isEmpty());
    // A reload keeps the columns as set, with the width the user gave one of them.
    s.grid.horizontalHeader()->resizeSection(cObs, 200);
    s.set.SetIndexFieldNames(QStringLiteral("DESCRICAO"));
    QVERIFY(s.grid.isColumnHidden(cPreco));
    QVERIFY(s.grid.isColumnHidden(cCodigo));
    QCOMPARE(s.grid.columnWidth(cObs), 200);
    QCOMPARE(s.text(0, cDesc), QStringLiteral("Borracha"));
    price->setVisible(true);
    QVERIFY(!s.grid.isColumnHidden(cPreco));
    // A column shown again returns with the width of 90 it was set up with.
    QCOMPARE(s.grid.columnWidth(cPreco), 90);
}

// A sum wider than its cell is drawn smaller, never cut: cut at its left it would read
// as a smaller number.
void TestDataGrid::aWideSumIsShownWhole()
{
    Sheet s({{1, 1, QStringLiteral("Item"), 987654321.5, 600, {}}, {1, 2, QStringLiteral("Outro"), 1.0, 2, {}}});
    QVERIFY(poll::exposed(&s.grid));
    QCoreApplication::processEvents();
    DBGridFooter *footer = s.grid.footer();
    const QString total = footer->text(cTotal);
    // 987654321.5 * 600 + 1 * 2 = 592592592902, far too wide at normal size for the 81-pixel Total
    // column.
    QCOMPARE(total, QLocale().toString(987654321.5 * 600 + 2, 'f', 2));
    const int room = footer->cellRect(cTotal).width() - 9;
    // Guards the test itself: if the sum fitted at the normal font size, the checks on the smaller
    // font would prove nothing.
    QVERIFY(footer->fontMetrics().horizontalAdvance(total) > room);  // the case at hand
    const QFont shown = footer->textFont(cTotal);
    QVERIFY(shown.pointSizeF() < footer->font().pointSizeF());
    QVERIFY(QFontMetrics(shown).horizontalAdvance(total) <= room);
    // A sum that fits keeps the footer's font; widened, the total gets it back.
    QCOMPARE(footer->textFont(cQtd), footer->font());
    s.grid.setColumnWidth(cTotal, 200);
    QCOMPARE(footer->textFont(cTotal), footer->font());
}

void TestDataGrid::footerStaysUnderItsColumns()
{
    Sheet s;
    s.grid.resize(420, 320);   // narrower than the columns: scrolls sideways
    QVERIFY(poll::exposed(&s.grid));
    QCoreApplication::processEvents();
    DBGridFooter *footer = s.grid.footer();
    QVERIFY(footer->isVisible());
    const QRect vp = s.grid.viewport()->geometry();
    // QRect::bottom() is the last pixel row inside the rectangle, so the first one below the
    // viewport is bottom() + 1. From top to bottom come rows, footer and scroll bar, without gaps.
    QCOMPARE(footer->geometry().top(), vp.bottom() + 1);
    QVERIFY(s.grid.horizontalScrollBar()->isVisible());
    QCOMPARE(s.grid.horizontalScrollBar()->mapTo(&s.grid, QPoint(0, 0)).y(), footer->geometry().bottom() + 1);

    // Footer and viewport have different origins, so positions are compared in grid coordinates. A
    // failing QVERIFY2 leaves only this lambda: the test is marked as failed but runs on, and the
    // label tells which step it was.
    auto check = [&](const char *when) {
        for (int col : {int(cPreco), int(cTotal)}) {
            const QRect cell = footer->cellRect(col);
            const int x = s.grid.viewport()->mapTo(&s.grid, QPoint(s.grid.columnViewportPosition(col), 0)).x();
            QVERIFY2(footer->mapTo(&s.grid, cell.topLeft()).x() == x, when);
            QVERIFY2(cell.width() == s.grid.columnWidth(col), when);
            const int shownFrom = footer->mapFrom(&s.grid, s.grid.viewport()->mapTo(&s.grid, QPoint(0, 0))).x();
            // A cell whose centre has scrolled off to the left of the viewport is out of sight,
            // and the footer must report no column there.
            if (cell.center().x() >= shownFrom)
                QVERIFY2(footer->columnAt(cell.center()) == col, when);
            else
                QVERIFY2(footer->columnAt(cell.center()) == -1, when);
        }
    };
    check("at first");
    s.grid.setColumnWidth(cDesc, 260);
    check("after a resize");
    s.grid.column(QStringLiteral("tvQTD"))->setVisible(false);
    check("after hiding a column");
    // Moving a section changes its visual place but not its logical number, so the footer has to
    // follow the header's layout and not the column order.
    s.grid.horizontalHeader()->moveSection(s.grid.horizontalHeader()->visualIndex(cTotal), 0);
    check("after moving a column");
    s.grid.horizontalScrollBar()->setValue(s.grid.horizontalScrollBar()->maximum());
    QVERIFY(s.grid.horizontalScrollBar()->value() > 0);
    check("scrolled sideways");
    QCOMPARE(footer->text(cPreco), QStringLiteral("1.237,1000"));
    QCOMPARE(footer->text(cTotal), QStringLiteral("2.494,40"));
    QCOMPARE(footer->text(cQtd), QString());

    // The last row is not hidden behind the footer.
    s.set.Last();
    const int last = s.model()->rowCount() - 1;
    QVERIFY(s.grid.rowViewportPosition(last) + s.grid.rowHeight(last) <= s.grid.viewport()->height());
}

// Sums must be right while a record is being edited, after a post, after a cancel and under a
// filter.
void TestDataGrid::footerFollowsEveryPost()
{
    Sheet s;
    QCOMPARE(s.model()->footerValue(cPreco).toDouble(), 1237.1);
    s.set.MoveTo(1);
    s.set.Edit();
    s.f("PRECO")->SetAsFloat(2);
    // Unposted typing already counts, as the row shows it.
    QCOMPARE(s.model()->footerValue(cTotal).toDouble(), 2494.4 + 6);
    s.set.Post();
    QCOMPARE(s.model()->footerValue(cPreco).toDouble(), 1239.1);
    s.set.Edit();
    // Clearing and then cancelling must bring the 2 back into the sum, not leave the row out of
    // it.
    s.f("PRECO")->Clear();
    s.set.Cancel();
    QCOMPARE(s.model()->footerValue(cPreco).toDouble(), 1239.1);
    // Under a filter only the visible rows count.
    s.set.SetFilter(QStringLiteral("LOTE = 2"));
    s.set.SetFiltered(true);
    QCOMPARE(s.model()->rowCount(), 2);
    // Lot 2 holds Borracha and Caderno, so the sum is 1234.5 + 0.1 = 1234.6.
    QCOMPARE(s.grid.footer()->text(cPreco), QStringLiteral("1.234,6000"));
    // A column without a footer kind gives an invalid value, which differs from a sum of 0.
    QVERIFY(!s.model()->footerValue(cQtd).isValid());
}

// Measuring wrapped text is costly, so row heights are worked out as rows come into view. The
// limits on measuredRows() are loose, but far below the 3000 rows loaded.
void TestDataGrid::rowsSizedOnlyWhenInView()
{
    QList<Row> rows;
    // Lot i / 100 and order i % 100 grow with i, so row i of the sorted view is item i. Long texts
    // fall where i % 7 is 3, which includes row 3 and the last row, 2999.
    for (int i = 0; i < 3000; ++i)
        rows.append({i / 100, i % 100, i % 7 == 3 ? kLong : QStringLiteral("Item %1").arg(i), 1.0, 1, QVariant()});
    Sheet s(rows);
    QVERIFY(poll::exposed(&s.grid));
    QCoreApplication::processEvents();
    const int line = s.grid.verticalHeader()->defaultSectionSize();
    QVERIFY(s.grid.measuredRows() < 60);
    QCOMPARE(s.grid.rowHeight(0), line);
    QVERIFY(s.grid.rowHeight(3) > 3 * line);   // the long description, whole
    s.set.Last();
    // Jumping to the end must not measure the thousands of rows passed over, yet the tall last row
    // has to be fully visible.
    QVERIFY(s.grid.measuredRows() < 120);
    const int last = s.model()->rowCount() - 1;
    QCOMPARE(s.grid.currentIndex().row(), last);
    QVERIFY(s.grid.rowViewportPosition(last) >= 0);
    QVERIFY(s.grid.rowViewportPosition(last) + s.grid.rowHeight(last) <= s.grid.viewport()->height());
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&s.grid, Qt::Key_PageUp);
    QVERIFY(s.grid.measuredRows() < 600);
    // A row whose text grows is measured again, and stays in view.
    const int row = last - 1;
    s.set.MoveTo(row);
    const int before = s.grid.rowHeight(row);
    QCOMPARE(before, line);
    s.set.Edit();
    s.f("DESCRICAO")->SetAsString(kLong);
    s.set.Post();
    QCOMPARE(s.grid.rowHeight(row), s.grid.rowHeight(last));
    QVERIFY(s.grid.rowViewportPosition(row) + s.grid.rowHeight(row) <= s.grid.viewport()->height());
}

// List options win over the column settings: Preço and Obs are marked editable and two columns ask
// for sums, yet no cell can be edited and no footer is shown.
void TestDataGrid::readOnlyList()
{
    Sheet s(Sheet::defaultRows(), DBGrid::listOptions());
    QVERIFY(poll::active(&s.grid));
    QFont bold;
    bold.setBold(true);
    s.grid.column(cDesc)->setTitleFont(bold)->setTitleColor(QColor(0, 0, 128));
    QCOMPARE(s.model()->headerData(cDesc, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), true);
    QCOMPARE(s.model()->headerData(cDesc, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 128));
    for (int c = 0; c < s.model()->columnCount(); ++c)
        QVERIFY(!(s.at(0, c).flags() & Qt::ItemIsEditable));
    QVERIFY(s.grid.verticalHeader()->isVisible());
    QVERIFY(s.grid.verticalHeader()->width() < 20);
    QVERIFY(s.grid.showGrid());
    QCOMPARE(s.grid.horizontalHeader()->sectionResizeMode(cDesc), QHeaderView::Interactive);
    QVERIFY(!s.grid.footer()->isVisible());

    QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, s.centre(2, cPreco));
    QVERIFY(!s.editing());
    QCOMPARE(s.set.RecNo(), 2);
    QTest::keyClicks(&s.grid, QStringLiteral("Borr"));   // no search by typing: the set stays
    QCOMPARE(s.set.RecNo(), 2);
    // selectedRows() lists only rows selected across their whole width and names each by its first
    // column, so this checks that the full row is highlighted.
    QCOMPARE(s.grid.selectionModel()->selectedRows(), QModelIndexList{s.at(2, 0)});
    const QPalette pal = s.grid.palette();
    // Equal colours keep the selected row looking the same when the window is not active.
    QCOMPARE(pal.color(QPalette::Inactive, QPalette::Highlight), pal.color(QPalette::Active, QPalette::Highlight));
    s.set.MoveTo(4);
    QCOMPARE(s.grid.selectionModel()->selectedRows(), QModelIndexList{s.at(4, 0)});
}

// The grid follows whatever set the data source points to. Switching the source must bring in the
// new set's rows and also cut the link to the old set.
void TestDataGrid::boundThroughDataSource()
{
    Sheet s;
    RecordSet other(QStringLiteral("Outro"), itemFields());
    other.CreateDataSet();
    other.Append();
    other.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("Único"));
    other.Post();
    DataSource source;
    source.setDataSet(&s.set);
    s.grid.setDataSource(&source);
    QCOMPARE(s.model()->rowCount(), 5);
    s.set.MoveTo(3);
    QCOMPARE(s.grid.currentIndex().row(), 3);
    source.setDataSet(&other);
    QCOMPARE(s.grid.dataSet(), &other);
    QCOMPARE(s.model()->rowCount(), 1);
    QCOMPARE(s.text(0, cDesc), QStringLiteral("Único"));
    s.set.MoveTo(1);   // the old set no longer drives the grid
    QCOMPARE(s.grid.currentIndex().row(), 0);
}

int main(int argc, char **argv)
{
    // Qt needs the application object before any widget is created, and the tests create theirs
    // inside qExec.
    Application app(argc, argv);
    TestDataGrid test;
    // The result is the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datagrid.moc"
