#pragma once
// Amounts of money in words, as Brazilian proposals state their total.
#include <QString>

namespace tavo {

enum class Gender { Masculine, Feminine };
// Between the groups of thousands: a comma as amounts are written in a document ("mil,
// cento e um"), a blank as a number is read aloud ("cinco mil oitocentos e noventa e nove").
enum class GroupSeparator { Comma, Blank };

// A whole number in words: "mil e um", "duzentas e uma" (feminine), "um milhão".
// Up to 999 trilhões; beyond that, and below zero, the empty text.
QString NumberInWords(qint64 n, Gender genero = Gender::Masculine, GroupSeparator between = GroupSeparator::Comma);

// The value rounded to centavos, in reais and centavos: "mil e um reais",
// "um milhão de reais e cinquenta centavos", "cinquenta centavos", "zero reais";
// a negative value begins with "menos". The rounding starts from the four
// decimals the report prints, so that the words say what the figure says.
// The empty text when the value is not a number or too large to be said.
QString AmountInWords(double valor);

} // namespace tavo
