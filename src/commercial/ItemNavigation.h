#pragma once
// Moves the item sheet to an item's cell: for the problems of the proposal check and
// for the key that goes to the next item without price.
#include "data/RecordSet.h"

#include <functional>

namespace tavo {

class DBGrid;

class ItemNavigation {
public:
    // `showSheet` brings the sheet's tab to the front.
    ItemNavigation(RecordSet &comercial, DBGrid *grid, std::function<void()> showSheet)
        : m_com(comercial), m_grid(grid), m_showSheet(std::move(showSheet)) {}

    // Stores what is typed in the open cell first (as leaving it would), then puts the
    // sheet on `row` (visible row) in the column of `field`, with the focus.
    void GoTo(int row, const QString &field);

    // The next item after the current one whose unit price is empty, 0 or negative,
    // wrapping to the first; false, after saying so, when every item has a price.
    bool NextUnpriced();

    // Without showing anything; -1 when none.
    static int NextUnpricedRow(const RecordSet &comercial, int from);

private:
    RecordSet &m_com;
    DBGrid *m_grid;
    std::function<void()> m_showSheet;
};

} // namespace tavo
