/*
 * Runs SaveCommand::GravaProposta against proposals written to a temporary folder and checks the
 * message shown, the field focused, the current item and the number of writes. Setup builds the
 * files, loads them into a Proposal and fills the header; a test then adjusts the fake screen or
 * the data and runs the command. A refused save shows one box and leaves by EAbort, while a failed
 * write leaves as an exception carrying the cause. ScriptedMessageBoxes records the boxes, so it
 * has to exist before the command runs.
 */
#include "ProposalFixture.h"

#include "app/UExceptions.h"
#include "commercial/SaveCommand.h"
#include "identification/SupplierHeader.h"
#include "platform/ScriptedMessageBoxes.h"

#include <QTest>

using namespace tavo;
using fixture::Item;

namespace {

// Answers the command's questions from plain fields. The defaults pass the type, number and name
// checks, so a test changes just the field it wants refused. Focus calls leave a control's name in
// `focused`, which stays empty when the command moves no focus.
struct FakeScreen : SaveScreen {
    int typeIndex = 1;
    QString number = QStringLiteral("11222333000181");
    QString name = QStringLiteral("Papelaria Exemplo Ltda");
    bool commercialTab = true;
    QString focused;
    QWidget *window() override { return nullptr; }
    int supplierTypeIndex() override { return typeIndex; }
    QString numberAsStored() override { return number; }
    QString nameText() override { return name; }
    void focusSupplierType() override { focused = QStringLiteral("DBRadioGroup1"); }
    void focusNumber() override { focused = QStringLiteral("DBEdit1"); }
    void focusName() override { focused = QStringLiteral("DBEdit3"); }
    bool commercialTabShown() override { return commercialTab; }
};

// Gives an item both a price and a brand, so that neither a price rule nor the brand rule refuses
// it unless a test takes one away.
QVariantMap priced(double v) { return {{QStringLiteral("VALORPROPOSTA"), v}, {QStringLiteral("OBSPROPOSTA"), QStringLiteral("Marca X")}}; }

// A proposal with a first item that carries the supplier and the rules.
struct Setup {
    // Declaration order matters: members are destroyed in reverse, so the header goes before the
    // proposal it was built on, and the proposal before the folder holding its files.
    fixture::Folder folder;
    std::unique_ptr<Proposal> proposal;
    std::unique_ptr<SupplierHeader> header;
    FakeScreen screen;
    ScriptedMessageBoxes boxes;

    // Entries in `first` replace the fixture supplier's entries of the same key, and the result in
    // turn replaces those of the item. `items` must not be empty, since the smallest element is
    // dereferenced.
    explicit Setup(QList<QVariantMap> items, const QVariantMap &first = {})
    {
        QVariantMap head = fixture::Supplier();
        head.insert(first);
        // The first item by lot and order carries the supplier and the rules.
        auto key = [](const QVariantMap &m) { return qMakePair(m.value("LOTE").toInt(), m.value("ORDEM").toInt()); };
        // The list may come in any order: with items 5.2, 2.1, 5.1 the keys are (5,2), (2,1),
        // (5,1), and 2.1 is chosen although it stands second.
        auto firstItem = std::min_element(items.begin(), items.end(),
                                          [&](const QVariantMap &a, const QVariantMap &b) { return key(a) < key(b); });
        firstItem->insert(head);
        folder.comercial(items);
        proposal = std::make_unique<Proposal>(folder.dir.path());
        proposal->LoadFile(*proposal->QComercial, files::Comercial);
        header = std::make_unique<SupplierHeader>(*proposal);
        header->CarregaCabecalho();
        // Drops whatever loading and filling the header recorded, so that a test's box count
        // starts at zero.
        boxes.clear();
    }
    SaveCommand command() { return SaveCommand(*proposal, screen); }
    // Tests compare this with a value taken just before the command, which keeps any writes made
    // during setup out of the result.
    int writes() const { return proposal->WriteCount(); }
};

// Three items that pass every price and brand rule. Their record numbers count from zero, so item
// 2.1 is record 2.
QList<QVariantMap> twoLots()
{
    return {Item(1, 1, QStringLiteral("Caneta"), 1, priced(2)), Item(1, 2, QStringLiteral("Lápis"), 1, priced(1)),
            Item(2, 1, QStringLiteral("Caderno"), 1, priced(5))};
}

} // namespace

