// Prices above the maximum value: which items are above it, the question of the save
// command and what "Sim" and "Não" do.
#include "ProposalFixture.h"

#include "commercial/MaximumValue.h"
#include "commercial/SaveCommand.h"
#include "identification/SupplierHeader.h"
#include "platform/ScriptedMessageBoxes.h"

#include <QTest>

using namespace tavo;
using fixture::Item;

namespace {

// Stands in for the form. The supplier answers are fixed and filled in, so a save gets past them
// to the prices. A test sets commercialTab before saving and reads in priceFocused how often the
// command sent the focus to a price.
struct FakeScreen : SaveScreen {
    bool commercialTab = true;
    int priceFocused = 0;
    QWidget *window() override { return nullptr; }
    int supplierTypeIndex() override { return 1; }
    QString numberAsStored() override { return QStringLiteral("11222333000181"); }
    QString nameText() override { return QStringLiteral("Papelaria Exemplo Ltda"); }
    void focusSupplierType() override {}
    void focusNumber() override {}
    void focusName() override {}
    bool commercialTabShown() override { return commercialTab; }
    void focusItemPrice() override { ++priceFocused; }
};

// An item with a maximum and a price (and a brand, so that brand checks pass).
QVariantMap item(int lote, int ordem, const QVariant &maximo, const QVariant &preco, const QVariantMap &extra = {})
{
    // The extra values go in last and replace those set before: {"OBSPROPOSTA", QVariant()} takes
    // away the brand given here.
    QVariantMap m = Item(lote, ordem, QStringLiteral("Item %1.%2").arg(lote).arg(ordem), 1,
                         {{"OBSPROPOSTA", "Marca X"}});
    // An invalid variant adds no VALORMAXIMO at all, which is how the tests tell "no maximum" from
    // a maximum of zero.
    if (maximo.isValid())
        m.insert("VALORMAXIMO", maximo);
    if (preco.isValid())
        m.insert("VALORPROPOSTA", preco);
    m.insert(extra);
    return m;
}

// A proposal loaded from files in a temporary folder, ready to save. The folder is declared first
// and so outlives the proposal and the header that use it.
struct Setup {
    fixture::Folder folder;
    std::unique_ptr<Proposal> proposal;
    std::unique_ptr<SupplierHeader> header;
    FakeScreen screen;
    ScriptedMessageBoxes boxes;

    explicit Setup(QList<QVariantMap> items, const QVariantMap &first = {})
    {
        // The list must not be empty. The supplier goes into the first row only, followed by the
        // test's own values, which may replace the supplier's.
        items.first().insert(fixture::Supplier());
        items.first().insert(first);
        folder.comercial(items);
        proposal = std::make_unique<Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QComercial, files::Comercial);
        header = std::make_unique<SupplierHeader>(*proposal);
        header->CarregaCabecalho();
        // Messages shown while loading are dropped, so the counts in the tests cover the save
        // alone.
        boxes.clear();
    }
    RecordSet &com() { return *proposal->QComercial; }
    // Read from the disk and not from the record set, so it shows what was really written.
    QByteArray file() const { return fixture::ReadAll(folder.path(files::Comercial)); }
    // True is the plain save; false is the save before printing, whose question says "gravar e
    // emitir".
    void save(bool show = true) { SaveCommand(*proposal, screen).GravaProposta(show); }
};

// Items 1.1 to 1.n, all above their maximum of 10.
QList<QVariantMap> allAbove(int n)
{
    // n must be at least 1, since Setup puts the supplier into the first row.
    QList<QVariantMap> rows;
    for (int i = 1; i <= n; ++i)
        rows << item(1, i, 10.0, 100.0);
    return rows;
}

// Gives row, lot and order in short form: "2:1.3" is row 2, lot 1, order 3, with rows counted from
// zero.
QString listed(const QList<ItemAboveMaximum> &itens)
{
    QStringList out;
    for (const auto &i : itens)
        out << QStringLiteral("%1:%2.%3").arg(i.row).arg(i.lote).arg(i.ordem);
    return out.join(' ');
}

} // namespace

