/*
 * Drives TechnicalOptions through four combo boxes and a group box, without the main window, and
 * checks what it lists, shows ticked and writes to MARCADA. packetOf() turns Opt rows into a data
 * packet, and Tab loads it into an indexed record set and builds the object under test over it.
 * The tests then act as the user through pick(), click() and the keyboard. Results are read from
 * two sides, the buttons through screen() and captions() and the rows through mark() and
 * allMarks(), because the two may differ on purpose. No buttons exist until start() or the fill
 * methods have run.
 */
#include "data/Proposal.h"
#include "technical/TechnicalOptions.h"
#include "platform/ScriptedMessageBoxes.h"
#include "Poll.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavo;

namespace {

// One scoring option, the fields this tab reads.
struct Opt {
    // With grupo, itec and pont these make up the key of a row, in the order
    // LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO.
    int lote, ordem;
    const char *item;
    int grupo;
    const char *descGrupo;
    int itec;
    const char *descItec;
    // Number of the option within its technical item and the last part of the key. It is not the
    // score: that is pontos, which the caption shows in brackets, as in "Boa (10)".
    int pont;
    const char *descPont;
    int pontos;
    const char *marcada;  // nullptr: null
};

// Two lots. Lot 1 item 1 has a three-option and a two-option technical item in group 1
// and a single option in group 2; lot 1 item 2 has two options both marked "S".
const QList<Opt> kStandard = {
    {1, 1, "Caneta azul", 1, "Qualidade", 1, "Tinta", 1, "Boa", 10, "N"},
    {1, 1, "Caneta azul", 1, "Qualidade", 1, "Tinta", 2, "Ótima", 20, "N"},
    {1, 1, "Caneta azul", 1, "Qualidade", 1, "Tinta", 3, "Excelente", 30, "S"},
    {1, 1, "Caneta azul", 1, "Qualidade", 2, "Ponta", 1, "Fina", 5, "N"},
    {1, 1, "Caneta azul", 1, "Qualidade", 2, "Ponta", 2, "Grossa", 3, "N"},
    {1, 1, "Caneta azul", 2, "Prazo", 1, "Entrega", 1, "Até 10 dias", 10, "N"},
    {1, 2, "Lápis", 1, "Qualidade", 1, "Grafite", 1, "HB", 1, "S"},
    {1, 2, "Lápis", 1, "Qualidade", 1, "Grafite", 2, "2B", 2, "S"},
    {2, 1, "Papel A4", 1, "Gramatura", 1, "Peso", 1, "75 g", 1, "N"},
    {2, 1, "Papel A4", 1, "Gramatura", 1, "Peso", 2, "90 g", 2, "N"},
    {2, 3, "Borracha", 4, "Maciez", 7, "Toque", 1, "Macia", 1, "S"},
};

// Builds the packet in memory, so most tests need no file. The empty set shape lends its field
// list, which keeps the columns in step with TecnicaFields() when fields are added there.
DataPacket packetOf(const QList<Opt> &rows)
{
    RecordSet shape(QStringLiteral("shape"), TecnicaFields());
    shape.CreateDataSet();
    DataPacket p;
    p.fields = shape.ToPacket().fields;
    // Columns are found by name, so the order of the fields does not matter here.
    auto col = [&](const char *name) { return shape.FieldByName(QString::fromLatin1(name))->Index(); };
    for (const Opt &o : rows) {
        // Starts with nulls, so a field that Opt does not cover stays null in the row, and so does
        // MARCADA when marcada is nullptr.
        QVector<QVariant> v(p.fields.size());
        v[col("LOTE")] = o.lote;
        v[col("ORDEM")] = o.ordem;
        v[col("DESCITEM")] = QString::fromUtf8(o.item);
        v[col("GRUPO")] = o.grupo;
        v[col("DESCGRUPO")] = QString::fromUtf8(o.descGrupo);
        v[col("ITEMTECNICA")] = o.itec;
        v[col("DESCITEMTECNICA")] = QString::fromUtf8(o.descItec);
        v[col("PONTUACAO")] = o.pont;
        v[col("DESCPONTUACAO")] = QString::fromUtf8(o.descPont);
        v[col("PONTOS")] = o.pontos;
        if (o.marcada)
            v[col("MARCADA")] = QString::fromLatin1(o.marcada);
        // Loaded as unchanged rows, so ChangeCount() starts at 0 and later counts just what the
        // tab has written. The tests that expect 0 rest on this.
        p.rows.append(PacketRow{RowUnchanged, v});
    }
    return p;
}

// The tab as the window lays it out, over its own record set.
struct Tab {
    // Declared first and so destroyed last: t goes before the record set and the widgets it works
    // on. The combo boxes and the group box are children of owner, which deletes them.
    QWidget owner;
    QComboBox *c1 = new QComboBox(&owner);
    QComboBox *c2 = new QComboBox(&owner);
    QComboBox *c3 = new QComboBox(&owner);
    QComboBox *c4 = new QComboBox(&owner);
    QGroupBox *box = new QGroupBox(QStringLiteral("Opções"), &owner);
    RecordSet own{QStringLiteral("QTecnica"), TecnicaFields()};
    // The set under test: own for a Tab built from rows, or the caller's set, in which case own
    // stays unused and the caller's set must outlive the Tab.
    RecordSet &set;
    std::unique_ptr<TechnicalOptions> t;

    explicit Tab(const QList<Opt> &rows) : set(own)
    {
        // The index makes the rows run in key order whatever their order in the list, which is
        // also the order of the letters in allMarks().
        set.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"));
        set.LoadFromPacket(packetOf(rows), QStringLiteral("Tecnica.xml"));
        init();
    }
    explicit Tab(RecordSet &external) : set(external) { init(); }

