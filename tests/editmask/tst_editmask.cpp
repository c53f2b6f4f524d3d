/*
 * Table-driven checks of EditMask, which reads a mask text as a run of literal and input places
 * and converts values between their stored form and the text shown in an edit. A mask has up to
 * three fields parted by semicolons: the places, whether literals are saved, and the blank
 * character. Qt Test pairs a data slot with the slot of the same name without the suffix and runs
 * the latter once per row. The test functions parse their mask afresh and share no state, so rows
 * can be added or reordered freely.
 */
#include "data/EditMask.h"
#include "identification/CpfCnpj.h"

#include <QtTest>

using namespace tavo;

namespace {
// Ten optional digit places among four literals. The 0 keeps the literals out of the stored value,
// and with no third field an empty place shows as an underscore.
const QString TELEFONE = QStringLiteral("(99) 9999-9999;0");
// The same places, but the 1 makes the stored value carry the parentheses, space and hyphen too.
const QString TELEFONE_SAVED = QStringLiteral("(99) 9999-9999;1;_");
const QString CPF = QString::fromLatin1(kCpfMask);
// The third field is a single space, so empty places look blank. Trimming that space would leave
// the field empty and bring the underscore back.
const QString CNPJ_NUMERIC = QStringLiteral("99.999.999/9999-99;0; ");
const QString CNPJ = QString::fromLatin1(kCnpjMask);
}

// Qt Test finds the functions through the private slots section, so one declared outside it would
// not run. As the class lives in a .cpp file, the .moc include at the end has to stay.
class TestEditMask : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void formatStored_data();
    void formatStored();
    void storedFromEdit_data();
    void storedFromEdit();
    void accepts_data();
    void accepts();
    void isComplete_data();
    void isComplete();
    void cursorPlaces();
};

// length counts literals and input places together, positions just the input places: 14 and 10 for
// the telephone. Cells must follow the order and types of the columns, a match that is checked at
// run time and not by the compiler.
void TestEditMask::parse_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("positions");
    QTest::addColumn<bool>("saveLiterals");
    QTest::addColumn<QString>("emptyText");

    QTest::newRow("telephone") << TELEFONE << 14 << 10 << false << "(__) ____-____";
    QTest::newRow("cpf") << CPF << 14 << 11 << false << "   .   .   -  ";
    QTest::newRow("cnpj numeric") << CNPJ_NUMERIC << 18 << 14 << false << "  .   .   /    -  ";
    QTest::newRow("cnpj alphanumeric") << CNPJ << 18 << 14 << false << "  .   .   /    -  ";
    QTest::newRow("no save field saves") << "99-99" << 5 << 4 << true << "__-__";
    QTest::newRow("save 1 and own blank") << "99-99;1;*" << 5 << 4 << true << "**-**";
    QTest::newRow("empty blank field keeps default") << "99-99;0;" << 5 << 4 << false << "__-__";
    // The backslash turns the first 9 into a literal, which leaves literal 9, digit, hyphen,
    // digit: length 4 with 2 inputs.
    QTest::newRow("escaped position char") << "\\99-9;0" << 4 << 2 << false << "9_-_";
    QTest::newRow("escaped separator") << "99\\;99;0" << 5 << 4 << false << "__;__";
    // The signs > and < set the case of the places after them and <> switches that off. None of
    // them appears in the text, so six places remain.
    QTest::newRow("case directives take no place") << ">LL<ll<>cc;0;." << 6 << 6 << false << "......";
    // With nothing after it to escape, the backslash becomes a literal itself.
    QTest::newRow("trailing backslash") << "9\\" << 2 << 1 << true << "_\\";
    QTest::newRow("every other char a literal") << "x9$Z" << 4 << 1 << true << "x_$Z";
    QTest::newRow("no mask") << "" << 0 << 0 << true << "";
}

