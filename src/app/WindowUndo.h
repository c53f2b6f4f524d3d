#pragma once
// Undo and redo in the main window: the steps of the proposal's history, the header and
// the technical options following what a step changed, and the menu entries naming it.
#include "data/ChangeHistory.h"

#include <QList>
#include <QMetaObject>

#include <memory>

class QMenu;

namespace tavo {

class TFrm_Principal;
class UndoCommand;

class WindowUndo {
public:
    // Wires the entries "Undo1" and "Redo1" of the window's pop-up menu.
    WindowUndo(TFrm_Principal &window, QMenu *menu);
    ~WindowUndo();

    void Run(bool redo);
    // The menu entries name their step; greyed with nothing to do.
    void UpdateEntries();

private:
    // After an undo or redo: the technical options show the item it changed; when its write
    // failed, the options and the header show again what the files hold.
    void showUndoneMarks(const ChangeHistory::Step &step, bool done);

    TFrm_Principal &m_window;
    std::unique_ptr<UndoCommand> m_undo;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tavo
