#pragma once
// The rules a proposal is judged by, each written once: the sheet's counts, the next
// item without price, the check, the save and the print's filter all ask here.
#include <QList>
#include <QString>
#include <QVariant>

namespace tavo {

// A text as the save checks see it: leading and trailing characters up to U+0020 removed.
QString TrimControls(const QString &s);

// An item without price: its unit price empty, zero or negative.
bool Unpriced(const QVariant &unitPrice);
// The record filter that lets through the items with a price, by the same rule.
QString PricedFilter();

// A lot judged as a whole is incomplete when it has more than one item and some, but
// not all, of them are without price.
bool LotIncomplete(int items, int unpriced);

enum class HeaderFault { InvalidCpf, InvalidCnpj, NoType, NoNumber, NoName };
// What the supplier header still lacks, each fault independently: a CPF or CNPJ that
// fails its check digits (by the person type "F" or "J"), no such type, fewer than 8
// characters of number, no name. A number with a character the check cannot read
// raises its conversion error unless `unreadableIsInvalid`, which counts it invalid.
QList<HeaderFault> HeaderFaults(const QString &type, const QString &number, const QString &name, bool unreadableIsInvalid);

} // namespace tavo
