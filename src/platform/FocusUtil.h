#pragma once
// Moving and holding the focus inside a window.

class QTabWidget;
class QWidget;

namespace tavo {

// Moves the focus to the next (or previous) control of the window's tab
// order, as Tab and Shift+Tab do: controls that are no tab stops are skipped,
// and after the last control the order starts again at the first.
void FocusNext(QWidget *window, bool forward = true);

// Shows the next (or previous) tab of `tabs` that is not hidden, after the last the
// first again, as Ctrl+Tab and Ctrl+Shift+Tab do; false when no other tab is shown.
bool ShowNextTab(QTabWidget *tabs, bool forward);

// For an exit check that fails: puts the focus back on w at once and, until
// the current event has been handled or w is left again, turns back any focus
// that arrives at another control of w's window. An exit check that runs on
// every focus-out and holds the focus while the value is wrong thus keeps the
// focus on w until the value is right.
void HoldFocus(QWidget *w);
// Ends a hold before its time.
void ReleaseFocusHold();
// A hold is under way for w.
bool FocusHeld(const QWidget *w);

} // namespace tavo
