/*
 * Qt Test cases for the logic that turns the technical file's option rows into lines and checks
 * that the commercial and technical files belong together. Fixture rows are written as files into
 * a folder, loaded into a Proposal's data sets, and those sets are handed to the functions under
 * test. One path goes from TechnicalLines through WithoutOption to the question shown before
 * printing. The other compares procurement fields across both sets and builds the warning text.
 * Expected texts are in Portuguese and compared literally, so rewording a message breaks these
 * tests.
 */
#include "ProposalFixture.h"

#include "technical/SameProcurement.h"
#include "technical/TechnicalCheck.h"

#include <QtTest>

using namespace tavo;
using fixture::Item;
using fixture::Option;

namespace {

struct Loaded {
    fixture::Folder folder;
    // Must stay declared after folder: members are initialised in declaration order, and this
    // initialiser reads the folder's path. Destruction runs in reverse, so the folder outlives the
    // proposal that points into it.
    Proposal proposal{folder.dir.path()};

    // Both files, written and loaded.
    void both(const QList<QVariantMap> &items, const QList<QVariantMap> &options)
    {
        // Both files have to be written before the LoadFile calls below can read them.
        folder.comercial(items);
        folder.tecnica(options);
        proposal.LoadFile(*proposal.QComercial, files::Comercial);
        proposal.LoadFile(*proposal.QTecnica, files::Tecnica);
    }
    QString warning() const
    {
        return DifferentProcurementsWarning(*proposal.QComercial, files::Comercial, *proposal.QTecnica, files::Tecnica);
    }
};

// The procurement and the supplier as both files name them by default.
QVariantMap sameProcurement()
{
    // Tests overwrite single keys of this map, so a difference between the files comes from the
    // override alone. A test that passes no override gets two files that agree.
    return {{"ENTIDADE", 27},        {"EXERCICIO", 2026}, {"TIPOLICITACAO", 5},       {"LICITACAO", "PE-0042"},
            {"NUMEROLICITACAO", 42}, {"FORNECEDOR", 4711}, {"NOMEENTIDADE", "Prefeitura"},
            {"DESCTIPOLICITACAO", QString::fromUtf8("Pregão Eletrônico")}};
}

} // namespace

// Each slot builds its own data, so the tests share no state and can run alone or in another
// order.
class TestTechnicalCheck : public QObject {
    Q_OBJECT
private slots:
    void linesTakeTheChosenOption();
    void itemsWithoutOptionAreNamedInFull();
    void questionNamesTheFirstAndCountsTheRest();
    void procurementsCompared_data();
    void procurementsCompared();
    void warningNamesEachProcurementAsTheBannerDoes();
};

void TestTechnicalCheck::linesTakeTheChosenOption()
{
    Loaded l;
    // Eight option rows collapse into five lines, one for each distinct lot, order, group and
    // technical item. The fifth argument is the option number, and "S" or "N" says whether it is
    // marked.
    l.folder.tecnica({Option(1, 1, 1, 1, 1, "N"), Option(1, 1, 1, 1, 2, "S"),   // the second chosen
                      Option(1, 1, 1, 2, 1, "N"), Option(1, 1, 1, 2, 2, "N"),   // none
                      Option(1, 1, 2, 1, 1, "S"), Option(1, 1, 2, 1, 2, "S"),   // two in the file: the tab shows the last
                      Option(2, 3, 1, 1, 1, {}),                               // MARCADA null
                      Option(2, 3, 1, 2, 4, "S")});
    l.proposal.LoadFile(*l.proposal.QTecnica, files::Tecnica);
    const QList<TechnicalLine> lines = TechnicalLines(*l.proposal.QTecnica);
    QCOMPARE(lines.size(), 5);
    auto key = [](const TechnicalLine &t) { return QStringLiteral("%1/%2/%3/%4").arg(t.lot).arg(t.order).arg(t.group).arg(t.technicalItem); };
    QCOMPARE(key(lines[0]), QString("1/1/1/1"));
    QCOMPARE(lines[0].optionText, QString::fromUtf8("Opção 2"));
    // The fixture's points here are ten times the option number: option 2 gives 20, and option 4
    // below gives 40. The points therefore show which row supplied the line.
    QCOMPARE(lines[0].points, 20);
    QVERIFY(!lines[1].hasOption());
    // With options 1 and 2 both marked, the count keeps the 2 while the points come from the later
    // row, 20 rather than 10.
    QCOMPARE(lines[2].marked, 2);
    QCOMPARE(lines[2].points, 20);
    QVERIFY(!lines[3].hasOption());
    QCOMPARE(key(lines[4]), QString("2/3/1/2"));
    QCOMPARE(lines[4].points, 40);
    QCOMPARE(lines[4].itemText, QString("Item 3"));
    QCOMPARE(lines[4].groupText, QString("Grupo 1"));
    QCOMPARE(lines[4].technicalItemText, QString::fromUtf8("Técnica 2"));

    // A closed set has no lines.
    Proposal none(l.folder.dir.path());
    // The folder still holds the technical file, but this proposal never called LoadFile, so the
    // result depends on the loaded set and not on what is on disk.
    QVERIFY(TechnicalLines(*none.QTecnica).isEmpty());
}