// isEmpty() is compared with the mask text instead of a column: the row without a mask must give
// an empty EditMask, the others must not.
void TestEditMask::parse()
{
    QFETCH(QString, mask);
    QFETCH(int, length);
    QFETCH(int, positions);
    QFETCH(bool, saveLiterals);
    QFETCH(QString, emptyText);
    const EditMask m = EditMask::parse(mask);
    QCOMPARE(m.length(), length);
    QCOMPARE(m.positions(), positions);
    QCOMPARE(m.saveLiterals, saveLiterals);
    QCOMPARE(m.isEmpty(), mask.isEmpty());
    QCOMPARE(m.emptyText(), emptyText);
}

// display is the edit text made from stored, and back is what that text yields when read again.
// back differs from stored where characters were left over or literals had to be supplied.
void TestEditMask::formatStored_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("back"); // storedFromEdit(display)

    QTest::newRow("telephone") << TELEFONE << "4899998888" << "(48) 9999-8888" << "4899998888";
    QTest::newRow("telephone partial") << TELEFONE << "48999" << "(48) 999_-____" << "48999";
    QTest::newRow("telephone empty") << TELEFONE << "" << "(__) ____-____" << "";
    // A blank inside the stored value holds its place. Closing the gap would shift the later
    // digits one place to the left.
    QTest::newRow("telephone inner blank") << TELEFONE << "4 99998888" << "(4_) 9999-8888" << "4 99998888";
    QTest::newRow("telephone leading blank") << TELEFONE << " 8" << "(_8) ____-____" << " 8";
    // Twelve digits meet ten places: the surplus 77 is shown behind the mask, and is lost on the
    // way back because it lies past the last place.
    QTest::newRow("telephone left over kept") << TELEFONE << "489999888877" << "(48) 9999-888877" << "4899998888";
    QTest::newRow("cpf") << CPF << "52998224725" << "529.982.247-25" << "52998224725";
    QTest::newRow("cpf partial") << CPF << "5299" << "529.9  .   -  " << "5299";
    QTest::newRow("cpf empty") << CPF << "" << "   .   .   -  " << "";
    QTest::newRow("cpf inner blank") << CPF << "529 8" << "529. 8 .   -  " << "529 8";
    QTest::newRow("cnpj numeric") << CNPJ_NUMERIC << "11222333000181" << "11.222.333/0001-81" << "11222333000181";
    QTest::newRow("cnpj numeric partial") << CNPJ_NUMERIC << "112" << "11.2  .   /    -  " << "112";
    QTest::newRow("cnpj alphanumeric") << CNPJ << "12ABC34501DE35" << "12.ABC.345/01DE-35" << "12ABC34501DE35";
    QTest::newRow("cnpj alphanumeric numeric value") << CNPJ << "11222333000181" << "11.222.333/0001-81" << "11222333000181";
    QTest::newRow("saved literals") << TELEFONE_SAVED << "(48) 9999-8888" << "(48) 9999-8888" << "(48) 9999-8888";
    QTest::newRow("saved literals partial") << TELEFONE_SAVED << "(48) 99" << "(48) 99__-____" << "(48) 99";
    // A value without the literals still fits a mask that saves them: they are filled in from the
    // mask, and reading back gives the full form.
    QTest::newRow("saved literals missing in value") << TELEFONE_SAVED << "4899998888" << "(48) 9999-8888" << "(48) 9999-8888";
    // The closing parenthesis stays because no empty place follows it. The partial value (48) 99
    // above ends at its last filled place instead.
    QTest::newRow("saved literal closing the mask") << "(99);1" << "(48)" << "(48)" << "(48)";
    QTest::newRow("saved literals empty") << TELEFONE_SAVED << "" << "(__) ____-____" << "";
    QTest::newRow("escaped literal") << "\\99-9;0" << "12" << "91-2" << "12";
    QTest::newRow("no mask") << "" << "abc" << "abc" << "abc";
}

// The way back starts from the expected display. The computed one is known to equal it by then,
// since QCOMPARE leaves the function on a mismatch.
void TestEditMask::formatStored()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, display);
    QFETCH(QString, back);
    const EditMask m = EditMask::parse(mask);
    QCOMPARE(m.formatStored(stored), display);
    QCOMPARE(m.storedFromEdit(display), back);
}

