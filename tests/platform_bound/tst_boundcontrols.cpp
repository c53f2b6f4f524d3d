// Data-aware controls against a small record set: what they show, when they
// put the set into edit and write the field, masks, key filter, read-only,
// the radio group's values, the date edit, and holding and moving the focus.
#include "data/EditMask.h"
#include "platform/Application.h"
#include "platform/DBDateEdit.h"
#include "platform/DBEdit.h"
#include "platform/DBRadioGroup.h"
#include "platform/DataSource.h"
#include "platform/FocusUtil.h"
#include "platform/ScriptedMessageBoxes.h"
#include "Poll.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tavo;


namespace {

// These masks store the digits without the punctuation. An empty place shows as an underscore in
// the telephone, which names no blank character, and as a space in the other two, which end in
// one.
const QString kTelefone = QStringLiteral("(99) 9999-9999;0");
const QString kCnpj = QStringLiteral("99.999.999/9999-99;0; ");
const QString kCpf = QStringLiteral("999.999.999-99;0; ");

FieldDef def(const QString &name, FieldType type, int size = 0, const QString &mask = {})
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.editMask = mask;
    return d;
}

// The test set and the copy in editFollowsTheSet are both built from this list, so the packet of
// one fits the other. Only TELEFONE has a mask from the start; the tests set the others on the
// field.
QList<FieldDef> defs()
{
    return {def("NOME", FieldType::String, 30),      def("TELEFONE", FieldType::String, 20, kTelefone),
            def("CNPJ_CPF", FieldType::String, 20),  def("TIPOPESSOA", FieldType::String, 1),
            def("VALIDADE", FieldType::Integer),     def("DATA", FieldType::Date),
            def("INSC", FieldType::String, 20)};
}

// validade is a QVariant so that a row can have no value at all, as distinct from 0; a default
// QDate stands for no date.
struct Row {
    QString nome, telefone, cnpj, tipo;
    QVariant validade;
    QDate data;
};

// Builds the three records that the tests count on by position. The first has "J", 30 days and a
// date; the second "F", 0 days and no date; the third "S", which no radio button stands for, and
// no days.
std::unique_ptr<RecordSet> makeSet()
{
    auto set = std::make_unique<RecordSet>("QTeste", defs());
    set->CreateDataSet();
    const QList<Row> rows = {
        {"Ana", "1133334444", "11222333000181", "J", 30, QDate(2024, 3, 5)},
        {"Bruno", "", "12345678909", "F", 0, QDate()},
        {"Carla", "2144445555", "", "S", QVariant(), QDate(2023, 12, 31)},
    };
    for (const Row &r : rows) {
        set->Append();
        set->FieldByName("NOME")->SetAsString(r.nome);
        set->FieldByName("TELEFONE")->SetAsString(r.telefone);
        set->FieldByName("CNPJ_CPF")->SetAsString(r.cnpj);
        set->FieldByName("TIPOPESSOA")->SetAsString(r.tipo);
        set->FieldByName("VALIDADE")->SetValue(r.validade);
        set->FieldByName("DATA")->SetAsDate(r.data);
        set->Post();
    }
    // The tests expect to start on Ana.
    set->First();
    return set;
}

// A window over the test set; controls are laid out top to bottom in the
// order they are added, which is also the tab order.
struct Form {
    // The order of the members matters. They are destroyed from the last to the first: the window
    // with its controls, then the source they point to, then the set the source points to.
    std::unique_ptr<RecordSet> set = makeSet();
    DataSource source{"DsTeste", set.get()};
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);

    // Gives the widget to the window through its layout, so the window deletes it and the tests
    // keep plain pointers. The type is passed through, which lets a test create and add in one
    // line.
    template <class W> W *add(W *w)
    {
        layout->addWidget(w);
        return w;
    }
    DBEdit *edit(const QString &field) { return add(new DBEdit(&source, field)); }
    Field *field(const QString &name) const { return set->FieldByName(name); }
    DataSetState state() const { return set->State(); }
    // Runs a whole edit and post on the current record, so the set is not left in edit.
    void write(const QString &name, const QString &value)
    {
        set->Edit();
        field(name)->SetAsString(value);
        set->Post();
    }
};

// A widget has the focus only while its window is active, so the tests that follow the focus call
// this first and stop if it fails.
bool showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    return poll::active(&w);
}

// Asks through the base type: QLineEdit::isReadOnly() is not virtual, so this tells whether the
// box really takes typing, even where a derived class has a function of the same name.
bool lineEditReadOnly(const QLineEdit *e) { return e->isReadOnly(); }

// Counts the focus-ins a widget receives.
class FocusIns : public QObject {
public:
    // Counting starts here, so a test creates the counter before the focus first moves.
    explicit FocusIns(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            ++count;
        // Lets the event go on to the widget, so that counting does not change what is counted.
        return false;
    }
};

} // namespace

