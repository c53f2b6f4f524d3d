#pragma once
// Starting the proposal over: loading its files again (Cancelar) and zeroing every item
// (Apagar). Both ask first; after either the technical options are to show what the
// technical record set holds.
#include <functional>

class QWidget;

namespace tavo {

class ItemSheet;
class Proposal;
class TechnicalOptions;

// Loads the proposal files again, after asking when there is something to undo (the
// reload clears it); false when the supplier says no.
bool ReloadProposal(QWidget *window, Proposal &proposal, TechnicalOptions &technical);

// Asks whether the proposals whose tabs are shown are to be zeroed; false, without a
// question, when neither is shown.
bool ConfirmZeroing(QWidget *window, bool commercial, bool technical);

// Zeroes the passes asked for, then writes each proposal file once; all or nothing.
// `showStoredMarks` runs when a failure put the files' marks back.
void ZeroProposal(Proposal &proposal, ItemSheet &sheet, TechnicalOptions &options, bool commercial, bool technical,
                  const std::function<void()> &showStoredMarks);

} // namespace tavo
