/*
 * Checks the functions that validate, strip and format the Brazilian taxpayer numbers CPF (11
 * digits) and CNPJ (14 characters, the first twelve of which may be letters). A validator can
 * return true, return false or throw an EConvertError naming the character it could not convert.
 * The rows pin the order behind that: separators go first, then the length is checked, then the
 * weighted characters are converted, and the check digits are compared last. Formatting works by
 * position and does not validate. The test functions share no state.
 */
#include "identification/CpfCnpj.h"
#include "data/Exceptions.h"

#include <QtTest>

using namespace tavo;

namespace {
// What a row expects from the validator: true, false or a thrown EConvertError.
enum Outcome { Valid, Invalid, ConvertError };
}
// Gives the enum a metatype, which a test data column needs. The macro specialises a Qt template,
// so it stands at global scope and after the enum.
Q_DECLARE_METATYPE(Outcome)

class TestCpfCnpj : public QObject {
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void geraString_data();
    void geraString();
    void retiraMascara_data();
    void retiraMascara();
    void formata_data();
    void formata();
};

// kind chooses the validator. offending is compared in ConvertError rows alone and stays empty in
// the others.
void TestCpfCnpj::validation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("offending"); // the character named by the conversion error

    // The two helpers supply the kind cell and an empty default for the last one, so that a row
    // cannot end up with fewer than four cells.
    auto cpf = [](const char *tag, const QString &n, Outcome o, const QString &bad = {}) {
        QTest::newRow(tag) << "CPF" << n << o << bad;
    };
    auto cnpj = [](const char *tag, const QString &n, Outcome o, const QString &bad = {}) {
        QTest::newRow(tag) << "CNPJ" << n << o << bad;
    };

    // CPF
    cpf("cpf bare", "52998224725", Valid);
    cpf("cpf masked", "529.982.247-25", Valid);
    cpf("cpf padded", "  529.982.247-25  ", Valid);
    // Control characters are removed at the two ends. Between the digits they stay and count
    // towards the length, as the inner tab row below shows.
    cpf("cpf control chars around", "\t\r\n52998224725\n", Valid);
    cpf("cpf blanks between groups", "529 982 247 25", Valid);
    cpf("cpf comma and semicolon", "529,982,247;25", Valid);
    cpf("cpf leading zeros", "000.000.001-91", Valid);
    // Weights 10 down to 2 on 100000001 give 10 + 2 = 12, remainder 1 by 11. As 11 - 1 is not a
    // single digit, the check digit is 0. The second sum is 11 + 3 = 14, remainder 3, which gives
    // 8.
    cpf("cpf first remainder 1 gives 0", "10000000108", Valid);
    // The first sum is 330, remainder 0, and 11 - 0 is no single digit either, so 0 is used. The
    // second is 375, remainder 1, and gives 0 again.
    cpf("cpf first remainder 0 gives 0", "98765432100", Valid);
    cpf("cpf another", "123.456.789-09", Valid);
    cpf("cpf empty", "", Invalid);
    cpf("cpf blanks only", "     ", Invalid);
    cpf("cpf separators only", ".-/;,", Invalid);
    cpf("cpf ten digits", "5299822472", Invalid);
    cpf("cpf twelve digits", "529982247250", Invalid);
    // Eleven equal digits pass the check digit arithmetic, so refusing them takes a rule of its
    // own.
    cpf("cpf eleven zeros", "00000000000", Invalid);
    cpf("cpf eleven ones", "111.111.111-11", Invalid);
    cpf("cpf eleven nines", "99999999999", Invalid);
    cpf("cpf last digit off by one", "52998224726", Invalid);
    cpf("cpf first check digit off by one", "529.982.247-35", Invalid);
    // A letter in a check digit place just differs from the computed digit. It is not converted,
    // so the result is false and nothing is thrown.
    cpf("cpf letter in first check position", "529982247A5", Invalid);
    cpf("cpf letter in last check position", "5299822472X", Invalid);
    // Parentheses are not among the removed separators. Here one makes twelve characters and the
    // length decides; further down one replaces a digit, the length is right and the conversion
    // throws.
    cpf("cpf parenthesis makes twelve", "(52998224725", Invalid);
    cpf("cpf inner tab is not removed", "529982247\t25", Invalid);
    cpf("cpf given a valid cnpj", "11.222.333/0001-81", Invalid);
    // Fourteen characters remain after stripping, so the length refuses the number before its
    // letters could cause a conversion error.
    cpf("cpf given an alphanumeric cnpj", "12.ABC.345/01DE-35", Invalid);
    cpf("cpf letter in weighted position", "5299822A725", ConvertError, "A");
    cpf("cpf letter in first position", "x2998224725", ConvertError, "x");
    // the digits are converted before the check digits are looked at
    cpf("cpf letter weighted and wrong check", "5299822A799", ConvertError, "A");
    cpf("cpf parenthesis in weighted position", "(2998224725", ConvertError, "(");
    cpf("cpf capital letter is no digit for cpf", "52998224B25", ConvertError, "B");
    cpf("cpf non-ascii digit", QStringLiteral("52998\u0662247-25"), ConvertError, QStringLiteral("\u0662"));

    // CNPJ, numeric
    cnpj("cnpj bare", "11222333000181", Valid);
    cnpj("cnpj masked", "11.222.333/0001-81", Valid);
    cnpj("cnpj padded", " \t11.222.333/0001-81  ", Valid);
    cnpj("cnpj blanks between groups", "11 222 333 0001 81", Valid);
    cnpj("cnpj another", "12.345.678/0001-95", Valid);
    cnpj("cnpj leading zeros", "00000000000191", Valid);
    // The first sum is 1 x 5 + 9 x 2 = 23, remainder 1, so the digit is 0. The second is 1 x 6 + 9
    // x 3 = 33, remainder 0, which gives 0 as well.
    cnpj("cnpj first remainder 1 gives 0", "10000000000900", Valid);
    cnpj("cnpj empty", "", Invalid);
    cnpj("cnpj blanks only", "   ", Invalid);
    cnpj("cnpj thirteen digits", "1122233300018", Invalid);
    cnpj("cnpj fifteen digits", "112223330001810", Invalid);
    cnpj("cnpj fourteen zeros", "00.000.000/0000-00", Invalid);
    cnpj("cnpj last digit off by one", "11222333000182", Invalid);
    cnpj("cnpj first check digit off by one", "11.222.333/0001-71", Invalid);
    cnpj("cnpj letter in check position", "112223330001X1", Invalid);
    cnpj("cnpj parenthesis makes fifteen", "(11222333000181", Invalid);
    cnpj("cnpj given a valid cpf", "529.982.247-25", Invalid);
    cnpj("cnpj parenthesis in weighted position", "(1222333000181", ConvertError, "(");
    cnpj("cnpj symbol weighted and wrong check", "1122233300#199", ConvertError, "#");

    // CNPJ, alphanumeric
    cnpj("alnum masked", "12.ABC.345/01DE-35", Valid);
    cnpj("alnum bare", "12ABC34501DE35", Valid);
    cnpj("alnum all letters", "ABCDEFGHIJKL80", Valid);
    // A letter counts as its character code less 48, so A is 17. 17 x 5 = 85 leaves 8 and gives 3;
    // 17 x 6 + 3 x 2 = 108 leaves 9 and gives 2.
    cnpj("alnum letter first", "A0000000000032", Valid);
    cnpj("alnum Z", "ZZZZZZZZZZZ024", Valid);
    cnpj("alnum wrong check digit", "12.ABC.345/01DE-36", Invalid);
    cnpj("alnum letter in first check position", "12ABC34501DEA5", Invalid);
    cnpj("alnum letter in last check position", "12ABC34501DE3A", Invalid);
    cnpj("alnum fourteen equal letters", "AAAAAAAAAAAAAA", Invalid);
    // The validator does not raise small letters to capitals, and the error names the first one
    // from the left: a, not d.
    cnpj("alnum lower case", "12.abc.345/01de-35", ConvertError, "a");
    cnpj("alnum lower case late", "12ABC34501dE35", ConvertError, "d");
    cnpj("alnum symbol in weighted position", "12.A*C.345/01DE-35", ConvertError, "*");
    cnpj("alnum accented capital", QStringLiteral("12\u00C1BC34501DE35"), ConvertError, QStringLiteral("\u00C1"));
    cnpj("alnum underscore", "12ABC_4501DE35", ConvertError, "_");
}

