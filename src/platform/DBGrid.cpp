/*
 * Shows a record set as a table and keeps the view's current cell and the set's current record
 * together. A move in the view reaches the set through currentChanged, a move of the set reaches
 * the view through followCursor, and m_syncing keeps one from setting off the other. Cell changes
 * pass through the selection model, which redirects them to columns that can take the focus and
 * can refuse to leave a rejected value. Row heights are measured lazily, near the visible part and
 * at the end, so code that relies on row positions has to measure first. With a footer shown,
 * updateGeometries shortens the viewport and the scroll range and offset are computed here.
 */
#include "DBGrid.h"

#include "DBGridDelegate.h"
#include "Application.h"
#include "DBGridFooter.h"
#include "DBGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace tavo {

// Keeps the current cell and the selection off columns that cannot take the focus,
// whichever way the view gets there (mouse, drag, keys, code).
class DBGridSelectionModel : public QItemSelectionModel {
public:
    DBGridSelectionModel(DBGrid *grid, QAbstractItemModel *model) : QItemSelectionModel(model, grid), m_grid(grid) {}

    // The index asked for is first mapped to a focusable cell. The value check is skipped while
    // m_syncing is set, because then the grid is following the set or a column change rather than
    // the user.
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        const QModelIndex target = m_grid->focusTarget(index);
        // Leaving a cell whose typing would be refused is refused, however it is left.
        if (target != currentIndex() && !m_grid->m_syncing && m_grid->isEditing() && !m_grid->acceptEditorValue())
            return;
        QItemSelectionModel::setCurrentIndex(target, command);
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        // With whole rows selected the column does not matter, so nothing is mapped.
        if (m_grid->selectionBehavior() == QAbstractItemView::SelectRows) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        QItemSelection mapped;
        for (const QItemSelectionRange &r : selection) {
            // A single cell is mapped just as the current cell is, so that both end on the same
            // one; a larger range, as from a drag, is kept as it is.
            if (r.top() == r.bottom() && r.left() == r.right()) {
                const QModelIndex t = m_grid->focusTarget(r.topLeft());
                mapped.select(t, t);
            } else {
                mapped.append(r);
            }
        }
        QItemSelectionModel::select(mapped, command);
    }

private:
    DBGrid *m_grid;
};

namespace {

// Vertical header that shows no numbers, only a marker on the current row.
class RowMarkerHeader : public QHeaderView {
public:
    explicit RowMarkerHeader(DBGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();   // the base class leaves its label's clip behind
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // The current row is read while painting, so a change of row needs a repaint of this
        // header, which currentChanged asks for.
        if (logicalIndex != m_grid->currentIndex().row())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        const int h = std::min(9, rect.height() - 2);
        // Centres the marker on the row's first line, not on a tall row's full height. With a line
        // of 20 and a row of 60 pixels, a 9 pixel marker starts 10 - 4 = 6 pixels below the row's
        // top.
        const int top = rect.top() + std::min(rect.height(), m_grid->verticalHeader()->defaultSectionSize()) / 2 - h / 2;
        const int left = rect.left() + (rect.width() - h / 2) / 2;
        const QPointF tri[3] = {QPointF(left, top), QPointF(left + h / 2.0, top + h / 2.0), QPointF(left, top + h)};
        painter->drawPolygon(tri, 3);
        painter->restore();
    }

private:
    DBGrid *m_grid;
};

// Scoped guard that may be nested: the depth counter lets the outermost one alone switch the
// header's updates off and on again.
struct Batch {
    // Row resizes without the header's per-resize repaint (each one would walk
    // every row to find its position).
    explicit Batch(QHeaderView *h, int &depth) : h(h), depth(depth)
    {
        // An inner guard leaves `was` false and so restores nothing. The outermost one also leaves
        // updates off if they were off before it.
        if (depth++ == 0) {
            was = h->updatesEnabled();
            if (was)
                h->setUpdatesEnabled(false);
        }
    }
    ~Batch()
    {
        if (--depth == 0 && was)
            h->setUpdatesEnabled(true);
    }
    QHeaderView *h;
    // The grid passes m_measuring here; while it is above zero, scrollContentsBy does not start
    // measuring again.
    int &depth;
    bool was = false;
};

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new RowMarkerHeader(this));
    m_model = new DBGridModel(this);
    m_delegate = new DBGridDelegate(m_model, this);
    setItemDelegate(m_delegate);
    setModel(m_model);
    // setModel has just made a standard selection model. Replacing it does not delete it, so that
    // is done by hand.
    QItemSelectionModel *plain = selectionModel();
    setSelectionModel(new DBGridSelectionModel(this, m_model));
    delete plain;

    m_footer = new DBGridFooter(this);
    m_footer->hide();

    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionMode(SingleSelection);
    setWordWrap(true);
    setTabKeyNavigation(true);
    // The user cannot drag row heights; resizeSection still works from code, and ensureMeasured
    // depends on it.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setHighlightSections(false);

    // The reset loses the scroll position, so it is noted beforehand for afterReset to restore.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DBGrid::beforeReset);
    // Connected after setModel, so the view's own reset handling has run by the time afterReset
    // sets the current cell.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::afterReset);
    // New columns take over their stored width and visibility at once.
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int c = first; c <= last; ++c)
            applyColumn(c, true);
    });
    connect(m_model, &DBGridModel::columnChanged, this, &DBGrid::applyColumn);
    connect(m_model, &DBGridModel::currentRowChanged, this, &DBGrid::followCursor);
    connect(m_model, &DBGridModel::footerChanged, m_footer, qOverload<>(&QWidget::update));
    // Sent when the set is about to need the record's pending values, so that text in an open
    // editor is included.
    connect(m_model, &DBGridModel::updateRecordRequested, this, &DBGrid::writePendingEditor);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::onColumnResized);

    updateLineHeight();
    setOptions(sheetOptions());
}