// Edit texts as a user may leave them: spaces for blanks, text that stops early, characters that
// do not fit. Input is picked by index, so whatever stands at a literal's index is ignored.
void TestEditMask::storedFromEdit_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("stored");

    // Index 5 is a space, so the first place after the area code is empty. It is stored as a space
    // because 999 follows, while the empty places at the end are dropped.
    QTest::newRow("telephone blanks as spaces") << TELEFONE << "(48)  999-    " << "48 999";
    QTest::newRow("telephone short edit text") << TELEFONE << "(48" << "48";
    QTest::newRow("telephone unfitting char is empty") << TELEFONE << "(4x) 9999-8888" << "4 99998888";
    QTest::newRow("telephone literals typed over ignored") << TELEFONE << "948)-9999-8888" << "4899998888";
    QTest::newRow("cpf trailing empties dropped") << CPF << "529.98 .   -  " << "52998";
    // Ten empty places precede the 5 and are stored as ten spaces, so that the digit returns to
    // the eleventh place when shown again.
    QTest::newRow("cpf only a check digit") << CPF << "   .   .   - 5" << "          5";
    QTest::newRow("cnpj lower case to capitals") << CNPJ << "12.abc.345/01de-35" << "12ABC34501DE35";
    // X does not fit a check digit place and counts as empty. Being last it is dropped, which
    // leaves 13 characters.
    QTest::newRow("cnpj letter in digit place") << CNPJ << "12.ABC.345/01DE-3X" << "12ABC34501DE3";
    QTest::newRow("cnpj symbol is empty") << CNPJ << "12.A*C" << "12A C";
    QTest::newRow("lower-case mask") << "<LLL;0" << "AbC" << "abc";
    QTest::newRow("saved literals blanks between") << TELEFONE_SAVED << "(4_) 9999-8888" << "(4 ) 9999-8888";
    // Literals alone are no content: with no input place filled the stored value is empty, even
    // when literals are saved.
    QTest::newRow("saved literals all empty") << TELEFONE_SAVED << "(__) ____-____" << "";
    QTest::newRow("no mask") << "" << "x y" << "x y";
}

void TestEditMask::storedFromEdit()
{
    QFETCH(QString, mask);
    QFETCH(QString, edit);
    QFETCH(QString, stored);
    QCOMPARE(EditMask::parse(mask).storedFromEdit(edit), stored);
}

// index counts literals too, so the telephone's index 0 is the parenthesis and 1 its first digit.
// converted matters for accepted rows alone.
void TestEditMask::accepts_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("converted");

    QTest::newRow("literal place") << TELEFONE << 0 << "4" << false << "";
    QTest::newRow("digit") << TELEFONE << 1 << "4" << true << "4";
    QTest::newRow("letter in digit place") << TELEFONE << 1 << "a" << false << "";
    QTest::newRow("blank in optional place") << TELEFONE << 1 << " " << true << " ";
    // QChar::isDigit() is true for U+0663, so a digit place has to compare with 0 to 9 instead of
    // relying on it.
    QTest::newRow("non-ascii digit") << TELEFONE << 1 << "\u0663" << false << "";
    // The length, 14, is one past the last place. Both it and -1 are refused like a character that
    // does not fit.
    QTest::newRow("past the end") << TELEFONE << 14 << "4" << false << "";
    QTest::newRow("before the start") << TELEFONE << -1 << "4" << false << "";
    QTest::newRow("required digit") << "00;0" << 0 << "5" << true << "5";
    QTest::newRow("blank in required place") << "00;0" << 0 << " " << false << "";
    QTest::newRow("cnpj small letter to capital") << CNPJ << 0 << "b" << true << "B";
    QTest::newRow("cnpj capital") << CNPJ << 11 << "Z" << true << "Z";
    QTest::newRow("cnpj digit in letter place") << CNPJ << 14 << "7" << true << "7";
    QTest::newRow("cnpj symbol") << CNPJ << 0 << "*" << false << "";
    QTest::newRow("cnpj accented letter") << CNPJ << 0 << "\u00e7" << false << "";
    QTest::newRow("cnpj separator place") << CNPJ << 2 << "." << false << "";
    QTest::newRow("cnpj check place takes digit") << CNPJ << 16 << "3" << true << "3";
    QTest::newRow("cnpj check place refuses letter") << CNPJ << 17 << "A" << false << "";
    // Directives take no index: 0 and 1 fall under <, 2 and 3 under >, 4 and 5 under <>.
    QTest::newRow("lower") << "<LL>LL<>ll" << 0 << "X" << true << "x";
    QTest::newRow("upper") << "<LL>LL<>ll" << 2 << "x" << true << "X";
    QTest::newRow("case off keeps small") << "<LL>LL<>ll" << 4 << "x" << true << "x";
    QTest::newRow("case off keeps capital") << "<LL>LL<>ll" << 5 << "X" << true << "X";
    QTest::newRow("letter refuses digit") << "L" << 0 << "1" << false << "";
    QTest::newRow("sign plus") << "#" << 0 << "+" << true << "+";
    QTest::newRow("sign minus") << "#" << 0 << "-" << true << "-";
    QTest::newRow("sign place digit") << "#" << 0 << "5" << true << "5";
    QTest::newRow("sign place letter") << "#" << 0 << "x" << false << "";
    QTest::newRow("any character") << "C" << 0 << "@" << true << "@";
    QTest::newRow("any character upper") << ">c" << 0 << "\u00e9" << true << "\u00c9";
    QTest::newRow("escaped A is literal") << "\\Aa" << 0 << "A" << false << "";
    QTest::newRow("after escape") << "\\Aa" << 1 << "b" << true << "b";
}

