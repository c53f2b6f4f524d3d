#include "ProposalRules.h"

#include "SaveCommand.h"

#include "data/Exceptions.h"
#include "identification/CpfCnpj.h"

namespace tavo {

bool SemValor(const QVariant &valorProposta) { return valorProposta.toDouble() <= 0; }

QString FiltroComValor() { return QStringLiteral("VALORPROPOSTA > 0"); }

bool LoteIncompleto(int itens, int semValor) { return itens > 1 && itens != semValor && semValor > 0; }

QList<FalhaCabecalho> FalhasDoCabecalho(const QString &tipo, const QString &numero, const QString &nome,
                                        bool ilegivelInvalido)
{
    QList<FalhaCabecalho> falhas;
    const bool cpf = tipo == QLatin1String("F"), cnpj = tipo == QLatin1String("J");
    if (cpf || cnpj) {
        bool valido = false;
        try {
            valido = cpf ? ValidaCPF(numero) : ValidaCNPJ(numero);
        } catch (const Exception &) {
            if (!ilegivelInvalido)
                throw;
        }
        if (!valido)
            falhas << (cpf ? FalhaCabecalho::CpfInvalido : FalhaCabecalho::CnpjInvalido);
    } else {
        falhas << FalhaCabecalho::SemTipo;
    }
    if (TrimControls(numero).size() < 8)
        falhas << FalhaCabecalho::SemNumero;
    if (TrimControls(nome).isEmpty())
        falhas << FalhaCabecalho::SemNome;
    return falhas;
}

} // namespace tavo
