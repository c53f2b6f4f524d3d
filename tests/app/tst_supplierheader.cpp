// The supplier header in the window: load, lock, masks and captions, the exit check
// holding the focus, the copy into the first item, the key filters and the
// alphanumeric CNPJ.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "identification/CpfCnpj.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBGrid.h"
#include "platform/DBRadioGroup.h"
#include "platform/ScriptedMessageBoxes.h"
#include "Poll.h"

#include <QLabel>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;

namespace {

// Builds six rows and merges the given fields into row 0. QMap's insert overwrites keys that are
// already there, so the supplier data sits in the first item and the other five rows have none of
// it, which is what the tests of the copy rely on.
QList<QVariantMap> items(const QVariantMap &first)
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= 6; ++i)
        rows << Item(1, i, QStringLiteral("Item %1").arg(i));
    rows[0].insert(first);
    return rows;
}

// Starts from the fixture's supplier and overrides the type and the number. A null QVariant stands
// for a field the file leaves empty, so supplier("J", QVariant()) is a supplier whose type is
// known and whose number is still to be typed.
QVariantMap supplier(const QVariant &tipo, const QVariant &numero)
{
    QVariantMap m = fixture::Supplier();
    m[QStringLiteral("TIPOPESSOA")] = tipo;
    m[QStringLiteral("CNPJ_CPF")] = numero;
    return m;
}

// The member order matters: members are destroyed in reverse, so the window goes first, while the
// message boxes and the folder with its files still exist.
struct Window {
    fixture::Folder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TFrm_Principal> w;
    explicit Window(const QVariantMap &first)
    {
        // The files have to be in the folder before the window is built, because the window is
        // given the folder's path in its constructor and the tests expect a loaded header from
        // then on.
        folder.comercial(items(first));
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        // A window that does not become active gives a warning here and no failure. The tests that
        // need keyboard focus then fail later, at their focus polls, so look for this warning
        // first when they do.
        if (!poll::started(*w) || !poll::active(w.get()))
            qWarning("window not active");
    }
    // Both accessors return references into the proposal the window owns, so they must not be kept
    // after the window is gone. com() holds the items, cab() the header being edited.
    RecordSet &com() { return *w->proposal()->QComercial; }
    RecordSet &cab() { return *w->proposal()->QCabecalho; }
    QString mask() { return cab().FieldByName(QStringLiteral("CNPJ_CPF"))->EditMask(); }
    // Moving the focus also makes the control that had it run its exit handling. Tests use this
    // both to reach a control and to make the previous one write what it holds.
    void focus(QWidget *target)
    {
        target->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), target);
    }
    // The order is the radio group, then DBEdit1 to DBEdit4. The expected lists in the tests are
    // written in this order, so a control added here must be added to each of them.
    QList<bool> locks()
    {
        return {w->DBRadioGroup1->isReadOnly(), w->DBEdit1->isReadOnly(), w->DBEdit2->isReadOnly(),
                w->DBEdit3->isReadOnly(), w->DBEdit4->isReadOnly()};
    }
};

} // namespace

