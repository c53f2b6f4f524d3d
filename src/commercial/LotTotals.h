#pragma once
// The current item's lot subtotal and how many of its items, and of the whole
// proposal, have a price; shown beside the sheet's footer sums. Follows every stored
// change by the changed row alone: a typed price costs the same with 10 or 10,000 items.
#include "data/RecordSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

namespace tavo {

class DBGrid;

class LotTotals : public QObject {
    Q_OBJECT
public:
    struct Tally {
        int items = 0;
        int priced = 0;      // unit price above 0
        double subtotal = 0; // sum of VALORITEM
        double compensation = 0;   // of the rounding, so that many changes do not drift
        double value() const { return subtotal + compensation; }
        void add(double x);
    };

    // With a grid, its footer note shows the text and follows it.
    explicit LotTotals(RecordSet &comercial, DBGrid *grid = nullptr, QObject *parent = nullptr);

    Tally lot(int lote) const { return m_lots.value(lote); }
    const Tally &whole() const { return m_all; }
    // The lot of the current item; 0 when there is none.
    int currentLot() const;
    bool hasCurrent() const;
    // "Lote 2: 1/2 com valor, subtotal 20,00 | Proposta: 3/5 com valor"
    QString text() const;
    // Full walks of the items since creation (a reload, a filter, a new order).
    int rebuilds() const { return m_rebuilds; }

signals:
    void changed();

private:
    void rebuild();
    void rowChanged(int row);
    void currentChanged(int row);
    void publish();
    void follow(const std::function<void()> &step);

    RecordSet &m_com;
    QPointer<DBGrid> m_grid;
    int m_lote = -1, m_price = -1, m_total = -1;
    QVector<int> m_lotOfRow;
    QVector<double> m_totalOfRow;
    QVector<bool> m_pricedRow;
    QHash<int, Tally> m_lots;
    Tally m_all;
    int m_current = -1;
    int m_rebuilds = 0;
};

} // namespace tavo