    // The window is really shown, because the tests check that the buttons are visible, click on
    // them with the mouse and move the focus between them.
    void init()
    {
        owner.resize(904, 377);
        box->setGeometry(10, 73, 663, 296);
        t = std::make_unique<TechnicalOptions>(&owner, c1, c2, c3, c4, box, &set);
        owner.show();
    }
    // What start-up does.
    void start()
    {
        // Lote() fills the first selector, and the change handler then works downwards from it,
        // through item, group and technical item to the buttons, as if the user had picked the
        // first lot.
        t->Lote();
        t->ComboBox1Change(c1);
    }
    // The user's pick of an entry.
    static void pick(QComboBox *c, int index)
    {
        // Setting the index from code does not emit activated(), which Qt keeps for the user's own
        // choice, so the signal is sent by hand. It is sent even if the index is the same as
        // before, and the tests use that to force a rebuild.
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    QStringList entries(QComboBox *c) const
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    QList<QRadioButton *> buttons() const { return t->optionButtons(); }
    QStringList captions() const
    {
        QStringList l;
        for (QRadioButton *b : buttons())
            l << b->text();
        return l;
    }
    // Ticked state of the buttons, as "x1:0 x2:1".
    QString screen() const
    {
        QStringList l;
        for (QRadioButton *b : buttons())
            l << b->objectName() + QLatin1Char(':') + QLatin1Char(b->isChecked() ? '1' : '0');
        return l.join(QLatin1Char(' '));
    }
    // MARCADA of one row, looked up with the filter off and put back as it was.
    QString mark(int lote, int ordem, int grupo, int itec, int pont)
    {
        // The tab leaves the set filtered on one technical item, so a row of another item would
        // not be found without lifting the filter. The current row is moved and not put back.
        const bool filtered = set.Filtered();
        set.SetFiltered(false);
        const bool found = set.Locate(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"),
                                      QVariantList{lote, ordem, grupo, itec, pont});
        // A question mark stands for a row that is not there, to tell it from a row whose mark is
        // empty.
        const QString m = found ? set.FieldByName(QStringLiteral("MARCADA"))->AsString() : QStringLiteral("?");
        set.SetFiltered(filtered);
        return m;
    }
    // One letter for each row of the whole set in key order, with an underscore for an empty mark.
    // Two such strings taken before and after an action show whether it touched a row, in
    // whichever lot.
    QString allMarks()
    {
        const bool filtered = set.Filtered();
        set.SetFiltered(false);
        QString s;
        for (set.First(); !set.Eof(); set.Next()) {
            const QString m = set.FieldByName(QStringLiteral("MARCADA"))->AsString();
            s += m.isEmpty() ? QStringLiteral("_") : m;
        }
        set.SetFiltered(filtered);
        return s;
    }
};

// A click on the indicator: the text part of a 400-pixel button may be empty space.
void click(QRadioButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
void doubleClick(QRadioButton *b) { QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// A double-click as the window system delivers it: a whole click, then the second
// press as a double-click event, then its release.
void userDoubleClick(QRadioButton *b)
{
    const QPoint at(6, b->height() / 2);
    QTest::mousePress(b, Qt::LeftButton, {}, at);
    QTest::mouseRelease(b, Qt::LeftButton, {}, at);
    QTest::mouseDClick(b, Qt::LeftButton, {}, at);
    QTest::mouseRelease(b, Qt::LeftButton, {}, at);
}

// Looks among the buttons that exist now and returns nullptr if the name is not there. Names run
// from x1 in the order of the options. A rebuild replaces the buttons, so fetch one again after a
// pick instead of keeping the pointer.
QRadioButton *button(const Tab &tab, const char *name)
{
    for (QRadioButton *b : tab.buttons())
        if (b->objectName() == QLatin1String(name))
            return b;
    return nullptr;
}

} // namespace

// The tests share no state: each builds its own Tab or record set, so they can run singly or in
// another order. A function ending in _data supplies the rows for the test of the same name.
class TstTechnical : public QObject {
    Q_OBJECT
private slots:
    void numberCut_data();
    void numberCut();
    void startShowsFirstOfEverything();
    void filterTexts_data();
    void filterTexts();
    void cascade_data();
    void cascade();
    void selectingFromCodeRaisesNothing();
    void entriesListedOnceWhateverTheCase();
    void optionButtonsLayout();
    void buildWritesNothing();
    void clickWritesTheWholeItem();
    void clickingTheTickedOneWritesNothing();
    void singleOptionNeedsDoubleClick();
    void optionsByKeyboard_data();
    void optionsByKeyboard();
    void singleOptionNeverUnticks_data();
    void singleOptionNeverUnticks();
    void storingTheShownMarksConfirmsALoneTick();
    void showTechnicalItemSelectsAndShowsIt();
    void severalMarkedShowOnlyTheLast();
    void marksSurviveSelectorChanges();
    void marksReachFileAndCancelDropsThem();
    void zeroingClearsEveryItem();
    void zeroingWithNothingMarkedLeavesNothingPending();
    void zeroingWithoutOpenSetDoesNothing();
    void nothingToList_data();
    void nothingToList();
    void duplicatePontuacaoRefusesTheBuild();
    void missingRowWritesNothing();
};

void TstTechnical::numberCut_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("number");
    // The hyphen is at position 3, counted from zero, and the blank before it is dropped as well,
    // which leaves the first two characters, "12". With the hyphen at position 0 or 1 nothing is
    // left.
    QTest::newRow("usual") << "12 - Caneta" << "12";
    QTest::newRow("hyphen in description") << "3 - Item - com hífen" << "3";
    QTest::newRow("no hyphen") << "Caneta" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("hyphen first") << "-x" << "";
    QTest::newRow("hyphen second") << "1-x" << "";
    // The cut assumes " - ": without the blank the last digit is lost.
    QTest::newRow("no blank") << "12-x" << "1";
}

void TstTechnical::numberCut()
{
    QFETCH(QString, entry);
    QFETCH(QString, number);
    QCOMPARE(TechnicalOptions::EntryNumber(entry), number);
}

void TstTechnical::startShowsFirstOfEverything()
{
    Tab tab(kStandard);
    // False until buttons have been built, and true after a complete build. It is the flag that
    // separates filling the tab from writing marks.
    QVERIFY(!tab.t->FExecutaGrava());
    tab.start();
    QCOMPARE(tab.entries(tab.c1), (QStringList{"1", "2"}));
    QCOMPARE(tab.entries(tab.c2), (QStringList{"1 - Caneta azul", "2 - Lápis"}));
    QCOMPARE(tab.entries(tab.c3), (QStringList{"1 - Qualidade", "2 - Prazo"}));
    QCOMPARE(tab.entries(tab.c4), (QStringList{"1 - Tinta", "2 - Ponta"}));
    for (QComboBox *c : {tab.c1, tab.c2, tab.c3, tab.c4})
        QCOMPARE(c->currentIndex(), 0);
    QCOMPARE(tab.captions(), (QStringList{"Boa (10)", "Ótima (20)", "Excelente (30)"}));
    QVERIFY(tab.t->FExecutaGrava());
    // Left filtered on the options of the selected technical item.
    QVERIFY(tab.set.Filtered());
    // Three of the eleven rows: the options of lot 1, item 1, group 1, technical item 1.
    QCOMPARE(tab.set.RecordCount(), 3);
}

void TstTechnical::filterTexts_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("filter");
    // The filters are compared character by character. Each condition ends in a blank and the next
    // begins with " AND", which gives the two blanks in the longer texts.
    QTest::newRow("Ordem") << 1 << "LOTE = 1 ";
    QTest::newRow("Grupo") << 2 << "LOTE = 1  AND ORDEM = 1 ";
    QTest::newRow("ItemTecnica") << 3 << "LOTE = 1  AND ORDEM = 1  AND GRUPO = 1 ";
    QTest::newRow("MostraResposta") << 4 << "LOTE = 1  AND ORDEM = 1  AND GRUPO = 1  AND ITEMTECNICA = 1 ";
}

void TstTechnical::filterTexts()
{
    QFETCH(int, step);
    QFETCH(QString, filter);
    Tab tab(kStandard);
    tab.t->Lote();
    QCOMPARE(tab.set.Filter(), QString());
    // The steps add up, because each one reads the entry that the step before it put into its
    // selector. Running a later one alone would find an empty selector.
    if (step >= 1)
        tab.t->Ordem();
    if (step >= 2)
        tab.t->Grupo();
    if (step >= 3)
        tab.t->ItemTecnica();
    if (step >= 4)
        tab.t->MostraResposta();
    QCOMPARE(tab.set.Filter(), filter);
    QVERIFY(tab.set.Filtered());
}

void TstTechnical::cascade_data()
{
    QTest::addColumn<int>("combo");  // 1..4, the one the user picks in
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("items");
    // These three columns are the full lists expected below the lot selector. A selector above the
    // one picked must keep its list and its choice.
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("techItems");
    QTest::addColumn<QList<int>>("selected");  // current index of the four selectors
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("new lot resets item, group and technical item")
        << 1 << 1 << QStringList{"1 - Papel A4", "3 - Borracha"} << QStringList{"1 - Gramatura"}
        << QStringList{"1 - Peso"} << QList<int>{1, 0, 0, 0} << QStringList{"75 g (1)", "90 g (2)"};
    QTest::newRow("new item resets group and technical item")
        << 2 << 1 << QStringList{"1 - Caneta azul", "2 - Lápis"} << QStringList{"1 - Qualidade"}
        << QStringList{"1 - Grafite"} << QList<int>{0, 1, 0, 0} << QStringList{"HB (1)", "2B (2)"};
    QTest::newRow("new group resets only the technical item")
        << 3 << 1 << QStringList{"1 - Caneta azul", "2 - Lápis"} << QStringList{"1 - Qualidade", "2 - Prazo"}
        << QStringList{"1 - Entrega"} << QList<int>{0, 0, 1, 0} << QStringList{"Até 10 dias (10)"};
    QTest::newRow("new technical item rebuilds only the options")
        << 4 << 1 << QStringList{"1 - Caneta azul", "2 - Lápis"} << QStringList{"1 - Qualidade", "2 - Prazo"}
        << QStringList{"1 - Tinta", "2 - Ponta"} << QList<int>{0, 0, 0, 1} << QStringList{"Fina (5)", "Grossa (3)"};
}

void TstTechnical::cascade()
{
    QFETCH(int, combo);
    QFETCH(int, index);
    QFETCH(QStringList, items);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, techItems);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, captions);

    Tab tab(kStandard);
    tab.start();
    // Move the lower selectors away from their first entry, so that a reset shows.
    if (combo < 3)
        Tab::pick(tab.c3, 1);
    // The last entry, so that the index exists whatever the list holds. After Prazo was picked
    // this is "1 - Entrega" at index 0; with combo 3 it is "2 - Ponta" at index 1.
    if (combo < 4)
        Tab::pick(tab.c4, tab.c4->count() - 1);
    QComboBox *const combos[] = {tab.c1, tab.c2, tab.c3, tab.c4};
    // The table counts the selectors from 1 and the array from 0.
    Tab::pick(combos[combo - 1], index);

    QCOMPARE(tab.entries(tab.c2), items);
    QCOMPARE(tab.entries(tab.c3), groups);
    QCOMPARE(tab.entries(tab.c4), techItems);
    // All four indexes are compared at once. For a new item, for example, {0, 1, 0, 0} says that
    // the lot stayed, the item is the one picked, and the group went back from Prazo to its first
    // entry.
    const QList<int> now{tab.c1->currentIndex(), tab.c2->currentIndex(), tab.c3->currentIndex(), tab.c4->currentIndex()};
    QCOMPARE(now, selected);
    QCOMPARE(tab.captions(), captions);
    QVERIFY(tab.t->FExecutaGrava());
}