class TestBoundControls : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, some of which compare dates with the day first and a message in
    // Portuguese.
    void initTestCase() { Application::setTestLocale(); }

    void editFollowsTheSet();
    void unboundEditShowsNothing();
    void typingIsWrittenOnExitOrPost_data();
    void typingIsWrittenOnExitOrPost();
    void escapeDropsTheTyping();
    void maskShowsStoredValue_data();
    void maskShowsStoredValue();
    void maskTyping_data();
    void maskTyping();
    void maskSwitchedAtRunTime();
    void keyFilter_data();
    void keyFilter();
    void readOnly();
    void integerField();

    void radioGroupFollowsTheSet_data();
    void radioGroupFollowsTheSet();
    void radioGroupWritesTheChoice_data();
    void radioGroupWritesTheChoice();
    void radioGroupReadOnly();

    void dateEditShowsDates();
    void dateEditTypingAndClearing();
    void dateEditRefusesABadDate();
    void dateEditPicksFromTheCalendar();

    void focusHeldWhileTheExitFails_data();
    void focusHeldWhileTheExitFails();
    void focusNextFollowsTheTabOrder();
};

void TestBoundControls::editFollowsTheSet()
{
    Form f;
    DBEdit *e = f.edit("NOME");
    QCOMPARE(e->text(), "Ana");
    f.set->Next();
    QCOMPARE(e->text(), "Bruno");
    f.set->Last();
    QCOMPARE(e->text(), "Carla");
    f.set->First();
    QCOMPARE(e->text(), "Ana");

    // A write by the program shows at once; a cancel brings the old value back.
    f.set->Edit();
    f.field("NOME")->SetAsString("Ana Maria");
    QCOMPARE(e->text(), "Ana Maria");
    f.set->Cancel();
    QCOMPARE(e->text(), "Ana");

    // Disabled controls stay as they are until the set is enabled again.
    f.set->DisableControls();
    // Two steps from Ana lead to Carla, yet the box must not follow before EnableControls().
    f.set->Next();
    f.set->Next();
    QCOMPARE(e->text(), "Ana");
    f.set->EnableControls();
    QCOMPARE(e->text(), "Carla");

    // Reloaded data.
    RecordSet copy("QCopia", defs());
    // The copy gets the records by packet, changes the first one and hands them all back, so the
    // box must show the new name though f.set itself was not edited.
    copy.LoadFromPacket(f.set->ToPacket(), "copia");
    copy.Edit();
    copy.FieldByName("NOME")->SetAsString("Zé");
    copy.Post();
    f.set->TakeData(copy);
    QCOMPARE(e->text(), "Zé");
}

void TestBoundControls::unboundEditShowsNothing()
{
    Form f;
    DBEdit *e = f.edit("NOME");
    // No field has this name. The box stays empty and read-only, and a key typed into it must not
    // put the set into edit.
    DBEdit *missing = f.edit("NAO_HA");
    QCOMPARE(missing->text(), QString());
    QVERIFY(lineEditReadOnly(missing));
    QTest::keyClicks(missing, "x");
    QCOMPARE(missing->text(), QString());
    QCOMPARE(f.state(), DataSetState::Browse);

    // Another set through the same source.
    auto other = makeSet();
    // Both sets hold the same records, so the position tells them apart: Carla here, Ana in f.set.
    // As this set dies before the form does, the source is turned back to f.set below.
    other->Last();
    f.source.setDataSet(other.get());
    QCOMPARE(e->text(), "Carla");
    f.source.setDataSet(f.set.get());
    QCOMPARE(e->text(), "Ana");

    f.set->Close();
    QCOMPARE(e->text(), QString());
    QVERIFY(lineEditReadOnly(e));
    QTest::keyClicks(e, "x");
    QCOMPARE(e->text(), QString());

    f.set->CreateDataSet();   // open and empty: typing appends a record
    QVERIFY(!lineEditReadOnly(e));
    QTest::keyClicks(e, "Novo");
    QCOMPARE(f.state(), DataSetState::Insert);
    QCOMPARE(e->text(), "Novo");
    f.set->Post();
    QCOMPARE(f.set->RecordCount(), 1);
    QCOMPARE(f.field("NOME")->AsString(), "Novo");

    // The source was given a plain pointer and is not told beforehand, so the destruction itself
    // must reach the controls.
    f.set.reset();   // the set goes away under the source
    QCOMPARE(e->text(), QString());
    QVERIFY(lineEditReadOnly(e));
}

// The word picks the branch in the test: leave the box by Tab, post with the focus still in it, or
// post between DisableControls() and EnableControls().
void TestBoundControls::typingIsWrittenOnExitOrPost_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("leaving the box") << "exit";
    QTest::newRow("post") << "post";
    QTest::newRow("post with the controls disabled") << "disabled";
}

