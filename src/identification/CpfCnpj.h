#pragma once
// Check digits of the CPF (natural person) and the CNPJ (legal entity), and the
// presentation of either number by person type. Pure functions, no state.
#include <QString>

namespace tavo {

// Trims blanks and control characters at both ends, then drops every
// ".", ",", "-", "/", " " and ";". Everything else stays.
QString RetiraMascara(const QString &pTexto);

// Caracter repeated Qtd times; empty for Qtd < 1.
QString GeraString(const QString &Caracter, int Qtd);

// 11 characters after cleaning, two modulo-11 check digits compared as text,
// not all the same character. A non-digit among the first nine raises
// EConvertError.
bool ValidaCPF(const QString &Num);

// 14 characters after cleaning. The first twelve may hold 0-9 or A-Z (the
// alphanumeric CNPJ), each worth its character code minus 48; any other
// character there raises EConvertError. The last two are compared as text.
bool ValidaCNPJ(const QString &Num);

// The number laid into the CPF mask for "F" and "S", the CNPJ mask for "J";
// empty text for any other person type. Never validates nor cleans.
QString FormataCNPJ_CPF(const QString &pTipo, const QString &pCNPJ_CPF);

// Edit masks of the CNPJ/CPF field. The CNPJ one takes letters (turned to
// capitals) in its first twelve places; every place is optional so that a
// partly typed or empty number can leave the edit.
inline constexpr char kCpfMask[] = "999.999.999-99;0; ";
inline constexpr char kCnpjMask[] = ">aa.aaa.aaa/aaaa-99;0; ";

} // namespace tavo
