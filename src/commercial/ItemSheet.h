#pragma once
// The commercial item sheet: the grid's columns, the header guard on clicks,
// and the zeroing of every price.
#include "data/Proposal.h"

class QWidget;

namespace tavo {

class DBGrid;
class DataSource;

class ItemSheet {
public:
    // `numberEdit` is the header's CNPJ/CPF edit, where the guard sends the supplier.
    ItemSheet(Proposal &proposal, DBGrid *grid, DataSource *dsComercial, QWidget *numberEdit);
    ~ItemSheet();
    ItemSheet(const ItemSheet &) = delete;
    ItemSheet &operator=(const ItemSheet &) = delete;

    void setMaximumValueShown(bool shown);

    // Refuses item editing while the header has no CNPJ/CPF.
    void tvCellClick(int row, int column);
    // Sets every unit price to 0 and clears every brand, then returns to the remembered
    // item. The posts write nothing while the proposal holds its writes.
    void ZeroPrices();

    // A typed unit price the sheet refuses with a notice: unreadable, negative, or with
    // more whole digits than the cell shows in full. Empty and 0 pass.
    void CheckUnitPrice(const QVariant &value);
    // Whole digits a unit price may have and still show in full in its cell.
    int VisibleIntegerDigits() const;

private:
    Proposal &m_proposal;
    DBGrid *m_grid;
    QWidget *m_numberEdit;
};

} // namespace tavo
