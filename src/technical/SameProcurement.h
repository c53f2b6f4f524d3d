#pragma once
// Whether the commercial and the technical file are of one procurement and one
// supplier: a technical file of another procurement must never be shown, nor written,
// beside the commercial items.
#include <QString>
#include <QStringList>

namespace tavo {

class RecordSet;

// The fields of the first rows that name the procurement and the supplier and differ:
// ENTIDADE, EXERCICIO, TIPOLICITACAO, LICITACAO, NUMEROLICITACAO, and FORNECEDOR where
// both files carry it. Numbers compare as numbers (the procurement number is an
// integer in one file and a text in the other), texts without outer blanks. Empty
// when they agree, or when either set has no row.
QStringList DifferingProcurementFields(const RecordSet &comercial, const RecordSet &tecnica);

// The first row's procurement as the banner names it: the type, three blanks, the
// number, " / ", the year.
QString ProcurementName(const RecordSet &set);

// The "Aviso" shown when the two files differ, naming each by its body, procurement
// and, when the supplier differs, its supplier.
QString DifferentProcurementsWarning(const RecordSet &comercial, const QString &comercialFile, const RecordSet &tecnica,
                                  const QString &tecnicaFile);

// The answers the warning offers, in this order.
inline const QString kOpenCommercialOnly = QStringLiteral("Abrir só a Proposta Comercial");
inline const QString kCloseProgram = QStringLiteral("Fechar");

} // namespace tavo