void TstTechnical::selectingFromCodeRaisesNothing()
{
    Tab tab(kStandard);
    tab.start();
    // The selector now shows lot 2, yet the lists and buttons below still belong to lot 1. The tab
    // follows the user's picks, not changes of the index, so code that selects an entry has to
    // call the fill methods itself.
    tab.c1->setCurrentIndex(1);
    QCOMPARE(tab.entries(tab.c2), (QStringList{"1 - Caneta azul", "2 - Lápis"}));
    QCOMPARE(tab.captions(), (QStringList{"Boa (10)", "Ótima (20)", "Excelente (30)"}));
}

void TstTechnical::entriesListedOnceWhateverTheCase()
{
    // The same entries spelt in other cases, not next to each other in key order.
    Tab tab({
        {1, 1, "Caneta azul", 1, "Qualidade", 1, "Tinta", 1, "Boa", 1, "N"},
        {1, 1, "CANETA AZUL", 1, "QUALIDADE", 1, "TINTA", 2, "Ótima", 2, "N"},
        {1, 1, "Caneta azul", 1, "qualidade", 2, "Ponta", 1, "Fina", 1, "N"},
        {1, 1, "caneta Azul", 1, "Qualidade", 1, "tinta", 3, "Excelente", 3, "N"},
        {1, 2, "Lápis", 1, "Qualidade", 1, "Grafite", 1, "HB", 1, "N"},
        {1, 2, "LÁPIS", 1, "Qualidade", 1, "Grafite", 2, "2B", 2, "N"},
    });
    // Sorted by key, the group is met as Qualidade, QUALIDADE, Qualidade and qualidade. It is
    // listed once, in the spelling met first. The options are separate rows and all three remain,
    // since the filter goes by number and not by description.
    tab.start();
    QCOMPARE(tab.entries(tab.c1), (QStringList{"1"}));
    QCOMPARE(tab.entries(tab.c2), (QStringList{"1 - Caneta azul", "2 - Lápis"}));
    QCOMPARE(tab.entries(tab.c3), (QStringList{"1 - Qualidade"}));
    QCOMPARE(tab.entries(tab.c4), (QStringList{"1 - Tinta", "2 - Ponta"}));
    QCOMPARE(tab.captions(), (QStringList{"Boa (1)", "Ótima (2)", "Excelente (3)"}));
}

