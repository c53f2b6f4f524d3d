#pragma once
// The technical proposal as the supplier hands it in: one line per technical item with
// the option chosen, and the technical items still without one.
#include <QList>
#include <QString>

namespace tavo {

class RecordSet;

struct TechnicalLine {
    int lot = 0;
    int order = 0;
    int group = 0;
    int technicalItem = 0;
    QString itemText;             // DESCITEM
    QString groupText;            // DESCGRUPO
    QString technicalItemText;    // DESCITEMTECNICA
    // Options of the technical item marked "S"; the chosen one is the last of them in
    // key order, the one the technical tab shows ticked.
    int marked = 0;
    QString optionText;   // DESCPONTUACAO
    int points = 0;       // PONTOS

    bool hasOption() const { return marked > 0; }
};

// Every technical item in key order (lot, item, group, technical item), whatever the
// record set's filter; its filter and current row are put back. Empty when the set is
// closed.
QList<TechnicalLine> TechnicalLines(RecordSet &QTecnica);

// The technical items with no option chosen, in key order.
QList<TechnicalLine> WithoutOption(const QList<TechnicalLine> &lines);

// "Lote 1, Item 2 - Notebook, Grupo 1 - Desempenho, Item Técnica 3 - Memória".
QString TechnicalItemName(const TechnicalLine &line);

inline const QString kNoOptionText = QStringLiteral("Nenhuma opção marcada");

// The question the print asks when some technical items have no option chosen.
QString WithoutOptionQuestion(const QList<TechnicalLine> &withoutOption);

} // namespace tavo
