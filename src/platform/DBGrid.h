#pragma once
// Data-aware grid: a table view over a record set whose current row follows
// the set's cursor both ways, posts every accepted cell edit at once, sizes
// rows to their content as they come into view, and can show a footer of sums.
#include "DBGridColumn.h"

#include <QTableView>

#include <exception>
#include <functional>

namespace tavo {

class DataSource;
class DBGridDelegate;
class DBGridFooter;
class DBGridModel;
class RecordSet;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    enum Option {
        ReadOnly = 0x01,         // no cell opens an editor
        RowSelect = 0x02,        // the whole current row is selected
        KeepSelection = 0x04,    // the selection looks the same without the focus
        RowIndicator = 0x08,     // a narrow column marking the current row
        ColumnResize = 0x10,     // the user may resize columns
        GridLines = 0x20,
        ImmediateEditor = 0x40,  // a click on an editable cell opens its editor
        Footer = 0x80,           // a row of sums under the columns
        RowSelection = 0x100,    // Shift and Ctrl with click or arrows select many rows
    };
    Q_DECLARE_FLAGS(Options, Option)

    // Words wrap and rows grow to their content unless setWordWrap(false) is
    // called, which is to be done before the set is bound.
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSet(RecordSet *set);
    void setDataSource(DataSource *source);
    RecordSet *dataSet() const;

    DBGridColumn *addColumn(const QString &name, const QString &caption, const QString &fieldName);
    DBGridColumn *column(const QString &name) const;   // nullptr when there is none
    DBGridColumn *column(int index) const;
    int columnIndex(const QString &name) const;
    // Pixels left for the text of a cell of `column`, as the cells lay it out.
    int textRoom(int column) const;

    void setOptions(Options options);
    Options options() const { return m_options; }
    // A read-only list: whole rows, row indicator, resizable columns, grid lines.
    static Options listOptions();
    // An editing sheet: cells, grid lines, resizable columns, immediate editor.
    static Options sheetOptions();

    DBGridModel *gridModel() const { return m_model; }
    DBGridDelegate *gridDelegate() const { return m_delegate; }
    DBGridFooter *footer() const { return m_footer; }
    // Rows with a selected cell, in ascending order; the current row alone when
    // nothing else is selected.
    QList<int> selectedRows() const;

    // Free text in the footer, left of the sums (counts, a subtotal).
    void setFooterNote(const QString &note);
    QString footerNote() const;

    // Runs on a mouse press on a data cell before the current cell changes or
    // an editor opens. An exception drops the click and goes on to the event loop.
    std::function<void(int row, int column)> onCellClick;

    // A cell editor is open.
    bool isEditing() const { return state() == EditingState; }
    // Whether the value typed in the open editor passes its column's check. A refused
    // one has shown the check's message; the editor keeps the typing and the focus.
    bool acceptEditorValue();
    // Enter as a spreadsheet takes it: the open cell stored, then the same column of the
    // next row; at the last row the current cell stays. A refused value keeps its cell.
    void commitAndMoveDown();

    // Row heights measured since the set was last shown whole (for benchmarks).
    int measuredRows() const { return m_measured; }
    // Whether `column` can be the current cell: focusable and shown.
    bool canFocusColumn(int column) const;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void keyboardSearch(const QString &) override {}

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = QList<int>()) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridSelectionModel;
    QModelIndex focusTarget(const QModelIndex &index) const;
    int firstFocusableColumn(bool fromLeft) const;
    QModelIndex tabTarget(const QModelIndex &from, bool forward) const;
    QItemSelectionModel::SelectionFlags followFlags() const;
    void followCursor();
    void beforeReset();
    void afterReset();
    void applyColumn(int column, bool layout);
    void onColumnResized(int column, int oldSize, int newSize);
    void writePendingEditor();
    void clickGuard(QMouseEvent *event);

    // Row heights: measured lazily with the delegate, for rows in view only.
    void updateLineHeight();
    int measureRow(int row) const;
    int ensureMeasured(int row);
    void measureRows(int from, int step, int pixels);
    void measureVisible();
    void invalidateHeights();
    void setVerticalRange(int height);
    void syncVerticalOffset();

    DBGridModel *m_model = nullptr;
    DBGridDelegate *m_delegate = nullptr;
    DBGridFooter *m_footer = nullptr;
    Options m_options;
    QVector<int> m_heights;   // per row; -1 not measured
    int m_lineHeight = 0;
    int m_measured = 0;
    int m_measuring = 0;
    int m_preferredColumn = -1;
    int m_topBeforeReset = -1;
    int m_leftBeforeReset = 0;
    bool m_syncing = false;
    bool m_dropClick = false;
    bool m_applyingColumn = false;
    bool m_inGeometry = false;
    bool m_keepEditor = false;  // a refused post keeps its editor open
    bool m_deferFailure = false;
    std::exception_ptr m_deferredFailure;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBGrid::Options)

} // namespace tavo