void TstTechnical::optionButtonsLayout()
{
    Tab tab(kStandard);
    tab.start();
    const QList<QRadioButton *> b = tab.buttons();
    QCOMPARE(b.size(), 3);
    for (int i = 0; i < b.size(); ++i) {
        QCOMPARE(b[i]->parentWidget(), tab.box);
        QCOMPARE(b[i]->objectName(), QStringLiteral("x%1").arg(i + 1));
        // The buttons stand 25 pixels apart, so their tops are at 20, 45 and 70 in the box.
        QCOMPARE(b[i]->geometry(), QRect(15, 20 + 25 * i, 400, 17));
        QVERIFY(b[i]->isVisible());
        // Buttons with the same parent exclude each other by themselves, which is why the options
        // need no button group but must all be children of the box.
        QVERIFY(b[i]->autoExclusive());
    }
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:0 x3:1"));
    QCOMPARE(tab.t->FOpcoes(), b.last());
    QCOMPARE(tab.box->findChildren<QRadioButton *>().size(), 3);

    // A rebuild replaces the buttons; none of the old ones is left in the box.
    Tab::pick(tab.c4, 1);
    // No events are processed between the pick and this count, so the old buttons have to leave
    // the box at once; ones merely queued for deletion would still be found.
    QCOMPARE(tab.box->findChildren<QRadioButton *>().size(), 2);
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:0"));
    QCOMPARE(tab.t->FOpcoes(), tab.buttons().last());
}

void TstTechnical::buildWritesNothing()
{
    Tab tab(kStandard);
    // Taken before start(), so that a write during the first build would show as well.
    const QString before = tab.allMarks();
    tab.start();
    // The counts are read again in every round, since each pick refills the selectors below it.
    // The walk passes Lápis, whose two rows are both "S" while one button can be ticked: writing
    // the screen's state there would change a row.
    for (int lot = 0; lot < tab.c1->count(); ++lot) {
        Tab::pick(tab.c1, lot);
        for (int item = 0; item < tab.c2->count(); ++item) {
            Tab::pick(tab.c2, item);
            for (int group = 0; group < tab.c3->count(); ++group) {
                Tab::pick(tab.c3, group);
                for (int ti = 0; ti < tab.c4->count(); ++ti)
                    Tab::pick(tab.c4, ti);
            }
        }
    }
    QCOMPARE(tab.set.ChangeCount(), 0);
    QCOMPARE(tab.allMarks(), before);
    QVERIFY(!tab.t->MarksPending());
    // An item whose rows are all "N" shows nothing ticked.
    Tab::pick(tab.c1, 1);
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:0"));
}

