#pragma once
// The main window's commands, in one table: each row makes its picture button's
// picture, hint and click, its entry of the pop-up menu and its key combination.
// Adding a command is one row (and its handler in the window).
class QMenu;

namespace tavo {

class TFrm_Principal;

// Wires the command buttons of `window` (already laid out) and returns the menu
// `PopupMenu1`; its key combinations work wherever the focus is in the window.
QMenu *InstallMainWindowCommands(TFrm_Principal *window);

} // namespace tavo