void TestCpfCnpj::validation()
{
    QFETCH(QString, kind);
    QFETCH(QString, number);
    QFETCH(Outcome, outcome);
    QFETCH(QString, offending);

    // Wrapped in a lambda so that both branches below make the same call, one of them inside a try
    // block.
    auto check = [&] { return kind == "CPF" ? ValidaCPF(number) : ValidaCNPJ(number); };
    if (outcome == ConvertError) {
        try {
            check();
            // Reached when the validator returns, whether with true or false; either is wrong for
            // a ConvertError row.
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(offending));
        }
    } else {
        // Valid stands for true and Invalid for false. No handler surrounds this call, so a
        // conversion error in such a row does not pass as Invalid.
        QCOMPARE(check(), outcome == Valid);
    }
}

// The count applies to the whole text, not to single characters: ab three times is ababab. Zero
// and negative counts give an empty string.
void TestCpfCnpj::geraString_data()
{
    QTest::addColumn<QString>("caracter");
    QTest::addColumn<int>("qtd");
    QTest::addColumn<QString>("expected");
    QTest::newRow("eleven zeros") << "0" << 11 << "00000000000";
    QTest::newRow("once") << "7" << 1 << "7";
    QTest::newRow("two characters thrice") << "ab" << 3 << "ababab";
    QTest::newRow("zero") << "x" << 0 << "";
    QTest::newRow("negative") << "x" << -3 << "";
    QTest::newRow("empty text") << "" << 5 << "";
}

