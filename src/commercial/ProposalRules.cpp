/*
 * Stateless tests for prices, lots and the supplier header, each judging only the values it is
 * given.
 */
#include "ProposalRules.h"

#include "data/Exceptions.h"
#include "identification/CpfCnpj.h"

namespace tavo {

// Leading and trailing characters up to U+0020 removed, as the save checks see a text.
QString TrimControls(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// An empty value converts to 0 and so counts as unpriced. PricedFilter() states the opposite
// condition as text, so the two must change together.
bool Unpriced(const QVariant &unitPrice) { return unitPrice.toDouble() <= 0; }

QString PricedFilter() { return QStringLiteral("VALORPROPOSTA > 0"); }

bool LotIncomplete(int items, int unpriced) { return items > 1 && items != unpriced && unpriced > 0; }

QList<HeaderFault> HeaderFaults(const QString &type, const QString &number, const QString &name, bool unreadableIsInvalid)
{
    QList<HeaderFault> faults;
    const bool cpf = type == QLatin1String("F"), cnpj = type == QLatin1String("J");
    if (cpf || cnpj) {
        // Stays false when a conversion error is swallowed, so an unreadable number ends as an
        // invalid CPF or CNPJ.
        bool valid = false;
        try {
            valid = cpf ? ValidaCPF(number) : ValidaCNPJ(number);
        } catch (const Exception &) {
            if (!unreadableIsInvalid)
                throw;
        }
        if (!valid)
            faults << (cpf ? HeaderFault::InvalidCpf : HeaderFault::InvalidCnpj);
    } else {
        faults << HeaderFault::NoType;
    }
    // Tested whatever the type, so a short number can bring this fault along with NoType or an
    // invalid one. Seven characters fail, eight pass.
    if (TrimControls(number).size() < 8)
        faults << HeaderFault::NoNumber;
    if (TrimControls(name).isEmpty())
        faults << HeaderFault::NoName;
    return faults;
}

} // namespace tavo
