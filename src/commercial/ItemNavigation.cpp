/*
 * Moves the focus of the item grid to a given cell and finds the next item without a price.
 * NextUnpriced stores the open edit, asks NextUnpricedRow for a row and hands it to GoTo, which
 * shows the sheet and selects the cell. NextUnpricedRow only reads the record set.
 */
#include "ItemNavigation.h"

#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/MessageBoxes.h"

namespace tavo {

void ItemNavigation::GoTo(int row, const QString &field)
{
    if (!m_com.Active())
        return;
    m_com.CheckBrowseMode();  // a typed price is never lost on the way
    if (row < 0 || row >= m_com.RecordCount())
        return;
    if (m_showSheet)
        m_showSheet();
    int column = m_grid->columnIndex(QStringLiteral("tv") + field);
    // A field with no column, or with one that cannot take the focus, leads to the price cell of
    // the same row.
    if (column < 0 || !m_grid->canFocusColumn(column))
        column = m_grid->columnIndex(QStringLiteral("tvVALORPROPOSTA"));
    m_grid->setFocus(Qt::ShortcutFocusReason);
    const QModelIndex target = m_grid->gridModel()->index(row, column);
    m_grid->setCurrentIndex(target);
    m_grid->scrollTo(target);
}

int ItemNavigation::NextUnpricedRow(const RecordSet &comercial, int from)
{
    const int n = comercial.Active() ? comercial.RecordCount() : 0;
    if (n == 0)
        return -1;
    const int price = comercial.FieldByName(QStringLiteral("VALORPROPOSTA"))->Index();
    for (int i = 1; i <= n; ++i) {
        // Starts after from and ends on it: with 4 rows and from 2 the order is 3, 0, 1, 2; a
        // negative from starts at row 0.
        const int r = ((from < 0 ? -1 : from) + i) % n;
        if (comercial.ValueAt(r, price).toDouble() <= 0)
            return r;
    }
    return -1;
}

bool ItemNavigation::NextUnpriced()
{
    if (!m_com.Active())
        return false;
    m_com.CheckBrowseMode();  // the price just typed counts before looking further
    const int row = NextUnpricedRow(m_com, m_com.RecNo());
    if (row < 0) {
        MessageBoxes::instance().information(m_grid->window(), QStringLiteral("Informação"),
                                             QStringLiteral("Todos os itens têm Valor Unitário preenchido."));
        return false;
    }
    GoTo(row, QStringLiteral("VALORPROPOSTA"));
    return true;
}

} // namespace tavo
