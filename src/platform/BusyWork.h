#pragma once
// Work that takes a while, as a desktop program shows it: a modal box saying what is being
// done, which appears once the work has lasted half a second and which the user cannot
// close in the middle.
#include <QProgressDialog>

#include <functional>

namespace tavo {

class ProgressBox : public QProgressDialog {
    Q_OBJECT
public:
    // `maximum` 0: a bar that only moves, for work that cannot tell how far it is.
    ProgressBox(const QString &text, int maximum, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;   // Escape would cancel
    void closeEvent(QCloseEvent *event) override;     // the close box would hide it
};

// Runs `work` on a thread of its own while the window goes on painting behind a
// ProgressBox with `text`; returns when the work has ended, throwing what it threw. The
// work must touch no widget and nothing the window uses meanwhile: it reads and writes
// files and its own data. The user's input waits until the work has ended.
void RunBusy(QWidget *parent, const QString &text, const std::function<void()> &work);

} // namespace tavo