DBGrid::~DBGrid() = default;

// Neither this preset nor the next includes Footer or RowSelection; a window that wants a footer
// or several selected rows adds them.
DBGrid::Options DBGrid::listOptions() { return ReadOnly | RowSelect | KeepSelection | RowIndicator | ColumnResize | GridLines; }

DBGrid::Options DBGrid::sheetOptions() { return GridLines | ColumnResize | ImmediateEditor; }

void DBGrid::setFooterNote(const QString &note) { m_footer->setNote(note); }
QString DBGrid::footerNote() const { return m_footer->note(); }

// Row numbers in ascending order without duplicates. Cells selected in rows 3, 3 and 1 give 1 and
// 3. With nothing selected the current row stands in, and the list is empty if there is none.
QList<int> DBGrid::selectedRows() const
{
    QList<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &r : selection)
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows.append(row);
    const int current = currentIndex().row();
    if (rows.isEmpty() && current >= 0)
        rows.append(current);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void DBGrid::setDataSet(RecordSet *set) { m_model->setDataSet(set); }
void DBGrid::setDataSource(DataSource *source) { m_model->setDataSource(source); }
RecordSet *DBGrid::dataSet() const { return m_model->dataSet(); }

DBGridColumn *DBGrid::addColumn(const QString &name, const QString &caption, const QString &fieldName)
{
    return m_model->addColumn(name, caption, fieldName);
}

DBGridColumn *DBGrid::column(const QString &name) const { return m_model->column(name); }
DBGridColumn *DBGrid::column(int index) const { return m_model->column(index); }
int DBGrid::columnIndex(const QString &name) const { return m_model->columnIndex(name); }

// Pixels left for text in a cell of this column. A hidden column has width 0, so the result can be
// negative.
int DBGrid::textRoom(int column) const
{
    // The cells keep this margin on either side (DBGridDelegate::paint).
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return columnWidth(column) - 2 * margin;
}

// Applies the whole set of options, so an option left out is switched off. It can be called again
// at any time: colours, heights and geometry are all worked out anew.
void DBGrid::setOptions(Options options)
{
    m_options = options;
    m_model->setReadOnly(options & ReadOnly);
    setSelectionBehavior(options & RowSelect ? SelectRows : SelectItems);
    setSelectionMode(options & RowSelection ? ExtendedSelection : SingleSelection);
    setEditTriggers(options & ReadOnly ? NoEditTriggers
                                       : EditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed));
    QPalette pal = palette();
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    // With KeepSelection the inactive colours copy the active ones, so the selection looks the
    // same either way. Otherwise they are taken from the parent's palette, which undoes an earlier
    // copy.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setBrush(QPalette::Inactive, role,
                     options & KeepSelection ? pal.brush(QPalette::Active, role) : base.brush(QPalette::Inactive, role));
    setPalette(pal);
    verticalHeader()->setVisible(options & RowIndicator);
    // Fixed stops the user's dragging but not the widths set by applyColumn.
    horizontalHeader()->setSectionResizeMode(options & ColumnResize ? QHeaderView::Interactive : QHeaderView::Fixed);
    setShowGrid(options & GridLines);
    m_footer->setVisible(options & Footer);
    updateLineHeight();
    invalidateHeights();
    updateGeometries();
    // Selects again under the new behaviour; after a switch to RowSelect, for example, the whole
    // current row becomes selected.
    if (currentIndex().isValid())
        selectionModel()->setCurrentIndex(currentIndex(), followFlags());
}

