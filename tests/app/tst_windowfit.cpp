// The windows on the screen the test runs on (tests/common/screens: a desktop, and a
// laptop's 1366 × 768 at 125 % and 150 %): each opens inside the available area, at the
// design size where that fits, and every control of the main window, the door button
// included, stays within it, also at the smallest size the window allows.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "commercial/PriceImportDialog.h"
#include "commercial/ProposalCheckDialog.h"
#include "platform/FlatButton.h"
#include "platform/ScreenFit.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/ReportPreview.h"
#include "Poll.h"

#include <QCheckBox>
#include <QFrame>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;
using fixture::Option;

namespace {

// availableGeometry leaves out what the desktop reserves, such as a task bar, so a window inside
// this area is not hidden behind one.
QRect available(const QWidget &window) { return ScreenFit::screenOf(&window)->availableGeometry(); }

// A control's box in its window's client area.
QRect inWindow(const QWidget *control)
{
    // The box is relative to the client area's top left corner, so it compares with
    // window()->rect() and not with the frame, which is in screen coordinates.
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

// Every shown control under `region` that sticks out of its window, by name.
QStringList outOfReach(const QWidget *region)
{
    QStringList out;
    const QRect client = region->window()->rect();
    // isVisibleTo skips the controls of a tab page that is not current, so a page has to be made
    // current before it is checked here. Unnamed widgets and the toolkit's own "qt_" ones are left
    // out. The comparison is with the window only: a control cut off by its own panel but inside
    // the window is not reported.
    for (const QWidget *w : region->findChildren<QWidget *>())
        if (w->isVisibleTo(region->window()) && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_")
            && !client.contains(inWindow(w)))
            out << QStringLiteral("%1 at %2,%3 %4x%5")
                       .arg(w->objectName())
                       .arg(inWindow(w).x())
                       .arg(inWindow(w).y())
                       .arg(w->width())
                       .arg(w->height());
    return out;
}

QString describe(const QWidget &w)
{
    const QRect f = w.frameGeometry(), a = available(w);
    return QStringLiteral("frame %1,%2 %3x%4 in %5,%6 %7x%8")
        .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
        .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height());
}

// The member order matters: the files' folder and the scripted boxes exist before the window is
// built, and the window is destroyed before them.
struct Window {
    fixture::Folder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TFrm_Principal> w;
    Window()
    {
        QList<QVariantMap> items = {Item(1, 1, QStringLiteral("Cadeira giratória"), 4, fixture::Supplier()),
                                    Item(1, 2, QStringLiteral("Mesa em L"))};
        // Both files of one procurement, as the banner names it.
        const QVariantMap procurement{{"NOMEENTIDADE", "Prefeitura Municipal"}, {"DESCTIPOLICITACAO", "Pregão Eletrônico"},
                                      {"NUMEROLICITACAO", "42"}, {"EXERCICIO", 2026}};
        items[0].insert(procurement);
        folder.comercial(items);
        folder.tecnica({Option(1, 1, 1, 1, 1, QStringLiteral("N"), procurement), Option(1, 1, 1, 1, 2, QStringLiteral("N"), procurement)});
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
    }
};

} // namespace

