// What the supplier sees in the window is what the record sets and the files hold:
// ticks after commands, the identification, prices as typed, the header on closing.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "data/Exceptions.h"
#include "identification/CpfCnpj.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "commercial/ItemSheet.h"
#include "platform/DBRadioGroup.h"
#include "platform/FlatButton.h"
#include "platform/ScriptedMessageBoxes.h"
#include "report/ProposalReport.h"
#include "technical/TechnicalOptions.h"
#include "Poll.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;
using fixture::Option;

namespace {

// Three items in two lots, none with a price. `first` is merged into row 0, where the header is
// read from, so a test varies the supplier by passing its own map.
QList<QVariantMap> items(const QVariantMap &first = fixture::Supplier())
{
    QList<QVariantMap> rows = {Item(1, 1, QStringLiteral("Caneta azul")), Item(1, 2, QStringLiteral("Lápis preto")),
                               Item(2, 1, QStringLiteral("Caderno"))};
    rows[0].insert(first);
    return rows;
}

// Technical item 1 has three options, the second marked; technical item 2 one option.
QList<QVariantMap> options()
{
    // The last number of each option is its PONTUACAO, from which stored() builds the names x1, x2
    // and x3. "S" in MARCADA is a mark, so the file starts as "x1:0 x2:1 x3:0" for technical item
    // 1.
    return {Option(1, 1, 1, 1, 1), Option(1, 1, 1, 1, 2, QStringLiteral("S")), Option(1, 1, 1, 1, 3),
            Option(1, 1, 1, 2, 1)};
}

// As the members are destroyed in reverse order, the window closes before its message boxes and
// its folder are gone. The files must be written between construction and open(), which reads
// them.
struct Window {
    fixture::Folder folder;
    std::unique_ptr<ScriptedMessageBoxes> boxes = std::make_unique<ScriptedMessageBoxes>();
    std::unique_ptr<TFrm_Principal> w;
    void open()
    {
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        QVERIFY(poll::started(*w));
    }
    // These accessors go through `w`, so they are usable only after open().
    RecordSet &com() { return *w->proposal()->QComercial; }
    RecordSet &cab() { return *w->proposal()->QCabecalho; }
    RecordSet &tec() { return *w->proposal()->QTecnica; }
    QList<QRadioButton *> buttons() const { return w->technical()->optionButtons(); }
    // Gives null when no shown option has that name. The callers use the result unchecked, so the
    // technical item must be picked before its option is asked for.
    QRadioButton *button(const QString &name) const
    {
        for (QRadioButton *b : buttons())
            if (b->objectName() == name)
                return b;
        return nullptr;
    }
    // Ticks on screen, as "x1:0 x2:1".
    QString screen() const
    {
        QStringList l;
        for (QRadioButton *b : buttons())
            l << b->objectName() + QLatin1Char(':') + QLatin1Char(b->isChecked() ? '1' : '0');
        return l.join(QLatin1Char(' '));
    }
    // MARCADA of the shown options, in the same form.
    QString stored()
    {
        // Walks the window's own record set and leaves its cursor at the end, so call it after the
        // action under test and not in the middle of one. The set holds just the technical item on
        // screen: with options() it yields three entries for the first item, not four.
        RecordSet &t = tec();
        QStringList l;
        for (t.First(); !t.Eof(); t.Next())
            l << QStringLiteral("x") + t.FieldByName(QStringLiteral("PONTUACAO"))->AsString() + QLatin1Char(':')
                     + QLatin1Char(t.FieldByName(QStringLiteral("MARCADA"))->AsString() == QLatin1String("S") ? '1' : '0');
        return l.join(QLatin1Char(' '));
    }
    void pickTechnicalItem(int index)
    {
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is sent by hand after the index is set.
        w->ComboBox4->setCurrentIndex(index);
        emit w->ComboBox4->activated(index);
    }
};

// Types into the "Valor Unitário" cell of a row and leaves it with Tab.
void typePrice(Window &t, int row, const QString &typed)
{
    DBGrid *g = t.w->Grid;
    // The click lands at the centre of the cell as it is now on screen, so the row must be one the
    // sheet shows without scrolling.
    const QModelIndex index = g->gridModel()->index(row, g->columnIndex(QStringLiteral("tvVALORPROPOSTA")));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
    // The click opens the cell's editor, found here as the widget in focus. A failed check returns
    // from this helper alone; the test goes on with its own comparisons.
    auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(ed);
    // Selecting everything makes the typing replace the old price. The Tab that follows is what
    // hands the text over to be read and stored or refused.
    ed->selectAll();
    QTest::keyClicks(ed, typed);
    QTest::keyClick(ed, Qt::Key_Tab);
}

// The regional settings of the test, for one test function.
struct Regional {
    // QLocale::setDefault acts on locales made afterwards, so this object must be created before
    // the window. Declared first, it is also destroyed last, and the test locale comes back once
    // the window is gone, even when a check ends the test early.
    explicit Regional(const QLocale &l) { QLocale::setDefault(l); }
    ~Regional() { Application::setTestLocale(); }
};

// Aims at the round mark at the left end. A radio button reacts on its mark and text, not on its
// whole width, so a click at the centre of a wide button with a short text could miss.
void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

} // namespace

