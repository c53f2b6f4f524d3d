/*
 * Checks how Application deals with exceptions that leave event handlers, and the translations,
 * locale and icon it sets up. fail() throws one kind of failure per row, from a queued call, a
 * timer, a click or plain code, and ScriptedMessageBoxes records the boxes that result. An abort
 * must stay silent, the other failures must each show an error box, and the program must carry on
 * afterwards. The last test compares the icon file with the drawing in ProgramIcon.
 */
#include "platform/Application.h"
#include "platform/ProgramIcon.h"
#include "platform/ScriptedMessageBoxes.h"
#include "data/Exceptions.h"
#include "Poll.h"

#include <QtTest>
#include <QEventLoop>
#include <QImageReader>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

using namespace tavo;

namespace {

enum Failure { SilentAbort, ProgramError, FileError, StdError, NotAnException };

// No case needs a break, because each leaves by an exception. Abort() has to throw as well, or
// control would run on into the next case.
[[noreturn]] void fail(Failure f)
{
    switch (f) {
    case SilentAbort: tavo::Abort();
    case ProgramError: throw Exception(QStringLiteral("Erro ao salvar arquivo físico\rdisco cheio"));
    case FileError: throw EFileError(QStringLiteral("Não foi possível gravar \"Comercial.xml\""));
    case StdError: throw std::runtime_error("falha de memória");
    case NotAnException: throw 42;
    }
    // Keeps the noreturn promise for a value outside the enum.
    throw 0;
}

} // namespace
// Lets Failure serve as a test data column; the macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Failure)

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queuedFailure_data();
    void queuedFailure();
    // Qt Test looks for data under the name of the test function, so this forwards to the shared
    // rows.
    void clickFailure_data() { queuedFailure_data(); }
    void clickFailure();
    void failureOutsideTheLoop();
    void translationsAndLocale();
    void everyWindowHasTheProgramIcon();
    void theIconFileIsTheDrawing();
};

// Runs before the other tests, which expect this name as the caption of the boxes.
void TestApplication::initTestCase()
{
    Application::setProgramName(QStringLiteral("Quiravel"));
}

void TestApplication::queuedFailure_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<QString>("text");
    QTest::newRow("silent abort") << SilentAbort << false << QString();
    QTest::newRow("program error") << ProgramError << true << QStringLiteral("Erro ao salvar arquivo físico\rdisco cheio");
    QTest::newRow("subclass") << FileError << true << QStringLiteral("Não foi possível gravar \"Comercial.xml\"");
    QTest::newRow("std exception") << StdError << true << QStringLiteral("falha de memória");
    QTest::newRow("not an exception") << NotAnException << true << Application::unknownErrorText();
}

// A handler run from the event loop fails; the loop goes on with the next event.
void TestApplication::queuedFailure()
{
    QFETCH(Failure, failure);
    QFETCH(bool, boxShown);
    QFETCH(QString, text);

    ScriptedMessageBoxes boxes;
    QMainWindow window;
    window.show();
    // The boxes are expected to have the active window as parent, so the window has to be active
    // before the failures happen.
    QApplication::setActiveWindow(&window);
    QVERIFY(poll::active(&window));

    QEventLoop loop;
    int ranAfter = 0;
    // Queued, so that the exception is thrown while the loop runs and not straight into this
    // function. The next call shows that later events still arrive.
    QMetaObject::invokeMethod(&window, [&] { fail(failure); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&window, [&] { ++ranAfter; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &loop, [&] { fail(failure); });
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    // If quit() never came, the loop would end here with 1 and fail the comparison instead of
    // hanging. The loop is the timer's context, so the timer cannot fire once the loop is
    // destroyed.
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);

    QCOMPARE(ranAfter, 1);
    // Two failures were raised, one by the queued call and one by the timer, so two boxes are due,
    // or none for an abort.
    QCOMPARE(boxes.count(), boxShown ? 2 : 0);
    for (const ScriptedMessageBoxes::Box &b : boxes.shown) {
        QCOMPARE(b.kind, ScriptedMessageBoxes::Kind::Error);
        QCOMPARE(b.caption, QStringLiteral("Quiravel"));
        QCOMPARE(b.text, text);
        QCOMPARE(b.parent, &window);
    }
}

void TestApplication::clickFailure()
{
    QFETCH(Failure, failure);
    QFETCH(bool, boxShown);
    QFETCH(QString, text);

    ScriptedMessageBoxes boxes;
    QPushButton button(QStringLiteral("Gravar"));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        fail(failure);
    });
    button.show();
    QVERIFY(poll::exposed(&button));

    // An exception that got out of the first click would leave this function, and the second click
    // would never happen.
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    // The button came out of the failed click in a usable state.
    QCOMPARE(clicks, 2);
    QVERIFY(!button.isDown());
    QCOMPARE(boxes.count(), boxShown ? 2 : 0);
    if (boxShown) {
        QCOMPARE(boxes.last().caption, QStringLiteral("Quiravel"));
        QCOMPARE(boxes.last().text, text);
    }
}