// Both conditions count: a column the model allows is still skipped while it is hidden. Tab, the
// arrow keys, Home, End and focusTarget all ask here.
bool DBGrid::canFocusColumn(int column) const
{
    return m_model->isFocusable(column) && !isColumnHidden(column);
}

// ---------------------------------------------------------------- current cell

QModelIndex DBGrid::focusTarget(const QModelIndex &index) const
{
    // The row of the request is kept and just the column may change: to the current column, else
    // the last one that had the focus, else the nearest by position.
    if (!index.isValid() || canFocusColumn(index.column()))
        return index;
    int col = -1;
    const QModelIndex cur = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    if (cur.isValid() && canFocusColumn(cur.column()))
        col = cur.column();
    else if (canFocusColumn(m_preferredColumn))
        col = m_preferredColumn;
    else {
        // The nearest focusable column, to the right first.
        const QHeaderView *h = horizontalHeader();
        // Works with positions on screen, as the header may order columns differently from the
        // model. The right side is searched fully first: if positions 1 and 4 can take the focus,
        // a request for position 2 goes to 4.
        const int v = h->visualIndex(index.column());
        for (int i = v + 1; i < h->count() && col < 0; ++i)
            if (canFocusColumn(h->logicalIndex(i)))
                col = h->logicalIndex(i);
        for (int i = v - 1; i >= 0 && col < 0; --i)
            if (canFocusColumn(h->logicalIndex(i)))
                col = h->logicalIndex(i);
    }
    // When no column can take the focus, the request is passed on unchanged.
    return col < 0 ? index : m_model->index(index.row(), col);
}

// Goes by screen order from either end; -1 when no column can take the focus.
int DBGrid::firstFocusableColumn(bool fromLeft) const
{
    const QHeaderView *h = horizontalHeader();
    const int n = h->count();
    for (int i = 0; i < n; ++i) {
        const int logical = h->logicalIndex(fromLeft ? i : n - 1 - i);
        if (canFocusColumn(logical))
            return logical;
    }
    return -1;
}

// Next focusable cell in reading order, or the previous one, going over row ends. An invalid
// result means there is no such cell.
QModelIndex DBGrid::tabTarget(const QModelIndex &from, bool forward) const
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return {};
    const QHeaderView *h = horizontalHeader();
    const int n = h->count();
    int row = from.isValid() ? from.row() : std::clamp(m_model->currentRow(), 0, rows - 1);
    // Without a starting cell the search begins just outside the row, so that its first step lands
    // on the first or last column.
    int v = from.isValid() ? h->visualIndex(from.column()) : (forward ? -1 : n);
    for (;;) {
        v += forward ? 1 : -1;
        // Wraps to the neighbouring row: with three columns, forward from position 2 of row 0
        // gives 3, and so position 0 of row 1.
        if (v >= n || v < 0) {
            row += forward ? 1 : -1;
            if (row >= rows || row < 0)
                return {};   // past the last cell: the focus leaves the grid
            v = forward ? 0 : n - 1;
        }
        const int logical = h->logicalIndex(v);
        if (canFocusColumn(logical))
            return m_model->index(row, logical);
    }
}

// Decides Tab, Left, Right and plain Home and End here, so that they skip columns without focus.
// Other moves are computed by the base class and then mapped by focusTarget.
QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    const int vh = viewport()->height();
    switch (action) {
    case MoveNext:
    case MovePrevious:
        return tabTarget(cur, action == MoveNext);
    case MoveLeft:
    case MoveRight: {
        if (!cur.isValid())
            break;
        const QHeaderView *h = horizontalHeader();
        const int step = action == MoveRight ? 1 : -1;
        // The arrows do not wrap: with nothing focusable further on, the current cell is returned
        // and nothing moves.
        for (int v = h->visualIndex(cur.column()) + step; v >= 0 && v < h->count(); v += step)
            if (canFocusColumn(h->logicalIndex(v)))
                return m_model->index(cur.row(), h->logicalIndex(v));
        return cur;
    }
    case MoveHome:
    case MoveEnd:
        // With Ctrl held, Home and End go to the base class, which moves across the whole table.
        if (!(modifiers & Qt::ControlModifier) && cur.isValid()) {
            const int col = firstFocusableColumn(action == MoveHome);
            return col < 0 ? cur : m_model->index(cur.row(), col);
        }
        break;
    case MovePageDown:
        if (cur.isValid()) {
            // The base class finds the target row from row positions, so rows up to two viewport
            // heights ahead need their real heights first.
            Batch b(verticalHeader(), m_measuring);
            measureRows(cur.row(), 1, 2 * vh);
        }
        break;
    case MovePageUp:
        if (cur.isValid()) {
            Batch b(verticalHeader(), m_measuring);
            measureRows(cur.row(), -1, 2 * vh);
        }
        break;
    default:
        break;
    }
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    // An invalid index is handed back as it is.
    return next.isValid() ? focusTarget(next) : next;
}

