#pragma once
// Waits for what the event loop brings about. A wait ends when its condition holds, or
// after a number of rounds of the event loop, never at a time: a slow or loaded machine
// takes longer rounds and passes the same way. Each round lets the loop run for at least
// a millisecond, so a condition that never holds fails after half a minute or more.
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