class TestSaveCommand : public QObject {
    Q_OBJECT
private slots:
    // The default locale is process wide, so setting it once here covers all the tests of the
    // class, whatever the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void aCompleteProposalSavesAndSaysSo()
    {
        Setup s(twoLots());
        const int before = s.writes();
        s.command().GravaProposta(true);
        QCOMPARE(s.writes(), before + 1);
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(int(s.boxes.last().kind), int(ScriptedMessageBoxes::Kind::Information));
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Informação"));
        QCOMPARE(s.boxes.last().text, QStringLiteral("Informações salvas com sucesso !"));
        // The print command's flavour writes without the message.
        s.command().GravaProposta(false);
        QCOMPARE(s.writes(), before + 2);
        QCOMPARE(s.boxes.count(), 1);
        // Saving leaves the first item current.
        QCOMPARE(s.proposal->QComercial->RecNo(), 0);
    }

    void failedChecks_data()
    {
        // `first` goes into the stored record, while the next three columns go to the screen. The
        // two sources are set separately because the check digits and the later checks can
        // disagree.
        QTest::addColumn<QVariantMap>("first");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const int warning = int(ScriptedMessageBoxes::Kind::Warning), notice = int(ScriptedMessageBoxes::Kind::Notice);
        const QString cpfOk = QStringLiteral("52998224725");
        // The check digits of 529982247 are 2 and 5: the first sum is 295, remainder 9 by 11,
        // giving 2; the second is 347, remainder 6, giving 5. Ending in 24 therefore fails by the
        // last digit alone.
        QTest::newRow("invalid CPF") << QVariantMap{{"TIPOPESSOA", "F"}, {"CNPJ_CPF", "52998224724"}} << 0 << "52998224724"
                                     << "Ana" << warning << "CPF inválido! Verifique antes de gravar" << "";
        // 11222333000181 is the valid number, so only the last digit is wrong here. Check digit
        // failures are warnings and move no focus.
        QTest::newRow("invalid CNPJ") << QVariantMap{{"CNPJ_CPF", "11222333000182"}} << 1 << "11222333000182" << "Ana"
                                      << warning << "CNPJ inválido! Verifique antes de gravar" << "";
        // Both the type and the number 123 are unacceptable here; the message about the type shows
        // that it is checked before the number's length.
        QTest::newRow("type S skips the number checks") << QVariantMap{{"TIPOPESSOA", "S"}, {"CNPJ_CPF", "123"}} << -1
                                                        << "123" << "Ana" << notice << "Informe o Tipo do Fornecedor !"
                                                        << "DBRadioGroup1";
        QTest::newRow("no type") << QVariantMap{{"TIPOPESSOA", QVariant()}} << -1 << cpfOk << "Ana" << notice
                                 << "Informe o Tipo do Fornecedor !" << "DBRadioGroup1";
        // Seven digits between blanks make nine characters, and the number is still refused.
        QTest::newRow("short number") << QVariantMap{{"TIPOPESSOA", "S"}} << 0 << " 1234567 " << "Ana" << notice
                                      << "Informe o CNPJ ou CPF !" << "DBEdit1";
        // A name made only of blanks counts as missing.
        QTest::newRow("name of blanks") << QVariantMap{} << 1 << "11222333000181" << "   " << notice
                                        << "Informe o Nome ou Razão Social !" << "DBEdit3";
    }
    void failedChecks()
    {
        QFETCH(QVariantMap, first);
        QFETCH(int, typeIndex);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        Setup s(twoLots(), first);
        s.screen.typeIndex = typeIndex;
        s.screen.number = number;
        s.screen.name = name;
        const int before = s.writes();
        QVERIFY_THROWS_EXCEPTION(EAbort, s.command().GravaProposta(true));
        // A single box, although a row may break more than one rule: the command stops at the
        // first failure.
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(int(s.boxes.last().kind), kind);
        QCOMPARE(s.boxes.last().text, text);
        if (kind == int(ScriptedMessageBoxes::Kind::Notice))
            QCOMPARE(s.boxes.last().caption, QStringLiteral("Aviso"));
        // A screen never asked to focus holds a null string, which compares equal to the empty
        // text of the warning rows.
        QCOMPARE(s.screen.focused, focus);
        QCOMPARE(s.writes(), before);  // nothing written by the command itself
    }