// Selection that goes with a move made by code: the new cell, or its whole row when rows are
// selected.
QItemSelectionModel::SelectionFlags DBGrid::followFlags() const
{
    QItemSelectionModel::SelectionFlags f = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        f |= QItemSelectionModel::Rows;
    return f;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    {
        // A failed commit of the editor being left is raised once the view and
        // the set agree again on the current row.
        QScopedValueRollback<bool> defer(m_deferFailure, true);
        // The base class stores and closes the editor of the cell being left, which may fail in
        // commitData; with m_deferFailure set, the failure is kept for later.
        QTableView::currentChanged(current, previous);
    }
    // Taken out and cleared, so that it is reported once.
    std::exception_ptr failure = std::exchange(m_deferredFailure, nullptr);
    if (current.isValid() && canFocusColumn(current.column()))
        m_preferredColumn = current.column();
    RecordSet *set = dataSet();
    // The set is moved if the user or code changed the row, not when the view is following the
    // set. A change of column within the row moves nothing.
    if (!m_syncing && current.isValid() && set && set->Active() && set->RecNo() != current.row()) {
        try {
            // While the set moves it may signal back to the grid; the flag keeps such a change
            // from calling MoveTo a second time.
            QScopedValueRollback<bool> sync(m_syncing, true);
            set->MoveTo(current.row());
        } catch (...) {
            // The first failure is kept, since a failed store is often why the move fails too, and
            // one message box is enough.
            if (!failure)
                failure = std::current_exception();
            // The set did not accept the move, so the view goes back to the set's record. This is
            // queued because the view is still in the middle of its own change of cell.
            QMetaObject::invokeMethod(this, &DBGrid::followCursor, Qt::QueuedConnection);
        }
    }
    // The row marker is drawn from the current index and has to leave the old row.
    if (verticalHeader()->isVisible())
        verticalHeader()->viewport()->update();
    // Shown last, because a message box lets other events run and these should find the grid
    // finished with the move.
    if (failure)
        Application::showException(failure);
}