void TestBoundControls::typingIsWrittenOnExitOrPost()
{
    QFETCH(QString, how);
    Form f;
    DBEdit *name = f.edit("NOME");
    DBEdit *next = f.edit("INSC");
    QVERIFY(showActive(f.window));
    name->setFocus();
    POLL_VERIFY(name->hasFocus());
    QCOMPARE(name->selectedText(), "Ana");   // entering selects all

    // The first key replaces the selected text, which gives "Maria" and not "AnaMaria".
    QTest::keyClicks(name, "Maria");
    QCOMPARE(name->text(), "Maria");
    QVERIFY(name->modified());
    QCOMPARE(f.state(), DataSetState::Edit);
    // The set goes into edit at the first key, but the text stays in the box until the exit or the
    // post writes it.
    QCOMPARE(f.field("NOME")->AsString(), "Ana");   // not yet

    // A write of another field leaves the typing alone.
    f.field("INSC")->SetAsString("77");
    QCOMPARE(next->text(), "77");
    QCOMPARE(name->text(), "Maria");

    if (how == "exit") {
        QTest::keyClick(name, Qt::Key_Tab);
        QVERIFY(next->hasFocus());
        QCOMPARE(f.field("NOME")->AsString(), "Maria");
        QCOMPARE(f.state(), DataSetState::Edit);   // written, not posted
        f.set->Post();
    } else {
        // Disabled controls do not follow the set, but the post must still collect what was typed
        // in them.
        if (how == "disabled")
            f.set->DisableControls();
        f.set->Post();
        if (how == "disabled")
            f.set->EnableControls();
    }
    QCOMPARE(f.state(), DataSetState::Browse);
    // Reads the stored record by row and column, and not through the field of the current record.
    QCOMPARE(f.set->ValueAt(0, f.field("NOME")->Index()).toString(), "Maria");
    QVERIFY(!name->modified());
    QCOMPARE(name->text(), "Maria");
}

void TestBoundControls::escapeDropsTheTyping()
{
    Form f;
    DBEdit *e = f.edit("NOME");
    // The window is not shown in this test, so no entry into the box selects the text.
    e->selectAll();
    QTest::keyClicks(e, "X");
    QCOMPARE(e->text(), "X");
    QTest::keyClick(e, Qt::Key_Escape);
    QCOMPARE(e->text(), "Ana");
    QVERIFY(!e->modified());
    // Posting after Escape shows that the dropped text was not kept somewhere to be written later.
    f.set->Post();
    QCOMPARE(f.field("NOME")->AsString(), "Ana");
}

void TestBoundControls::maskShowsStoredValue_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("telephone") << kTelefone << "1133334444" << "(11) 3333-4444";
    QTest::newRow("telephone, empty") << kTelefone << "" << "(__) ____-____";
    // Stored digits fill the places from the left, and the rest show as blank.
    QTest::newRow("telephone, part") << kTelefone << "113" << "(11) 3___-____";
    QTest::newRow("CNPJ") << kCnpj << "11222333000181" << "11.222.333/0001-81";
    QTest::newRow("CNPJ, empty") << kCnpj << "" << "  .   .   /    -  ";
    QTest::newRow("CPF") << kCpf << "12345678909" << "123.456.789-09";
    QTest::newRow("CPF, empty") << kCpf << "" << "   .   .   -  ";
}

void TestBoundControls::maskShowsStoredValue()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    Form f;
    // The masks are all tried on this one field, the telephone too. The mask is in place before
    // the box is made; changing it under a live box is the matter of maskSwitchedAtRunTime.
    f.field("CNPJ_CPF")->SetEditMask(mask);
    f.write("CNPJ_CPF", stored);
    DBEdit *e = f.edit("CNPJ_CPF");
    QCOMPARE(e->text(), shown);
    QCOMPARE(e->storedText(), stored);
}

