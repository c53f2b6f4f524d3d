// Long work behind a box: it runs beside the event loop, its failure comes back to the
// caller, and its box cannot be closed in the middle.
#include "Poll.h"
#include "WidgetTestMain.h"

#include "data/Exceptions.h"
#include "platform/BusyWork.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace tavo;

namespace {

// Waits inside the work for what the window's thread does, by rounds, never by the clock.
bool waitInWork(const std::atomic<bool> &flag)
{
    for (int round = 0; round < 60000 && !flag; ++round)
        QThread::msleep(1);
    return flag;
}

ProgressBox *shownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<ProgressBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class TestBusyWork : public QObject {
    Q_OBJECT
private slots:
    // The window's timers run while the work runs, on a thread of its own.
    void workRunsBesideTheEventLoop()
    {
        QWidget window;
        window.show();
        std::atomic<bool> timerRan{false};
        bool sawTimer = false;
        QThread *workThread = nullptr;
        QTimer::singleShot(0, &window, [&] { timerRan = true; });
        RunBusy(&window, QStringLiteral("Gravando a planilha..."), [&] {
            workThread = QThread::currentThread();
            sawTimer = waitInWork(timerRan);
        });
        QVERIFY(sawTimer);
        QVERIFY(workThread && workThread != QThread::currentThread());
        QVERIFY(!shownBox());
    }

    // Work that lasts shows its box, with its text, over the window.
    void theBoxShowsWhileTheWorkLasts()
    {
        QWidget window;
        window.show();
        std::atomic<bool> boxSeen{false};
        QString text;
        QTimer poller;
        QObject::connect(&poller, &QTimer::timeout, &window, [&] {
            if (ProgressBox *box = shownBox()) {
                text = box->labelText();
                boxSeen = true;
            }
        });
        poller.start(10);
        bool sawBox = false;
        RunBusy(&window, QStringLiteral("Lendo a planilha..."), [&] { sawBox = waitInWork(boxSeen); });
        QVERIFY(sawBox);
        QCOMPARE(text, QStringLiteral("Lendo a planilha..."));
        QVERIFY(!shownBox());
    }

    // What the work throws reaches the caller as it was thrown.
    void aFailureComesBack()
    {
        QWidget window;
        try {
            RunBusy(&window, QStringLiteral("Lendo a planilha..."),
                    [] { throw EFileError(QStringLiteral("O arquivo \"itens.xlsx\" não é uma planilha.")); });
            QFAIL("nothing thrown");
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral("O arquivo \"itens.xlsx\" não é uma planilha."));
        }
    }

    // Neither Escape nor the close box hides the box before the work ends.
    void theBoxStaysToTheEnd()
    {
        QWidget window;
        window.show();
        ProgressBox box(QStringLiteral("Zerando os valores dos itens..."), 10, &window);
        box.show();
        QVERIFY(poll::exposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(box.isVisible());
        QVERIFY(!box.close());
        QVERIFY(box.isVisible());
        QCOMPARE(box.windowTitle(), QStringLiteral("Aguarde"));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