void TestApplication::failureOutsideTheLoop()
{
    ScriptedMessageBoxes boxes;
    try {
        fail(ProgramError);
    } catch (...) {
        // current_exception() has to be called inside the handler; after it the pointer would be
        // null, which shows no box.
        Application::showException(std::current_exception());
    }
    try {
        fail(SilentAbort);
    } catch (...) {
        Application::showException(std::current_exception());
    }
    // Of the three calls the first alone shows a box: an abort is silent and a null pointer is
    // ignored.
    Application::showException(nullptr);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Error);
}

void TestApplication::translationsAndLocale()
{
    auto *app = qobject_cast<Application *>(qApp);
    QVERIFY(app);
    QVERIFY2(app->qtTranslationsLoaded(), "qtbase_pt_BR.qm (package qt6-translations-l10n) not found");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));

    // Has to come before setTestLocale(), which replaces the default locale that QLocale()
    // returns.
    QCOMPARE(QLocale(), QLocale::system());
    Application::setTestLocale();
    QCOMPARE(QLocale().toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    QCOMPARE(QLocale().toString(QDate(2026, 7, 3), QStringLiteral("dd/MM/yyyy")), QStringLiteral("03/07/2026"));
    QCOMPARE(QLocale().toDouble(QStringLiteral("12,5")), 12.5);
}

void TestApplication::everyWindowHasTheProgramIcon()
{
    QWidget window;
    // The widget sets no icon, so windowIcon() falls back on that of the application.
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (int size : ProgramIcon::sizes())
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

// The Windows executable carries src/app/windows/Quiravel.ico, which tools/makeicon
// writes from the drawing: it must hold every size, and still be that drawing.
void TestApplication::theIconFileIsTheDrawing()
{
    QImageReader reader(QStringLiteral(QUIRAVEL_SOURCE_DIR "/src/app/windows/Quiravel.ico"));
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QList<int> found;
    do {
        // Converting a null image gives a null image, so a failed read is still caught below. Both
        // pictures use one format to make their channels comparable.
        const QImage stored = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!stored.isNull(), qPrintable(reader.errorString()));
        // The drawing is requested by width alone, so the stored image has to be square before
        // pixels are compared.
        QCOMPARE(stored.width(), stored.height());
        found.append(stored.width());
        // Antialiasing may differ by a shade between machines, not by a changed drawing.
        const QImage drawn = ProgramIcon::image(stored.width()).convertToFormat(QImage::Format_ARGB32);
        qint64 difference = 0;
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x) {
                const QRgb a = stored.pixel(x, y), b = drawn.pixel(x, y);
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                    + qAbs(qAlpha(a) - qAlpha(b));
            }
        // Mean difference per channel, on a scale of 0 to 255. A 16 x 16 image has 1024 channel
        // values, so its total has to stay below 2048.
        const double mean = double(difference) / (4.0 * stored.width() * stored.height());
        QVERIFY2(mean < 2.0, qPrintable(QString("size %1 differs by %2: run tools/makeicon").arg(stored.width()).arg(mean)));
    } while (reader.jumpToNextImage());
    // The order of images within the file does not matter, but a missing, extra or repeated size
    // fails the comparison.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, ProgramIcon::sizes());
}

// Written out because the tests need qApp to be an Application, where QTEST_MAIN would create a
// plain QApplication. It has to exist before widgets are made.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
