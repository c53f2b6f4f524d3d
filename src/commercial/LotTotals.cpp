/*
 * Keeps running counts of priced items and sums of item totals, per lot and for the whole
 * proposal, and shows them in the grid's footer. Signals of the record set lead through follow to
 * one of three steps: a full rebuild, an update of one row, or a change of the current row. The
 * per-row lists remember what each row last contributed, which lets rowChanged replace it without
 * reading the others, so they have to stay in step with the tallies.
 */
#include "LotTotals.h"
#include "ProposalRules.h"

#include "data/FieldFormat.h"
#include "platform/DBGrid.h"

#include <cmath>

namespace tavo {

// Compensated summation, useful because rowChanged keeps adding and subtracting on the same sum.
// What rounding drops is kept aside: adding 1 to 1e16 leaves subtotal at 1e16 and puts 1 in
// compensation.
void LotTotals::Tally::add(double x)
{
    const double t = subtotal + x;
    compensation += std::abs(subtotal) >= std::abs(x) ? (subtotal - t) + x : (x - t) + subtotal;
    subtotal = t;
}

LotTotals::LotTotals(RecordSet &comercial, DBGrid *grid, QObject *parent) : QObject(parent), m_com(comercial), m_grid(grid)
{
    connect(&m_com, &RecordSet::DataSetChanged, this, [this] { follow([this] { rebuild(); }); });
    connect(&m_com, &RecordSet::RecordChanged, this, [this](int row) { follow([this, row] { rowChanged(row); }); });
    connect(&m_com, &RecordSet::CurrentChanged, this, [this](int row) { follow([this, row] { currentChanged(row); }); });
    // The set may be open already, and then no signal would announce the rows it holds.
    follow([this] { rebuild(); });
}

void LotTotals::follow(const std::function<void()> &step)
{
    // Called from the record set's signals, inside a post: the figures are a view, and
    // nothing they meet may unwind through the post (or Qt) that stored a price.
    try {
        step();
        publish();
    } catch (...) {
        // With the row lists empty, the next rowChanged fails its range check and rebuilds, so
        // counting starts afresh.
        m_lots.clear();
        m_all = Tally();
        m_lotOfRow.clear();
        m_totalOfRow.clear();
        m_pricedRow.clear();
        m_current = -1;
        if (m_grid)
            m_grid->setFooterNote(QString());
    }
}

void LotTotals::rebuild()
{
    ++m_rebuilds;
    m_lots.clear();
    m_all = Tally();
    m_lotOfRow.clear();
    m_totalOfRow.clear();
    m_pricedRow.clear();
    m_current = -1;
    if (!m_com.Active())
        return;
    m_lote = m_com.FieldByName(QStringLiteral("LOTE"))->Index();
    m_price = m_com.FieldByName(QStringLiteral("VALORPROPOSTA"))->Index();
    m_total = m_com.FieldByName(QStringLiteral("VALORITEM"))->Index();
    const int n = m_com.RecordCount();
    m_lotOfRow.resize(n);
    m_totalOfRow.resize(n);
    m_pricedRow.resize(n);
    for (int r = 0; r < n; ++r) {
        const int lote = m_com.ValueAt(r, m_lote).toInt();
        const double total = m_com.ValueAt(r, m_total).toDouble();
        const bool priced = !Unpriced(m_com.ValueAt(r, m_price));
        m_lotOfRow[r] = lote;
        m_totalOfRow[r] = total;
        m_pricedRow[r] = priced;
        Tally &t = m_lots[lote];
        ++t.items;
        t.priced += priced ? 1 : 0;
        t.add(total);
        ++m_all.items;
        m_all.priced += priced ? 1 : 0;
        m_all.add(total);
    }
    m_current = m_com.RecNo();
}

void LotTotals::rowChanged(int row)
{
    if (!m_com.Active() || row < 0 || row >= m_lotOfRow.size() || m_com.RecordCount() != m_lotOfRow.size()) {
        rebuild();
        return;
    }
    const int lote = m_com.ValueAt(row, m_lote).toInt();
    if (lote != m_lotOfRow[row]) {
        rebuild();  // a lot number never changes in the sheet; when it does, count again
        return;
    }
    const double total = m_com.ValueAt(row, m_total).toDouble();
    const bool priced = !Unpriced(m_com.ValueAt(row, m_price));
    Tally &t = m_lots[lote];
    if (total != m_totalOfRow[row]) {
        // The old amount goes out and the new one comes in: 100 changed to 150 adds -100 and then
        // 150, to the lot and to the whole.
        t.add(-m_totalOfRow[row]);
        t.add(total);
        m_all.add(-m_totalOfRow[row]);
        m_all.add(total);
        m_totalOfRow[row] = total;
    }
    if (priced != m_pricedRow[row]) {
        const int d = priced ? 1 : -1;
        t.priced += d;
        m_all.priced += d;
        m_pricedRow[row] = priced;
    }
}

void LotTotals::currentChanged(int row) { m_current = row; }

// m_current can come straight from a signal, so it may be -1 or beyond the rows counted.
bool LotTotals::hasCurrent() const { return m_current >= 0 && m_current < m_lotOfRow.size(); }

int LotTotals::currentLot() const { return hasCurrent() ? m_lotOfRow[m_current] : 0; }

QString LotTotals::text() const
{
    if (!m_com.Active() || m_all.items == 0)
        return {};
    const QString whole = QStringLiteral("Proposta: %1/%2 com valor").arg(m_all.priced).arg(m_all.items);
    if (!hasCurrent())
        return whole;
    const int lote = currentLot();
    const Tally t = m_lots.value(lote);
    // m_total is set in rebuild; the return on zero items above keeps it from being used before
    // that.
    const QString format = m_com.Fields().at(m_total)->DisplayFormat();
    return QStringLiteral("Lote %1: %2/%3 com valor, subtotal %4   |   %5")
        .arg(lote)
        .arg(t.priced)
        .arg(t.items)
        .arg(FormatFloat(format, t.value()), whole);
}

void LotTotals::publish()
{
    if (m_grid)
        m_grid->setFooterNote(text());
    emit changed();
}

} // namespace tavo
