/*
 * Checks how money values and whole numbers are spelled out in Portuguese, by comparing the
 * functions' output with fixed texts. Each table function ending in _data fills rows that Qt Test
 * feeds, one at a time, to the test of the same name without that suffix. The amounts table covers
 * currency, centavos, rounding and sign, while the numbers table covers gender and bare scale
 * words. A last test, without a table, pins the limits past which the result is empty. The tests
 * share no state, so a row can be added or moved freely.
 */
#include "data/AmountInWords.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tavo;

// Every expected text below was written by hand from the grammar, not produced by the code.
class TestAmountInWords : public QObject {
    Q_OBJECT
private slots:
    void valores_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("extenso");
        // The literals hold accented letters, so they are decoded as UTF-8 before being compared.
        // The row name is what a failure message shows.
        auto row = [](const char *name, double v, const char *words) {
            QTest::newRow(name) << v << QString::fromUtf8(words);
        };
        // What the proposals print most.
        row("89.520,25", 89520.25, "oitenta e nove mil, quinhentos e vinte reais e vinte e cinco centavos");
        row("1", 1, "um real");
        row("1.001", 1001, "mil e um reais");
        row("1.000.000", 1000000, "um milhão de reais");
        row("0,50", 0.5, "cinquenta centavos");
        // Below one real: centavos only; one centavo in the singular.
        row("0,01", 0.01, "um centavo");
        row("0,99", 0.99, "noventa e nove centavos");
        // Zero takes the plural, and no centavos are mentioned.
        row("zero", 0, "zero reais");
        row("1,01", 1.01, "um real e um centavo");
        // Units, teens and tens.
        row("2", 2, "dois reais");
        row("14,14", 14.14, "quatorze reais e quatorze centavos");
        row("17,16", 17.16, "dezessete reais e dezesseis centavos");
        row("21", 21, "vinte e um reais");
        row("90", 90, "noventa reais");
        // cem alone, cento with anything after it.
        row("100", 100, "cem reais");
        row("101", 101, "cento e um reais");
        row("110", 110, "cento e dez reais");
        row("999", 999, "novecentos e noventa e nove reais");
        // Thousands: "mil" alone, "e" before a last group under a hundred or of whole hundreds.
        row("1.000", 1000, "mil reais");
        row("1.100", 1100, "mil e cem reais");
        row("1.101", 1101, "mil, cento e um reais");
        row("1.200", 1200, "mil e duzentos reais");
        row("1.230", 1230, "mil, duzentos e trinta reais");
        row("2.500", 2500, "dois mil e quinhentos reais");
        row("21.000", 21000, "vinte e um mil reais");
        row("100.000", 100000, "cem mil reais");
        row("101.000", 101000, "cento e um mil reais");
        row("999.999,99", 999999.99,
            "novecentos e noventa e nove mil, novecentos e noventa e nove reais e noventa e nove centavos");
        // Millions: "de reais" only after exact millions.
        row("1.000.001", 1000001, "um milhão e um reais");
        row("1.000.000,50", 1000000.5, "um milhão de reais e cinquenta centavos");
        row("1.001.000", 1001000, "um milhão e mil reais");
        // The thousands are the last group that isn't zero, so the whole hundreds in 200 take "e"
        // even though three zeros follow.
        row("1.200.000", 1200000, "um milhão e duzentos mil reais");
        row("1.234.567,89", 1234567.89,
            "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e oitenta e nove centavos");
        row("2.000.000", 2000000, "dois milhões de reais");
        // The groups are 2, 1 and 500. The middle one is joined by a comma because another
        // follows, and it reads "mil", not "um mil"; the final 500 takes "e".
        row("2.001.500", 2001500, "dois milhões, mil e quinhentos reais");
        row("300.000.000", 300000000, "trezentos milhões de reais");
        // Billions.
        row("1.000.000.000", 1e9, "um bilhão de reais");
        row("1.000.000.100", 1000000100, "um bilhão e cem reais");
        row("2.000.000.000", 2e9, "dois bilhões de reais");
        // Thousands and units are both zero, so "de" is still needed, and the centavo comes after
        // "reais".
        row("3.500.000.000,01", 3500000000.01, "três bilhões e quinhentos milhões de reais e um centavo");
        row("999.999.999.999,99", 999999999999.99,
            "novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, novecentos e noventa e nove mil, "
            "novecentos e noventa e nove reais e noventa e nove centavos");
        // Rounded to centavos from the four decimals the report prints.
        row("0,125", 0.125, "treze centavos");
        // The nearest double lies just under 1.005, so rounding it straight to centavos would give
        // 1.00. Going through four decimals gives 1.0050 first, then 1.01.
        row("1,005", 1.005, "um real e um centavo");
        // Four decimals already make this 1.0000, so the singular must be chosen after rounding,
        // not from the raw value.
        row("0,99999", 0.99999, "um real");
        row("0,0049", 0.0049, "zero reais");
        row("negativo", -5, "menos cinco reais");
    }
    void valores()
    {
        QFETCH(double, valor);
        QFETCH(QString, extenso);
        // The match is exact, commas and accents included.
        QCOMPARE(AmountInWords(valor), extenso);
    }

    void numeros_data()
    {
        // The column type must match the one fetched in the test; 64 bits are needed for the
        // trillion row.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<bool>("feminino");
        QTest::addColumn<QString>("extenso");
        auto row = [](const char *name, qint64 n, bool f, const char *words) {
            QTest::newRow(name) << n << f << QString::fromUtf8(words);
        };
        row("0", 0, false, "zero");
        row("1 m", 1, false, "um");
        row("1 f", 1, true, "uma");
        row("2 f", 2, true, "duas");
        row("22 f", 22, true, "vinte e duas");
        row("100 f", 100, true, "cem");
        // Gender changes both the hundreds and the unit.
        row("201 f", 201, true, "duzentas e uma");
        row("201 m", 201, false, "duzentos e um");
        row("1.000 f", 1000, true, "mil");
        // "mil" doesn't change, but the number that multiplies it agrees with the feminine.
        row("200.000 f", 200000, true, "duzentas mil");
        // The scale nouns are masculine whatever follows.
        row("2.000.000 f", 2000000, true, "dois milhões");
        row("201.000.000 f", 201000000, true, "duzentos e um milhões");
        row("1 trilhão", 1000000000000LL, false, "um trilhão");
    }
    void numeros()
    {
        QFETCH(qint64, n);
        QFETCH(bool, feminino);
        QFETCH(QString, extenso);
        QCOMPARE(NumberInWords(n, feminino ? Gender::Feminine : Gender::Masculine), extenso);
    }

    // What cannot be said is not said at all, rather than said wrong.
    void beyondWordsIsEmpty()
    {
        // An empty string and a null one compare equal here, so either passes.
        QCOMPARE(AmountInWords(std::numeric_limits<double>::quiet_NaN()), QString());
        QCOMPARE(AmountInWords(std::numeric_limits<double>::infinity()), QString());
        QCOMPARE(AmountInWords(1e15), QString());
        // A negative whole number is refused, unlike a negative amount, which gets "menos".
        QCOMPARE(NumberInWords(-1), QString());
        // The largest whole amount below the refused 1e15 must still give words, so the limit
        // can't slip lower unnoticed.
        QVERIFY(!AmountInWords(999999999999999.0).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestAmountInWords)
#include "tst_amountinwords.moc"