void TstTechnical::clickWritesTheWholeItem()
{
    Tab tab(kStandard);
    tab.start();
    QVERIFY(!tab.t->MarksPending());
    click(button(tab, "x1"));
    QCOMPARE(tab.screen(), QStringLiteral("x1:1 x2:0 x3:0"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 1), QStringLiteral("S"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 2), QStringLiteral("N"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 3), QStringLiteral("N"));
    QVERIFY(tab.t->MarksPending());
    // Only the options of that technical item were touched.
    QCOMPARE(tab.set.ChangeCount(), 2);
    // The options stay on screen and filtered.
    QCOMPARE(tab.set.RecordCount(), 3);

    // Clears the pending flag and nothing else here; the next click has to set it again.
    tab.t->MarksSaved();
    QVERIFY(!tab.t->MarksPending());
    click(button(tab, "x2"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 1), QStringLiteral("N"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 2), QStringLiteral("S"));
    QVERIFY(tab.t->MarksPending());
}

void TstTechnical::clickingTheTickedOneWritesNothing()
{
    // Lápis is used because its rows and its buttons disagree. On an item where they agree, an
    // unwanted write would store the same values and could not be noticed.
    Tab tab(kStandard);
    tab.start();
    Tab::pick(tab.c2, 1);  // Lápis: both rows "S", the last one shows ticked
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1"));
    click(button(tab, "x2"));
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1"));
    // Had the marks been written, the first row would now be "N".
    QCOMPARE(tab.mark(1, 2, 1, 1, 1), QStringLiteral("S"));
    QCOMPARE(tab.mark(1, 2, 1, 1, 2), QStringLiteral("S"));
    QCOMPARE(tab.set.ChangeCount(), 0);
    QVERIFY(!tab.t->MarksPending());
}

void TstTechnical::singleOptionNeedsDoubleClick()
{
    Tab tab(kStandard);
    tab.start();
    Tab::pick(tab.c3, 1);  // Prazo / Entrega: one option, "N"
    QCOMPARE(tab.screen(), QStringLiteral("x1:0"));
    // With one option the click ticks the button on screen but leaves the row at "N". The
    // double-click below is what confirms the mark and writes it.
    click(button(tab, "x1"));
    QCOMPARE(tab.screen(), QStringLiteral("x1:1"));
    QCOMPARE(tab.mark(1, 1, 2, 1, 1), QStringLiteral("N"));
    QVERIFY(!tab.t->MarksPending());

    doubleClick(button(tab, "x1"));
    QCOMPARE(tab.mark(1, 1, 2, 1, 1), QStringLiteral("S"));
    QVERIFY(tab.t->MarksPending());

    // A single option marked in the file shows ticked.
    Tab::pick(tab.c1, 1);
    Tab::pick(tab.c2, 1);
    QCOMPARE(tab.captions(), QStringList{"Macia (1)"});
    QCOMPARE(tab.screen(), QStringLiteral("x1:1"));
}

// With no option ticked Tab and Shift+Tab stop on the first option, the arrows move
// among them and Space ticks the focused one, writing as a click (or, for a lone
// option, as its double click) does.
void TstTechnical::optionsByKeyboard_data()
{
    QTest::addColumn<int>("group");     // entry of ComboBox3
    QTest::addColumn<int>("item");      // entry of ComboBox4
    QTest::addColumn<bool>("backwards"); // entering by Shift+Tab from the lot
    QTest::addColumn<int>("downs");     // Down presses before Space
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("marks"); // of the item's rows afterwards
    // Group entry 0 and item entry 1 select Ponta, whose rows are both "N". Nothing is ticked
    // there, which is the case these rows are about.
    QTest::newRow("two options, Tab, the first") << 0 << 1 << false << 0 << "x1:1 x2:0" << "SN";
    QTest::newRow("two options, Tab, Down, the second") << 0 << 1 << false << 1 << "x1:0 x2:1" << "NS";
    QTest::newRow("two options, Shift+Tab") << 0 << 1 << true << 0 << "x1:1 x2:0" << "SN";
    QTest::newRow("a lone option") << 1 << 0 << false << 0 << "x1:1" << "S";
}

void TstTechnical::optionsByKeyboard()
{
    QFETCH(int, group);
    QFETCH(int, item);
    QFETCH(bool, backwards);
    QFETCH(int, downs);
    QFETCH(QString, screen);
    QFETCH(QString, marks);
    Tab tab(kStandard);
    tab.start();
    Tab::pick(tab.c3, group);
    Tab::pick(tab.c4, item);
    // focusWidget() gives a widget only while the application has an active window, so the test
    // waits for the window before it sends keys.
    QApplication::setActiveWindow(&tab.owner);
    QVERIFY(poll::active(&tab.owner));
    QVERIFY(!tab.screen().contains(QLatin1String(":1")));
    // Backwards from the first selector the focus wraps round to the end of the tab order, where
    // the options are. It must still stop on the first option, not on the last.
    QWidget *from = backwards ? static_cast<QWidget *>(tab.c1) : tab.c4;
    from->setFocus();
    QTest::keyClick(from, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), tab.buttons().first());
    // Down is sent to whatever has the focus, as a key from the user would be. After downs presses
    // the focus must be on the option with that index.
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), tab.buttons().at(downs));
    QVERIFY(!tab.screen().contains(QLatin1String(":1")));  // moving ticks nothing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(tab.screen(), screen);
    QString written;
    // The table holds selector indexes from 0, while the key numbers start at 1. In lot 1, item 1
    // they run without gaps, so adding 1 is enough. The length of marks says how many rows to
    // read.
    for (int p = 1; p <= marks.size(); ++p)
        written += tab.mark(1, 1, group + 1, item + 1, p);
    QCOMPARE(written, marks);
}

