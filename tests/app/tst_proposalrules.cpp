// Each rule of the proposal is one function, and every place that judges by it agrees:
// an item without price (next unpriced item, lot counts, check, save, print filter), an
// incomplete lot (check and save) and the header's faults (check and save).
#include "LargeLotWindow.h"
#include "WidgetTestMain.h"

#include "commercial/ItemNavigation.h"
#include "commercial/ProposalCheck.h"
#include "commercial/ProposalRules.h"
#include "platform/Application.h"

using namespace tavo;
using largelot::Window;

namespace {

// The save's only message when no rule stops it; the tests below expect it as the first text
// shown.
const QString kSaved = QStringLiteral("Informações salvas com sucesso !");

// The header's problems as the check lists them.
QStringList headerProblems(const Proposal &p)
{
    // Keeps the check's own order, since theHeaderRule compares the list as a whole. Problems of
    // other kinds are passed over, so faults in the items do not disturb the header's cases.
    QStringList l;
    for (const ProposalProblem &problem : CheckProposal(p, true).problems)
        if (problem.kind == ProblemKind::Header)
            l << problem.text;
    return l;
}

} // namespace

// Each test puts the same data through the rule or the check and then through the save, and
// expects one verdict. A rule changed in one place alone makes a row fail.
class TestProposalRules : public QObject {
    Q_OBJECT
private slots:
    // Item 2 of lot 1 (of two items) with the price given, every other item priced.
    void anItemWithoutPrice_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<bool>("unpriced");
        // The border lies just above zero: 0 and -2 count as no price, as an empty field does,
        // while 0.0001 is a price and is not rounded away.
        QTest::newRow("empty") << QVariant() << true;
        QTest::newRow("zero") << QVariant(0.0) << true;
        QTest::newRow("negative") << QVariant(-2.0) << true;
        QTest::newRow("the smallest price") << QVariant(0.0001) << false;
        QTest::newRow("a price") << QVariant(7.5) << false;
    }
    void anItemWithoutPrice()
    {
        QFETCH(QVariant, price);
        QFETCH(bool, unpriced);
        QList<QVariantMap> rows = largelot::cleanItems(4);
        // Removed first and put back only when the case has a value, so that "empty" is a row
        // without the field at all, not one holding a zero.
        rows[1].remove(QStringLiteral("VALORPROPOSTA"));
        if (price.isValid())
            rows[1].insert(QStringLiteral("VALORPROPOSTA"), price);
        Window s(rows);
        QCOMPARE(Unpriced(s.value(1, "VALORPROPOSTA")), unpriced);
        // The next item without price.
        QCOMPARE(ItemNavigation::NextUnpricedRow(s.com(), 0), unpriced ? 1 : -1);
        // The lot's count in the sheet's footer.
        s.grid()->setCurrentIndex(s.grid()->gridModel()->index(1, s.col("tvVALORPROPOSTA")));
        // Only the start is compared, as more text may follow the count. The note is about the lot
        // of the current cell, which is why the cell was moved to lot 1 first: "1/2" means one of
        // its two items has a price.
        QVERIFY2(s.grid()->footerNote().startsWith(unpriced ? QStringLiteral("Lote 1: 1/2 com valor")
                                                            : QStringLiteral("Lote 1: 2/2 com valor")),
                 qPrintable(s.grid()->footerNote()));
        // The check and the save, lot 1 being judged as a whole.
        QCOMPARE(CheckProposal(*s.w->proposal(), true).count(ProblemKind::LotUnpriced), unpriced ? 1 : 0);
        Application::runHandler([&] { s.w->GravarClick(); });
        // value(0) gives an empty text when no box was shown, so a silent save fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(s.boxes.texts().value(0), unpriced ? SaveCommand::LotsText({1}) : kSaved);
        // The print's filter of priced items.
        s.com().SetFilter(PricedFilter());
        s.com().SetFiltered(true);
        // The count follows the filter: of four items, the unpriced one drops out and three stay.
        // The filter is switched off afterwards, so the window's set is whole again when it
        // closes.
        QCOMPARE(s.com().RecordCount(), unpriced ? 3 : 4);
        s.com().SetFiltered(false);
    }

    // Lot 1 of `items` items of which `unpriced` have no price.
    void anIncompleteLot_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("unpriced");
        QTest::addColumn<bool>("incomplete");
        // A lot is incomplete when some of its items have a price and some have none, that is 0 <
        // unpriced < items. A lot left wholly blank is not offered and passes, and a lone item can
        // only be priced or blank.
        QTest::newRow("a lone item without price") << 1 << 1 << false;
        QTest::newRow("none priced") << 3 << 3 << false;
        QTest::newRow("all priced") << 3 << 0 << false;
        QTest::newRow("one of three without price") << 3 << 1 << true;
        QTest::newRow("two of three without price") << 3 << 2 << true;
    }
    void anIncompleteLot()
    {
        QFETCH(int, items);
        QFETCH(int, unpriced);
        QFETCH(bool, incomplete);
        // The rule is tried first on bare counts, then through a whole proposal with the same
        // counts.
        QCOMPARE(LotIncomplete(items, unpriced), incomplete);
        QList<QVariantMap> rows;
        // The first `unpriced` items get no price and the others 2.0: with 3 and 2, items 1 and 2
        // are blank and item 3 is priced.
        for (int i = 0; i < items; ++i)
            rows << fixture::Item(1, i + 1, QStringLiteral("Item %1").arg(i + 1), 1,
                                  largelot::extra(i < unpriced ? QVariant() : QVariant(2.0), QStringLiteral("Marca")));
        // A second lot, fully priced, keeps the proposal from being blank when lot 1 has no price,
        // and must not be named by the save.
        rows << fixture::Item(2, 1, QStringLiteral("Outro"), 1, largelot::extra(3.0, QStringLiteral("Marca")));
        rows[0].insert(fixture::Supplier());
        // "G" has the lots judged as a whole; the rule on incomplete lots depends on it.
        rows[0].insert(QStringLiteral("FORMAAPURACAO"), QStringLiteral("G"));
        Window s(rows);
        // The check gives one problem for each blank item, so two of three give 2, while the save
        // names the lot once.
        QCOMPARE(CheckProposal(*s.w->proposal(), true).count(ProblemKind::LotUnpriced), incomplete ? unpriced : 0);
        Application::runHandler([&] { s.w->GravarClick(); });
        QCOMPARE(s.boxes.texts().value(0), incomplete ? SaveCommand::LotsText({1}) : kSaved);
    }

    // The header as the file gives it: the save's first message and the check's lines.
    void theHeaderRule_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("saveSays");
        QTest::addColumn<QStringList>("checkSays");
        // The last two digits are check digits, so the number ending in 82 below fails. The same
        // valid digits under type "F" fail too: the type decides which rule the number is judged
        // by.
        const QString cnpj = QStringLiteral("11222333000181");
        QTest::newRow("complete") << "J" << cnpj << "Papelaria" << kSaved << QStringList();
        QTest::newRow("a wrong CNPJ") << "J" << "11222333000182" << "Papelaria" << "CNPJ inválido! Verifique antes de gravar"
                                      << QStringList{"CNPJ inválido"};
        QTest::newRow("a CNPJ as a CPF") << "F" << cnpj << "Papelaria" << "CPF inválido! Verifique antes de gravar"
                                         << QStringList{"CPF inválido"};
        QTest::newRow("a valid CPF") << "F" << "52998224725" << "Maria" << kSaved << QStringList();
        QTest::newRow("no type") << "" << cnpj << "Papelaria" << "Informe o Tipo do Fornecedor !"
                                 << QStringList{"Tipo do Fornecedor não informado"};
        QTest::newRow("no name") << "J" << cnpj << "   " << "Informe o Nome ou Razão Social !"
                                 << QStringList{"Nome ou Razão Social não informado"};
        // Two faults at once show the difference between the two callers: the save stops at the
        // first, the check lists both. Without a type the number is not judged, so no third line
        // appears.
        QTest::newRow("no type, no name") << "" << cnpj << "" << "Informe o Tipo do Fornecedor !"
                                          << QStringList{"Tipo do Fornecedor não informado", "Nome ou Razão Social não informado"};
    }
    void theHeaderRule()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(QString, nome);
        QFETCH(QString, saveSays);
        QFETCH(QStringList, checkSays);
        QList<QVariantMap> rows = largelot::cleanItems(2);
        // The header is read from the first row, so the case's values replace those that
        // cleanItems put there.
        rows[0].insert(QStringLiteral("TIPOPESSOA"), tipo);
        rows[0].insert(QStringLiteral("CNPJ_CPF"), numero);
        rows[0].insert(QStringLiteral("NOME_FORNECEDOR"), nome);
        Window s(rows);
        QCOMPARE(headerProblems(*s.w->proposal()), checkSays);
        Application::runHandler([&] { s.w->GravarClick(); });
        QCOMPARE(s.boxes.texts().value(0), saveSays);
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestProposalRules)
#include "tst_proposalrules.moc"