void TestTechnicalCheck::itemsWithoutOptionAreNamedInFull()
{
    Loaded l;
    // The first item has a marked option and must be filtered out. The second has numbers 1, 2, 3
    // and 4 for lot, item, group and technical item, so a swapped pair would show in the name.
    l.folder.tecnica({Option(1, 1, 1, 1, 1, "S"),
                      Option(1, 2, 3, 4, 1, "N",
                             {{"DESCITEM", "Cadeira 100%1 nova"}, {"DESCGRUPO", "Ergonomia"}, {"DESCITEMTECNICA", "Regulagens"}})});
    l.proposal.LoadFile(*l.proposal.QTecnica, files::Tecnica);
    const QList<TechnicalLine> sem = WithoutOption(TechnicalLines(*l.proposal.QTecnica));
    QCOMPARE(sem.size(), 1);
    // A "%1" of the body's text stays as it is.
    QCOMPARE(TechnicalItemName(sem.first()),
             QString::fromUtf8("Lote 1, Item 2 - Cadeira 100%1 nova, Grupo 3 - Ergonomia, Item Técnica 4 - Regulagens"));
}

void TestTechnicalCheck::questionNamesTheFirstAndCountsTheRest()
{
    QList<TechnicalLine> sem;
    // Twelve lines exceed the ten that the question spells out, which leaves two for the "e mais
    // 2." count.
    for (int i = 1; i <= 12; ++i) {
        TechnicalLine t;
        t.lot = 1;
        t.order = i;
        t.group = 1;
        t.technicalItem = 1;
        sem << t;
    }
    // A single line checks the singular wording, which differs from the plural sentence used for
    // twelve.
    const QString one = WithoutOptionQuestion(sem.mid(0, 1));
    QVERIFY(one.startsWith(QString::fromUtf8("Um item técnico está sem opção marcada:\n\nLote 1, Item 1")));
    QVERIFY(one.contains(QString::fromUtf8("Deseja imprimir a proposta técnica assim mesmo?")));
    const QString many = WithoutOptionQuestion(sem);
    QVERIFY(many.startsWith(QString::fromUtf8("12 itens técnicos estão sem opção marcada:")));
    // The blank after the number ends it, so the check matches exactly item 10, the last one
    // named; item 11 is already only counted.
    QVERIFY(many.contains("Lote 1, Item 10 "));
    QVERIFY(!many.contains("Lote 1, Item 11 "));
    QVERIFY(many.contains("e mais 2."));
    QVERIFY(many.contains("primeiro deles"));
}

// Qt Test calls this first and then runs procurementsCompared once per row. The first two columns
// hold overrides to the default fields, not whole records; the third lists the fields expected to
// differ.
void TestTechnicalCheck::procurementsCompared_data()
{
    QTest::addColumn<QVariantMap>("comercial");
    QTest::addColumn<QVariantMap>("tecnica");
    QTest::addColumn<QStringList>("differ");
    const QVariantMap none;
    QTest::newRow("same") << none << none << QStringList();
    // The commercial side holds the number 42 and this one the text "042", so the numbers have to
    // be compared by value and not as strings.
    QTest::newRow("number as text in the technical file") << none << QVariantMap{{"NUMEROLICITACAO", "042"}} << QStringList();
    QTest::newRow("blanks around a code") << none << QVariantMap{{"LICITACAO", " PE-0042 "}} << QStringList();
    QTest::newRow("entity") << QVariantMap{{"ENTIDADE", 28}} << none << QStringList{"ENTIDADE"};
    QTest::newRow("year") << none << QVariantMap{{"EXERCICIO", 2025}} << QStringList{"EXERCICIO"};
    QTest::newRow("type") << none << QVariantMap{{"TIPOLICITACAO", 2}} << QStringList{"TIPOLICITACAO"};
    QTest::newRow("code") << none << QVariantMap{{"LICITACAO", "TP-0007"}} << QStringList{"LICITACAO"};
    QTest::newRow("number") << none << QVariantMap{{"NUMEROLICITACAO", "7"}} << QStringList{"NUMEROLICITACAO"};
    // A missing number counts as a difference, whereas a missing supplier code, tested further
    // down, does not.
    QTest::newRow("number missing in one") << none << QVariantMap{{"NUMEROLICITACAO", QVariant()}}
                                           << QStringList{"NUMEROLICITACAO"};
    QTest::newRow("supplier") << QVariantMap{{"FORNECEDOR", 1}} << none << QStringList{"FORNECEDOR"};
    QTest::newRow("supplier code not given in one") << QVariantMap{{"FORNECEDOR", QVariant()}} << none << QStringList();
    QTest::newRow("another procurement") << none
                                         << QVariantMap{{"TIPOLICITACAO", 2}, {"LICITACAO", "TP-0007"}, {"NUMEROLICITACAO", "7"}}
                                         << QStringList{"TIPOLICITACAO", "LICITACAO", "NUMEROLICITACAO"};
}

