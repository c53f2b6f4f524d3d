#include "BusyWork.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace tavo {

ProgressBox::ProgressBox(const QString &text, int maximum, QWidget *parent)
    : QProgressDialog(text, QString(), 0, maximum, parent)
{
    setWindowTitle(QStringLiteral("Aguarde"));
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(500);
    setCancelButton(nullptr);
    setAutoReset(false);
    setAutoClose(false);
}

void ProgressBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}

void ProgressBox::closeEvent(QCloseEvent *event) { event->ignore(); }

void RunBusy(QWidget *parent, const QString &text, const std::function<void()> &work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    ProgressBox box(text, 0, parent);
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Work that cannot count its steps shows the box itself once it has lasted.
    QTimer::singleShot(box.minimumDuration(), &box, [&box] { box.show(); });
    thread->start();
    // Painting and timers go on (the box appears after its minimum duration); keys and
    // clicks wait, so that nothing the work reads changes under it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    box.hide();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tavo