void TestCpfCnpj::geraString()
{
    QFETCH(QString, caracter);
    QFETCH(int, qtd);
    QFETCH(QString, expected);
    QCOMPARE(GeraString(caracter, qtd), expected);
}

// Six separators are removed wherever they stand: full stop, comma, hyphen, slash, space and
// semicolon. Control characters go at the two ends alone.
void TestCpfCnpj::retiraMascara_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cpf") << "529.982.247-25" << "52998224725";
    QTest::newRow("cnpj") << "11.222.333/0001-81" << "11222333000181";
    QTest::newRow("all six separators") << "a.b,c-d/e f;g" << "abcdefg";
    // QString::trimmed() would not do here: it keeps the \x01 at the end, and it would strip the
    // no-break space that a row below wants kept.
    QTest::newRow("controls at both ends") << "\t\n 12 \r\x01" << "12";
    QTest::newRow("inner control kept") << "1\t2" << "1\t2";
    QTest::newRow("parentheses kept") << "(48) 9999-8888" << "(48)99998888";
    QTest::newRow("other characters kept") << "x_y*Z" << "x_y*Z";
    QTest::newRow("no-break space is not trimmed") << QStringLiteral("12\u00A0") << QStringLiteral("12\u00A0");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << "    " << "";
}

void TestCpfCnpj::retiraMascara()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(RetiraMascara(text), expected);
}

// F and S give the CPF layout, J the CNPJ layout, and another or a lower-case type gives an empty
// string.
void TestCpfCnpj::formata_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("F cpf") << "F" << "52998224725" << "529.982.247-25";
    QTest::newRow("S like F") << "S" << "52998224725" << "529.982.247-25";
    QTest::newRow("J cnpj") << "J" << "11222333000181" << "11.222.333/0001-81";
    QTest::newRow("J alphanumeric") << "J" << "12ABC34501DE35" << "12.ABC.345/01DE-35";
    // Letters are passed through unchanged, unlike in an edit with the CNPJ mask, which turns them
    // into capitals.
    QTest::newRow("J lower case kept") << "J" << "12abc34501de35" << "12.abc.345/01de-35";
    QTest::newRow("F empty") << "F" << "" << "   .   .   -  ";
    QTest::newRow("S empty") << "S" << "" << "   .   .   -  ";
    QTest::newRow("J empty") << "J" << "" << "  .   .   /    -  ";
    QTest::newRow("J partial") << "J" << "12345" << "12.345.   /    -  ";
    QTest::newRow("F left over stays at end") << "F" << "5299822472599" << "529.982.247-2599";
    // Nothing is stripped beforehand, so the old separators fill places: 529, .98 and 2.2 become
    // the three groups and 47-25 follows the hyphen. Callers with masked input need
    // RetiraMascara() first.
    QTest::newRow("F separators count as characters") << "F" << "529.982.247-25" << "529..98.2.2-47-25";
    QTest::newRow("F leading blank kept") << "F" << " 5299822472" << " 52.998.224-72";
    QTest::newRow("other type") << "X" << "52998224725" << "";
    QTest::newRow("empty type") << "" << "52998224725" << "";
    QTest::newRow("lower-case type") << "j" << "11222333000181" << "";
}

void TestCpfCnpj::formata()
{
    QFETCH(QString, tipo);
    QFETCH(QString, number);
    QFETCH(QString, expected);
    const QString got = FormataCNPJ_CPF(tipo, number);
    QCOMPARE(got, expected);
    // An empty number still gives the full width of its layout, 18 or 14 characters. Unknown types
    // are left out, as they expect an empty result.
    if (number.isEmpty() && !expected.isEmpty())
        QCOMPARE(got.size(), tipo == "J" ? 18 : 14);
}

QTEST_APPLESS_MAIN(TestCpfCnpj)
#include "tst_cpfcnpj.moc"