void TestEditMask::accepts()
{
    QFETCH(QString, mask);
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, converted);
    // No row expects this character, so an accepted one that was never written to out shows up as
    // a mismatch.
    QChar out = u'?';
    QCOMPARE(EditMask::parse(mask).accepts(index, typed.at(0), &out), accepted);
    if (accepted)
        QCOMPARE(QString(out), converted);
}

// Places written 0 or L have to be filled, a 9 may stay empty: L9 is complete with x_.
void TestEditMask::isComplete_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("complete");
    QTest::newRow("required filled") << "00-00;0" << "12-34" << true;
    QTest::newRow("required missing") << "00-00;0" << "12-3_" << false;
    QTest::newRow("required wrong kind") << "00-00;0" << "12-3x" << false;
    QTest::newRow("required short text") << "00-00;0" << "12" << false;
    // No place of this mask is required, so even a blank text is complete. Completeness does not
    // mean that the number is valid.
    QTest::newRow("optional empty") << CNPJ << "  .   .   /    -  " << true;
    QTest::newRow("mixed") << "L9;0" << "x_" << true;
}

void TestEditMask::isComplete()
{
    QFETCH(QString, mask);
    QFETCH(QString, edit);
    QFETCH(bool, complete);
    QCOMPARE(EditMask::parse(mask).isComplete(edit), complete);
}

// The input places of this mask lie at 1, 2, 5 to 8 and 10 to 13; the starting indexes are chosen
// on literals, at the ends and beyond them.
void TestEditMask::cursorPlaces()
{
    const EditMask m = EditMask::parse(TELEFONE); // (99) 9999-9999
    QCOMPARE(m.nextInput(0), 1);
    QCOMPARE(m.nextInput(3), 5);
    QCOMPARE(m.nextInput(9), 10);
    // Finding no place to the right gives the length, finding none to the left gives -1, so a
    // caller has to test for a different value in each direction.
    QCOMPARE(m.nextInput(14), 14);
    QCOMPARE(m.previousInput(4), 2);
    QCOMPARE(m.previousInput(0), -1);
    QCOMPARE(m.previousInput(20), 13);
    QVERIFY(m.isLiteral(3));
    QVERIFY(!m.isLiteral(2));
    QVERIFY(!m.isRequired(2));
    QVERIFY(EditMask::parse("0").isRequired(0));
}

// This main creates no application object, so tests added here cannot use widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestEditMask)
#include "tst_editmask.moc"