// Each test builds its own Window, so no size, tab or dialog is carried from one to the next.
class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        qInfo("screen %dx%d, scale %.2f", screen->size().width(), screen->size().height(), screen->devicePixelRatio());
    }

    void theMainWindowOpensInsideTheScreen()
    {
        Window t;
        QVERIFY(poll::started(*t.w));
        TFrm_Principal &w = *t.w;
        // frameGeometry includes the title bar and borders, so a client area that fits is not
        // enough to pass.
        QVERIFY2(available(w).contains(w.frameGeometry()), qPrintable(describe(w)));
        // The design's size where it fits; the sheet gives up what the screen lacks.
        QCOMPARE(w.size(), ScreenFit::clientSize(&w, QSize(904, 591)));
        // The exact size is asked for only where there is room for the frame too. A 1366 × 768
        // screen at 150 % has about 911 × 512 logical pixels and at 125 % about 1093 × 614, so
        // neither reaches 700 in height.
        if (available(w).width() >= 1000 && available(w).height() >= 700)
            QCOMPARE(w.size(), QSize(904, 591));
        QCOMPARE(w.Panel1->height(), 177);
        QCOMPARE(w.Panel2->height(), 37);
        // The two panels keep their heights and the sheet takes the rest: 591 - 177 - 37 = 377 at
        // the design size.
        QCOMPARE(w.PageControl1->height(), w.height() - 177 - 37);
    }

    void everyControlIsInReach_data()
    {
        QTest::addColumn<bool>("smallest");
        QTest::newRow("as it opens") << false;
        QTest::newRow("smallest size") << true;
    }
    void everyControlIsInReach()
    {
        QFETCH(bool, smallest);
        Window t;
        QVERIFY(poll::started(*t.w));
        TFrm_Principal &w = *t.w;
        if (smallest) {
            // isEmpty is true when either side is zero, so a window without a minimum size stops
            // here and is not resized to nothing.
            QVERIFY(!w.minimumSize().isEmpty());
            w.resize(w.minimumSize());
            // The window system may answer a resize later, so the size is waited for.
            POLL_VERIFY(w.size() == w.minimumSize());
        }
        // Pending resize and layout events have to run before any box is measured.
        QCoreApplication::processEvents();
        QVERIFY(w.Fechar->isVisible());
        QVERIFY2(w.rect().contains(inWindow(w.Fechar)), qPrintable(QStringList(outOfReach(w.Panel2)).join("; ")));
        QCOMPARE(outOfReach(w.Panel1), QStringList());
        QCOMPARE(outOfReach(w.Panel2), QStringList());
        // The door does not cover the print options.
        QVERIFY(!inWindow(w.Fechar).intersects(inWindow(w.ckOmiti)));
        QVERIFY(!inWindow(w.Fechar).intersects(inWindow(w.ckImpItemComCotacao)));
        // The sheet keeps some rows, the technical page its selectors and options.
        QVERIFY(w.PageControl1->height() >= 100);
        QCOMPARE(outOfReach(w.PageControl1->currentWidget()), QStringList());
        // The first check saw only the page the window opened on; the technical page becomes
        // visible, and is laid out, only after this switch and the events that follow.
        w.PageControl1->setCurrentWidget(w.tabTecnica);
        QCoreApplication::processEvents();
        QCOMPARE(outOfReach(w.tabTecnica), QStringList());
    }

    void theDialogsOpenInsideTheScreen_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("proposal check") << 0;
        QTest::newRow("import preview") << 1;
        QTest::newRow("print preview") << 2;
    }
    void theDialogsOpenInsideTheScreen()
    {
        QFETCH(int, which);
        Window t;
        QVERIFY(poll::started(*t.w));
        // Declared after the window so that it is destroyed first. In the other order the window
        // would delete its child dialog and the pointer would delete it again.
        std::unique_ptr<QDialog> dialog;
        if (which == 0) {
            ProposalCheckResult result;
            for (int i = 0; i < 40; ++i)
                result.problems.append({ProblemKind::Header, -1, 1, i + 1, QString(), QStringLiteral("sem valor"),
                                        QStringLiteral("Item %1").arg(i + 1)});
            dialog = std::make_unique<ProposalCheckDialog>(result, t.w.get());
        } else if (which == 1) {
            ImportPlan plan;
            for (int i = 0; i < 40; ++i)
                plan.changes.append({i + 2, 1, i + 1, i, QStringLiteral("Item %1").arg(i + 1), QVariant(), 12.5});
            dialog = std::make_unique<PriceImportDialog>(plan, QStringLiteral("precos.xlsx"), QStringLiteral("#,##0.00"),
                                                         t.w.get());
        } else {
            ReportDocument document;
            document.pages.append(ReportPage());
            dialog = std::make_unique<ReportPreview>(document, t.w.get());
        }
        // show() returns at once, while exec() would wait for the dialog to close and the checks
        // below would not run.
        dialog->show();
        // The frame's size is reliable only once the window system has put the dialog on the
        // screen.
        QVERIFY(poll::exposed(dialog.get()));
        QVERIFY2(available(*dialog).contains(dialog->frameGeometry()), qPrintable(describe(*dialog)));
        dialog->close();
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