    void aPendingHeaderEditIsPostedBeforeTheLaterChecks()
    {
        Setup s(twoLots());
        RecordSet &cab = *s.proposal->QCabecalho;
        // The edit is left open on purpose, without a Post, so that the command itself has to post
        // it.
        cab.Edit();
        cab.FieldByName(QStringLiteral("NOME_CONTATO"))->SetAsString(QStringLiteral("João"));
        // The missing name makes the save fail after the header was posted, which separates the
        // post's write from the command's own.
        s.screen.name = QString();
        const int before = s.writes();
        QVERIFY_THROWS_EXCEPTION(EAbort, s.command().GravaProposta(true));
        QCOMPARE(s.boxes.last().text, QStringLiteral("Informe o Nome ou Razão Social !"));
        // The header went into the first item, and that post wrote the files.
        QCOMPARE(s.writes(), before + 1);
        s.proposal->QComercial->First();
        QCOMPARE(s.proposal->QComercial->FieldByName(QStringLiteral("NOME_CONTATO"))->AsString(), QStringLiteral("João"));
    }

    void brandOnEveryItem()
    {
        QList<QVariantMap> items = twoLots();
        items[2].remove(QStringLiteral("VALORPROPOSTA"));  // unpriced still needs a brand
        items[2].insert(QStringLiteral("OBSPROPOSTA"), QStringLiteral("  "));
        // The rule is stored on the first item, 1.1, but it is item 2.1 that breaks it.
        Setup s(items, {{QStringLiteral("VALIDAMARCAESP"), true}});
        QVERIFY_THROWS_EXCEPTION(EAbort, s.command().GravaProposta(true));
        QCOMPARE(s.boxes.last().text, QStringLiteral("Itens Sem Marca/Especificação. !"));
        QCOMPARE(s.proposal->QComercial->RecNo(), 2);  // on the item to complete
        // Without the rule, or with the commercial tab hidden, the same items save.
        s.screen.commercialTab = false;
        s.command().GravaProposta(true);
        QCOMPARE(s.boxes.last().text, QStringLiteral("Informações salvas com sucesso !"));
    }