void TstTechnical::singleOptionNeverUnticks_data()
{
    // c: a click, d: a double-click; on the lone option Prazo / Entrega, stored "N".
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("mark");
    QTest::newRow("click") << "c" << "N";
    QTest::newRow("double-click") << "d" << "S";
    QTest::newRow("click, double-click") << "cd" << "S";
    // Two separate clicks do not add up to a double-click, so the row keeps its "N".
    QTest::newRow("click, click") << "cc" << "N";
    // A click after the confirmation does not take the stored mark back.
    QTest::newRow("double-click, click") << "dc" << "S";
    QTest::newRow("double-click, double-click") << "dd" << "S";
}

void TstTechnical::singleOptionNeverUnticks()
{
    QFETCH(QString, clicks);
    QFETCH(QString, mark);
    Tab tab(kStandard);
    tab.start();
    Tab::pick(tab.c3, 1);
    for (QChar c : clicks) {
        if (c == QLatin1Char('c'))
            click(button(tab, "x1"));
        else
            userDoubleClick(button(tab, "x1"));
        // Checked after each action and not just at the end, so a tick that disappears in between
        // and comes back would be caught.
        QCOMPARE(tab.screen(), QStringLiteral("x1:1"));
    }
    QCOMPARE(tab.mark(1, 1, 2, 1, 1), mark);
}

// Before the technical proposal prints: what the screen shows is what prints.
void TstTechnical::storingTheShownMarksConfirmsALoneTick()
{
    Tab tab(kStandard);
    tab.start();
    const QString before = tab.allMarks();
    // Several options: nothing to store, even with several "S" in the file.
    tab.t->StoreShownMarks();
    QCOMPARE(tab.allMarks(), before);
    QVERIFY(!tab.t->MarksPending());
    Tab::pick(tab.c3, 1);  // Prazo / Entrega: one option, "N"
    tab.t->StoreShownMarks();   // not ticked: nothing
    QCOMPARE(tab.mark(1, 1, 2, 1, 1), QStringLiteral("N"));
    click(button(tab, "x1"));
    QCOMPARE(tab.mark(1, 1, 2, 1, 1), QStringLiteral("N"));
    // The button is ticked and the row is still "N", so this call does what the double-click would
    // have done. Without it the proposal would print without the mark the user sees.
    tab.t->StoreShownMarks();
    QCOMPARE(tab.mark(1, 1, 2, 1, 1), QStringLiteral("S"));
    QVERIFY(tab.t->MarksPending());
    // Only that row changed, and the tab still shows its options.
    QCOMPARE(tab.allMarks().count(QLatin1Char('S')), before.count(QLatin1Char('S')) + 1);
    QCOMPARE(tab.screen(), QStringLiteral("x1:1"));
    tab.t->MarksSaved();
    // The row already agrees with the button, so calling it again must not report anything as
    // unsaved.
    tab.t->StoreShownMarks();
    QVERIFY(!tab.t->MarksPending());
}

void TstTechnical::showTechnicalItemSelectsAndShowsIt()
{
    Tab tab(kStandard);
    tab.start();
    QApplication::setActiveWindow(&tab.owner);
    // The arguments are the numbers of the key, not positions in the selectors: item 3 is the
    // second entry of lot 2, and group 4 and technical item 7 are each the first entry of their
    // lists.
    QVERIFY(tab.t->ShowTechnicalItem(2, 3, 4, 7));
    QCOMPARE(tab.c1->currentText(), QStringLiteral("2"));
    QCOMPARE(tab.c2->currentText(), QStringLiteral("3 - Borracha"));
    QCOMPARE(tab.c3->currentText(), QStringLiteral("4 - Maciez"));
    QCOMPARE(tab.c4->currentText(), QStringLiteral("7 - Toque"));
    QCOMPARE(tab.captions(), QStringList{"Macia (1)"});
    QCOMPARE(tab.entries(tab.c2), QStringList({"1 - Papel A4", "3 - Borracha"}));
    QCOMPARE(QApplication::focusWidget(), button(tab, "x1"));
    // A technical item the file lacks leaves the tab where it was.
    QVERIFY(!tab.t->ShowTechnicalItem(1, 1, 2, 9));
    QCOMPARE(tab.c1->currentText(), QStringLiteral("2"));
    QCOMPARE(tab.c4->currentText(), QStringLiteral("7 - Toque"));
    QCOMPARE(tab.captions(), QStringList{"Macia (1)"});
}

void TstTechnical::severalMarkedShowOnlyTheLast()
{
    Tab tab({
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 1, "Boa", 1, "S"},
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 2, "Ótima", 2, "N"},
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 3, "Excelente", 3, "S"},
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 4, "Perfeita", 4, "N"},
    });
    tab.start();
    // The buttons exclude each other, so of the two rows marked "S" the later one keeps the tick.
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:0 x3:1 x4:0"));
    // Showing the item leaves the extra "S" in the row, so at this point the screen and the data
    // differ. They agree again after the click below.
    QCOMPARE(tab.allMarks(), QStringLiteral("SNSN"));
    // A click writes the screen's state of every option of the item.
    click(button(tab, "x2"));
    QCOMPARE(tab.allMarks(), QStringLiteral("NSNN"));
}

void TstTechnical::marksSurviveSelectorChanges()
{
    Tab tab(kStandard);
    tab.start();
    click(button(tab, "x2"));
    Tab::pick(tab.c1, 1);
    click(button(tab, "x2"));
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1"));
    // The buttons were destroyed when the lot changed, so the tick on x2 can come just from the
    // row written by the first click. The file's original mark was on x3.
    Tab::pick(tab.c1, 0);
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1 x3:0"));
    Tab::pick(tab.c1, 1);
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1"));
    QCOMPARE(tab.mark(2, 1, 1, 1, 2), QStringLiteral("S"));
}

