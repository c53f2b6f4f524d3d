// The ticks of the scoring options are what the technical record set holds after every
// command; every option can be reached, by the mouse and by the keyboard.
#include "SeenAsStored.h"
#include "WidgetTestMain.h"

#include "data/Exceptions.h"
#include "platform/FlatButton.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QTabWidget>

using namespace seen;

// Checks that the scoring option ticks on screen, the marks in the technical record set and the
// files on disk agree after a click, a command or a failed write, and that the options can be
// reached by the keyboard. Each test fills the folder of a fresh Window and then opens it, since
// the window shows what the files hold. Answers to confirmation boxes are queued before the click
// that raises them, because the simulated click runs the whole command before it returns. The
// results are read twice, through screen() and through stored(), and compared with one expected
// string.
class TestOptionsAsStored : public QObject {
    Q_OBJECT
private slots:
    void ticksFollowTheRecordSetAfterCommands_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("screen");
        // Item 0 starts with x2 marked, so cancelling the click on x1 has to bring x2 back, not
        // merely clear x1.
        QTest::newRow("cancel after a click") << 0 << "x1" << "cancel" << "x1:0 x2:1 x3:0";
        QTest::newRow("cancel after an unconfirmed tick") << 1 << "x1" << "cancel" << "x1:0";
        // On item 1 the tick alone never becomes a stored mark: even a save leaves x1 at 0, and
        // the button has to go back to unticked to match.
        QTest::newRow("save after an unconfirmed tick") << 1 << "x1" << "save" << "x1:0";
        QTest::newRow("save after a click") << 0 << "x3" << "save" << "x1:0 x2:0 x3:1";
        QTest::newRow("zeroing after a click") << 0 << "x3" << "zero" << "x1:0 x2:0 x3:0";
    }
    void ticksFollowTheRecordSetAfterCommands()
    {
        QFETCH(int, item);
        QFETCH(QString, option);
        QFETCH(QString, command);
        QFETCH(QString, screen);
        Window t;
        t.folder.comercial(items());
        t.folder.tecnica(options());
        t.open();
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        // Item 0 is the one shown on opening, so only the other item has to be picked.
        if (item != 0)
            t.pickTechnicalItem(item);
        click(t.button(option));
        // Rows that expect x1:0 would pass with a click that did nothing, so the tick is checked
        // before the command runs.
        QVERIFY(t.button(option)->isChecked());
        if (command == QLatin1String("cancel")) {
            t.boxes->answers.enqueue(true);  // a confirmed click can be undone: cancel asks first
            QTest::mouseClick(t.w->Cancelar, Qt::LeftButton);
        } else if (command == QLatin1String("save")) {
            QTest::mouseClick(t.w->Gravar, Qt::LeftButton);
            QCOMPARE(t.boxes->last().text, QStringLiteral("Informações salvas com sucesso !"));
        } else {
            t.boxes->answers.enqueue(true);
            QTest::mouseClick(t.w->Apagar, Qt::LeftButton);
        }
        // Both are held against the same string, so a tick that differs from its mark fails on one
        // of the two lines.
        QCOMPARE(t.screen(), screen);
        QCOMPARE(t.stored(), screen);
    }

    void zeroingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("failing");  // the file whose write fails, "" for none
        QTest::addColumn<double>("price");     // of every item afterwards, on screen and on disk
        QTest::addColumn<QString>("marks");    // of the shown options afterwards
        // The unit that stays whole is the file. If the commercial write fails, prices stay 7 and
        // x2 stays marked; if only the technical one fails, the prices are already 0 on disk and
        // on screen while x2 keeps its mark.
        QTest::newRow("every write succeeds") << "" << 0.0 << "x1:0 x2:0 x3:0";
        QTest::newRow("the commercial write fails") << files::Comercial << 7.0 << "x1:0 x2:1 x3:0";
        QTest::newRow("the technical write fails") << files::Tecnica << 0.0 << "x1:0 x2:1 x3:0";
    }
    void zeroingIsAllOrNothing()
    {
        QFETCH(QString, failing);
        QFETCH(double, price);
        QFETCH(QString, marks);
        Window t;
        QList<QVariantMap> rows;
        // With 40 items, one write per item would show up as a count of 40 instead of the 1
        // expected below.
        for (int i = 1; i <= 40; ++i)
            rows << Item(1 + i / 10, i, QStringLiteral("Item %1").arg(i), 1, {{"VALORPROPOSTA", 7.0}, {"OBSPROPOSTA", "Marca"}});
        rows[0].insert(fixture::Supplier());
        t.folder.comercial(rows);
        t.folder.tecnica(options());
        t.open();
        QMap<QString, int> writes;
        Proposal *p = t.w->proposal();
        // Takes the place of the real write from here on, so opening is not counted. The count
        // goes up before the throw, so a failed attempt counts as one, and throwing ahead of
        // SaveToFile leaves the old file as it was.
        p->writeFile = [&writes, failing](const RecordSet &set, const QString &path) {
            const QString name = QFileInfo(path).fileName();
            ++writes[name];
            if (name == failing)
                throw EFileError(QStringLiteral("disco cheio"));
            set.SaveToFile(path);
        };
        t.boxes->answers.enqueue(true);
        QTest::mouseClick(t.w->Apagar, Qt::LeftButton);
        if (failing.isEmpty()) {
            QCOMPARE(t.boxes->count(), 1);
        } else {
            // The confirmation and then the error; a run without failure shows the confirmation
            // alone.
            QCOMPARE(t.boxes->count(), 2);
            QCOMPARE(int(t.boxes->last().kind), int(ScriptedMessageBoxes::Kind::Error));
            QVERIFY(t.boxes->last().text.startsWith(QStringLiteral("A proposta não foi zerada")));
            QVERIFY(t.boxes->last().text.contains(QStringLiteral("disco cheio")));
        }
        // Each file written once, not once per item.
        QCOMPARE(writes.value(files::Comercial), 1);
        // The commercial file goes first, and its failure ends the command before the technical
        // write is even tried.
        QCOMPARE(writes.value(files::Tecnica), failing == files::Comercial ? 0 : 1);
        // What the sheet and the options show is what the files hold.
        Proposal disk(t.folder.dir.path());
        // A second Proposal reads the folder afresh, so values held only in the window's memory
        // cannot pass for stored ones.
        disk.LoadFile(*disk.QComercial, files::Comercial);
        Field *shown = t.com().FieldByName(QStringLiteral("VALORPROPOSTA"));
        QCOMPARE(t.com().RecordCount(), 40);
        int r = 0;
        // r moves with the disk cursor, so record r of the file is compared with row r of the
        // sheet.
        for (disk.QComercial->First(); !disk.QComercial->Eof(); disk.QComercial->Next(), ++r) {
            QCOMPARE(disk.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), price);
            QCOMPARE(t.com().ValueAt(r, shown->Index()).toDouble(), price);
        }
        QCOMPARE(t.screen(), marks);
        QCOMPARE(t.stored(), marks);
    }

    void everyOptionCanBeReached()
    {
        Window t;
        QList<QVariantMap> many;
        // Thirteen options that differ only in the last argument, all for one item.
        for (int p = 1; p <= 13; ++p)
            many << Option(1, 1, 1, 1, p);
        t.folder.comercial(items());
        t.folder.tecnica(many);
        t.open();
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        // Lets pending layout and show events run before positions are measured.
        QCoreApplication::processEvents();
        QWidget *page = t.w->tabTecnica;
        QGroupBox *box = t.w->GroupBox1;
        // At the 25 pixel step checked below, a thirteenth option would end at 20 + 25 * 12 + 17 =
        // 337 inside the box, yet the box itself must still fit on the page.
        QVERIFY(box->geometry().bottom() < page->height());
        QCOMPARE(box->geometry().topLeft(), QPoint(10, 73));
        const QList<QRadioButton *> b = t.buttons();
        QCOMPARE(b.size(), 13);
        // The first ones stand where they always stood.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QRect(b[i]->mapTo(box, QPoint(0, 0)), b[i]->size()), QRect(15, 20 + 25 * i, 400, 17));
        // Inside the box's frame and visible: what the box shows of it is all of it.
        auto shown = [&](QRadioButton *x) {
            const QRect r(x->mapTo(box, QPoint(0, 0)), x->size());
            QRect visible = box->contentsRect();
            // Cuts the visible area down by every widget between the button and the box, such as a
            // scrolling viewport. isVisibleTo alone would not do, as it stays true for a button
            // scrolled out of sight.
            for (QWidget *w = x->parentWidget(); w && w != box; w = w->parentWidget())
                visible &= QRect(w->mapTo(box, QPoint(0, 0)), w->size());
            return x->isVisibleTo(t.w.get()) && visible.contains(r);
        };
        QVERIFY(shown(b[0]));
        // By the keyboard, down to the last option, which comes into view and is ticked.
        click(b[0]);
        // The focus widget is asked for anew at each step because Down moves it to the next
        // button. Each option has to be in view when it gets the focus, not just the last one.
        for (int i = 1; i < 13; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b[i]));
            QVERIFY2(shown(b[i]), qPrintable(b[i]->objectName()));
        }
        QVERIFY(b[12]->isChecked());
        // The eleven options passed on the way, x2 to x12, must not keep a mark.
        QCOMPARE(t.stored(), QStringLiteral("x1:0 x2:0 x3:0 x4:0 x5:0 x6:0 x7:0 x8:0 x9:0 x10:0 x11:0 x12:0 x13:1"));
        const QString dir = qEnvironmentVariable("QUIRAVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(t.w->grab().save(dir + QStringLiteral("/tecnica-13-opcoes.png")));
    }

    void tabReachesTheOptionsFirst()
    {
        Window t;
        t.folder.comercial(items());
        t.folder.tecnica(options());
        t.open();
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        QCoreApplication::processEvents();
        t.w->PageControl1->setFocus();
        // The focus may arrive a little later, and the page control may hand it to a child, so
        // either is accepted.
        POLL_VERIFY(QApplication::focusWidget() == t.w->PageControl1 || t.w->PageControl1->isAncestorOf(QApplication::focusWidget()));
        QStringList order;
        // Five stops are expected; the limit of 8 ends the loop if ComboBox4 is never reached.
        for (int i = 0; i < 8 && !order.contains(QStringLiteral("ComboBox4")); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            // Whatever button inside the group has the focus is noted under one name, so the test
            // does not depend on which option is the tab stop.
            order << (t.w->GroupBox1->isAncestorOf(f) ? QStringLiteral("option") : f->objectName());
        }
        // Several stops inside the group become one entry, while a foreign widget between the
        // stops would still show in the list.
        order.removeDuplicates();
        QCOMPARE(order, (QStringList{"option", "ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"}));
        // Still so after another technical item is shown.
        t.pickTechnicalItem(1);
        // Item 1 has a single option where item 0 has three, so the order is tried again with
        // Backtab from both ends: ComboBox4 to ComboBox3, and ComboBox1 back into the options.
        t.w->ComboBox4->setFocus();
        QTest::keyClick(t.w->ComboBox4, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox3"));
        t.w->ComboBox1->setFocus();
        QTest::keyClick(t.w->ComboBox1, Qt::Key_Backtab);
        QVERIFY(t.w->GroupBox1->isAncestorOf(QApplication::focusWidget()));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestOptionsAsStored)

#include "tst_optionsasstored.moc"