// Brings the view to the set's current record. Does nothing when the set is closed, when the model
// has no such row, or when the view is already there.
void DBGrid::followCursor()
{
    RecordSet *set = dataSet();
    const int row = set && set->Active() ? set->RecNo() : -1;
    if (row < 0 || row >= m_model->rowCount() || currentIndex().row() == row)
        return;
    if (state() == EditingState) {
        // The set moved by itself: the editor belonged to the row it left.
        if (QWidget *editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Keeps currentChanged from moving the set again and the selection model from checking the
    // editor's value.
    QScopedValueRollback<bool> sync(m_syncing, true);
    // The column stays as it was; only the row follows.
    const int col = currentIndex().isValid() ? currentIndex().column() : m_preferredColumn;
    selectionModel()->setCurrentIndex(m_model->index(row, std::max(col, 0)), followFlags());
}

void DBGrid::beforeReset()
{
    m_topBeforeReset = verticalScrollBar()->value();
    m_leftBeforeReset = horizontalScrollBar()->value();
}

void DBGrid::afterReset()
{
    const int rows = m_model->rowCount();
    // -1 stands for a height not yet measured.
    m_heights = QVector<int>(rows, -1);
    m_measured = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        applyColumn(c, true);
    RecordSet *set = dataSet();
    const int row = set && set->Active() ? set->RecNo() : -1;
    if (row >= 0 && row < rows) {
        QScopedValueRollback<bool> sync(m_syncing, true);
        const bool autoScroll = hasAutoScroll();
        // Setting the current cell would scroll to it and lose the position that is restored
        // below.
        setAutoScroll(false);
        const int col = m_preferredColumn >= 0 ? m_preferredColumn : firstFocusableColumn(true);
        selectionModel()->setCurrentIndex(m_model->index(row, std::max(col, 0)), followFlags());
        setAutoScroll(autoScroll);
    }
    // Same rows at the top as before, unless the current row is out of sight then.
    updateGeometries();
    // The scroll range has to fit the new row count before the old value is set, or the bar would
    // clamp it to the old range. With fewer rows than before, the value stops at the last one.
    if (m_topBeforeReset >= 0 && rows > 0)
        verticalScrollBar()->setValue(std::min(m_topBeforeReset, rows - 1));
    horizontalScrollBar()->setValue(m_leftBeforeReset);
    // The heights of the rows now in sight may differ from the default, so the range is computed
    // again after measuring.
    measureVisible();
    updateGeometries();
    if (row >= 0 && row < rows) {
        // A row cut off at the bottom counts as out of sight too.
        const int y = rowViewportPosition(row);
        if (y < 0 || y + rowHeight(row) > viewport()->height())
            scrollTo(currentIndex());
    }
    viewport()->update();
    m_footer->update();
}

// ---------------------------------------------------------------- columns

void DBGrid::applyColumn(int column, bool layout)
{
    // Brings the view in line with the model's column. With `layout` false, width and visibility
    // are left alone and just focus and painting are brought up to date.
    DBGridColumn *c = m_model->column(column);
    if (!c)
        return;
    if (layout) {
        // Tells onColumnResized that these sizes come from the column itself and must not be
        // stored back as the user's choice.
        QScopedValueRollback<bool> applying(m_applyingColumn, true);
        if (isColumnHidden(column) == c->visible())
            setColumnHidden(column, !c->visible());
        // A negative width means that none is set, so the header's default is used.
        const int width = c->width() >= 0 ? c->width() : horizontalHeader()->defaultSectionSize();
        if (c->visible() && columnWidth(column) != width)
            setColumnWidth(column, width);
    }
    const QModelIndex cur = currentIndex();
    // The current cell's column has just been hidden or lost its focus, so the current cell moves
    // to another column of the same row.
    if (cur.isValid() && cur.column() == column && !canFocusColumn(column)) {
        QScopedValueRollback<bool> sync(m_syncing, true);
        selectionModel()->setCurrentIndex(focusTarget(cur), followFlags());
    }
    viewport()->update();
    m_footer->update();
}

void DBGrid::onColumnResized(int column, int, int newSize)
{
    // Hiding a column reports the size 0, which must not replace the stored width, or the column
    // would come back with no width.
    if (!m_applyingColumn && newSize > 0)
        if (DBGridColumn *c = m_model->column(column))
            c->m_width = newSize;   // the user's width survives a reload of the set
    // Text wraps differently at the new width, so rows may become taller or shorter.
    invalidateHeights();
    m_footer->update();
}

// ---------------------------------------------------------------- editing

void DBGrid::commitData(QWidget *editor)
{
    QTableView::commitData(editor);
    // The model holds on to an exception raised while storing, so that it does not unwind through
    // the view's code; it is collected here right after the store.
    if (std::exception_ptr failure = m_model->takeFailure()) {
        if (m_deferFailure) {
            // The cell is being left through currentChanged, which reports the failure at its end.
            m_deferredFailure = failure;
        } else {
            // The editor stays open with the refused text, for the user to correct.
            m_keepEditor = true;
            Application::showException(failure);
        }
    }
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A commit is usually followed at once by a request to close. The flag set by commitData stops
    // that one request and is cleared, so the next close works normally.
    if (std::exchange(m_keepEditor, false)) {
        editor->setFocus();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

// Runs the column's value check on what is typed, without storing it. True when the cell may be
// left, which includes having no open editor, no check or no readable value.
bool DBGrid::acceptEditorValue()
{
    if (state() != EditingState)
        return true;
    const QModelIndex cur = currentIndex();
    QWidget *editor = indexWidget(cur);
    const DBGridColumn *c = m_model->column(cur.column());
    QVariant value;
    if (!editor || !c || !c->valueCheck() || !m_delegate->editedValue(editor, &value))
        return true;
    // A check refuses by throwing; runHandler shows the message and returns false, and the focus
    // goes back to the editor.
    if (Application::runHandler([&] { c->valueCheck()(value); }))
        return true;
    editor->setFocus();
    return false;
}

void DBGrid::commitAndMoveDown()
{
    const QModelIndex cur = currentIndex();
    // Checked before moving, so that a refused value keeps its cell and editor.
    if (!cur.isValid() || !acceptEditorValue())
        return;
    if (cur.row() + 1 < m_model->rowCount()) {
        setCurrentIndex(m_model->index(cur.row() + 1, cur.column()));  // the move stores the open cell
        scrollTo(currentIndex());
    } else if (QWidget *editor = isEditing() ? indexWidget(cur) : nullptr) {
        // On the last row there is no move to store the value, so it is stored and closed
        // explicitly.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // If storing failed, the editor is still open and keeps the focus.
    if (!isEditing())
        setFocus();
}

void DBGrid::writePendingEditor()
{
    // The set posts the current record on its own (a command, a move): what is
    // typed in the open editor of that record goes with it.
    if (state() != EditingState)
        return;
    const QModelIndex cur = currentIndex();
    RecordSet *set = dataSet();
    // The typing belongs to the record being posted only if the editor's row is the set's current
    // one; in any other case nothing is written.
    if (!cur.isValid() || !set || cur.row() != set->RecNo() || !(cur.flags() & Qt::ItemIsEditable))
        return;
    QWidget *editor = indexWidget(cur);
    Field *f = m_model->field(cur.column());
    QVariant value;
    if (!editor || !f || !m_delegate->editedValue(editor, &value))
        return;
    // Not caught here: a refusal passes on to whatever asked for the record to be written.
    if (const DBGridColumn *c = m_model->column(cur.column()); c && c->valueCheck())
        c->valueCheck()(value);
    if (set->State() != DataSetState::Edit && set->State() != DataSetState::Insert) {
        // A command or a move while a changed value sits in the editor: it is an edit
        // of the record, posted with the move like any other (a typed price is never lost).
        if (value == f->Value() || (!value.isValid() && f->IsNull()))
            return;
        // Reached only for a real change, so an editor opened and left untouched does not put the
        // record into edit.
        set->Edit();
    }
    // An invalid value stands for an emptied cell and makes the field null.
    if (value.isValid())
        f->SetValue(value);
    else
        f->Clear();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Rows are never inserted or deleted from the grid; the window may have
        // its own use for these keys.
        event->ignore();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

// Gives onCellClick the first word on a press. If it throws, the message is shown and m_dropClick
// makes the mouse handlers ignore the rest of the click; a press beside the cells does not call
// it.
void DBGrid::clickGuard(QMouseEvent *event)
{
    m_dropClick = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !onCellClick)
        return;
    if (!Application::runHandler([&] { onCellClick(index.row(), index.column()); })) {
        // The rest of this click (move, release) is dropped too.
        m_dropClick = true;
        event->accept();
    }
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    // Comes before the base class, which would move the current cell and so the set's record.
    clickGuard(event);
    if (m_dropClick)
        return;
    if (isEditing()) {
        // A click on another cell leaves the open one: not with a refused typing.
        const QModelIndex at = focusTarget(indexAt(event->position().toPoint()));
        if (at.isValid() && at != currentIndex() && !acceptEditorValue()) {
            m_dropClick = true;
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Shift and Ctrl choose rows; they do not open the cell.
    const bool choosing = (m_options & RowSelection) && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // The current cell differs from the clicked one when focusTarget sent the click to another
    // column; the editor is then not opened. Nor is it when the base class has already started
    // editing.
    if ((m_options & ImmediateEditor) && !choosing && event->button() == Qt::LeftButton && index.isValid()
        && currentIndex() == index && state() != EditingState && (index.flags() & Qt::ItemIsEditable))
        edit(index);
    // A click beside the cells leaves the open editor as it was, with the focus.
    if (QWidget *editor = isEditing() ? indexWidget(currentIndex()) : nullptr; editor && !editor->hasFocus())
        editor->setFocus();
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here instead of in mousePressEvent, so it needs
    // the same guard.
    clickGuard(event);
    if (m_dropClick)
        return;
    QTableView::mouseDoubleClickEvent(event);
}

void DBGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging after a refused press would otherwise still change the selection.
    if (m_dropClick) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void DBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dropClick) {
        // The release ends the refused click; the next press starts afresh.
        m_dropClick = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- row heights

void DBGrid::updateLineHeight()
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = QRect(0, 0, 100, 1);
    // Height of a row with one line of text: the taller of the cell font and the widget font,
    // padding above and below, and one pixel for the grid line, which lies inside the row's
    // section.
    m_lineHeight = std::max(opt.fontMetrics.height(), fontMetrics().height()) + 2 * DBGridDelegate::kTextPadding
                   + (showGrid() ? 1 : 0);
    verticalHeader()->setMinimumSectionSize(m_lineHeight);
    // Rows not yet measured have this height, so the header's total length is an estimate until
    // they are.
    verticalHeader()->setDefaultSectionSize(m_lineHeight);
}

// The tallest cell decides, and one line is the minimum. With a line height of 20 and grid lines
// shown, a wrapped cell asking for 47 pixels makes the row 48.
int DBGrid::measureRow(int row) const
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const int grid = showGrid() ? 1 : 0;
    int h = m_lineHeight;
    const int cols = m_model->columnCount();
    for (int c = 0; c < cols; ++c) {
        if (isColumnHidden(c))
            continue;
        // The width is what makes text wrap, so the grid line's pixel is taken off; it stays at
        // least 1 for very narrow columns.
        opt.rect = QRect(0, 0, std::max(1, columnWidth(c) - grid), m_lineHeight);
        h = std::max(h, m_delegate->sizeHint(opt, m_model->index(row, c)).height() + grid);
    }
    return h;
}

// Measures a row the first time it is asked for and gives the header its height; later calls use
// the stored value until it is reset to -1. A row outside the table counts as 0 pixels.
int DBGrid::ensureMeasured(int row)
{
    // The row count has changed since the last measuring, so the old heights may belong to other
    // rows and are all dropped.
    if (m_heights.size() != m_model->rowCount())
        m_heights = QVector<int>(m_model->rowCount(), -1);
    if (row < 0 || row >= m_heights.size())
        return 0;
    if (m_heights[row] < 0) {
        m_heights[row] = measureRow(row);
        ++m_measured;
        // Resizing a section is costly, so it is left out when the height is already right.
        if (verticalHeader()->sectionSize(row) != m_heights[row])
            verticalHeader()->resizeSection(row, m_heights[row]);
    }
    return m_heights[row];
}

// Measures from one row up or down until the given height is filled. For 100 pixels and rows of 40
// the sums are 40, 80 and 120, so three rows are measured.
void DBGrid::measureRows(int from, int step, int pixels)
{
    const int rows = m_model->rowCount();
    int sum = 0;
    for (int r = from; r >= 0 && r < rows && sum < pixels; r += step)
        sum += ensureMeasured(r);
}

void DBGrid::measureVisible()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // Before layout the viewport may have no height; one line is then enough to measure the top
    // row.
    const int vh = std::max(viewport()->height(), m_lineHeight);
    Batch b(verticalHeader(), m_measuring);
    // When scrolling by rows the bar's value is a row position; otherwise the top row is looked up
    // by pixel.
    const int top = verticalScrollMode() == ScrollPerItem
                        ? verticalHeader()->logicalIndex(std::clamp(verticalScrollBar()->value(), 0, rows - 1))
                        : std::max(rowAt(0), 0);
    measureRows(top, 1, vh);
    // The last page decides how far the scroll bar goes.
    measureRows(rows - 1, -1, vh);
}

// Forgets the measured heights, after a change of font, width or options. A hidden grid measures
// again in showEvent.
void DBGrid::invalidateHeights()
{
    m_heights.fill(-1);
    if (isVisible())
        measureVisible();
}

void DBGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.isValid()) {
        Batch b(verticalHeader(), m_measuring);
        const int vh = viewport()->height();
        // The base class works from row positions, and depending on the hint it needs the rows
        // above the target or those below, so a viewport's height is measured both ways.
        measureRows(index.row(), -1, vh);
        measureRows(index.row(), 1, vh);
    }
    QTableView::scrollTo(index, hint);
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    // Rows coming into view get their height before they are laid out.
    if (dy != 0 && !m_measuring)
        measureVisible();
    QTableView::scrollContentsBy(dx, dy);
    // The base class sets the header's offset for a viewport without a footer, so it is corrected
    // here.
    if (dy != 0 && !m_footer->isHidden())
        syncVerticalOffset();
}

void DBGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.isValid() && bottomRight.isValid()) {
        // A change over the whole table drops all heights at once; a smaller one drops just its
        // own rows.
        if (topLeft.row() == 0 && bottomRight.row() >= m_heights.size() - 1) {
            m_heights.fill(-1);
        } else {
            for (int r = topLeft.row(); r <= bottomRight.row() && r < m_heights.size(); ++r)
                m_heights[r] = -1;
        }
        if (isVisible())
            measureVisible();
    }
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // A current row that grew past the bottom is brought back into view.
    const int cur = currentIndex().row();
    if (cur >= topLeft.row() && cur <= bottomRight.row() && isVisible()
        && rowViewportPosition(cur) + rowHeight(cur) > viewport()->height())
        scrollTo(currentIndex());
}

void DBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    measureVisible();
}

void DBGrid::showEvent(QShowEvent *event)
{
    // Changes made while the grid was hidden left rows unmeasured; they are measured now, and then
    // the scroll range is set from the true heights.
    QTableView::showEvent(event);
    measureVisible();
    updateGeometries();
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The one-line height comes first, because measureRow uses it as its minimum.
        updateLineHeight();
        invalidateHeights();
    }
}

// ---------------------------------------------------------------- footer

void DBGrid::updateGeometries()
{
    // Setting margins and ranges below makes the view lay itself out again and call this method;
    // the flag ends that.
    if (m_inGeometry)
        return;
    QScopedValueRollback<bool> guard(m_inGeometry, true);
    // The base class can also call this before the constructor has made the footer.
    if (!m_footer || m_footer->isHidden()) {
        QTableView::updateGeometries();
        return;
    }
    // The base class gives the viewport all the height below the header and
    // sets the row range for it; the footer then takes its strip back. The
    // scroll bar hears only of the final range: a passing one would show or
    // hide it, which lays out again, for ever.
    QScrollBar *vbar = verticalScrollBar();
    // The ranges set in between may clamp the scroll position, so it is kept and put back at the
    // end.
    const int value = vbar->value();
    const int fh = m_footer->sizeHint().height();
    {
        const QSignalBlocker block(vbar);
        QTableView::updateGeometries();
        // Sets the range for the smaller height before the margins change, so that the scroll bar
        // is shown or hidden for the final size.
        setVerticalRange(viewport()->height() - fh);
        QMargins margins = viewportMargins();
        margins.setBottom(fh);
        for (int pass = 0; pass < 2; ++pass) {   // the second pass sees the bars the first one settled
            setViewportMargins(margins);
            setVerticalRange(viewport()->height());
        }
        // The signals are still blocked here, so the view does not hear of this value;
        // syncVerticalOffset below applies it.
        vbar->setValue(value);
    }
    const QRect vg = viewport()->geometry();
    const int vhw = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    // The base class placed the row header for its own margins, so it is lined up again with the
    // shortened viewport.
    verticalHeader()->setGeometry(vg.left() - vhw, vg.top(), vhw, vg.height());
    // The footer also covers the width of the row header. A QRect's bottom is its last pixel,
    // hence the + 1.
    m_footer->setGeometry(vg.left() - vhw, vg.bottom() + 1, vg.width() + vhw, fh);
    syncVerticalOffset();
}

