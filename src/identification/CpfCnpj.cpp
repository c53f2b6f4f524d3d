/*
 * Cleans, checks and lays out CPF and CNPJ numbers. Both validators strip the mask, test the
 * length, and build two check digits from weighted sums modulo 11, the first digit feeding the
 * second sum. A wrong length or check digit returns false, while a character that has no value in
 * the weighted places throws.
 */
#include "CpfCnpj.h"

#include "data/Exceptions.h"

namespace tavo {

namespace {

[[noreturn]] void conversionError(QChar c)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c));
}

int digitValue(QChar c)
{
    if (c < u'0' || c > u'9')
        conversionError(c);
    return c.unicode() - u'0';
}

// Since 2026 the first twelve CNPJ places may also hold capitals.
int cnpjValue(QChar c)
{
    // "A" has code 65 and so weighs 17; the codes between "9" and "A" are refused.
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
        return c.unicode() - u'0';
    conversionError(c);
}

bool allSameCharacter(const QString &n)
{
    return n == GeraString(n.left(1), n.size());
}

// Inserts each literal of the pattern into the value; each '9' takes the next
// character of the value, or a blank once the value is used up.
QString applyMask(const QString &pattern, const QString &value)
{
    QString result;
    result.reserve(pattern.size() + value.size());
    qsizetype next = 0;
    for (QChar m : pattern) {
        if (m == u'9')
            result += next < value.size() ? value.at(next++) : QChar(u' ');
        else
            result += m;
    }
    // Characters beyond the places of the mask are kept at the end, so an overlong value is not
    // cut.
    result += value.mid(next);
    return result;
}

} // namespace

QString RetiraMascara(const QString &pTexto)
{
    qsizetype first = 0;
    qsizetype last = pTexto.size() - 1;
    while (first <= last && pTexto.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && pTexto.at(last).unicode() <= 0x20)
        --last;
    // When all is blank, first ends one past last, the length is 0 and the result is empty.
    QString n = pTexto.mid(first, last - first + 1);
    for (QChar sep : {u'.', u',', u'-', u'/', u' ', u';'})
        n.remove(sep);
    return n;
}

QString GeraString(const QString &Caracter, int Qtd)
{
    return Qtd < 1 ? QString() : Caracter.repeated(Qtd);
}

bool ValidaCPF(const QString &Num)
{
    const QString n = RetiraMascara(Num);
    if (n.size() != 11)
        return false;

    int c[9];
    for (int i = 0; i < 9; ++i)
        c[i] = digitValue(n.at(i));

    int s1 = 0;
    for (int i = 0; i < 9; ++i)
        s1 += (10 - i) * c[i];
    // Remainders 0 and 1 give 11 and 10, which become 0. For 111444777 the sum is 162, the
    // remainder 8 and the digit 3; the second sum is then 204, the remainder 6 and the digit 5.
    int d1 = 11 - s1 % 11;
    if (d1 >= 10)
        d1 = 0;

    int s2 = 2 * d1;
    for (int i = 0; i < 9; ++i)
        s2 += (11 - i) * c[i];
    int d2 = 11 - s2 % 11;
    if (d2 >= 10)
        d2 = 0;

    if (QString::number(d1) + QString::number(d2) != n.mid(9, 2))
        return false;
    // 11111111111 passes the arithmetic above, with both digits coming out as 1, so it has to be
    // refused here.
    return !allSameCharacter(n);
}

bool ValidaCNPJ(const QString &Num)
{
    const QString n = RetiraMascara(Num);
    if (n.size() != 14)
        return false;

    static constexpr int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int s1 = 0;
    int s2 = 0;
    for (int p = 0; p < 12; ++p) {
        const int c = cnpjValue(n.at(p));
        s1 += c * w1[p];
        s2 += c * w2[p];
    }
    const int r1 = s1 % 11;
    const int d1 = r1 < 2 ? 0 : 11 - r1;
    // The first check digit is the thirteenth place of the second sum, with weight 2.
    s2 += 2 * d1;
    const int r2 = s2 % 11;
    const int d2 = r2 < 2 ? 0 : 11 - r2;

    if (QString::number(d1) + QString::number(d2) != n.right(2))
        return false;
    return !allSameCharacter(n);
}

QString FormataCNPJ_CPF(const QString &pTipo, const QString &pCNPJ_CPF)
{
    if (pTipo == u"F" || pTipo == u"S")
        return applyMask(QStringLiteral("999.999.999-99"), pCNPJ_CPF);
    if (pTipo == u"J")
        return applyMask(QStringLiteral("99.999.999/9999-99"), pCNPJ_CPF);
    return QString();
}

} // namespace tavo