// Cursor positions count the characters shown, from 0. In "(11) 3333-4444" the digits stand at 1,
// 2, 5 to 8 and 10 to 13, and 14 is the end.
void TestBoundControls::maskTyping_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("cursor");   // -1: all selected
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<QString>("storedAfter");

    // Types the text first and then presses the key the given number of times. Key_unknown, the
    // default, means no key: the loop then ends before its first round.
    auto keys = [](const QString &text, Qt::Key key = Qt::Key_unknown, int times = 1) {
        QTestEventList list;
        if (!text.isEmpty())
            list.addKeyClicks(text);
        for (int i = 0; key != Qt::Key_unknown && i < times; ++i)
            list.addKeyClick(key);
        return list;
    };
    QTest::newRow("all the digits") << kTelefone << "" << -1 << keys("1133334444") << "(11) 3333-4444" << 14
                                    << "1133334444";
    // From the bracket at 0 the digits go to 1, 2 and, past the literals at 3 and 4, to 5, which
    // leaves the cursor at 6.
    QTest::newRow("literals are stepped over") << kTelefone << "" << 0 << keys("113") << "(11) 3___-____" << 6
                                               << "113";
    // The bracket matches the literal at 0 and only moves the cursor to 1; the digit fills that
    // place.
    QTest::newRow("a literal typed where it stands") << kTelefone << "" << 0 << keys("(1") << "(1_) ____-____" << 2
                                                     << "1";
    // Position 5 is the first digit of the second group. The 9 takes its place and nothing shifts.
    QTest::newRow("typing overwrites") << kTelefone << "1133334444" << 5 << keys("9") << "(11) 9333-4444" << 6
                                       << "1193334444";
    QTest::newRow("letters are refused") << kTelefone << "" << 0 << keys("a1b") << "(1_) ____-____" << 2 << "1";
    QTest::newRow("nothing past the last place") << kTelefone << "1133334444" << 14 << keys("5") << "(11) 3333-4444"
                                                 << 14 << "1133334444";
    // Positions 4 and 3 are literals, so the place before 5 is 2. The gap is stored as a space,
    // which keeps the digits after it in their places.
    QTest::newRow("backspace clears the place before") << kTelefone << "1133334444" << 5
                                                       << keys({}, Qt::Key_Backspace) << "(1_) 3333-4444" << 2
                                                       << "1 33334444";
    // Clears 13, 12, 11 and 10. Blanks at the end are not stored, unlike the gap in the row above.
    QTest::newRow("backspace from the end") << kTelefone << "1133334444" << 14 << keys({}, Qt::Key_Backspace, 4)
                                            << "(11) 3333-____" << 10 << "113333";
    // The cursor stands on the space at 4, so the place cleared is 5, and the cursor does not
    // move.
    QTest::newRow("delete clears the place after") << kTelefone << "1133334444" << 4 << keys({}, Qt::Key_Delete)
                                                   << "(11) _333-4444" << 4 << "11 3334444";
    // The whole selection is cleared first, then the digit goes into the first place, 1.
    QTest::newRow("typing over a selection") << kTelefone << "1133334444" << -1 << keys("2") << "(2_) ____-____" << 2
                                             << "2";
    QTest::newRow("deleting a selection") << kTelefone << "1133334444" << -1 << keys({}, Qt::Key_Delete)
                                          << "(__) ____-____" << 0 << "";
    QTest::newRow("CNPJ") << kCnpj << "" << -1 << keys("11222333000181") << "11.222.333/0001-81" << 18
                          << "11222333000181";
    QTest::newRow("CPF") << kCpf << "" << -1 << keys("12345678909") << "123.456.789-09" << 14 << "12345678909";
}

void TestBoundControls::maskTyping()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(int, cursor);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, shown);
    QFETCH(int, cursorAfter);
    QFETCH(QString, storedAfter);

    Form f;
    f.field("CNPJ_CPF")->SetEditMask(mask);
    f.write("CNPJ_CPF", stored);
    DBEdit *e = f.edit("CNPJ_CPF");
    if (cursor < 0)
        e->selectAll();
    else
        e->setCursorPosition(cursor);
    keys.simulate(e);
    QCOMPARE(e->text(), shown);
    QCOMPARE(e->cursorPosition(), cursorAfter);
    f.set->Post();
    QCOMPARE(f.field("CNPJ_CPF")->AsString(), storedAfter);
    // A box with no digits must leave the field without a value.
    QCOMPARE(f.field("CNPJ_CPF")->IsNull(), storedAfter.isEmpty());
    // After the post the box shows what the field holds, so a gap in the middle has to survive the
    // way there and back.
    QCOMPARE(e->text(), shown);
}

void TestBoundControls::maskSwitchedAtRunTime()
{
    Form f;
    Field *cnpj = f.field("CNPJ_CPF");
    cnpj->SetEditMask(kCnpj);
    DBEdit *e = f.edit("CNPJ_CPF");
    QCOMPARE(e->text(), "11.222.333/0001-81");
    f.set->Next();   // a CPF under the CNPJ mask
    // The 11 digits fill the first 11 of the 14 places: 12, 345, 678 and 909, with the last place
    // of the third group and the two check digits blank.
    QCOMPARE(e->text(), "12.345.678/909 -  ");
    cnpj->SetEditMask(kCpf);
    QCOMPARE(e->text(), "123.456.789-09");

    // Typing not yet written moves to the new mask.
    cnpj->SetEditMask(kCnpj);
    e->selectAll();
    QTest::keyClicks(e, "98765432100");
    QCOMPARE(e->text(), "98.765.432/100 -  ");
    cnpj->SetEditMask(kCpf);
    // The digits typed are laid out again under the new mask. They are still only in the box, as
    // modified() tells, and the post below writes them.
    QCOMPARE(e->text(), "987.654.321-00");
    QVERIFY(e->modified());
    f.set->Post();
    QCOMPARE(cnpj->AsString(), "98765432100");

    // With no mask the box shows the stored digits alone.
    cnpj->SetEditMask(QString());
    QCOMPARE(e->text(), "98765432100");
}

void TestBoundControls::keyFilter_data()
{
    QTest::addColumn<QString>("mask");
    QTest::newRow("plain") << QString();
    QTest::newRow("CNPJ mask") << kCnpj;
}

