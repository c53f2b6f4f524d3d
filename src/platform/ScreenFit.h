#pragma once
// Windows that open inside the screen's available area (the task bar excluded), frame
// and title bar included: at a laptop's 125 % or 150 % a design size in pixels is more
// than the screen holds.
#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace tavo::ScreenFit {

// The screen a window opens on: its own, else its parent's, else the primary one.
QScreen *screenOf(const QWidget *window);
// The window's frame: the platform's once the window exists (call winId() first where it
// matters), else its parent window's, else a title bar and a border as the style draws them.
QMargins frameOf(const QWidget *window);
// The client size that fits: `design` where the room allows, what is left otherwise,
// never below the window's minimum size.
QSize clientSize(const QWidget *window, QSize design);
// The client geometry of a window of `client` size centred in `available` with its frame;
// a window larger than the room keeps its title bar on the screen, at the top left.
QRect centredClient(const QRect &available, const QMargins &frame, QSize client);
// The same, centred on `centre` (a parent window's middle) as far as the area allows.
QRect centredClient(const QRect &available, const QMargins &frame, QSize client, QPoint centre);
// Sizes the window so and centres it over its parent window when that is on show,
// else on its screen.
void place(QWidget *window, QSize design);

// Controls placed in pixels that follow their parent's width:
// `control` keeps its left edge, or moves left, not past `minimumLeft`, when the parent
// leaves less than `rightGap` pixels after it (a button at the right end of a bar).
void keepInReach(QWidget *control, int rightGap, int minimumLeft);
// `control` spans its parent's width but for `leftGap` and `rightGap` (a banner).
void spanWidth(QWidget *control, int leftGap, int rightGap);

} // namespace tavo::ScreenFit
