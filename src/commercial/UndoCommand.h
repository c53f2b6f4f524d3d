#pragma once
// "Desfazer" and "Refazer": the last stored change of the session put back, or done again,
// written as its command wrote it, and the sheet on the item it changed.
#include "data/Proposal.h"

#include <functional>

namespace tavo {

class DBGrid;
class ItemNavigation;

class UndoCommand {
public:
    UndoCommand(Proposal &proposal, DBGrid *grid, ItemNavigation &navigation)
        : m_proposal(proposal), m_grid(grid), m_navigation(navigation) {}

    // "Desfazer: Valor Unitário do item 2/5"; "Desfazer" alone with nothing to undo.
    QString MenuText(bool redo) const;
    bool Available(bool redo) const;

    // Nothing while a cell of the sheet is being edited: Ctrl+Z there is its editor's. A
    // write that fails leaves the files and the sheet as they were, and says why.
    void Run(bool redo);

    // Runs once the values are back and before the write: the supplier header follows the
    // first item when the step changed its identification.
    std::function<void(const ChangeHistory::Step &)> alsoChange;
    // Runs afterwards, done or not: the technical options show what the record set holds.
    std::function<void(const ChangeHistory::Step &, bool done)> after;

    // Whether the step changed a field of the first item that the header copies.
    static bool ChangesIdentification(const Proposal &proposal, const ChangeHistory::Step &step);

private:
    void show(const ChangeHistory::Step &step);

    Proposal &m_proposal;
    DBGrid *m_grid;
    ItemNavigation &m_navigation;
};

} // namespace tavo
