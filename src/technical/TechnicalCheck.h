#pragma once
// The technical proposal as the supplier hands it in: one line per technical item with
// the option chosen, and the technical items still without one.
#include <QList>
#include <QString>

namespace tavo {

class RecordSet;

struct TechnicalLine {
    int lote = 0;
    int ordem = 0;
    int grupo = 0;
    int itemTecnica = 0;
    QString descItem;
    QString descGrupo;
    QString descItemTecnica;
    // Options of the technical item marked "S"; the chosen one is the last of them in
    // key order, the one the technical tab shows ticked.
    int marcadas = 0;
    QString descPontuacao;
    int pontos = 0;

    bool hasOption() const { return marcadas > 0; }
};

// Every technical item in key order (lot, item, group, technical item), whatever the
// record set's filter; its filter and current row are put back. Empty when the set is
// closed.
QList<TechnicalLine> LinhasTecnicas(RecordSet &QTecnica);

// The technical items with no option chosen, in key order.
QList<TechnicalLine> ItensSemOpcao(const QList<TechnicalLine> &lines);

// "Lote 1, Item 2 - Notebook, Grupo 1 - Desempenho, Item Técnica 3 - Memória".
QString NomeDoItemTecnico(const TechnicalLine &line);

inline const QString kNenhumaOpcao = QStringLiteral("Nenhuma opção marcada");

// The question the print asks when some technical items have no option chosen.
QString PerguntaItensSemOpcao(const QList<TechnicalLine> &semOpcao);

} // namespace tavo
