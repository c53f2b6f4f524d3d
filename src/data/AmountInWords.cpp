/*
 * Spells numbers in Portuguese, three digits at a time. Centenas words one group, NumberInWords
 * adds the scale nouns and joins the groups, and AmountInWords splits a value into reais and
 * centavos and has each part worded. The word tables are indexed directly by digits, so the range
 * tests at the top of the public functions are what keep every index inside them. A value that
 * cannot be said gives an empty text, not an error.
 */
#include "AmountInWords.h"

#include <QStringList>

#include <cmath>

namespace tavo {

namespace {

const char *const kUnidadesM[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
const char *const kUnidadesF[] = {"", "uma", "duas", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
const char *const kDez[] = {"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito",
                            "dezenove"};
// The first two entries are blank because 10 to 19 come from kDez and smaller values have no tens
// word.
const char *const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
                                "noventa"};
// "cento" serves 101 to 199; exactly 100 is "cem" and never reaches this table.
const char *const kCentenasM[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                  "setecentos", "oitocentos", "novecentos"};
const char *const kCentenasF[] = {"", "cento", "duzentas", "trezentas", "quatrocentas", "quinhentas", "seiscentas",
                                  "setecentas", "oitocentas", "novecentas"};

// Scale nouns above the thousands, singular and plural; all masculine.
const char *const kEscalas[][2] = {{"milhão", "milhões"}, {"bilhão", "bilhões"}, {"trilhão", "trilhões"}};

// Fifteen digits are five groups of three: units, thousands and the three scales of kEscalas.
// Raising the limit means enlarging that table and grupos as well.
constexpr qint64 kLimite = 1000000000000000LL;   // one quadrillion: not said

QString u8(const char *s) { return QString::fromUtf8(s); }

// 1 to 999.
QString Centenas(int v, Gender g)
{
    if (v == 100)
        return QStringLiteral("cem");
    QStringList partes;
    const int c = v / 100, r = v % 100;
    if (c)
        partes << u8(g == Gender::Feminine ? kCentenasF[c] : kCentenasM[c]);
    // For 342 in the feminine, c is 3 and r is 42, which gives "trezentas e quarenta e duas". From
    // 10 to 19 one word covers both digits and has no gender.
    if (r >= 20) {
        QString d = u8(kDezenas[r / 10]);
        if (r % 10)
            d += QStringLiteral(" e ") + u8(g == Gender::Feminine ? kUnidadesF[r % 10] : kUnidadesM[r % 10]);
        partes << d;
    } else if (r >= 10) {
        partes << u8(kDez[r - 10]);
    } else if (r) {
        partes << u8(g == Gender::Feminine ? kUnidadesF[r] : kUnidadesM[r]);
    }
    return partes.join(QStringLiteral(" e "));
}

} // namespace

QString NumberInWords(qint64 n, Gender genero, GroupSeparator between)
{
    if (n < 0 || n >= kLimite)
        return {};
    if (n == 0)
        return QStringLiteral("zero");
    // The lowest group comes first: 1234567 is stored as 567, 234, 1, 0, 0.
    int grupos[5] = {};
    for (int i = 0; i < 5; ++i, n /= 1000)
        grupos[i] = int(n % 1000);

    struct Parte {
        QString texto;
        int valor;
    };
    QList<Parte> partes;
    for (int i = 4; i >= 0; --i) {
        const int v = grupos[i];
        if (!v)
            continue;
        QString t;
        // Units and thousands follow the gender asked for, while the scale nouns keep the
        // masculine: 2002002 in the feminine is "dois milhões, duas mil e duas". One thousand is
        // plain "mil", but one million keeps its "um".
        if (i == 0)
            t = Centenas(v, genero);
        else if (i == 1)
            t = v == 1 ? QStringLiteral("mil") : Centenas(v, genero) + QStringLiteral(" mil");
        else
            t = (v == 1 ? QStringLiteral("um ") + u8(kEscalas[i - 2][0])
                        : Centenas(v, Gender::Masculine) + QLatin1Char(' ') + u8(kEscalas[i - 2][1]));
        partes.append({t, v});
    }
    // "e" before the last group when it is below a hundred or whole hundreds
    // ("mil e um", "mil e duzentos"); a comma (or a blank) otherwise ("mil, cento e um").
    QString out = partes.first().texto;
    for (int k = 1; k < partes.size(); ++k) {
        // The last group is the last one that is not zero, whatever its scale, so 1200000 ends on
        // the value 200 and reads "um milhão e duzentos mil".
        const bool ultima = k == partes.size() - 1;
        const int v = partes[k].valor;
        out += ultima && (v < 100 || v % 100 == 0) ? QStringLiteral(" e ")
               : between == GroupSeparator::Comma  ? QStringLiteral(", ")
                                                   : QStringLiteral(" ");
        out += partes[k].texto;
    }
    return out;
}

QString AmountInWords(double valor)
{
    if (!std::isfinite(valor))
        return {};
    // The sign is added after rounding, so -0.00001 is "zero reais" without "menos", and an empty
    // text stays empty.
    if (valor < 0) {
        const QString positivo = AmountInWords(-valor);
        return positivo.isEmpty() || positivo == QStringLiteral("zero reais") ? positivo
                                                                              : QStringLiteral("menos ") + positivo;
    }
    if (valor >= double(kLimite))
        return {};
    // The whole reais apart from the fraction, so that large values do not overflow.
    const double inteiro = std::floor(valor);
    qint64 reais = qint64(inteiro);
    // Rounds twice on purpose, first to four decimals and then to centavos: 2.00496 becomes 50
    // ten-thousandths and then 1 centavo, where rounding once would give none.
    const qint64 decimos = std::llround((valor - inteiro) * 10000);   // the four printed decimals
    int centavos = int((decimos + 50) / 100);
    // 1.9999 gives 9999 ten-thousandths, hence 100 centavos, which are carried over to make "dois
    // reais".
    if (centavos == 100) {
        ++reais;
        centavos = 0;
    }
    // The carry comes after the first test, so the limit is tested again; past it NumberInWords
    // would return nothing and leave the unit standing alone.
    if (reais >= kLimite)
        return {};
    if (reais == 0 && centavos == 0)
        return QStringLiteral("zero reais");

    QStringList partes;
    // Whole millions take "de": 2000000 is "dois milhões de reais", but 2000001 is "dois milhões e
    // um reais". With zero reais nothing is added, so 0.50 is just "cinquenta centavos".
    if (reais == 1)
        partes << QStringLiteral("um real");
    else if (reais > 1)
        partes << NumberInWords(reais)
                      + (reais % 1000000 == 0 ? QStringLiteral(" de reais") : QStringLiteral(" reais"));
    if (centavos == 1)
        partes << QStringLiteral("um centavo");
    else if (centavos > 1)
        partes << NumberInWords(centavos) + QStringLiteral(" centavos");
    return partes.join(QStringLiteral(" e "));
}

} // namespace tavo