void TestBoundControls::keyFilter()
{
    QFETCH(QString, mask);
    Form f;
    f.field("INSC")->SetEditMask(mask);
    DBEdit *e = f.edit("INSC");
    QString seen;
    // The handler gets the character by reference before the box uses it; setting it to the null
    // character swallows the key. Backspace comes as character 8, so a filter for digits has to
    // let it through.
    e->onKeyPress = [&seen](QChar &key) {
        seen += key;
        if (!(key >= u'0' && key <= u'9') && key != QChar(8))
            key = QChar();
    };
    const EditMask m = EditMask::parse(mask);
    e->selectAll();
    QTest::keyClicks(e, "1a2 b3");
    // The letters and the space of "1a2 b3" were dropped, which leaves 123, with or without a
    // mask.
    QCOMPARE(e->storedText(), "123");
    // The expected text comes from the mask itself, so the same checks serve both rows.
    QCOMPARE(e->text(), m.formatStored("123"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->storedText(), "12");
    QTest::keyClicks(e, "4");
    QCOMPARE(e->text(), m.formatStored("124"));
    // The refused characters are listed too, since the handler notes a key before it judges it.
    QCOMPARE(seen, QString("1a2 b3") + QChar(8) + "4");
    f.set->Post();
    QCOMPARE(f.field("INSC")->AsString(), "124");
}

void TestBoundControls::readOnly()
{
    Form f;
    DBEdit *e = f.edit("NOME");
    e->setReadOnly(true);
    QVERIFY(e->isReadOnly());
    QVERIFY(lineEditReadOnly(e));
    // Puts the cursor at the end with nothing selected, so that Backspace would have a character
    // to remove.
    e->end(false);
    QTest::keyClicks(e, "x");
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), "Ana");
    QCOMPARE(f.state(), DataSetState::Browse);
    f.set->Next();   // stays read-only on other rows
    QVERIFY(lineEditReadOnly(e));

    e->setReadOnly(false);
    // With the cursor at the end, the x is added to "Bruno" and does not replace it.
    e->end(false);
    QTest::keyClicks(e, "x");
    QCOMPARE(e->text(), "Brunox");
    QCOMPARE(f.state(), DataSetState::Edit);
}

void TestBoundControls::integerField()
{
    // Takes the place of the real boxes before any exit can fail; a real error box would block the
    // test until someone answered it.
    ScriptedMessageBoxes boxes;
    Form f;
    DBEdit *days = f.edit("VALIDADE");
    DBEdit *next = f.edit("NOME");
    QCOMPARE(days->text(), "30");
    QVERIFY(showActive(f.window));
    days->setFocus();
    POLL_VERIFY(days->hasFocus());

    // Letters never get in; a text that is no number fails when written.
    QTest::keyClicks(days, "a-1b-");
    // Digits and the minus sign pass wherever they stand, so "-1-" gets in although it is no
    // number. The check for that comes at the exit.
    QCOMPARE(days->text(), "-1-");
    QTest::keyClick(days, Qt::Key_Tab);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Error);
    QVERIFY2(boxes.last().text.contains("-1-"), qPrintable(boxes.last().text));
    // A failed write keeps the focus in the box with the wrong text selected, so the next digits
    // replace it. The field keeps its 30.
    QCOMPARE(QApplication::focusWidget(), days);
    QCOMPARE(days->text(), "-1-");
    QCOMPARE(days->selectedText(), "-1-");
    QCOMPARE(f.field("VALIDADE")->AsInteger(), 30);

    QTest::keyClicks(days, "15");
    QTest::keyClick(days, Qt::Key_Tab);
    // Still the one box from before: 15 was written without complaint.
    QCOMPARE(boxes.count(), 1);
    POLL_COMPARE(QApplication::focusWidget(), next);
    QCOMPARE(f.field("VALIDADE")->AsInteger(), 15);

    // Cleared: no value.
    days->setFocus();
    POLL_VERIFY(days->hasFocus());
    // Entering the box selected its text, so one Delete empties it.
    QTest::keyClick(days, Qt::Key_Delete);
    QTest::keyClick(days, Qt::Key_Tab);
    QVERIFY(f.field("VALIDADE")->IsNull());
    QCOMPARE(days->text(), QString());
}

// An index of -1 means that no button is checked. Values are matched exactly, so a small f does
// not find "F".
void TestBoundControls::radioGroupFollowsTheSet_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("F") << "F" << 0;
    QTest::newRow("J") << "J" << 1;
    QTest::newRow("S shows none") << "S" << -1;
    QTest::newRow("empty shows none") << "" << -1;
    QTest::newRow("small letter shows none") << "f" << -1;
}

namespace {

// Items are the captions and values the strings kept in the field, matched by position: "F" is
// button 0 and "J" button 1. The group is created without a parent and gets one from add().
DBRadioGroup *personType(Form &f)
{
    auto *g = new DBRadioGroup;
    g->setTitle("Tipo Fornecedor");
    g->setItems({"Fisico", "Juridico"});
    g->setValues({"F", "J"});
    g->setColumns(2);
    g->setFixedSize(211, 37);
    g->setDataSource(&f.source);
    g->setDataField("TIPOPESSOA");
    return f.add(g);
}

} // namespace

