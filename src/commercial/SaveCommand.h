#pragma once
// The save command: checks that the proposal can go back to the body, then writes it.
#include "data/Proposal.h"

class QWidget;

namespace tavo {

// What the checks need of the window.
class SaveScreen {
public:
    virtual ~SaveScreen() = default;
    virtual QWidget *window() = 0;
    virtual int supplierTypeIndex() = 0;        // DBRadioGroup1's item, -1 when none
    virtual QString numberAsStored() = 0;       // DBEdit1 without its mask's literals
    virtual QString nameText() = 0;             // DBEdit3
    virtual void focusSupplierType() = 0;
    virtual void focusNumber() = 0;
    virtual void focusName() = 0;
    virtual bool commercialTabShown() = 0;
    // The unit price of the current item, in the item sheet.
    virtual void focusItemPrice() {}
};

class SaveCommand {
public:
    SaveCommand(Proposal &proposal, SaveScreen &screen) : m_proposal(proposal), m_screen(screen) {}

    // Returns only when the proposal files were written; every failure leaves by an
    // exception (a silent abort after a check's own message).
    void GravaProposta(bool mostraMensagem);
    void ValidaGravacao();
    void ValidaMarcaEspecificacao();
    void ValidaLotes();

    static QString LotsText(const QList<int> &lotes);

private:
    Proposal &m_proposal;
    SaveScreen &m_screen;
};

} // namespace tavo