// The tests go from the inside out: the comparison of one price, the list of items, the texts made
// from that list, and then the whole save command, driven through the fake screen and answers
// queued in advance.
class TestMaximumValue : public QObject {
    Q_OBJECT
private slots:
    // Makes number formatting independent of the language of the machine that runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void above_data()
    {
        QTest::addColumn<QVariant>("preco");
        QTest::addColumn<QVariant>("maximo");
        QTest::addColumn<bool>("above");
        QTest::newRow("above") << QVariant(12.5) << QVariant(10.0) << true;
        QTest::newRow("a slipped comma") << QVariant(1250.0) << QVariant(125.0) << true;
        QTest::newRow("equal") << QVariant(10.0) << QVariant(10.0) << false;
        QTest::newRow("below") << QVariant(9.99) << QVariant(10.0) << false;
        // The comparison is made at four decimals: 10.0001 is above 10, but 10.00004 counts as
        // 10.0000 and is equal.
        QTest::newRow("by the fourth decimal") << QVariant(10.0001) << QVariant(10.0) << true;
        QTest::newRow("beyond the fourth decimal") << QVariant(10.00004) << QVariant(10.0) << false;
        // A zero, negative or empty maximum means that there is none, so even a price of 99 is not
        // above it.
        QTest::newRow("no maximum: zero") << QVariant(99.0) << QVariant(0.0) << false;
        QTest::newRow("no maximum: negative") << QVariant(99.0) << QVariant(-1.0) << false;
        QTest::newRow("no maximum: empty") << QVariant(99.0) << QVariant() << false;
        QTest::newRow("no price") << QVariant() << QVariant(10.0) << false;
        QTest::newRow("zero price") << QVariant(0.0) << QVariant(10.0) << false;
    }
    void above()
    {
        QFETCH(QVariant, preco);
        QFETCH(QVariant, maximo);
        QFETCH(bool, above);
        QCOMPARE(AcimaDoMaximo(preco, maximo), above);
    }

    // In the set's order (lot, then order), whatever the order in the file.
    void itemsInTheSheetsOrder()
    {
        // Sorted, the rows are 1.1, 1.2, 1.3, 2.1 and 3.1, numbered 0 to 4. Item 1.1 has a maximum
        // of zero and 3.1 has none, 1.2 is below its own, so rows 2 and 3 remain.
        Setup s({item(2, 1, 10.0, 11.0), item(1, 2, 10.0, 5.0), item(1, 1, 0.0, 500.0), item(1, 3, 10.0, 10.5),
                 item(3, 1, QVariant(), 1.0)});
        QCOMPARE(listed(ItemsAboveMaximum(s.com())), QString("2:1.3 3:2.1"));
        // The cursor is put on the last of the five rows, number 4, because a walk through the set
        // that did not restore it would show there.
        s.com().Last();
        ItemsAboveMaximum(s.com());
        QCOMPARE(s.com().RecNo(), 4);   // the cursor stays where it was
    }