void TestBoundControls::radioGroupFollowsTheSet()
{
    QFETCH(QString, value);
    QFETCH(int, index);
    Form f;
    DBRadioGroup *g = personType(f);
    QCOMPARE(g->itemIndex(), 1);   // first row: "J"
    f.write("TIPOPESSOA", value);
    QCOMPARE(g->itemIndex(), index);
    // With no button checked value() is empty, even though the field may hold "S".
    QCOMPARE(g->value(), index < 0 ? QString() : value);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(g->button(i)->isChecked(), i == index);

    // Two columns: the items side by side.
    QCOMPARE(g->button(0)->y(), g->button(1)->y());
    // The second button must begin past the middle of the first, as two buttons on the same spot
    // would also have equal heights.
    QVERIFY(g->button(1)->x() > g->button(0)->x() + g->button(0)->width() / 2);

    // The second record holds "F".
    f.set->Next();
    QCOMPARE(g->itemIndex(), 0);
    f.set->Close();
    QCOMPARE(g->itemIndex(), -1);
}

void TestBoundControls::radioGroupWritesTheChoice_data()
{
    QTest::addColumn<bool>("byLeaving");
    QTest::newRow("on leaving") << true;
    QTest::newRow("on post") << false;
}

void TestBoundControls::radioGroupWritesTheChoice()
{
    QFETCH(bool, byLeaving);
    Form f;
    DBRadioGroup *g = personType(f);
    DBEdit *next = f.edit("NOME");
    int changes = 0;
    // Counts the writes to the field. Moving to another record must not count, as the check for 0
    // below shows.
    f.field("TIPOPESSOA")->OnChange = [&changes](Field &) { ++changes; };
    f.set->Last();   // "S"
    QCOMPARE(g->itemIndex(), -1);
    QVERIFY(showActive(f.window));

    QTest::mouseClick(g->button(0), Qt::LeftButton);
    QCOMPARE(g->itemIndex(), 0);
    QVERIFY(g->button(0)->isChecked());
    QVERIFY(g->button(0)->hasFocus());
    QCOMPARE(f.state(), DataSetState::Edit);
    // The click puts the set into edit and shows the choice, but the field keeps its value until
    // the group is left or the set is posted.
    QCOMPARE(f.field("TIPOPESSOA")->AsString(), "S");
    QCOMPARE(changes, 0);

    if (byLeaving) {
        // The only tab stop of the group is the chosen item: Tab leaves it.
        QTest::keyClick(g->button(0), Qt::Key_Tab);
        QVERIFY(next->hasFocus());
        QCOMPARE(f.field("TIPOPESSOA")->AsString(), "F");
        QCOMPARE(f.state(), DataSetState::Edit);
        f.set->Post();
    } else {
        f.set->Post();
        QCOMPARE(f.state(), DataSetState::Browse);
    }
    // One choice makes one write: after leaving, the post must not write it again.
    QCOMPARE(changes, 1);
    QCOMPARE(f.field("TIPOPESSOA")->AsString(), "F");
    QCOMPARE(g->itemIndex(), 0);
}

void TestBoundControls::radioGroupReadOnly()
{
    Form f;
    DBRadioGroup *g = personType(f);
    QVERIFY(showActive(f.window));
    g->setReadOnly(true);
    // A plain radio button takes the check on a click and on an arrow key, so the read-only group
    // has to hold its choice against both.
    QTest::mouseClick(g->button(0), Qt::LeftButton);
    QCOMPARE(g->itemIndex(), 1);
    QVERIFY(g->button(1)->isChecked());
    QCOMPARE(f.state(), DataSetState::Browse);
    QTest::keyClick(g->button(1), Qt::Key_Left);
    QCOMPARE(g->itemIndex(), 1);

    g->setReadOnly(false);
    f.source.setDataSet(nullptr);   // nothing bound: no choice, none to make
    QCOMPARE(g->itemIndex(), -1);
    QTest::mouseClick(g->button(0), Qt::LeftButton);
    QCOMPARE(g->itemIndex(), -1);
    QVERIFY(!g->button(0)->isChecked());
}

namespace {

DBDateEdit *dateEdit(Form &f)
{
    auto *d = new DBDateEdit;
    d->setDataSource(&f.source);
    d->setDataField("DATA");
    return f.add(d);
}

} // namespace

void TestBoundControls::dateEditShowsDates()
{
    Form f;
    DBDateEdit *d = dateEdit(f);
    DBEdit *next = f.edit("NOME");
    QCOMPARE(DBDateEdit::displayFormat(), "dd/MM/yyyy");
    QCOMPARE(d->lineEdit()->text(), "05/03/2024");
    QCOMPARE(d->date(), QDate(2024, 3, 5));
    f.set->Next();
    QCOMPARE(d->lineEdit()->text(), QString());   // an empty date is an empty box
    QVERIFY(!d->date().isValid());
    QVERIFY(showActive(f.window));
    d->setFocus();
    // The focus set on the date edit goes on to the line edit inside it, so that is where the
    // tests look and type.
    POLL_VERIFY(d->lineEdit()->hasFocus());
    QCOMPARE(d->lineEdit()->text(), QString());   // also while typing may start
    next->setFocus();
    f.set->Next();
    QCOMPARE(d->lineEdit()->text(), "31/12/2023");

    QCalendarWidget *cal = d->calendar();
    QCOMPARE(cal->firstDayOfWeek(), Qt::Sunday);
    QCOMPARE(cal->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::red));
    QCOMPARE(cal->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    QVERIFY(cal->weekdayTextFormat(Qt::Monday).foreground().color() != QColor(Qt::red));
}

