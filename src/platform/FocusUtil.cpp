/*
 * Moves the focus along the tab order, turns tab pages, and holds the focus on one control after a
 * failed exit check. The hold is kept by one event filter on the application, installed while a
 * hold is under way. HoldFocus names the target, and the filter sends back to it a focus that
 * arrives elsewhere in its window. The hold ends on a zero timer, on ReleaseFocusHold or when the
 * target is left again.
 */
#include "FocusUtil.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace tavo {

namespace {

// Calls the protected QWidget::focusNextPrevChild of a window.
struct FocusChain : QWidget {
    static bool move(QWidget *window, bool forward)
    {
        // Naming the member through FocusChain gives access to it, yet the pointer has QWidget's
        // type and so can be called on a window that is no FocusChain.
        bool (QWidget::*next)(bool) = &FocusChain::focusNextPrevChild;
        return (window->*next)(forward);
    }
};

QWidget *focusTarget(QWidget *w)
{
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}

class FocusGuard : public QObject {
public:
    static FocusGuard &instance()
    {
        // The guard is a child of qApp and dies with it; the QPointer then turns null, so a later
        // application object gets a new guard.
        static QPointer<FocusGuard> guard;
        if (!guard)
            guard = new FocusGuard(qApp);
        return *guard;
    }

    void hold(QWidget *w)
    {
        if (!m_installed) {
            qApp->installEventFilter(this);
            m_installed = true;
        }
        m_target = w;
        // A later hold or release raises the counter, so the timer of an earlier hold cannot end a
        // newer one.
        const int generation = ++m_generation;
        // The hold lasts while the event that moved the focus is handled, and
        // ends when the control is left again.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                release();
        });
        if (QApplication::focusWidget() != focusTarget(w))
            w->setFocus(Qt::OtherFocusReason);
    }

    void release()
    {
        ++m_generation;
        m_target = nullptr;
        m_turnedBack = nullptr;
        if (m_installed) {
            qApp->removeEventFilter(this);
            m_installed = false;
        }
    }

    bool holds(const QWidget *w) const { return m_target && m_target == w; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return false;
        if (!o->isWidgetType())
            return false;
        QWidget *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::FocusOut) {
            // The focus-out that ends a focus-in we turned back is not an exit.
            if (w == m_turnedBack) {
                m_turnedBack = nullptr;
                return true;
            }
            // The held control is being left again: its exit check decides anew.
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if (m_target && w == focusTarget(m_target) && r != Qt::ActiveWindowFocusReason
                && r != Qt::PopupFocusReason)
                release();
            return false;
        }
        QWidget *target = m_target;
        if (!target) {
            release();
            return false;
        }
        if (w == target || target->isAncestorOf(w) || w->window() != target->window())
            return false;
        if (!target->isVisible() || !target->isEnabled())
            return false;
        // Must be set before setFocus, which can send w its focus-out at once; the filter swallows
        // that event by this mark.
        m_turnedBack = w;
        target->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    using QObject::QObject;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_turnedBack;
    int m_generation = 0;
    bool m_installed = false;
};

} // namespace

bool ShowNextTab(QTabWidget *tabs, bool forward)
{
    const int n = tabs->count();
    int i = tabs->currentIndex();
    for (int step = 0; step < n; ++step) {
        // Backwards is a step of n - 1 modulo n: with 3 tabs, 0 gives (0 + 2) % 3 = 2. After n
        // steps the index is back at the current tab, so no other is visible.
        i = (i + (forward ? 1 : n - 1)) % n;
        if (tabs->isTabVisible(i))
            break;
    }
    if (i == tabs->currentIndex())
        return false;
    tabs->setCurrentIndex(i);
    return true;
}

void FocusNext(QWidget *window, bool forward)
{
    if (!window)
        return;
    FocusChain::move(window->window(), forward);
}

void HoldFocus(QWidget *w)
{
    if (!w || !qApp)
        return;
    FocusGuard::instance().hold(w);
}

void ReleaseFocusHold()
{
    if (qApp)
        FocusGuard::instance().release();
}

bool FocusHeld(const QWidget *w) { return qApp && FocusGuard::instance().holds(w); }

} // namespace tavo
