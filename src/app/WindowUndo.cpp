#include "WindowUndo.h"

#include "UPrincipal.h"
#include "commercial/UndoCommand.h"
#include "identification/SupplierHeader.h"
#include "platform/DBGrid.h"
#include "platform/DBGridDelegate.h"
#include "technical/TechnicalOptions.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

namespace tavo {

namespace {

QAction *entry(TFrm_Principal &window, bool redo)
{
    return window.findChild<QAction *>(redo ? QStringLiteral("Redo1") : QStringLiteral("Undo1"));
}

} // namespace

WindowUndo::WindowUndo(TFrm_Principal &window, QMenu *menu)
    : m_window(window), m_undo(std::make_unique<UndoCommand>(*window.proposal(), window.Grid, *window.navigation()))
{
    // The header shows the first item's identification again, before the write.
    m_undo->alsoChange = [this](const ChangeHistory::Step &step) {
        if (UndoCommand::ChangesIdentification(*m_window.proposal(), step))
            m_window.header()->CarregaCabecalho();
    };
    m_undo->after = [this](const ChangeHistory::Step &step, bool done) { showUndoneMarks(step, done); };
    // Tab and Enter open the next cell: with nothing typed in it, Ctrl+Z is the window's.
    for (const bool redo : {false, true})
        window.Grid->gridDelegate()->keysLeftWhenUntouched << entry(window, redo)->shortcuts();
    m_connections << QObject::connect(menu, &QMenu::aboutToShow, &window, [this] { UpdateEntries(); });
    // Greyed in the menu only: their keys work whenever there is something to do.
    m_connections << QObject::connect(menu, &QMenu::aboutToHide, &window, [this] {
        for (const bool redo : {false, true})
            entry(m_window, redo)->setEnabled(true);
    });
}

WindowUndo::~WindowUndo()
{
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
}

void WindowUndo::Run(bool redo) { m_undo->Run(redo); }

void WindowUndo::UpdateEntries()
{
    for (const bool redo : {false, true}) {
        QAction *a = entry(m_window, redo);
        a->setText(m_undo->MenuText(redo));
        a->setEnabled(m_undo->Available(redo) && !m_window.Grid->isEditing());
    }
}

void WindowUndo::showUndoneMarks(const ChangeHistory::Step &step, bool done)
{
    constexpr int commercial = Proposal::kCommercialSet, technical = Proposal::kTechnicalSet;
    Proposal &proposal = *m_window.proposal();
    TechnicalOptions &options = *m_window.technical();
    if (!done) {
        // A failed write loaded the files again: the marks and the header are what they hold.
        if (step.Touches(commercial)) {
            options.MarksSaved();
            m_window.ShowStoredMarks();
        }
        if (UndoCommand::ChangesIdentification(proposal, step)) {
            const WritesHeld held(proposal);  // the same values as the files: nothing to write
            m_window.header()->CarregaCabecalho();
        }
        return;
    }
    if (!step.Touches(technical))
        return;
    if (step.Touches(commercial)) {
        m_window.ShowStoredMarks();  // written with the items; the sheet shows the item
        return;
    }
    options.MarksChanged();
    m_window.PageControl1->setCurrentWidget(m_window.tabTecnica);
    for (const ChangeHistory::Change &c : step.changes)
        if (c.set == technical) {
            options.ShowItemOfRow(c.row);
            break;
        }
}

} // namespace tavo