void TestBoundControls::dateEditTypingAndClearing()
{
    ScriptedMessageBoxes boxes;
    Form f;
    f.set->Next();   // no date
    DBDateEdit *d = dateEdit(f);
    DBEdit *next = f.edit("NOME");
    QVERIFY(showActive(f.window));
    d->setFocus();
    POLL_VERIFY(d->lineEdit()->hasFocus());

    QTest::keyClicks(d->lineEdit(), "01022024");
    // Only digits were typed; the slashes come from the box.
    QCOMPARE(d->lineEdit()->text(), "01/02/2024");
    QCOMPARE(f.state(), DataSetState::Edit);
    // As in the plain edit, the field waits for the exit or the post.
    QVERIFY(f.field("DATA")->IsNull());
    QTest::keyClick(d->lineEdit(), Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(f.field("DATA")->AsDate(), QDate(2024, 2, 1));

    // Cleared: the field is empty and so is the box.
    d->setFocus();
    POLL_VERIFY(d->lineEdit()->hasFocus());
    QTest::keyClick(d->lineEdit(), Qt::Key_Delete);
    // While the box has the focus, the blanks and slashes for typing stay. Once it is left the
    // text is really empty.
    QCOMPARE(d->lineEdit()->text(), "  /  /    ");
    QTest::keyClick(d->lineEdit(), Qt::Key_Tab);
    QVERIFY(f.field("DATA")->IsNull());
    QCOMPARE(d->lineEdit()->text(), QString());

    // A two-digit year, written by the post.
    d->setFocus();
    POLL_VERIFY(d->lineEdit()->hasFocus());
    // Six digits fill the day, the month and half of the year; the lone 23 is read as 2023.
    QTest::keyClicks(d->lineEdit(), "311223");
    f.set->Post();
    QCOMPARE(f.field("DATA")->AsDate(), QDate(2023, 12, 31));
    QCOMPARE(d->lineEdit()->text(), "31/12/2023");
    // Neither the cleared date nor the short year counts as a failure.
    QCOMPARE(boxes.count(), 0);
}

void TestBoundControls::dateEditRefusesABadDate()
{
    ScriptedMessageBoxes boxes;
    Form f;
    DBDateEdit *d = dateEdit(f);
    DBEdit *next = f.edit("NOME");
    QVERIFY(showActive(f.window));
    d->setFocus();
    POLL_VERIFY(d->lineEdit()->hasFocus());
    // February has no 31st, so the date has all its digits and still names no day. In 2024, a leap
    // year, the 29th tried below is good.
    QTest::keyClicks(d->lineEdit(), "31022024");
    QTest::keyClick(d->lineEdit(), Qt::Key_Tab);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, "'31/02/2024' não é uma data válida");
    QCOMPARE(QApplication::focusWidget(), d->lineEdit());
    // The refused text is not written, so the field keeps its old date.
    QCOMPARE(f.field("DATA")->AsDate(), QDate(2024, 3, 5));

    // Typed without selecting anything first, so the box must be ready to be overwritten after the
    // refusal.
    QTest::keyClicks(d->lineEdit(), "29022024");
    QTest::keyClick(d->lineEdit(), Qt::Key_Tab);
    POLL_COMPARE(QApplication::focusWidget(), next);
    QCOMPARE(f.field("DATA")->AsDate(), QDate(2024, 2, 29));
}

void TestBoundControls::dateEditPicksFromTheCalendar()
{
    Form f;
    DBDateEdit *d = dateEdit(f);
    QVERIFY(showActive(f.window));
    d->setFocus();
    POLL_VERIFY(d->lineEdit()->hasFocus());
    QTest::mouseClick(d->button(), Qt::LeftButton);
    QVERIFY(d->isPopupVisible());
    // The calendar opens on the date in the field.
    QCOMPARE(d->calendar()->selectedDate(), QDate(2024, 3, 5));
    // The calendar sends this signal when a day is double-clicked or Enter is pressed on it;
    // sending it directly spares the test the search for the day's cell.
    emit d->calendar()->activated(QDate(2024, 7, 14));
    QVERIFY(!d->isPopupVisible());
    QCOMPARE(d->lineEdit()->text(), "14/07/2024");
    QCOMPARE(f.state(), DataSetState::Edit);
    f.set->Post();
    QCOMPARE(f.field("DATA")->AsDate(), QDate(2024, 7, 14));

    d->setReadOnly(true);
    d->showPopup();
    QVERIFY(!d->isPopupVisible());
}

void TestBoundControls::focusHeldWhileTheExitFails_data()
{
    // A real message box is a window of its own: the main window loses the
    // focus while it is up and gives it back when it closes.
    QTest::addColumn<QString>("window");
    QTest::newRow("no window") << "none";
    QTest::newRow("a window before the hold") << "before";
    QTest::newRow("a window after the hold") << "after";
}