void DBGrid::setVerticalRange(int height)
{
    // What the base class does, for the viewport less the footer.
    QHeaderView *vh = verticalHeader();
    const int count = vh->count();
    if (verticalScrollMode() == ScrollPerItem) {
        int rows = 0;
        // Counts from the end how many rows fit completely. For a height of 100 and last rows of
        // 30, 30 and 50, the sums are 30, 60 and 110, so two fit; with ten rows the bar then runs
        // from 0 to 8.
        for (int sum = 0, v = count - 1; v >= 0; --v) {
            const int logical = vh->logicalIndex(v);
            if (vh->isSectionHidden(logical))
                continue;
            sum += vh->sectionSize(logical);
            if (sum > height)
                break;
            ++rows;
        }
        // A last row taller than the viewport still counts as one, so it can be scrolled to.
        rows = std::max(rows, 1);
        verticalScrollBar()->setRange(0, std::max(0, count - vh->hiddenSectionCount() - rows));
        verticalScrollBar()->setPageStep(rows);
        verticalScrollBar()->setSingleStep(1);
    } else {
        // Scrolling by pixels: the range is whatever does not fit.
        verticalScrollBar()->setRange(0, std::max(0, vh->length() - height));
        verticalScrollBar()->setPageStep(height);
    }
}

void DBGrid::syncVerticalOffset()
{
    // At the end of the range the last row sits on the footer, not under it.
    QHeaderView *vh = verticalHeader();
    const QScrollBar *vbar = verticalScrollBar();
    int offset = vbar->value();
    if (verticalScrollMode() == ScrollPerItem) {
        // With 530 pixels of rows and a viewport of 100, the last position gives the offset 430
        // and may cut the top row. Elsewhere the row at the bar's value starts exactly at the top.
        if (vbar->maximum() > 0 && vbar->value() == vbar->maximum())
            offset = std::max(0, vh->length() - viewport()->height());
        else if (vbar->maximum() == 0)
            offset = 0;
        else
            offset = vh->sectionPosition(vh->logicalIndex(vbar->value()));
    }
    if (vh->offset() != offset) {
        vh->setOffset(offset);
        // Changing the header's offset does not repaint the cells, which take their positions from
        // it.
        viewport()->update();
    }
}

} // namespace tavo
