// Capabilities of the data-aware grid for long sheets: a note in the footer beside
// the sums, and a selection of whole rows for commands that act on many rows.
#include "platform/Application.h"
#include "platform/DBGrid.h"
#include "platform/DBGridFooter.h"
#include "platform/DBGridModel.h"
#include "data/RecordSet.h"
#include "Poll.h"

#include <QHeaderView>
#include <QtTest>

using namespace tavo;

namespace {

// A grid bound to an in-memory record set, filled and shown by the constructor. The set is
// declared before the grid, so the grid is destroyed first and never outlives the data it points
// to.
struct Sheet {
    RecordSet set{QStringLiteral("Itens"),
                  {{QStringLiteral("ORDEM"), FieldType::Integer, 0, false, {}, {}},
                   {QStringLiteral("DESCRICAO"), FieldType::String, 100, false, {}, {}},
                   {QStringLiteral("PRECO"), FieldType::Float, 0, false, QStringLiteral(",0.00"), {}},
                   {QStringLiteral("OBS"), FieldType::String, 40, false, {}, {}}}};
    DBGrid grid;
    explicit Sheet(int rows = 8)
    {
        set.CreateDataSet();
        // ORDEM and PRECO both hold the row index plus one, so the default eight rows sum to 1 + 2
        // + ... + 8 = 36, the total the footer test expects. OBS is left unset.
        for (int i = 0; i < rows; ++i) {
            set.Append();
            set.FieldByName(QStringLiteral("ORDEM"))->SetAsInteger(i + 1);
            set.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("Item %1").arg(i + 1));
            set.FieldByName(QStringLiteral("PRECO"))->SetAsFloat(i + 1);
            set.Post();
        }
        // Appending leaves the cursor on the last record, so it goes back to the first before the
        // grid is attached.
        set.First();
        // The tests address columns by the order added here: 0 ORDEM, 1 DESCRICAO, 2 PRECO, 3 OBS.
        // The first two refuse focus; the last two can be edited.
        grid.addColumn(QStringLiteral("tvORDEM"), QStringLiteral("Ordem"), QStringLiteral("ORDEM"))->setFocusable(false);
        grid.addColumn(QStringLiteral("tvDESCRICAO"), QStringLiteral("Item"), QStringLiteral("DESCRICAO"))
            ->setFocusable(false)
            ->setWidth(200);
        grid.addColumn(QStringLiteral("tvPRECO"), QStringLiteral("Preço"), QStringLiteral("PRECO"))
            ->setEditable(true)
            ->setFooter(DBGridFooterKind::Sum);
        grid.addColumn(QStringLiteral("tvOBS"), QStringLiteral("Obs"), QStringLiteral("OBS"))->setEditable(true);
        grid.setOptions(DBGrid::sheetOptions() | DBGrid::Footer);
        grid.setDataSet(&set);
        grid.resize(600, 300);
        grid.show();
        // Clicks and rectangles need a window that is on screen and laid out, hence the wait.
        QVERIFY(poll::exposed(&grid));
    }
    QModelIndex at(int row, int col) { return grid.gridModel()->index(row, col); }
};

} // namespace

// Each test builds its own Sheet, so no selection, note or column order carries over and the tests
// can run in any order.
class TestGridRows : public QObject {
    Q_OBJECT
private slots:
    void aNoteSitsLeftOfTheSums()
    {
        Sheet s;
        QVERIFY(s.grid.footer()->noteRect().isEmpty());
        s.grid.setFooterNote(QStringLiteral("3/8 com valor"));
        QCOMPARE(s.grid.footerNote(), QStringLiteral("3/8 com valor"));
        const QRect note = s.grid.footer()->noteRect();
        QVERIFY(!note.isEmpty());
        // Column 2 carries the sum, so the note must end before that cell starts.
        QVERIFY(note.right() < s.grid.footer()->cellRect(2).left());
        QCOMPARE(s.grid.footer()->toolTip(), QStringLiteral("3/8 com valor"));
        // The sum is still there and still right.
        QCOMPARE(s.grid.footer()->text(2), QStringLiteral("36,00"));
    }

    // The note only gets the space left of the summed column. With that column first its rectangle
    // is empty even though the text is still set, and clearing the text keeps it empty.
    void aNoteWithoutRoomIsNotDrawn()
    {
        Sheet s;
        s.grid.setFooterNote(QStringLiteral("3/8 com valor"));
        // The sums' column moved to the far left: nothing left of it.
        s.grid.horizontalHeader()->moveSection(2, 0);
        QVERIFY(s.grid.footer()->noteRect().isEmpty());
        s.grid.setFooterNote(QString());
        QVERIFY(s.grid.footer()->noteRect().isEmpty());
    }

    void rowsAreChosenWithShiftAndCtrl_data()
    {
        QTest::addColumn<bool>("rowSelection");
        QTest::addColumn<QList<int>>("rows");
        // A click on row 1 sets the anchor, Shift on row 3 extends to 1, 2, 3, and Ctrl on row 5
        // adds it, skipping 4. Without the option only the last row clicked remains.
        QTest::newRow("with the option") << true << QList<int>{1, 2, 3, 5};
        QTest::newRow("without it, one cell at a time") << false << QList<int>{5};
    }
    void rowsAreChosenWithShiftAndCtrl()
    {
        QFETCH(bool, rowSelection);
        QFETCH(QList<int>, rows);
        Sheet s;
        if (rowSelection)
            s.grid.setOptions(s.grid.options() | DBGrid::RowSelection);
        // visualRect answers in viewport coordinates, so the clicks are sent to the viewport and
        // not to the grid.
        auto centre = [&](int row, int col) { return s.grid.visualRect(s.at(row, col)).center(); };
        QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, {}, centre(1, 3));
        QCOMPARE(s.grid.selectedRows(), QList<int>{1});
        // Shift on a cell of another column still chooses whole rows; no cell opens.
        QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(3, 1));
        QVERIFY(!s.grid.isEditing());
        QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, Qt::ControlModifier, centre(5, 3));
        QCOMPARE(s.grid.isEditing(), !rowSelection);   // without the option the click opens the cell, as before
        QCOMPARE(s.grid.selectedRows(), rows);
        // The record cursor follows the last row clicked, in both cases. RecNo matches the
        // zero-based grid row here.
        QCOMPARE(s.set.RecNo(), 5);
        // A plain click starts again.
        QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, {}, centre(6, 3));
        QCOMPARE(s.grid.selectedRows(), QList<int>{6});
    }

    void shiftAndArrowsExtendByRows()
    {
        Sheet s;
        s.grid.setOptions(s.grid.options() | DBGrid::RowSelection);
        s.grid.setFocus();
        s.grid.setCurrentIndex(s.at(2, 3));
        QTest::keyClick(&s.grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&s.grid, Qt::Key_Down, Qt::ShiftModifier);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(s.grid.selectedRows(), (QList<int>{2, 3, 4}));
        QCOMPARE(s.grid.currentIndex().column(), 3);   // the focus stays on its column
        // Shift left the current row at 4, so a plain Down moves to 5 and drops the range.
        QTest::keyClick(&s.grid, Qt::Key_Down);
        QCOMPARE(s.grid.selectedRows(), QList<int>{5});
    }
};

int main(int argc, char **argv)
{
    // Widgets need an application object first, and the locale is set before any test compares
    // formatted text such as 36,00.
    Application app(argc, argv);
    Application::setTestLocale();
    TestGridRows t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_gridrows.moc"