void TestBoundControls::focusHeldWhileTheExitFails()
{
    QFETCH(QString, window);
    ScriptedMessageBoxes boxes;
    Form f;
    DBEdit *number = f.edit("CNPJ_CPF");
    DBEdit *next = f.edit("NOME");
    // Takes the activation to another window and back, and waits each time until the change has
    // happened, so that the focus events have been sent before the exit goes on.
    auto visitAnotherWindow = [&f] {
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        QVERIFY(poll::active(&box));
        box.hide();
        QApplication::setActiveWindow(&f.window);
        QVERIFY(poll::active(&f.window));
    };
    int exits = 0, nextExits = 0;
    // Runs at each try to leave, when the typed text is already in the field. For a wrong number
    // it warns, asks for the focus to stay and ends the exit with Abort(), which shows no box of
    // its own: the count below goes up by one for each try.
    number->onExit = [&] {
        ++exits;
        if (number->field()->AsString() == "bad") {
            MessageBoxes::instance().warning(number, "Inválido!");
            if (window == "before")
                visitAnotherWindow();
            HoldFocus(number);
            if (window == "after")
                visitAnotherWindow();
            Abort();
        }
    };
    next->onExit = [&] { ++nextExits; };
    FocusIns nextFocusIns(next);
    QVERIFY(showActive(f.window));
    number->setFocus();
    POLL_VERIFY(number->hasFocus());
    number->selectAll();

    QTest::keyClicks(number, "bad");
    QTest::keyClick(number, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), number);
    QCOMPARE(exits, 1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(number->selectedText(), "bad");
    // Lets waiting events run, since the hold must also outlast a focus change that was queued.
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), number);

    // Every way out is refused while the number is wrong.
    QTest::keyClick(number, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), number);
    FocusNext(&f.window);
    QCOMPARE(QApplication::focusWidget(), number);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), number);
    QTest::keyClick(number, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), number);
    // Five tries so far: Tab twice, FocusNext, the mouse click and Backtab, with one warning for
    // each.
    QCOMPARE(exits, 5);
    QCOMPARE(boxes.count(), 5);
    // When the other window comes up before the hold is set, the next control may have the focus
    // for a moment, so its counts are not checked in that row.
    if (window != "before") {
        // The control the focus was going to never had it.
        QCOMPARE(nextFocusIns.count, 0);
        QCOMPARE(nextExits, 0);
    }
    // A refused exit does not take the value back: it stays in the field, and the set stays in
    // edit.
    QCOMPARE(f.field("CNPJ_CPF")->AsString(), "bad");
    QCOMPARE(f.state(), DataSetState::Edit);

    // Cleared, it lets the focus go.
    nextFocusIns.count = 0;
    QTest::keyClick(number, Qt::Key_Delete);
    QTest::keyClick(number, Qt::Key_Tab);
    POLL_COMPARE(QApplication::focusWidget(), next);
    // The sixth exit found no "bad" in the field, so it ran to its end without a warning.
    QCOMPARE(exits, 6);
    QCOMPARE(boxes.count(), 5);
    QVERIFY(f.field("CNPJ_CPF")->IsNull());
    QCOMPARE(nextFocusIns.count, 1);
}

void TestBoundControls::focusNextFollowsTheTabOrder()
{
    Form f;
    auto *first = f.add(new QLineEdit);
    auto *check = f.add(new QCheckBox("Opção"));
    check->setFocusPolicy(Qt::ClickFocus);   // no tab stop
    DBDateEdit *date = dateEdit(f);
    DBRadioGroup *group = personType(f);
    auto *panel = f.add(new QWidget);
    // Sits one level deeper than the other controls: the walk must enter the panel, which is no
    // stop itself.
    auto *inPanel = new QLineEdit(panel);
    auto *last = f.add(new QLineEdit);
    QVERIFY(showActive(f.window));

    // The date edit counts by its inner line edit and the radio group by its checked button, which
    // is button 1 because the first record holds "J". The check box is left out.
    const QList<QWidget *> order = {first, date->lineEdit(), group->button(1), inPanel, last};
    first->setFocus();
    POLL_COMPARE(QApplication::focusWidget(), first);
    // Runs up to the size itself: with five stops, step 5 gives 5 % 5 = 0, the way round from the
    // last to the first.
    for (int i = 1; i <= order.size(); ++i) {
        FocusNext(&f.window);
        QCOMPARE(QApplication::focusWidget(), order.at(i % order.size()));
    }
    // The loop above ended on the first control, so the first step back goes round to the last.
    // This one ends on the first again, where the Tab loop begins.
    for (int i = order.size() - 1; i >= 0; --i) {
        FocusNext(panel, false);   // any widget of the window will do
        QCOMPARE(QApplication::focusWidget(), order.at(i));
    }
    // Tab goes the same way.
    for (int i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order.at(i % order.size()));
    }
}

// Written out because the tests run under Application and not a plain QApplication. It is created
// before the test object and any widget, and destroyed after them. The result is the number of
// failed tests, so 0 means success.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestBoundControls test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boundcontrols.moc"