// The tests drive the window with real keys and clicks, then compare three places: the widgets,
// the record sets and, through a second Proposal or the raw bytes, the files.
class TestSeenAsStored : public QObject {
    Q_OBJECT
private slots:
    void ticksFollowTheRecordSetAfterCommands_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("screen");
        // Cancel returns to the file, where x2 is marked, and drops the click on x1.
        QTest::newRow("cancel after a click") << 0 << "x1" << "cancel" << "x1:0 x2:1 x3:0";
        // The second technical item has a single option. A click ticks its button but marks
        // nothing in the record set, so both commands below must clear the tick from the screen.
        QTest::newRow("cancel after an unconfirmed tick") << 1 << "x1" << "cancel" << "x1:0";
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
        // The page must be the current one before its buttons can take mouse clicks.
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        if (item != 0)
            t.pickTechnicalItem(item);
        click(t.button(option));
        // Confirms that the click took effect; without this, a click that missed would pass the
        // rows that expect the tick to be gone.
        QVERIFY(t.button(option)->isChecked());
        if (command == QLatin1String("cancel")) {
            QTest::mouseClick(t.w->Cancelar, Qt::LeftButton);
        } else if (command == QLatin1String("save")) {
            QTest::mouseClick(t.w->Gravar, Qt::LeftButton);
            QCOMPARE(t.boxes->last().text, QStringLiteral("Informações salvas com sucesso !"));
        } else {
            // Zeroing asks first. The answer is queued before the click, because the click does
            // not return until the question has been answered.
            t.boxes->answers.enqueue(true);
            QTest::mouseClick(t.w->Apagar, Qt::LeftButton);
        }
        // Screen and record set are compared with the same text, so they must agree with each
        // other as well as with the expectation.
        QCOMPARE(t.screen(), screen);
        QCOMPARE(t.stored(), screen);
    }

    void telephonesOfTenAndElevenDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        // Both lengths end in a group of four: ten digits split as 2-4-4 and eleven as 2-5-4.
        QTest::newRow("land line") << "4833334444" << "(48) 3333-4444" << "4833334444";
        QTest::newRow("mobile") << "48999887766" << "(48) 99988-7766" << "48999887766";
        QTest::newRow("mobile typed with its literals") << "(48) 99988-7766" << "(48) 99988-7766" << "48999887766";
        // Twelve digits are typed and the last one, the 5, is not taken.
        QTest::newRow("no more than eleven") << "489998877665" << "(48) 99988-7766" << "48999887766";
    }
    void telephonesOfTenAndElevenDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        Window t;
        t.folder.comercial(items());
        t.open();
        // Focus can arrive a moment after it is asked for, so it is waited for; keys sent earlier
        // would reach an edit that has not yet been entered.
        t.w->DBEdit6->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit6));
        QTest::keyClicks(t.w->DBEdit6, typed);
        QCOMPARE(t.w->DBEdit6->text(), shown);
        // Leaving the edit is what writes the field. The text is compared before and after, as the
        // mask must not regroup a finished number.
        QTest::keyClick(t.w->DBEdit6, Qt::Key_Tab);
        QCOMPARE(t.w->DBEdit6->text(), shown);
        QCOMPARE(t.cab().FieldByName(QStringLiteral("TELEFONE"))->AsString(), stored);
        // Saved into the body's file as digits, printed in the form shown.
        t.w->GravarClick();
        // A second Proposal on the same folder reads what is on disk, apart from the values the
        // window holds in memory. The file holds bare digits and DisplayText puts the punctuation
        // back.
        Proposal reread(t.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("TELEFONE"))->AsString(), stored);
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("TELEFONE"))->DisplayText(), shown);
        double vLote = 0, total = 0;
        ProposalReport report(*t.w->proposal(), false, vLote, total);
        const ReportDocument doc = report.generate();
        const auto hits = doc.find(QStringLiteral("QRDBText2"));
        // One hit exactly: a second one would leave it open which text the next line compares.
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().item.text, shown);
    }

    void aStoredMobileNumberShowsWhole()
    {
        Window t;
        QVariantMap first = fixture::Supplier();
        first.insert(QStringLiteral("TELEFONE"), QStringLiteral("48999887766"));
        t.folder.comercial(items(first));
        t.open();
        QCOMPARE(t.w->DBEdit6->text(), QStringLiteral("(48) 99988-7766"));
        // Cut back to ten digits, it shows as a land line once left.
        t.w->DBEdit6->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit6));
        QTest::keyClick(t.w->DBEdit6, Qt::Key_End);
        // The last 7 of 48999887766 goes, leaving 4899988776. Once the edit is left, the hyphen
        // moves one place back to suit ten digits: "(48) 9998-8776".
        QTest::keyClick(t.w->DBEdit6, Qt::Key_Backspace);
        QTest::keyClick(t.w->DBEdit6, Qt::Key_Tab);
        QCOMPARE(t.cab().FieldByName(QStringLiteral("TELEFONE"))->AsString(), QStringLiteral("4899988776"));
        QCOMPARE(t.w->DBEdit6->text(), QStringLiteral("(48) 9998-8776"));
    }

    void theHeaderIsStoredOnClosing_data()
    {
        QTest::addColumn<QString>("box");      // edit typed into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leave");       // Tab out before closing
        QTest::addColumn<QVariant>("answer");  // to the question, if one is asked
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stored");
        // Nothing has left the edit when the window closes, so the closing itself must store the
        // text. The next row is the plain case, where Tab has already stored it.
        QTest::newRow("contact still in its box") << "DBEdit4" << "Jose" << false << QVariant() << true << true;
        QTest::newRow("contact left") << "DBEdit4" << "Jose" << true << QVariant() << true << true;
        QTest::newRow("valid number still in its box") << "DBEdit1" << "11222333000181" << false << QVariant() << true << true;
        // A wrong number raises a question. "No" keeps the window open and "yes" closes it; in
        // both cases the number stays out of the file.
        QTest::newRow("invalid number, stay") << "DBEdit1" << "11222333000182" << false << QVariant(false) << false << false;
        QTest::newRow("invalid number, close") << "DBEdit1" << "11222333000182" << false << QVariant(true) << true << false;
    }
    void theHeaderIsStoredOnClosing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, leave);
        QFETCH(QVariant, answer);
        QFETCH(bool, closed);
        QFETCH(bool, stored);
        Window t;
        QVariantMap first = fixture::Supplier();
        // The number is taken out so that the edit starts empty and the typed digits make up the
        // whole of it.
        first.remove(QStringLiteral("CNPJ_CPF"));
        t.folder.comercial(items(first));
        t.open();
        auto *edit = t.w->findChild<DBEdit *>(box);
        QVERIFY(edit);
        edit->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QTest::keyClicks(edit, typed);
        if (leave)
            QTest::keyClick(edit, Qt::Key_Tab);
        // Queued before close(), which asks the question and waits for the answer. With an invalid
        // QVariant nothing is queued, and the test expects no box at all.
        if (answer.isValid())
            t.boxes->answers.enqueue(answer.toBool());
        t.w->close();
        QCOMPARE(!t.w->isVisible(), closed);
        if (answer.isValid()) {
            QCOMPARE(t.boxes->count(), 1);
            QCOMPARE(t.boxes->last().caption, QStringLiteral("Confirmação"));
            QVERIFY(t.boxes->last().text.startsWith(QStringLiteral("CNPJ Inválido!")));
        } else {
            QCOMPARE(t.boxes->count(), 0);
        }
        // The column comes from the edit itself, so one test serves both the contact and the
        // number. The file must hold exactly `typed` when `stored` is true, and anything else when
        // it is false.
        const QString field = t.w->findChild<DBEdit *>(box)->dataField();
        Proposal reread(t.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        QCOMPARE(reread.QComercial->FieldByName(field)->AsString() == typed, stored);
    }

    // refused: the price stays as it was, with an "Aviso", and the typing stays in the cell.
    void typedPricesAreReadAsMeant_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("typed");  // "max" and "max+1": nines as many as the cell shows, and one more
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("stored");
        // With both signs present, the last one is the decimal sign and the other one groups
        // thousands, whatever the regional settings say. The same two texts are therefore tried
        // under both.
        QTest::newRow("Brazilian, Brazilian form") << false << "1.234,56" << false << 1234.56;
        QTest::newRow("Brazilian, English form") << false << "1,234.56" << false << 1234.56;
        QTest::newRow("English, Brazilian form") << true << "1.234,56" << false << 1234.56;
        QTest::newRow("English, English form") << true << "1,234.56" << false << 1234.56;
        QTest::newRow("both, millions") << false << "1,234,567.5" << false << 1234567.5;
        // A typed zero is accepted and stored as 0, unlike "-0", which is refused for its sign
        // although its value is the same.
        QTest::newRow("zero") << false << "0" << false << 0.0;
        QTest::newRow("a dot before two digits") << false << "12.50" << false << 12.5;
        QTest::newRow("negative") << false << "-5" << true << 0.0;
        QTest::newRow("minus zero") << false << "-0" << true << 0.0;
        QTest::newRow("twenty-one digits") << false << "123456789012345678901" << true << 0.0;
        // How many digits fit depends on the window, so the number is built at run time; -1 tells
        // the test to take the expected price from the digits themselves.
        QTest::newRow("as many digits as shown") << false << "max" << false << -1.0;
        QTest::newRow("one digit more") << false << "max+1" << true << 0.0;
        // A group of thousands needs three digits. "1.23.456" has one of two and "1,2.3" one of a
        // single digit, so they are refused rather than guessed at.
        QTest::newRow("group of two") << false << "1.23.456" << true << 0.0;
        QTest::newRow("both, group of one") << false << "1,2.3" << true << 0.0;
        // The second comma is dropped as it is typed, so the cell holds "1.234,56".
        QTest::newRow("a second decimal sign is not taken") << false << "1.234,5,6" << false << 1234.56;
    }
    void typedPricesAreReadAsMeant()
    {
        QFETCH(bool, english);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(double, stored);
        // Created before the window, which must see these settings from its start.
        Regional regional(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                  : QLocale(QLocale::Portuguese, QLocale::Brazil));
        Window t;
        t.folder.comercial(items());
        t.open();
        if (typed.startsWith(QLatin1String("max"))) {
            const int digits = t.w->itemSheet()->VisibleIntegerDigits();
            // Six digits are the least the column must show; with fewer, the two "max" rows would
            // say little about real prices.
            QVERIFY2(digits >= 6, qPrintable(QString::number(digits)));
            // If the cell shows nine digits, "max" becomes nine nines and is stored, while "max+1"
            // becomes ten and is refused.
            typed = QString(digits + (typed == QLatin1String("max+1") ? 1 : 0), QLatin1Char('9'));
            if (stored < 0)
                stored = typed.toDouble();
        }
        // The raw bytes are kept, since a refused price must leave the file exactly as it was, not
        // merely equal in value.
        const QByteArray before = fixture::ReadAll(t.folder.path(files::Comercial));
        typePrice(t, 1, typed);
        Field *price = t.com().FieldByName(QStringLiteral("VALORPROPOSTA"));
        if (refused) {
            QCOMPARE(t.boxes->count(), 1);
            QCOMPARE(t.boxes->last().caption, QStringLiteral("Aviso"));
            QVERIFY(t.boxes->last().text.startsWith(QStringLiteral("Valor Unitário inválido")));
            // The items start without a price, so a refusal leaves null and not 0. The `stored`
            // column is not used in the refused rows.
            QVERIFY(t.com().ValueAt(1, price->Index()).isNull());
            QCOMPARE(fixture::ReadAll(t.folder.path(files::Comercial)), before);
            // The editor is still open and in focus, so the supplier can correct the text instead
            // of typing it again.
            auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(ed);
            QCOMPARE(ed->text(), typed);
        } else {
            QCOMPARE(t.boxes->count(), 0);
            QCOMPARE(t.com().ValueAt(1, price->Index()).toDouble(), stored);
        }
    }

    void zeroingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("failing");  // the file whose write fails, "" for none
        QTest::addColumn<double>("price");     // of every item afterwards, on screen and on disk
        QTest::addColumn<QString>("marks");    // of the shown options afterwards
        QTest::newRow("every write succeeds") << "" << 0.0 << "x1:0 x2:0 x3:0";
        // The commercial file is written first. If that fails nothing has changed: the prices stay
        // 7 and x2 stays marked.
        QTest::newRow("the commercial write fails") << files::Comercial << 7.0 << "x1:0 x2:1 x3:0";
        // Here the commercial file is already zeroed when the technical write fails, so the prices
        // are 0 while the marks stay. What is kept in all three rows is that each set shows what
        // its own file holds.
        QTest::newRow("the technical write fails") << files::Tecnica << 0.0 << "x1:0 x2:1 x3:0";
    }
    void zeroingIsAllOrNothing()
    {
        QFETCH(QString, failing);
        QFETCH(double, price);
        QFETCH(QString, marks);
        Window t;
        QList<QVariantMap> rows;
        // Forty items spread over five lots, enough to tell one write of the file from one write
        // per item.
        for (int i = 1; i <= 40; ++i)
            rows << Item(1 + i / 10, i, QStringLiteral("Item %1").arg(i), 1, {{"VALORPROPOSTA", 7.0}, {"OBSPROPOSTA", "Marca"}});
        rows[0].insert(fixture::Supplier());
        t.folder.comercial(rows);
        t.folder.tecnica(options());
        t.open();
        QMap<QString, int> writes;
        Proposal *p = t.w->proposal();
        p->writeFile = [&writes, failing](const RecordSet &set, const QString &path) {
            const QString name = QFileInfo(path).fileName();
            // Counted before the failure is thrown, so a failed attempt counts as a write too. The
            // other calls go on to the real SaveToFile.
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
            // The first box is the question that was answered, the second the error. The error's
            // text must carry the reason given by the writer.
            QCOMPARE(t.boxes->count(), 2);
            QCOMPARE(int(t.boxes->last().kind), int(ScriptedMessageBoxes::Kind::Error));
            QVERIFY(t.boxes->last().text.startsWith(QStringLiteral("A proposta não foi zerada")));
            QVERIFY(t.boxes->last().text.contains(QStringLiteral("disco cheio")));
        }
        // Each file written once, not once per item.
        QCOMPARE(writes.value(files::Comercial), 1);
        // After a failed commercial write the technical file is not even tried, hence 0.
        QCOMPARE(writes.value(files::Tecnica), failing == files::Comercial ? 0 : 1);
        // What the sheet and the options show is what the files hold.
        Proposal disk(t.folder.dir.path());
        disk.LoadFile(*disk.QComercial, files::Comercial);
        Field *shown = t.com().FieldByName(QStringLiteral("VALORPROPOSTA"));
        QCOMPARE(t.com().RecordCount(), 40);
        int r = 0;
        // `r` moves along with the cursor of the set read from disk, which compares the two sets
        // row by row and relies on both keeping the same order.
        for (disk.QComercial->First(); !disk.QComercial->Eof(); disk.QComercial->Next(), ++r) {
            QCOMPARE(disk.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), price);
            QCOMPARE(t.com().ValueAt(r, shown->Index()).toDouble(), price);
        }
        QCOMPARE(t.screen(), marks);
        QCOMPARE(t.stored(), marks);
    }

    // Caption, mask and exit check always follow one type; none chosen is the window's "J".
    void oneTypeForCaptionMaskAndCheck_data()
    {
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("warning");  // "" for none
        // No type, "S" and "J" are all handled as a CNPJ; "F" alone asks for a CPF. A valid CPF
        // typed without a type is therefore refused as a CNPJ.
        QTest::newRow("none chosen, a CNPJ") << QVariant() << "11222333000181" << "CNPJ" << "";
        QTest::newRow("none chosen, a CPF") << QVariant() << "52998224725" << "CNPJ" << "CNPJ Inválido!";
        QTest::newRow("S, a CNPJ") << QVariant("S") << "11222333000181" << "CNPJ" << "";
        QTest::newRow("F, a CPF") << QVariant("F") << "52998224725" << "CPF" << "";
        // The last check digit is one lower than in the valid number above.
        QTest::newRow("F, a wrong CPF") << QVariant("F") << "52998224724" << "CPF" << "CPF Inválido!";
        QTest::newRow("J, a CPF") << QVariant("J") << "52998224725" << "CNPJ" << "CNPJ Inválido!";
    }
    void oneTypeForCaptionMaskAndCheck()
    {
        QFETCH(QVariant, tipo);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QString, warning);
        Window t;
        QVariantMap first = fixture::Supplier();
        first.remove(QStringLiteral("CNPJ_CPF"));
        first.insert(QStringLiteral("TIPOPESSOA"), tipo);
        t.folder.comercial(items(first));
        t.open();
        QCOMPARE(t.w->lblTipoPessoa->text(), caption);
        // The mask belongs to the field and not to the edit, so it is read from the header's
        // record set.
        QCOMPARE(t.cab().FieldByName(QStringLiteral("CNPJ_CPF"))->EditMask(),
                 QString::fromLatin1(caption == QLatin1String("CPF") ? kCpfMask : kCnpjMask));
        t.w->DBEdit1->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit1));
        QTest::keyClicks(t.w->DBEdit1, typed);
        // storedText() is the text without the mask's punctuation, so it can be compared with the
        // typed digits.
        QCOMPARE(t.w->DBEdit1->storedText(), typed);
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        // A good number, or one that raises no warning, lets Tab move on to the next edit. A wrong
        // one brings up one box with the exact text.
        if (warning.isEmpty()) {
            POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit2));
            QCOMPARE(t.boxes->count(), 0);
        } else {
            POLL_COMPARE(t.boxes->count(), 1);
            QCOMPARE(t.boxes->last().text, warning);
        }
    }

    void anArrowChoosesTheNextType_data()
    {
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");
        // Index 0 is CPF ("F") and 1 is CNPJ ("J"). With none chosen, an arrow forward starts from
        // the first button and so lands on 1, the same as from "F".
        QTest::newRow("none, right") << QVariant() << int(Qt::Key_Right) << 1;
        QTest::newRow("none, down") << QVariant() << int(Qt::Key_Down) << 1;
        QTest::newRow("F, right") << QVariant("F") << int(Qt::Key_Right) << 1;
        QTest::newRow("F, down") << QVariant("F") << int(Qt::Key_Down) << 1;
        QTest::newRow("J, left") << QVariant("J") << int(Qt::Key_Left) << 0;
        QTest::newRow("J, up") << QVariant("J") << int(Qt::Key_Up) << 0;
        // With two buttons, going down from the last comes back to the first.
        QTest::newRow("J, down goes round") << QVariant("J") << int(Qt::Key_Down) << 0;
    }
    void anArrowChoosesTheNextType()
    {
        QFETCH(QVariant, tipo);
        QFETCH(int, key);
        QFETCH(int, chosen);
        Window t;
        QVariantMap first = fixture::Supplier();
        first.remove(QStringLiteral("CNPJ_CPF"));
        first.insert(QStringLiteral("TIPOPESSOA"), tipo);
        t.folder.comercial(items(first));
        t.open();
        t.w->DBRadioGroup1->setFocus();
        POLL_VERIFY(t.w->DBRadioGroup1->isAncestorOf(QApplication::focusWidget()));
        // The key goes to the button in focus inside the group, since the buttons and not the
        // group handle the arrows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(t.w->DBRadioGroup1->itemIndex(), chosen);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBRadioGroup1->button(chosen)));
        // Leaving the group writes the type, and the captions follow it.
        t.w->DBEdit3->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit3));
        QCOMPARE(t.w->lblTipoPessoa->text(), chosen == 0 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
    }

    void everyOptionCanBeReached()
    {
        Window t;
        QList<QVariantMap> many;
        for (int p = 1; p <= 13; ++p)
            many << Option(1, 1, 1, 1, p);
        t.folder.comercial(items());
        t.folder.tecnica(many);
        t.open();
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        // Lets the page just shown finish its layout, as positions are measured next.
        QCoreApplication::processEvents();
        QWidget *page = t.w->tabTecnica;
        QGroupBox *box = t.w->GroupBox1;
        // The box must end inside the page even with thirteen options: at 25 pixels apart they
        // need more height than three do, and the box may not grow past the page to hold them.
        QVERIFY(box->geometry().bottom() < page->height());
        QCOMPARE(box->geometry().topLeft(), QPoint(10, 73));
        const QList<QRadioButton *> b = t.buttons();
        QCOMPARE(b.size(), 13);
        // The first ones stand where they always stood.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QRect(b[i]->mapTo(box, QPoint(0, 0)), b[i]->size()), QRect(15, 20 + 25 * i, 400, 17));
        // Inside the box's frame and visible: what the box shows of it is all of it.
        auto shown = [&](QRadioButton *x) {
            // Starts from the inside of the box and cuts it by each widget between the box and the
            // button. A button that is partly scrolled out is not wholly inside what remains and
            // counts as not shown.
            const QRect r(x->mapTo(box, QPoint(0, 0)), x->size());
            QRect visible = box->contentsRect();
            for (QWidget *w = x->parentWidget(); w && w != box; w = w->parentWidget())
                visible &= QRect(w->mapTo(box, QPoint(0, 0)), w->size());
            return x->isVisibleTo(t.w.get()) && visible.contains(r);
        };
        QVERIFY(shown(b[0]));
        // By the keyboard, down to the last option, which comes into view and is ticked.
        click(b[0]);
        // Each Down moves both focus and tick by one option. Every step is checked, so an option
        // that takes focus out of view fails at once, by name.
        for (int i = 1; i < 13; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b[i]));
            QVERIFY2(shown(b[i]), qPrintable(b[i]->objectName()));
        }
        QVERIFY(b[12]->isChecked());
        // One mark among thirteen: the options passed on the way down must have lost theirs in the
        // record set too.
        QCOMPARE(t.stored(), QStringLiteral("x1:0 x2:0 x3:0 x4:0 x5:0 x6:0 x7:0 x8:0 x9:0 x10:0 x11:0 x12:0 x13:1"));
        // A picture is saved only when the variable names a folder, which must exist already; in
        // that case a failed save fails the test.
        const QString dir = qEnvironmentVariable("QUIRAVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(t.w->grab().save(dir + QStringLiteral("/tecnica-13-opcoes.png")));
    }

    void aClickPastTheTypedPartTypesOn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("before");   // stored before the click
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // An edit with a mask shows blanks after the typed part, and a click there would set the
        // cursor among them. Typing must go on from the first blank: "1122" and "2333000181" join
        // into the full fourteen digits.
        QTest::newRow("empty number") << "DBEdit1" << "" << "11222333000181" << "11222333000181";
        QTest::newRow("number begun") << "DBEdit1" << "1122" << "2333000181" << "11222333000181";
        QTest::newRow("empty telephone") << "DBEdit6" << "" << "4833334444" << "4833334444";
    }
    void aClickPastTheTypedPartTypesOn()
    {
        QFETCH(QString, box);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Window t;
        QVariantMap first = fixture::Supplier();
        // An empty `before` becomes a null value, so the field starts with no content and not with
        // an empty text.
        first.insert(box == QLatin1String("DBEdit1") ? QStringLiteral("CNPJ_CPF") : QStringLiteral("TELEFONE"),
                     before.isEmpty() ? QVariant() : QVariant(before));
        t.folder.comercial(items(first));
        t.open();
        auto *edit = t.w->findChild<DBEdit *>(box);
        QVERIFY(edit);
        QVERIFY(!edit->isReadOnly());
        // Six pixels from the right edge, well past the digits already there.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->storedText(), after);
    }

    void labelsShowTheirWholeText_data()
    {
        QTest::addColumn<int>("tipo");          // TIPO of the items: 1 a quotation
        QTest::addColumn<QString>("pessoa");
        QTest::newRow("commercial proposal, CNPJ") << 0 << "J";
        QTest::newRow("quotation, CPF") << 1 << "F";
    }
    void labelsShowTheirWholeText()
    {
        QFETCH(int, tipo);
        QFETCH(QString, pessoa);
        Window t;
        QList<QVariantMap> rows = items(fixture::Supplier(pessoa, QString()));
        // The type is set on all the rows, as it belongs to each item and not to the header.
        for (QVariantMap &r : rows)
            r.insert(QStringLiteral("TIPO"), tipo);
        t.folder.comercial(rows);
        t.open();
        int seen = 0;
        // Direct children only, so that a label inside a nested widget is not measured as if it
        // stood on the panel itself.
        for (QWidget *panel : {static_cast<QWidget *>(t.w->Panel1), static_cast<QWidget *>(t.w->Panel2), t.w->tabTecnica})
            for (QLabel *l : panel->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
                // A label that wraps may need more width than it has and still show its whole
                // text, so the width test does not apply to it.
                if (l == t.w->Label1 || l->wordWrap())
                    continue;
                ++seen;
                // A QLabel cuts off text that is too wide without a sign of it, so the width is
                // computed from the font instead of being judged from the label.
                const int needed = l->fontMetrics().horizontalAdvance(l->text());
                QVERIFY2(needed <= l->contentsRect().width(),
                         qPrintable(QStringLiteral("%1 \"%2\": %3 px for %4").arg(l->objectName(), l->text())
                                        .arg(l->contentsRect().width()).arg(needed)));
                QVERIFY(l->fontMetrics().height() <= l->contentsRect().height());
            }
        // The count keeps the loop honest: if the panels or labels were not found, the checks
        // above would pass without having looked at anything.
        QCOMPARE(seen, 13);
        // A right-aligned label keeps its right edge.
        QCOMPARE(t.w->findChild<QLabel *>("Label13")->geometry().right(), 147 + 85 - 1);
    }

    // The toolkit appends an explicitly set display name to every window title; the
    // program sets none, so "Aviso" or "Frm_Pesquisa" is the whole title on every platform.
    void dialogTitlesAreTheirOwn()
    {
        QCOMPARE(Application::programName(), QStringLiteral("Quiravel"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quiravel"));
        // Qt falls back to the application name while no display name has been set. If one had
        // been set, changing the name here would not change what the next line reads.
        QCoreApplication::setApplicationName(QStringLiteral("outro"));
        const QString followed = QGuiApplication::applicationDisplayName();
        // The name is put back before the comparison, because a failed QCOMPARE returns at once
        // and would leave "outro" for the tests that follow.
        Application::setProgramName(QStringLiteral("Quiravel"));
        QCOMPARE(followed, QStringLiteral("outro"));  // not set: only the name's fallback
        // The error box still names the program.
        ScriptedMessageBoxes boxes;
        Application::showException(std::make_exception_ptr(Exception(QStringLiteral("falha"))));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().caption, QStringLiteral("Quiravel"));
    }

    void tabReachesTheOptionsFirst()
    {
        Window t;
        t.folder.comercial(items());
        t.folder.tecnica(options());
        t.open();
        t.w->PageControl1->setCurrentWidget(t.w->tabTecnica);
        QCoreApplication::processEvents();
        // Starts from the tab control, so the first Tab shows which widget comes first on the
        // page.
        t.w->PageControl1->setFocus();
        POLL_VERIFY(QApplication::focusWidget() == t.w->PageControl1 || t.w->PageControl1->isAncestorOf(QApplication::focusWidget()));
        QStringList order;
        // Stops at ComboBox4, or after eight steps if it is not reached, so a broken order ends in
        // a failed comparison and not in an endless loop.
        for (int i = 0; i < 8 && !order.contains(QStringLiteral("ComboBox4")); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            // Any widget inside the box counts as "option". The box may take more than one Tab
            // stop, and removeDuplicates reduces them to one entry.
            order << (t.w->GroupBox1->isAncestorOf(f) ? QStringLiteral("option") : f->objectName());
        }
        order.removeDuplicates();
        QCOMPARE(order, (QStringList{"option", "ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"}));
        // Still so after another technical item is shown.
        t.pickTechnicalItem(1);
        t.w->ComboBox4->setFocus();
        // Going backwards tests the same chain from the other side, from the last box to the one
        // before it and from the first box back into the options.
        QTest::keyClick(t.w->ComboBox4, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox3"));
        t.w->ComboBox1->setFocus();
        QTest::keyClick(t.w->ComboBox1, Qt::Key_Backtab);
        QVERIFY(t.w->GroupBox1->isAncestorOf(QApplication::focusWidget()));
    }

    void theSheetShowsTheItemToComplete_data()
    {
        QTest::addColumn<QString>("rule");      // VALIDAMARCAESP or FORMAAPURACAO "G"
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        // Row 27, counted from 0, is item 28, the one without a brand. For the lots, rows 22 and
        // 36 lack a price, in lots 1 + 22/10 = 3 and 1 + 36/10 = 4; the sheet goes to the first of
        // them.
        QTest::newRow("brand") << "brand" << "Itens Sem Marca/Especificação. !" << 27;
        QTest::newRow("lot") << "lot" << "No(s) Lote(s) 3,4, Existem Item(s) Sem Valor Preenchido(s). Verifique. !" << 22;
    }
    void theSheetShowsTheItemToComplete()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(int, row);
        // 40 items, ten a lot; item 28 has no brand; lots 3 and 4 each lack one price.
        QList<QVariantMap> rows;
        // All the faults are in the data in both cases; which of them is reported depends on the
        // rule switched on further down.
        for (int i = 0; i < 40; ++i) {
            QVariantMap extra{{"VALORPROPOSTA", 5.0}, {"OBSPROPOSTA", "Marca"}};
            if (i == 27)
                extra.remove(QStringLiteral("OBSPROPOSTA"));
            if (i == 22 || i == 36)
                extra.remove(QStringLiteral("VALORPROPOSTA"));
            rows << Item(1 + i / 10, 1 + i % 10, QStringLiteral("Item %1").arg(i + 1), 1, extra);
        }
        rows[0].insert(fixture::Supplier());
        // Just one rule is switched on, so the missing prices do not stop the brand case and the
        // missing brand does not stop the lot case.
        if (rule == QLatin1String("brand"))
            rows[0].insert(QStringLiteral("VALIDAMARCAESP"), true);
        else
            rows[0].insert(QStringLiteral("FORMAAPURACAO"), QStringLiteral("G"));
        Window t;
        t.folder.comercial(rows);
        t.open();
        // The check's own notice, then the offer of the list of every problem, declined.
        t.boxes->answers.enqueue(false);
        QTest::mouseClick(t.w->Gravar, Qt::LeftButton);
        // The notice takes no answer from the queue; the single "no" goes to the question that
        // follows it.
        QCOMPARE(t.boxes->count(), 2);
        QCOMPARE(t.boxes->shown[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(t.boxes->shown[0].text, message);
        QCOMPARE(t.boxes->last().kind, ScriptedMessageBoxes::Kind::Confirm);
        // The record set and the sheet count alike from 0 here, and both must stand on the same
        // item, or the supplier would edit one row while looking at another.
        QCOMPARE(t.com().RecNo(), row);
        QCOMPARE(t.w->Grid->currentIndex().row(), row);
        const QRect cell = t.w->Grid->visualRect(t.w->Grid->currentIndex());
        // The row lies far down the sheet, so being current is not enough: at least part of its
        // cell must be scrolled into view.
        QVERIFY(t.w->Grid->viewport()->rect().intersects(cell));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestSeenAsStored)

#include "tst_seenasstored.moc"