    void question_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("imprimir");
        QTest::addColumn<QString>("text");
        const QString fim = "\n\nUm item com valor acima do máximo pode ser desclassificado. ";
        QString ten;
        // Each line starts with its own line break, so "itens:\n" followed by this text leaves one
        // blank line before the list.
        for (int i = 1; i <= 10; ++i)
            ten += QStringLiteral("\nLote 1, Ordem %1").arg(i);
        QTest::newRow("one") << 1 << false
                             << "O Valor Unitário está acima do Valor Máximo em 1 item:\n\nLote 1, Ordem 1" + fim
                                    + "Deseja gravar a proposta assim mesmo?";
        QTest::newRow("one, printing") << 1 << true
                                       << "O Valor Unitário está acima do Valor Máximo em 1 item:\n\nLote 1, Ordem 1"
                                              + fim + "Deseja gravar e emitir a proposta assim mesmo?";
        QTest::newRow("ten") << 10 << false
                             << "O Valor Unitário está acima do Valor Máximo em 10 itens:\n" + ten + fim
                                    + "Deseja gravar a proposta assim mesmo?";
        // At most ten items are named and the rest are only counted: 11 - 10 gives "mais 1 item"
        // in the singular, 15 - 10 gives "mais 5 itens".
        QTest::newRow("eleven") << 11 << false
                                << "O Valor Unitário está acima do Valor Máximo em 11 itens:\n" + ten + "\ne mais 1 item"
                                       + fim + "Deseja gravar a proposta assim mesmo?";
        QTest::newRow("fifteen") << 15 << true
                                 << "O Valor Unitário está acima do Valor Máximo em 15 itens:\n" + ten
                                        + "\ne mais 5 itens" + fim + "Deseja gravar e emitir a proposta assim mesmo?";
    }
    void question()
    {
        QFETCH(int, count);
        QFETCH(bool, imprimir);
        QFETCH(QString, text);
        // The list comes from the real record set, so the order and numbers in the text are tested
        // together with its wording.
        Setup s(allAbove(count));
        QCOMPARE(AboveMaximumQuestion(ItemsAboveMaximum(s.com()), imprimir), text);
    }

    void countAndHint()
    {
        QCOMPARE(AboveMaximumCountText(1), QString("1 item com Valor Unitário acima do Valor Máximo"));
        QCOMPARE(AboveMaximumCountText(12), QString("12 itens com Valor Unitário acima do Valor Máximo"));
        QCOMPARE(AboveMaximumHint("1.249,5000"),
                 QString("Valor Unitário acima do Valor Máximo (1.249,5000): o item pode ser desclassificado."));
    }

    // "Sim" goes on as without the question: the files are written and the save says so.
    void yesSaves()
    {
        Setup s({item(1, 1, 10.0, 5.0), item(1, 2, 10.0, 12.0), item(2, 1, 10.0, 99.0)});
        // The answer has to be queued before the save, which asks while it runs.
        s.boxes.answers.enqueue(true);
        // Compared as a difference, so a write made while loading would not matter.
        const int before = s.proposal->WriteCount();
        s.save();
        QCOMPARE(s.proposal->WriteCount(), before + 1);
        // The question and then the success message. Item 1.1, at 5 against 10, is not among the
        // two items named.
        QCOMPARE(s.boxes.count(), 2);
        QCOMPARE(int(s.boxes.shown[0].kind), int(ScriptedMessageBoxes::Kind::Confirm));
        QCOMPARE(s.boxes.shown[0].caption, QString("Confirmação"));
        QVERIFY(s.boxes.shown[0].text.contains("em 2 itens:\n\nLote 1, Ordem 2\nLote 2, Ordem 1\n\n"));
        QCOMPARE(s.boxes.shown[1].text, QString("Informações salvas com sucesso !"));
        QCOMPARE(s.screen.priceFocused, 0);
    }

    // "Não" goes to the first item above the maximum and writes nothing more.
    void noGoesToTheFirstAndWritesNothing_data()
    {
        QTest::addColumn<bool>("imprimir");
        QTest::newRow("save") << false;
        QTest::newRow("print") << true;
    }
    void noGoesToTheFirstAndWritesNothing()
    {
        QFETCH(bool, imprimir);
        Setup s({item(1, 1, 10.0, 5.0), item(1, 2, 10.0, 5.0), item(2, 1, 10.0, 99.0), item(2, 2, 10.0, 11.0)});
        const QByteArray before = s.file();
        const int writes = s.proposal->WriteCount();
        s.boxes.answers.enqueue(false);
        try {
            // Refusing ends the command with EAbort, so getting past this call is the failure. An
            // exception of another type is not caught here and fails the test as well.
            s.save(!imprimir);
            QFAIL("the command went on");
        } catch (const EAbort &) {
        }
        QCOMPARE(s.proposal->WriteCount(), writes);
        // The bytes on the disk are compared too, so a write that the counter missed would still
        // be noticed.
        QCOMPARE(s.file(), before);
        QCOMPARE(s.boxes.count(), 1);
        QVERIFY(s.boxes.last().text.endsWith(imprimir ? "Deseja gravar e emitir a proposta assim mesmo?"
                                                      : "Deseja gravar a proposta assim mesmo?"));
        // Rows 0 and 1 are within their maximum, so the cursor stops at row 2, item 2.1. Item 2.2
        // is also above, but only the first counts.
        QCOMPARE(s.com().RecNo(), 2);
        QCOMPARE(s.com().FieldByName("LOTE")->AsInteger(), 2);
        QCOMPARE(s.com().FieldByName("ORDEM")->AsInteger(), 1);
        QCOMPARE(s.screen.priceFocused, 1);
    }

    // The question comes after every check: a failed check shows its own message alone.
    void askedOnlyAfterEveryCheckPassed()
    {
        // Item 1.1 would raise the question, while item 1.2 has no brand and VALIDAMARCAESP makes
        // that an error.
        Setup s({item(1, 1, 10.0, 99.0), item(1, 2, 10.0, 5.0, {{"OBSPROPOSTA", QVariant()}})},
                {{"VALIDAMARCAESP", true}});
        s.boxes.answers.enqueue(true);
        QVERIFY_THROWS_EXCEPTION(EAbort, s.save());
        QCOMPARE(s.boxes.texts(), QStringList{"Itens Sem Marca/Especificação. !"});
        // The queued "Sim" is still there, which proves that the question was not asked.
        QCOMPARE(s.boxes.answers.size(), 1);
    }

    void noQuestion_data()
    {
        QTest::addColumn<QList<QVariantMap>>("items");
        QTest::addColumn<bool>("commercialTab");
        // Both items are far above the maximum, but TIPO 1 marks a quotation, which is saved
        // without asking.
        QTest::newRow("quotation") << QList<QVariantMap>{item(1, 1, 10.0, 99.0, {{"TIPO", 1}}),
                                                         item(1, 2, 10.0, 99.0, {{"TIPO", 1}})}
                                   << true;
        QTest::newRow("nothing above") << QList<QVariantMap>{item(1, 1, 10.0, 10.0), item(1, 2, 0.0, 99.0),
                                                             item(1, 3, QVariant(), 99.0)}
                                       << true;
        // The price is above the maximum here too; only the hidden tab keeps the question away.
        QTest::newRow("commercial tab hidden") << QList<QVariantMap>{item(1, 1, 10.0, 99.0)} << false;
    }
    void noQuestion()
    {
        QFETCH(QList<QVariantMap>, items);
        QFETCH(bool, commercialTab);
        Setup s(items);
        s.screen.commercialTab = commercialTab;
        const int writes = s.proposal->WriteCount();
        s.save();
        // No answer is queued, and the success message has to be the only box. The write count
        // then shows that the save really took place.
        QCOMPARE(s.boxes.texts(), QStringList{"Informações salvas com sucesso !"});
        QCOMPARE(s.proposal->WriteCount(), writes + 1);
    }
};

QTEST_MAIN(TestMaximumValue)
#include "tst_maximumvalue.moc"
