#pragma once
// Waits for what the event loop brings about. A wait ends when its condition holds, or
// after a number of rounds of the event loop, never at a time: a slow or loaded machine
// takes longer rounds and passes the same way. Each round lets the loop run for at least
// a millisecond, so a condition that never holds fails after half a minute or more.
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace poll {

constexpr int kRounds = 30000;

template <typename Condition>
bool until(Condition &&holds)
{
    for (int round = 0; round < kRounds; ++round) {
        if (holds())
            return true;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(1);
    }
    return holds();
}

// A widget's window shown on the screen, and the window that has the focus.
inline bool exposed(QWidget *widget)
{
    return until([widget] {
        QWindow *window = widget->window()->windowHandle();
        return window && window->isExposed();
    });
}
inline bool active(QWidget *widget)
{
    return until([widget] {
        QWindow *window = widget->window()->windowHandle();
        return window && window->isActive();
    });
}

// A main window as the supplier gets it: shown and made the active window, with the start-up's
// write of the files, which follows the first paint, done. False when it never showed.
template <typename Window>
bool started(Window &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    const bool shown = exposed(&window);
    QCoreApplication::processEvents();
    until([&window] { return !window.proposal()->WriteOwed(); });
    return shown;
}

} // namespace poll

#define POLL_VERIFY(expr)                                                     \
    do {                                                                      \
        if (!poll::until([&] { return bool(expr); }))                         \
            QVERIFY2(expr, "still false after the event loop's rounds");     \
    } while (false)

#define POLL_COMPARE(actual, expected)                                        \
    do {                                                                      \
        poll::until([&] { return (actual) == (expected); });                  \
        QCOMPARE(actual, expected);                                           \
    } while (false)
