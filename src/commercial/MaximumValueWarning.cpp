/*
 * Keeps the price column's colouring and the status line's count in step with the data set behind
 * the grid. The grid asks for a cell's look through a callback that tests the row afresh, while
 * the count rests on m_above, a remembered answer per visible row. A data set change rebuilds that
 * memory; a record change corrects one entry of it. Turning the warning off hides both displays
 * but the counting goes on.
 */
#include "MaximumValueWarning.h"

#include "MaximumValue.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/DataSource.h"

#include <QLabel>

namespace tavo {

namespace {
const QString kPriceColumn = QStringLiteral("tvVALORPROPOSTA");
}

QColor MaximumValueWarning::warningBackground() { return QColor(255, 199, 206); }
QColor MaximumValueWarning::warningText() { return QColor(156, 0, 6); }

MaximumValueWarning::MaximumValueWarning(DBGrid *grid, DataSource *source, QObject *parent)
    : QObject(parent), m_grid(grid), m_source(source)
{
    m_status = new QLabel(grid->parentWidget());
    m_status->setObjectName(QStringLiteral("lblAcimaMaximo"));
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    QPalette p = m_status->palette();
    p.setColor(QPalette::Window, warningBackground());
    p.setColor(QPalette::WindowText, warningText());
    m_status->setPalette(p);
    m_status->setAutoFillBackground(true);
    m_status->setContentsMargins(6, 3, 6, 3);
    m_status->hide();

    m_priceColumn = grid->columnIndex(kPriceColumn);
    if (DBGridColumn *price = grid->column(kPriceColumn)) {
        // The callback captures this object, which is why the destructor has to take it off the
        // column.
        price->setCellLook([this](int row) {
            DBGridCellLook look;
            if (!m_shown || !above(row))
                return look;
            look.background = warningBackground();
            look.foreground = warningText();
            const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
            if (set)
                look.hint = AboveMaximumHint(set->DisplayTextAt(row, m_maximo));
            return look;
        });
    }
    connect(source, &DataSource::DataSetChanged, this, &MaximumValueWarning::recount);
    connect(source, &DataSource::RecordChanged, this, &MaximumValueWarning::rowChanged);
    // The set may already be loaded, in which case no signal would announce its rows.
    recount();
}

MaximumValueWarning::~MaximumValueWarning()
{
    // The grid may paint after us.
    if (m_grid)
        if (DBGridColumn *price = m_grid->column(kPriceColumn))
            price->setCellLook(nullptr);
}

// Runs at each recount because another data set may place its fields elsewhere. An index of -1
// makes above() answer false for every row.
void MaximumValueWarning::findFields()
{
    const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    const Field *valor = set ? set->FindField(QStringLiteral("VALORPROPOSTA")) : nullptr;
    const Field *maximo = set ? set->FindField(QStringLiteral("VALORMAXIMO")) : nullptr;
    m_valor = valor ? valor->Index() : -1;
    m_maximo = maximo ? maximo->Index() : -1;
}

bool MaximumValueWarning::above(int row) const
{
    const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    if (!set || !set->Active() || m_valor < 0 || m_maximo < 0 || row < 0 || row >= set->RecordCount())
        return false;
    return AcimaDoMaximo(set->ValueAt(row, m_valor), set->ValueAt(row, m_maximo));
}

void MaximumValueWarning::recount()
{
    findFields();
    const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    const int n = set && set->Active() ? set->RecordCount() : 0;
    m_above.fill(false, n);
    m_count = 0;
    for (int row = 0; row < n; ++row)
        if ((m_above[row] = above(row)))
            ++m_count;
    showCount();
}

// A row count that differs from m_above means its positions no longer match the set, so everything
// is counted again. Otherwise just the difference is applied: if one of 3 marked rows drops below
// its maximum, the count becomes 2 without a walk of the others.
void MaximumValueWarning::rowChanged(int row)
{
    const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    if (!set || !set->Active() || set->RecordCount() != m_above.size()) {
        recount();
        return;
    }
    if (row < 0 || row >= m_above.size())
        return;
    const bool now = above(row);
    if (now != m_above[row]) {
        m_above[row] = now;
        m_count += now ? 1 : -1;
        showCount();
    }
}

void MaximumValueWarning::showCount()
{
    if (!m_status)
        return;
    const bool visible = m_shown && m_count > 0;
    if (visible)
        m_status->setText(AboveMaximumCountText(m_count));
    m_status->setVisible(visible);
}

void MaximumValueWarning::setShown(bool shown)
{
    // The count was kept up while hidden, so no recount is needed; the column is refreshed because
    // its cell looks depend on m_shown.
    m_shown = shown;
    showCount();
    if (m_grid && m_priceColumn >= 0)
        m_grid->gridModel()->refreshColumn(m_priceColumn);
}

} // namespace tavo