class TestSupplierHeader : public QObject {
    Q_OBJECT
private slots:
    // A complete, valid supplier locks the type, the number and the next two edits, while DBEdit4,
    // the contact name, stays open. The stored 11222333000181 carries no punctuation; the mask
    // adds it, giving 11.222.333/0001-81 on screen.
    void identifiedFileLocks()
    {
        Window t(supplier("J", "11222333000181"));
        QCOMPARE(t.w->FCNPJ_CPF, QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(t.locks(), (QList<bool>{true, true, true, true, false}));
        QCOMPARE(t.w->lblTipoPessoa->text(), QStringLiteral("CNPJ"));
        QCOMPARE(t.w->Label14->text(), QStringLiteral("Inscrição Estadual"));
        QCOMPARE(t.mask(), QString::fromLatin1(kCnpjMask));
        QCOMPARE(t.w->DBEdit1->text(), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(t.w->DBRadioGroup1->itemIndex(), 1);
    }

    // Each row gives a type and a number, the expected locks in the order of locks(), and the
    // radio index: 0 for "F", 1 for "J", -1 for no choice shown. The edits lock when the number
    // passes its check; the group also needs a type it can show.
    void whatLocks_data()
    {
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<QVariant>("numero");
        QTest::addColumn<QList<bool>>("locks");
        QTest::addColumn<int>("item");
        QTest::newRow("type without number stays open") << QVariant("J") << QVariant() << QList<bool>{false, false, false, false, false} << 1;
        QTest::newRow("nothing at all") << QVariant() << QVariant() << QList<bool>{false, false, false, false, false} << -1;
        // "S" shows no item and the CNPJ presentation, and its number is checked as a CNPJ.
        QTest::newRow("S keeps the radio group open") << QVariant("S") << QVariant("11222333000181")
                                                      << QList<bool>{false, true, true, true, false} << -1;
        // The check digits of 529982247 work out as 2 and 5, so 52998224725 passes. The failing
        // CPF below differs in its last digit alone, which leaves the check digit as the one
        // reason for staying open.
        QTest::newRow("a CPF locks") << QVariant("F") << QVariant("52998224725") << QList<bool>{true, true, true, true, false} << 0;
        // A number that fails its check could never be put right and saved if it locked.
        QTest::newRow("a CNPJ failing its check stays open")
            << QVariant("J") << QVariant("11222333000182") << QList<bool>{false, false, false, false, false} << 1;
        QTest::newRow("a CPF failing its check stays open")
            << QVariant("F") << QVariant("52998224724") << QList<bool>{false, false, false, false, false} << 0;
        // Still eleven characters long, so the length is right and the letter is what makes the
        // number fail.
        QTest::newRow("a letter in a CPF stays open")
            << QVariant("F") << QVariant("5299822472A") << QList<bool>{false, false, false, false, false} << 0;
    }
    void whatLocks()
    {
        QFETCH(QVariant, tipo);
        QFETCH(QVariant, numero);
        QFETCH(QList<bool>, locks);
        QFETCH(int, item);
        Window t(supplier(tipo, numero));
        QCOMPARE(t.locks(), locks);
        QCOMPARE(t.w->DBRadioGroup1->itemIndex(), item);
    }

    // Goes the whole way a supplier would: the wrong last digit is replaced by keyboard, the exit
    // check accepts the number, and the save writes it.
    void aFileNumberFailingItsCheckCanBePutRightAndSaved()
    {
        Window t(supplier("J", "11222333000182"));
        t.focus(t.w->DBEdit1);
        QTest::keyClick(t.w->DBEdit1, Qt::Key_End);
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Backspace);
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("1"));
        // Leaving by Tab runs the exit check. The poll for DBEdit2 makes sure it let the focus go
        // before the save is called.
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit2));
        t.w->GravarClick();
        // Comparing the whole list shows that the success message was the single box, with no
        // warning before it.
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("Informações salvas com sucesso !")});
        // A second Proposal loads the file from disk, so the comparison cannot be satisfied by a
        // value that is still only in the window's memory.
        Proposal reread(t.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("CNPJ_CPF"))->AsString(), QStringLiteral("11222333000181"));
    }

    void choosingTheTypeSwitchesMaskAndCaptions()
    {
        Window t(supplier(QVariant(), QVariant()));
        // With no type in the file the header starts out with the CNPJ mask, so the switch to CPF
        // below is a real change.
        QCOMPARE(t.mask(), QString::fromLatin1(kCnpjMask));
        QTest::mouseClick(t.w->DBRadioGroup1->button(0), Qt::LeftButton);
        t.focus(t.w->DBEdit3);  // leaving the group writes the choice
        QCOMPARE(t.cab().FieldByName(QStringLiteral("TIPOPESSOA"))->AsString(), QStringLiteral("F"));
        QCOMPARE(t.mask(), QString::fromLatin1(kCpfMask));
        QCOMPARE(t.w->lblTipoPessoa->text(), QStringLiteral("CPF"));
        QCOMPARE(t.w->Label14->text(), QStringLiteral("RG"));
        // An empty masked edit still shows the mask's dots, dash and blanks. Tests that want the
        // bare characters therefore read storedText() and not text().
        QCOMPARE(t.w->DBEdit1->text(), QStringLiteral("   .   .   -  "));
        QTest::mouseClick(t.w->DBRadioGroup1->button(1), Qt::LeftButton);
        t.focus(t.w->DBEdit3);
        QCOMPARE(t.w->lblTipoPessoa->text(), QStringLiteral("CNPJ"));
        QCOMPARE(t.w->Label14->text(), QStringLiteral("Inscrição Estadual"));
    }

    void anInvalidNumberHoldsTheFocus()
    {
        Window t(supplier("J", QVariant()));
        // Taken after the window has loaded, so that writes made while it started do not count
        // against the header.
        const int writes = t.w->proposal()->WriteCount();
        t.focus(t.w->DBEdit1);
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("11222333000182"));
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        // Polled because the warning need not be up as soon as keyClick returns.
        POLL_COMPARE(t.boxes.count(), 1);
        QCOMPARE(int(t.boxes.last().kind), int(ScriptedMessageBoxes::Kind::Warning));
        QCOMPARE(t.boxes.last().text, QStringLiteral("CNPJ Inválido!"));
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit1));
        QCOMPARE(t.cab().State(), DataSetState::Edit);  // kept, not posted
        QCOMPARE(t.w->proposal()->WriteCount(), writes);
        // Every move is refused while it stays wrong; Enter too.
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Return);
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit1));
        // A lower bound on purpose: the refused Enter must warn again, but the exact number of
        // warnings is not part of the rule.
        QVERIFY(t.boxes.count() >= 2);
        // Put right: the focus goes on, the header is posted into the first item.
        t.boxes.clear();
        QTest::keyClick(t.w->DBEdit1, Qt::Key_End);  // the text comes back selected
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Backspace);
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("1"));
        QCOMPARE(t.w->DBEdit1->storedText(), QStringLiteral("11222333000181"));
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit2));
        QCOMPARE(t.boxes.count(), 0);
        // Accepting the number posts the header with exactly one write, the refused attempts
        // having added none.
        QCOMPARE(t.w->proposal()->WriteCount(), writes + 1);
        t.com().First();
        QCOMPARE(t.com().FieldByName(QStringLiteral("CNPJ_CPF"))->AsString(), QStringLiteral("11222333000181"));
    }

    // "S" shows the CNPJ caption and mask, so the number is checked as the CNPJ it shows.
    void typeSIsCheckedAsTheCnpjItShows()
    {
        Window t(supplier("S", QVariant()));
        t.focus(t.w->DBEdit1);
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("52998224725"));  // a CPF is no CNPJ
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        POLL_COMPARE(t.boxes.count(), 1);
        QCOMPARE(t.boxes.last().text, QStringLiteral("CNPJ Inválido!"));
    }

    // An empty number is allowed: the check is skipped and the post goes ahead. Typing the contact
    // name first gives the header a change to post, and the whole sequence must cost one write.
    void leavingAnEmptyNumberPostsWithoutACheck()
    {
        Window t(supplier("J", QVariant()));
        const int writes = t.w->proposal()->WriteCount();
        t.focus(t.w->DBEdit4);
        QTest::keyClicks(t.w->DBEdit4, QStringLiteral("Jose"));
        t.focus(t.w->DBEdit1);
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit2));
        QCOMPARE(t.boxes.count(), 0);
        QCOMPARE(t.w->proposal()->WriteCount(), writes + 1);
        t.com().First();
        QCOMPARE(t.com().FieldByName(QStringLiteral("NOME_CONTATO"))->AsString(), QStringLiteral("Jose"));
    }

    void theCopyGoesIntoTheFirstItemWhileTheGridShowsTheFifth()
    {
        Window t(supplier("J", QVariant()));
        // MoveTo counts from zero, so 4 is the fifth item.
        t.com().MoveTo(4);
        QCOMPARE(t.com().FieldByName(QStringLiteral("DESCITEM"))->AsString(), QStringLiteral("Item 5"));
        t.cab().Edit();
        t.cab().FieldByName(QStringLiteral("NOME_FORNECEDOR"))->SetAsString(QStringLiteral("Nova Razão"));
        // The post copies the header into the first item, which means leaving the current record
        // for a moment. The checks after it make sure that both the record set and the grid are
        // back on the fifth item.
        t.cab().Post();
        QCOMPARE(t.com().FieldByName(QStringLiteral("DESCITEM"))->AsString(), QStringLiteral("Item 5"));
        QCOMPARE(t.w->Grid->currentIndex().row(), 4);
        t.com().First();
        QCOMPARE(t.com().FieldByName(QStringLiteral("NOME_FORNECEDOR"))->AsString(), QStringLiteral("Nova Razão"));
        // The second item must stay empty: the supplier is kept in the first item and is not
        // spread over the rows.
        t.com().Next();
        QCOMPARE(t.com().FieldByName(QStringLiteral("NOME_FORNECEDOR"))->AsString(), QString());
    }

    // Characters that do not belong are dropped one by one while the rest is kept, so "12a b-3"
    // becomes "123". Backspace has to pass the same filter, or the supplier could not correct a
    // number.
    void keyFilters()
    {
        Window t(supplier("F", QVariant()));
        t.focus(t.w->DBEdit2);
        QTest::keyClicks(t.w->DBEdit2, QStringLiteral("12a b-3"));
        QCOMPARE(t.w->DBEdit2->text(), QStringLiteral("123"));
        QTest::keyClick(t.w->DBEdit2, Qt::Key_Backspace);
        QCOMPARE(t.w->DBEdit2->text(), QStringLiteral("12"));
        t.focus(t.w->DBEdit1);
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("5x2 9"));
        QCOMPARE(t.w->DBEdit1->storedText(), QStringLiteral("529"));
    }

    void anAlphanumericCnpjIsTypedLeftAndSaved()
    {
        Window t(supplier("J", QVariant()));
        t.focus(t.w->DBEdit1);
        // Lower-case letters are raised to capitals as they are typed. The first twelve places
        // take letters or digits and the last two take digits, so "12abc34501de35" is stored as
        // 12ABC34501DE35, without the punctuation shown.
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("12abc34501de35"));
        QCOMPARE(t.w->DBEdit1->text(), QStringLiteral("12.ABC.345/01DE-35"));
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit2));
        QCOMPARE(t.boxes.count(), 0);
        QCOMPARE(t.cab().FieldByName(QStringLiteral("CNPJ_CPF"))->AsString(), QStringLiteral("12ABC34501DE35"));
        t.w->GravarClick();
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("Informações salvas com sucesso !")});
        // Letters never reach the check-digit places.
        Window u(supplier("J", QVariant()));
        u.focus(u.w->DBEdit1);
        // X and Y fall on places thirteen and fourteen and are dropped, leaving the twelve
        // characters before them.
        QTest::keyClicks(u.w->DBEdit1, QStringLiteral("12ABC34501DEXY"));
        QCOMPARE(u.w->DBEdit1->storedText(), QStringLiteral("12ABC34501DE"));
    }

    void lettersOnlyForACnpj()
    {
        Window t(supplier("F", QVariant()));
        t.focus(t.w->DBEdit1);
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("a1b2"));
        QCOMPARE(t.w->DBEdit1->storedText(), QStringLiteral("12"));
        // No type yet: the CNPJ the window defaults to, letters and all.
        Window u(supplier(QVariant(), QVariant()));
        u.focus(u.w->DBEdit1);
        QTest::keyClicks(u.w->DBEdit1, QStringLiteral("a1b2"));
        QCOMPARE(u.w->DBEdit1->storedText(), QStringLiteral("A1B2"));
    }

    // Built without the Window helper because the technical file must also exist before the window
    // does. The number there is enough for the banner, but the locks depend on the item file,
    // whose number is empty.
    void aNumberInTheTechnicalFileAloneLocksNothing()
    {
        fixture::Folder folder;
        folder.comercial(items(supplier("J", QVariant())));
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1, QStringLiteral("N"),
                                        {{"TIPOPESSOA", "J"}, {"CNPJ_CPF", "11222333000181"}})});
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        QCOMPARE(w.FCNPJ_CPF, QStringLiteral("11.222.333/0001-81"));  // the banner shows it
        QVERIFY(!w.DBEdit1->isReadOnly());
        QVERIFY(!w.DBRadioGroup1->isReadOnly());
    }

    void aCpfTypesDigitsOnly()
    {
        Window t(supplier("F", QVariant()));
        t.focus(t.w->DBEdit1);
        // The letter is dropped without using up a place, so the eleven digits around it fill the
        // mask and pass the exit check.
        QTest::keyClicks(t.w->DBEdit1, QStringLiteral("529a98224725"));
        QCOMPARE(t.w->DBEdit1->text(), QStringLiteral("529.982.247-25"));
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit2));
        QCOMPARE(t.boxes.count(), 0);
    }
};

// The test class is declared in this .cpp, so moc's output has to be included after it; without
// that include the Q_OBJECT members would have no definition.
QUIRAVEL_WIDGET_TEST_MAIN(TestSupplierHeader)

#include "tst_supplierheader.moc"