void TstTechnical::marksReachFileAndCancelDropsThem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder gets a real file, so that saving and reloading go through the disk.
    WritePacketFile(dir.filePath(files::Tecnica), packetOf(kStandard));
    Proposal proposal(dir.path());
    proposal.LoadFile(*proposal.QTecnica, files::Tecnica);
    // The tab works directly on the proposal's own set: a click changes the data that
    // SalvarArquivo() writes. The tab is declared after the proposal and so is destroyed before
    // it.
    Tab tab(*proposal.QTecnica);
    // What the window does.
    connect(&proposal, &Proposal::FilesWritten, tab.t.get(), &TechnicalOptions::MarksSaved);
    tab.start();

    click(button(tab, "x1"));
    QVERIFY(tab.t->MarksPending());
    // Nothing on disk yet: the technical side writes no file by itself.
    {
        // A second record set reads the file on its own, since the one in the proposal already
        // holds the new mark in memory.
        RecordSet disk(QStringLiteral("disk"), TecnicaFields());
        disk.LoadFromFile(dir.filePath(files::Tecnica));
        QCOMPARE(disk.ChangeCount(), 0);
    }
    // Writing the files raises FilesWritten, and through the connection above that calls
    // MarksSaved(), which clears the pending flag.
    proposal.SalvarArquivo();
    QVERIFY(!tab.t->MarksPending());
    {
        RecordSet disk(QStringLiteral("disk"), TecnicaFields());
        disk.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"));
        disk.LoadFromFile(dir.filePath(files::Tecnica));
        QVERIFY(disk.Locate(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"), QVariantList{1, 1, 1, 1, 1}));
        QCOMPARE(disk.FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("S"));
        // The option marked before has to be "N" in the file too; otherwise the item would come
        // back with two marks.
        QVERIFY(disk.Locate(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"), QVariantList{1, 1, 1, 1, 3}));
        QCOMPARE(disk.FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("N"));
    }

    // An unwritten mark goes with a cancel; the buttons keep what they show.
    click(button(tab, "x2"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 2), QStringLiteral("S"));
    // Brings back the state of the last save, which is option 1 marked, and not that of the
    // original file, which had option 3.
    proposal.ReloadFiles();
    QCOMPARE(tab.mark(1, 1, 1, 1, 1), QStringLiteral("S"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 2), QStringLiteral("N"));
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1 x3:0"));
    // Until a selector changes.
    Tab::pick(tab.c4, 0);
    QCOMPARE(tab.screen(), QStringLiteral("x1:1 x2:0 x3:0"));
}

void TstTechnical::zeroingClearsEveryItem()
{
    Tab tab(kStandard);
    tab.start();
    Tab::pick(tab.c2, 1);  // Lápis, both "S"
    const QString filter = tab.set.Filter();
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:1"));

    tab.t->ZeroMarks();
    // All eleven rows are "N", including those of other lots and items that the filter was hiding
    // when ZeroMarks() was called.
    QCOMPARE(tab.allMarks(), QString(kStandard.size(), QLatin1Char('N')));
    QCOMPARE(tab.screen(), QStringLiteral("x1:0 x2:0"));
    QVERIFY(tab.t->MarksPending());
    QVERIFY(tab.t->FExecutaGrava());
    // Back on the item that was current, under the options filter.
    QCOMPARE(tab.set.Filter(), filter);
    QVERIFY(tab.set.Filtered());
    QCOMPARE(tab.set.RecordCount(), 2);
    QCOMPARE(tab.set.FieldByName(QStringLiteral("DESCITEM"))->AsString(), QStringLiteral("Lápis"));
    QCOMPARE(tab.c2->currentIndex(), 1);
    // The rebuilt buttons still write.
    click(button(tab, "x1"));
    QCOMPARE(tab.mark(1, 2, 1, 1, 1), QStringLiteral("S"));
}

void TstTechnical::zeroingWithNothingMarkedLeavesNothingPending()
{
    Tab tab({
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 1, "Boa", 1, "N"},
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 2, "Ótima", 2, "N"},
    });
    tab.start();
    tab.t->ZeroMarks();
    // The flag stands for marks that differ from the saved ones, so a run that changes no row must
    // not ask the user to save.
    QVERIFY(!tab.t->MarksPending());
    QCOMPARE(tab.set.ChangeCount(), 0);
}

void TstTechnical::zeroingWithoutOpenSetDoesNothing()
{
    // Given its fields but neither created nor loaded, so it is not active, as when the proposal
    // has no technical file. start() and ZeroMarks() have to cope with that and must not open it.
    RecordSet closed(QStringLiteral("QTecnica"), TecnicaFields());
    Tab tab(closed);
    tab.start();
    tab.t->ZeroMarks();
    QVERIFY(!closed.Active());
    QVERIFY(tab.buttons().isEmpty());
    QVERIFY(!tab.t->MarksPending());
}

void TstTechnical::nothingToList_data()
{
    QTest::addColumn<int>("kind");  // 0: closed set, 1: no rows, 2: rows without keys
    QTest::addColumn<QStringList>("lots");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("technical set not loaded") << 0 << QStringList{} << QStringList{};
    QTest::newRow("file without rows") << 1 << QStringList{} << QStringList{};
    // A lot without a number: its entry is empty, so nothing can be filtered below it.
    QTest::newRow("row without lot") << 2 << QStringList{""} << QStringList{};
    // An item without a number: " - Caneta" cuts to nothing.
    QTest::newRow("row without item number") << 3 << QStringList{"1"} << QStringList{" - Caneta"};
}

void TstTechnical::nothingToList()
{
    QFETCH(int, kind);
    QFETCH(QStringList, lots);
    QFETCH(QStringList, items);

    RecordSet set(QStringLiteral("QTecnica"), TecnicaFields());
    set.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"));
    // Kind 0 leaves the set closed. The others begin with one good row, marked "S", and then
    // remove it or blank one of its key fields: LOTE for kind 2, ORDEM for kind 3.
    if (kind >= 1) {
        DataPacket p = packetOf({{1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 1, "Boa", 1, "S"}});
        // The position found in the set also fits the packet, because packetOf() takes its columns
        // from the same TecnicaFields().
        const int lote = set.FieldByName(QStringLiteral("LOTE"))->Index();
        const int ordem = set.FieldByName(QStringLiteral("ORDEM"))->Index();
        if (kind == 1)
            p.rows.clear();
        if (kind == 2)
            p.rows[0].values[lote] = QVariant();
        if (kind == 3)
            p.rows[0].values[ordem] = QVariant();
        set.LoadFromPacket(p, QStringLiteral("Tecnica.xml"));
    }
    Tab tab(set);
    tab.start();  // no error
    QCOMPARE(tab.entries(tab.c1), lots);
    QCOMPARE(tab.entries(tab.c2), items);
    QVERIFY(tab.entries(tab.c3).isEmpty());
    QVERIFY(tab.entries(tab.c4).isEmpty());
    QVERIFY(tab.buttons().isEmpty());
    // With no buttons built there is nothing to store, and the call has to return without an
    // error.
    tab.t->GravaResposta(nullptr);
    tab.t->ZeroMarks();
    // Kinds 2 and 3 still hold a row marked "S", which ZeroMarks() may clear, so the count is
    // checked just for the sets without rows.
    if (kind <= 1)
        QCOMPARE(set.ChangeCount(), 0);
    QVERIFY(tab.buttons().isEmpty());
}

void TstTechnical::duplicatePontuacaoRefusesTheBuild()
{
    Tab tab({
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 1, "Boa", 1, "N"},
        {1, 1, "Caneta", 1, "Qualidade", 1, "Tinta", 2, "Ótima", 2, "N"},
        {1, 1, "Caneta", 1, "Qualidade", 2, "Ponta", 1, "Fina", 1, "N"},
        {1, 1, "Caneta", 1, "Qualidade", 2, "Ponta", 1, "Grossa", 2, "S"},
    });
    // Opens on Tinta, which has no duplicate, so the first build succeeds and the failure below
    // comes from the pick alone.
    tab.start();
    QCOMPARE(tab.buttons().size(), 2);
    // The user's pick ends in the standard error box.
    ScriptedMessageBoxes boxes;
    Tab::pick(tab.c4, 1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(int(boxes.last().kind), int(ScriptedMessageBoxes::Kind::Error));
    const QString message = boxes.last().text;
    // The message has to name both the repeated number and the entry of the technical item, so
    // that the user can find the rows in question.
    QVERIFY2(message.contains(QStringLiteral("pontuação 1")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("2 - Ponta")));
    // The flag stays false after the refused build. With two rows under one key a button could not
    // tell which of them to write, so the item is shown without options and GravaResposta() does
    // nothing.
    QVERIFY(!tab.t->FExecutaGrava());
    QVERIFY(tab.buttons().isEmpty());
    QVERIFY(tab.box->findChildren<QRadioButton *>().isEmpty());
    tab.t->GravaResposta(nullptr);
    QCOMPARE(tab.set.ChangeCount(), 0);

    // A sound item builds and writes again.
    Tab::pick(tab.c4, 0);
    QVERIFY(tab.t->FExecutaGrava());
    click(button(tab, "x2"));
    QCOMPARE(tab.mark(1, 1, 1, 1, 2), QStringLiteral("S"));
}

void TstTechnical::missingRowWritesNothing()
{
    Tab tab(kStandard);
    tab.start();
    // The set loses the row of x2 under the buttons' feet.
    QList<Opt> fewer = kStandard;
    // Index 1 is Ótima, the row with PONTUACAO 2. The three buttons built before remain, so x2 now
    // has no row behind it.
    fewer.removeAt(1);
    tab.set.LoadFromPacket(packetOf(fewer), QStringLiteral("Tecnica.xml"));
    // The filter is set by hand to the tab's own text for this item, because the tab did not take
    // part in the reload.
    tab.set.SetFilter(QStringLiteral("LOTE = 1  AND ORDEM = 1  AND GRUPO = 1  AND ITEMTECNICA = 1 "));
    tab.set.SetFiltered(true);
    QRadioButton *x1 = button(tab, "x1");
    {
        // Ticking x1 with its signals on would already start a write. Blocked, it changes just the
        // screen, and the call below is the single attempt to store it.
        QSignalBlocker quiet(x1);
        x1->setChecked(true);
    }
    QVERIFY_THROWS_EXCEPTION(Exception, tab.t->GravaResposta(x1));
    // The row of x1 exists and would change from "N" to "S", but the one of x2 is missing. The
    // marks of an item are written together or not at all, so no change may remain after the
    // exception.
    QCOMPARE(tab.set.ChangeCount(), 0);
    QCOMPARE(tab.mark(1, 1, 1, 1, 3), QStringLiteral("S"));
    QVERIFY(!tab.t->MarksPending());
    QVERIFY(tab.set.Filtered());
}

QTEST_MAIN(TstTechnical)
#include "tst_technical.moc"
