// The supplier header as typed is what the header record set and the files hold: the
// telephone, the number and its type, the header left in its box when the window closes.
#include "SeenAsStored.h"
#include "WidgetTestMain.h"

#include "data/Exceptions.h"
#include "identification/CpfCnpj.h"
#include "platform/DBEdit.h"
#include "platform/DBRadioGroup.h"
#include "report/ProposalReport.h"

#include <QLabel>

using namespace seen;

namespace {

// A file that names the person type `tipo` (none when null) and no number.
void openUnidentified(Window &t, const QVariant &tipo)
{
    QVariantMap first = fixture::Supplier();
    // Without a number in the file the box starts empty, and a test can type one and watch the
    // checks run on it.
    first.remove(QStringLiteral("CNPJ_CPF"));
    first.insert(QStringLiteral("TIPOPESSOA"), tipo);
    t.folder.comercial(items(first));
    t.open();
}

} // namespace

class TestHeaderAsStored : public QObject {
    Q_OBJECT
private slots:
    void telephonesOfTenAndElevenDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("land line") << "4833334444" << "(48) 3333-4444" << "4833334444";
        QTest::newRow("mobile") << "48999887766" << "(48) 99988-7766" << "48999887766";
        QTest::newRow("mobile typed with its literals") << "(48) 99988-7766" << "(48) 99988-7766" << "48999887766";
        // Twelve digits are typed and the twelfth, the final 5, is dropped: 489998877665 becomes
        // 48999887766. The key must be ignored, not push an earlier digit out.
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
        t.w->DBEdit6->setFocus();
        // Focus can arrive after setFocus returns, so the test waits for it. The later Tab only
        // counts as leaving the box if the box had the focus.
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit6));
        QTest::keyClicks(t.w->DBEdit6, typed);
        QCOMPARE(t.w->DBEdit6->text(), shown);
        QTest::keyClick(t.w->DBEdit6, Qt::Key_Tab);
        // The text is compared before and after leaving the box, because the form with ten or
        // eleven digits must not change when the editing ends.
        QCOMPARE(t.w->DBEdit6->text(), shown);
        QCOMPARE(t.cab().FieldByName(QStringLiteral("TELEFONE"))->AsString(), stored);
        // Saved into the body's file as digits, printed in the form shown.
        t.w->GravarClick();
        // A second Proposal reads the folder afresh, so the digits compared come from the file and
        // not from the window's own record set.
        Proposal reread(t.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("TELEFONE"))->AsString(), stored);
        QCOMPARE(reread.QComercial->FieldByName(QStringLiteral("TELEFONE"))->DisplayText(), shown);
        double vLote = 0, total = 0;
        ProposalReport report(*t.w->proposal(), false, vLote, total);
        const ReportDocument doc = report.generate();
        const auto hits = doc.find(QStringLiteral("QRDBText2"));
        // One hit is required before first() is used: an empty list has no first item, and two
        // hits would leave open which one was checked.
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().item.text, shown);
    }

    // The eleven digits come from the file here, with no typing, so the display has to choose the
    // mobile form from the stored length alone.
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
        // Removing the last 6 turns 48999887766 into 4899988776. The hyphen then moves one digit
        // to the left, from 99988-7766 to 9998-8776, as the ten-digit form groups four and four.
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
        QTest::newRow("contact still in its box") << "DBEdit4" << "Jose" << false << QVariant() << true << true;
        QTest::newRow("contact left") << "DBEdit4" << "Jose" << true << QVariant() << true << true;
        // 81 are the right check digits for 112223330001: the weighted sums are 102 and 120, whose
        // remainders by 11 are 3 and 10, giving 8 and 1. The rows ending in 82 differ in the last
        // digit alone.
        QTest::newRow("valid number still in its box") << "DBEdit1" << "11222333000181" << false << QVariant() << true << true;
        QTest::newRow("invalid number, stay") << "DBEdit1" << "11222333000182" << false << QVariant(false) << false << false;
        // Agreeing to close does not store the invalid number. The window goes away and the file
        // stays without it, so closed is true and stored is false.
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
        // The number is taken out so that the rows typing into DBEdit1 start from an empty box;
        // the contact rows run with the same file.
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
        // An invalid QVariant means that no question is expected. Nothing is queued then, and the
        // count of boxes is checked to be zero below.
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
        // close() hides the window without destroying it, so its box can still be asked which
        // field it edits.
        const QString field = t.w->findChild<DBEdit *>(box)->dataField();
        Proposal reread(t.folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->First();
        // One line covers both outcomes: the file's value equals the typed text exactly when the
        // row says it was stored. For the refused numbers the two must differ.
        QCOMPARE(reread.QComercial->FieldByName(field)->AsString() == typed, stored);
    }

    // Caption, mask and exit check always follow one type; none chosen is the window's "J".
    void oneTypeForCaptionMaskAndCheck_data()
    {
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("warning");  // "" for none
        QTest::newRow("none chosen, a CNPJ") << QVariant() << "11222333000181" << "CNPJ" << "";
        // 52998224725 is a valid CPF, with check digits 2 and 5. It is still refused, since a
        // missing type is treated as "J" and the number is then checked as a CNPJ.
        QTest::newRow("none chosen, a CPF") << QVariant() << "52998224725" << "CNPJ" << "CNPJ Inválido!";
        QTest::newRow("S, a CNPJ") << QVariant("S") << "11222333000181" << "CNPJ" << "";
        QTest::newRow("F, a CPF") << QVariant("F") << "52998224725" << "CPF" << "";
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
        openUnidentified(t, tipo);
        QCOMPARE(t.w->lblTipoPessoa->text(), caption);
        // The expected mask is derived from the expected caption, which ties the two together: a
        // "CPF" caption over a CNPJ mask would fail here.
        QCOMPARE(t.cab().FieldByName(QStringLiteral("CNPJ_CPF"))->EditMask(),
                 QString::fromLatin1(caption == QLatin1String("CPF") ? kCpfMask : kCnpjMask));
        t.w->DBEdit1->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit1));
        QTest::keyClicks(t.w->DBEdit1, typed);
        // Checked while the box still has the focus: the typed digits are held without the
        // literals that the mask adds around them.
        QCOMPARE(t.w->DBEdit1->storedText(), typed);
        QTest::keyClick(t.w->DBEdit1, Qt::Key_Tab);
        // A number that passes lets Tab go on to DBEdit2 without a box. For a refused one the test
        // waits for the warning, which need not be up when keyClick returns.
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
        // With no type chosen the arrow behaves as if it started from index 0, so Right and Down
        // both land on index 1, as they do from "F".
        QTest::newRow("none, right") << QVariant() << int(Qt::Key_Right) << 1;
        QTest::newRow("none, down") << QVariant() << int(Qt::Key_Down) << 1;
        QTest::newRow("F, right") << QVariant("F") << int(Qt::Key_Right) << 1;
        QTest::newRow("F, down") << QVariant("F") << int(Qt::Key_Down) << 1;
        QTest::newRow("J, left") << QVariant("J") << int(Qt::Key_Left) << 0;
        QTest::newRow("J, up") << QVariant("J") << int(Qt::Key_Up) << 0;
        // Index 1 is the last button, so Down wraps to index 0 instead of stopping.
        QTest::newRow("J, down goes round") << QVariant("J") << int(Qt::Key_Down) << 0;
    }
    void anArrowChoosesTheNextType()
    {
        QFETCH(QVariant, tipo);
        QFETCH(int, key);
        QFETCH(int, chosen);
        Window t;
        openUnidentified(t, tipo);
        t.w->DBRadioGroup1->setFocus();
        POLL_VERIFY(t.w->DBRadioGroup1->isAncestorOf(QApplication::focusWidget()));
        // The focus sits on a button inside the group, not on the group, so the key is sent to
        // whichever widget holds it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(t.w->DBRadioGroup1->itemIndex(), chosen);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBRadioGroup1->button(chosen)));
        // Leaving the group writes the type, and the captions follow it.
        t.w->DBEdit3->setFocus();
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w->DBEdit3));
        QCOMPARE(t.w->lblTipoPessoa->text(), chosen == 0 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
    }

    void aClickPastTheTypedPartTypesOn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("before");   // stored before the click
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty number") << "DBEdit1" << "" << "11222333000181" << "11222333000181";
        // The click falls right of "1122", among the blanks of the mask. The caret must go to the
        // end of what is typed, so that 1122 and 2333000181 join into 11222333000181.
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
        // An empty "before" is stored as a null value, not as an empty string, so the box starts
        // from a field without any value.
        first.insert(box == QLatin1String("DBEdit1") ? QStringLiteral("CNPJ_CPF") : QStringLiteral("TELEFONE"),
                     before.isEmpty() ? QVariant() : QVariant(before));
        t.folder.comercial(items(first));
        t.open();
        auto *edit = t.w->findChild<DBEdit *>(box);
        QVERIFY(edit);
        // A read-only box would swallow the keys, and the last comparison would then fail for a
        // reason that has nothing to do with the caret.
        QVERIFY(!edit->isReadOnly());
        // Six pixels from the right edge, at half height, is a point past the typed part of the
        // text.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
        POLL_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->storedText(), after);
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestHeaderAsStored)

#include "tst_headerasstored.moc"
