// Windows open inside the screen's available area, frame included: 1366 × 768 at 125 %
// and 150 % leave 1093 × 614 and 911 × 512 device-independent pixels, less the task bar.
#include "platform/ScreenFit.h"
#include "Poll.h"

#include <QtTest>

using namespace tavo;

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void centredClient_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("expected");
        // A large screen: the design size in the middle.
        QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << QSize(904, 591) << QRect(508, 236, 904, 591);
        // Exactly the room: the frame touches the edges.
        QTest::newRow("exact") << QRect(0, 0, 920, 630) << QSize(904, 591) << QRect(8, 31, 904, 591);
        // A task bar on the left moves the area.
        QTest::newRow("offset") << QRect(60, 0, 1000, 700) << QSize(904, 591) << QRect(60 + 8 + 40, 31 + 35, 904, 591);
        // Larger than the room (a minimum size): the title bar stays on the screen.
        QTest::newRow("too large") << QRect(0, 0, 780, 400) << QSize(832, 420) << QRect(8, 31, 832, 420);
    }
    void centredClient()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, client);
        QFETCH(QRect, expected);
        QCOMPARE(ScreenFit::centredClient(available, QMargins(8, 31, 8, 8), client), expected);
    }

    // The client takes what the screen leaves, down to the window's minimum.
    void clientSizeIsBoundedByTheScreen()
    {
        QWidget window;
        QScreen *screen = ScreenFit::screenOf(&window);
        QVERIFY(screen);
        const QMargins frame = ScreenFit::frameOf(&window);
        const QSize room = screen->availableGeometry().size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        QCOMPARE(ScreenFit::clientSize(&window, QSize(100, 80)), QSize(100, 80));
        QCOMPARE(ScreenFit::clientSize(&window, room + QSize(50, 50)), room);
        window.setMinimumSize(room + QSize(10, 20));
        QCOMPARE(ScreenFit::clientSize(&window, room + QSize(50, 50)), room + QSize(10, 20));
    }

    // The door button at the end of the command bar: at its place while the bar is wide
    // enough, then at the bar's right end, never over the controls before it.
    void keepInReach_data()
    {
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("left");
        QTest::newRow("design") << 904 << 835;
        QTest::newRow("wider") << 1200 << 835;
        QTest::newRow("narrower") << 832 << 763;
        QTest::newRow("too narrow") << 500 << 736;
    }
    void keepInReach()
    {
        QFETCH(int, barWidth);
        QFETCH(int, left);
        QWidget bar;
        bar.resize(904, 37);
        auto *door = new QWidget(&bar);
        door->setGeometry(835, 6, 39, 24);
        ScreenFit::keepInReach(door, 30, 736);
        bar.resize(barWidth, 37);
        bar.show();
        QVERIFY(poll::exposed(&bar));
        QCOMPARE(door->geometry(), QRect(left, 6, 39, 24));
    }

    void spanWidth()
    {
        QWidget panel;
        panel.resize(904, 177);
        auto *banner = new QWidget(&panel);
        banner->setGeometry(1, 1, 902, 39);
        ScreenFit::spanWidth(banner, 1, 1);
        for (int width : {904, 1200, 832}) {
            panel.resize(width, 177);
            panel.show();
            QVERIFY(poll::exposed(&panel));
            QCOMPARE(banner->geometry(), QRect(1, 1, width - 2, 39));
        }
    }

    void placeCentresTheFrame()
    {
        QWidget window;
        window.winId();
        ScreenFit::place(&window, QSize(300, 200));
        window.show();
        QVERIFY(poll::exposed(&window));
        const QRect avail = ScreenFit::screenOf(&window)->availableGeometry();
        QCOMPARE(window.size(), QSize(300, 200));
        QVERIFY(avail.contains(window.frameGeometry()));
        QVERIFY(qAbs(window.frameGeometry().center().x() - avail.center().x()) <= 1);
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
