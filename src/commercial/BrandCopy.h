#pragma once
// Copies the brand of the first selected item down to the other selected items of the
// sheet, each stored as a typed brand is, and the proposal files written once.
#include "data/Proposal.h"

namespace tavo {

class DBGrid;

class BrandCopy {
public:
    // Turns on the choice of many rows in the sheet.
    BrandCopy(Proposal &proposal, DBGrid *grid);

    void CopyBrand();

private:
    Proposal &m_proposal;
    DBGrid *m_grid;
};

} // namespace tavo