void TestTechnicalCheck::procurementsCompared()
{
    QFETCH(QVariantMap, comercial);
    QFETCH(QVariantMap, tecnica);
    QFETCH(QStringList, differ);
    Loaded l;
    QVariantMap c = sameProcurement(), t = sameProcurement();
    // Inserting a map replaces the values of keys already present and keeps the others, so an
    // empty override leaves the defaults untouched.
    c.insert(comercial);
    t.insert(tecnica);
    // Only the first rows count.
    l.both({Item(1, 1, "Cadeira", 1, c), Item(1, 2, "Mesa", 1, {{"ENTIDADE", 99}})},
           {Option(1, 1, 1, 1, 1, "N", t), Option(1, 1, 1, 1, 2, "N", {{"EXERCICIO", 1999}})});
    // List comparison respects order, so the fields must also come back in the sequence the table
    // gives, such as TIPOLICITACAO before LICITACAO.
    QCOMPARE(DifferingProcurementFields(*l.proposal.QComercial, *l.proposal.QTecnica), differ);
}

void TestTechnicalCheck::warningNamesEachProcurementAsTheBannerDoes()
{
    Loaded l;
    QVariantMap t = sameProcurement();
    // NUMEROLICITACAO becomes 7 against 42 while TIPOLICITACAO stays 5 in both. The changed
    // description makes each file's line in the warning recognisable.
    t.insert({{"DESCTIPOLICITACAO", QString::fromUtf8("Tomada de Preços")}, {"NUMEROLICITACAO", "7"}});
    l.both({Item(1, 1, "Cadeira", 1, sameProcurement())}, {Option(1, 1, 1, 1, 1, "N", t)});
    const QString text = l.warning();
    QVERIFY(text.startsWith(QString::fromUtf8("Os arquivos da proposta são de licitações diferentes:")));
    QVERIFY(text.contains(QString::fromUtf8("Proposta Comercial (Comercial.xml):\n    Prefeitura - Pregão Eletrônico   42 / 2026")));
    QVERIFY(text.contains(QString::fromUtf8("Proposta Técnica (Tecnica.xml):\n    Prefeitura - Tomada de Preços   7 / 2026")));
    // Both files have supplier 4711, so the warning must leave the supplier out.
    QVERIFY(!text.contains("Fornecedor:"));
    QVERIFY(text.contains("Nenhum dos arquivos foi gravado."));

    // Another supplier in the same procurement is named by its identification.
    Loaded s;
    QVariantMap other = sameProcurement();
    // Only supplier data changes here, which switches the headline from procurements to suppliers.
    // The 14 plain digits must appear punctuated, as 11.222.333/0001-81.
    other.insert({{"FORNECEDOR", 99}, {"TIPOPESSOA", "J"}, {"CNPJ_CPF", "11222333000181"}, {"NOME_FORNECEDOR", "Outra Ltda"}});
    s.both({Item(1, 1, "Cadeira", 1, sameProcurement())}, {Option(1, 1, 1, 1, 1, "N", other)});
    const QString supplier = s.warning();
    QVERIFY(supplier.startsWith(QString::fromUtf8("Os arquivos da proposta são de fornecedores diferentes:")));
    QVERIFY(supplier.contains("Fornecedor: 11.222.333/0001-81  -  Outra Ltda"));
}

// QTEST_MAIN supplies main(). The moc include after it is needed because the Q_OBJECT class is
// defined in this .cpp and its generated code must see that definition.
QTEST_MAIN(TestTechnicalCheck)
#include "tst_technicalcheck.moc"