    void lots_data()
    {
        QTest::addColumn<QList<QVariantMap>>("items");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("at");  // the current item afterwards: the first unpriced of the first lot named
        const QVariantMap none;
        // An invalid variant removes the price key altogether, whereas 0.0 stores a zero, so both
        // forms of an unpriced item can be built. The brand stays on every item, leaving price as
        // the only difference.
        auto item = [](int lote, int ordem, const QVariant &price) {
            QVariantMap extra = priced(1);
            if (price.isValid())
                extra[QStringLiteral("VALORPROPOSTA")] = price;
            else
                extra.remove(QStringLiteral("VALORPROPOSTA"));
            return Item(lote, ordem, QStringLiteral("Item %1.%2").arg(lote).arg(ordem), 1, extra);
        };
        QTest::newRow("all priced") << QList<QVariantMap>{item(1, 1, 2.0), item(1, 2, 3.0), item(2, 1, 1.0)} << "" << 0;
        // One missing price and one zero: no item of lot 2 is priced, so the lot counts as left
        // out and the save goes through. A lot is refused only when it is partly priced.
        QTest::newRow("a lot all unpriced") << QList<QVariantMap>{item(1, 1, 2.0), item(2, 1, QVariant()), item(2, 2, 0.0)} << "" << 0;
        QTest::newRow("single item lot") << QList<QVariantMap>{item(1, 1, 2.0), item(2, 1, QVariant())} << "" << 0;
        QTest::newRow("three items one missing")
            << QList<QVariantMap>{item(1, 1, 2.0), item(1, 2, QVariant()), item(1, 3, 4.0)}
            << "No(s) Lote(s) 1, Existem Item(s) Sem Valor Preenchido(s). Verifique. !" << 1;
        // In lot and item order the records are 2.1, 2.2, 3.1, 3.2, 5.1, 5.2. Lot 2 lacks 2.2
        // (zero) and lot 5 lacks 5.2 (negative), lot 3 is complete, and record 1 is item 2.2.
        QTest::newRow("two lots in ascending order, zero and negative count")
            << QList<QVariantMap>{item(5, 2, -1.0), item(2, 1, 3.0), item(5, 1, 7.0), item(2, 2, 0.0), item(3, 1, 1.0),
                                  item(3, 2, 2.0)}
            << "No(s) Lote(s) 2,5, Existem Item(s) Sem Valor Preenchido(s). Verifique. !" << 1;
    }
    void lots()
    {
        QFETCH(QList<QVariantMap>, items);
        QFETCH(QString, message);
        Setup s(items, {{QStringLiteral("FORMAAPURACAO"), QStringLiteral("G")}});
        if (message.isEmpty()) {
            s.command().GravaProposta(true);
            QCOMPARE(s.boxes.last().text, QStringLiteral("Informações salvas com sucesso !"));
        } else {
            QVERIFY_THROWS_EXCEPTION(EAbort, s.command().GravaProposta(true));
            QCOMPARE(s.boxes.count(), 1);
            QCOMPARE(s.boxes.last().caption, QStringLiteral("Aviso"));
            QCOMPARE(s.boxes.last().text, message);
        }
        QFETCH(int, at);
        QCOMPARE(s.proposal->QComercial->RecNo(), at);
    }

    void aFailedWriteIsTheProgramsError()
    {
        Setup s(twoLots());
        // Replaced after Setup has finished, so only the command's write meets the failure.
        s.proposal->writeFile = [](const RecordSet &, const QString &) {
            throw EFileError(QStringLiteral("Acesso negado"));
        };
        try {
            s.command().GravaProposta(true);
            QFAIL("no failure");
        } catch (const ETavoException &e) {
            // The message keeps the cause after a carriage return, and the command shows no box
            // itself: reporting is left to whoever catches the exception.
            QCOMPARE(e.Message(), QStringLiteral("Erro ao salvar arquivo físico\rAcesso negado"));
        }
        QCOMPARE(s.boxes.count(), 0);
    }

    void onlyATechnicalFileSavesIt()
    {
        fixture::Folder folder;
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1), fixture::Option(1, 1, 1, 1, 2)});
        Proposal p(folder.dir.path());
        p.LoadFile(*p.QTecnica, files::Tecnica);
        p.QTecnica->First();
        p.QTecnica->Edit();
        p.QTecnica->FieldByName(QStringLiteral("MARCADA"))->SetAsString(QStringLiteral("S"));
        p.QTecnica->Post();
        FakeScreen screen;
        // With a commercial file loaded, this missing type would stop the save, as in the failed
        // checks above. Here it must not matter.
        screen.typeIndex = -1;
        screen.commercialTab = false;
        // Created after the edit and its Post, so only the command's boxes are recorded.
        ScriptedMessageBoxes boxes;
        SaveCommand(p, screen).GravaProposta(true);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Informações salvas com sucesso !")});
        // A second Proposal over the same folder reads the value back from disk, not from the
        // first one's memory.
        Proposal again(folder.dir.path());
        again.LoadFile(*again.QTecnica, files::Tecnica);
        again.QTecnica->First();
        QCOMPARE(again.QTecnica->FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("S"));
    }
};

// The class is declared in a .cpp, so its moc output has to be included below it; without that the
// meta object is undefined at link time.
QTEST_MAIN(TestSaveCommand)
#include "tst_savecommand.moc"
