#pragma once
// The program's icon: a proposal sheet with a tick on a blue tile, drawn here at
// every size, so that the window's icon and the executable's (made from these
// drawings by tools/makeicon) are one picture.
#include <QIcon>
#include <QImage>
#include <QList>

namespace tavo::ProgramIcon {

// The sizes Windows shows: lists, title bars, the task bar, Explorer's views.
const QList<int> &sizes();
// The drawing, size × size pixels, transparent outside the tile.
QImage image(int size);
// Every size of sizes().
QIcon icon();

} // namespace tavo::ProgramIcon
