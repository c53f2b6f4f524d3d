// Lot totals on screen over 10,000 commercial items in 100 lots: what a typed price
// costs with the current lot's subtotal and the counts shown beside the footer sums,
// against the same sheet without them, in the same run.
#include "BenchItems.h"
#include "BenchMain.h"
#include "commercial/LotTotals.h"
#include "data/Proposal.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace tavo;

namespace {

// `count` items, 100 to a lot, two in three priced, sorted by lot and order.
RecordSet &items(int count)
{
    static std::map<int, std::unique_ptr<RecordSet>> made;
    auto &slot = made[count];
    if (!slot)
        slot = bench::MakeItems(count, [](int i) {
            return QStringLiteral("Item %1: papel sulfite branco formato A4, pacote com 500 folhas").arg(i + 1);
        });
    return *slot;
}

std::unique_ptr<DBGrid> makeSheet(RecordSet &set)
{
    auto grid = std::make_unique<DBGrid>();
    for (const char *f : {"LOTE", "ORDEM", "DESCITEM", "UNIDADE", "QUANTIDADE", "VALORMAXIMO"}) {
        const QString field = QString::fromLatin1(f);
        grid->addColumn(QStringLiteral("tv") + field, field, field)->setFocusable(false);
    }
    grid->addColumn(QStringLiteral("tvVALORPROPOSTA"), QStringLiteral("Valor Unitário"), QStringLiteral("VALORPROPOSTA"))
        ->setEditable(true)->setEditor(DBGridEditor::Currency)->setDecimals(4)->setFooter(DBGridFooterKind::Sum);
    grid->addColumn(QStringLiteral("tvVALORITEM"), QStringLiteral("Valor Total"), QStringLiteral("VALORITEM"))
        ->setFocusable(false)->setFooter(DBGridFooterKind::Sum);
    grid->addColumn(QStringLiteral("tvOBSPROPOSTA"), QStringLiteral("Marca"), QStringLiteral("OBSPROPOSTA"))->setEditable(true);
    grid->setOptions(DBGrid::sheetOptions() | DBGrid::Footer);
    grid->resize(1000, 700);
    grid->setDataSet(&set);
    grid->show();
    grid->activateWindow();
    return grid;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// One price typed into a cell of the current lot and left with Tab, painted; in ms.
double typePrice(DBGrid &grid, RecordSet &set, int row, int price)
{
    const int col = grid.columnIndex(QStringLiteral("tvVALORPROPOSTA"));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, col));
    grid.edit(grid.currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.currentIndex()));
    if (!editor)
        return -1;
    editor->setText(QString::number(price));
    QElapsedTimer t;
    t.start();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &tab);
    settle();
    Q_UNUSED(set);
    return t.nsecsElapsed() / 1e6;
}

// Arg: items. Each iteration types 20 prices without the lot totals and 20 with them,
// in blocks whose order alternates, so that both halves see the same machine; the counters give
// each half per price, the extra cost and the ratio.
void BM_TypePriceWithLotTotals(benchmark::State &state)
{
    const int count = int(state.range(0));
    RecordSet &set = items(count);
    auto grid = makeSheet(set);
    settle();
    double without = 0, with = 0;
    int prices = 0, n = 0;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            const int block = (half + n) % 2;   // which goes first alternates
            std::unique_ptr<LotTotals> totals;
            if (block == 1)
                totals = std::make_unique<LotTotals>(set, grid.get());   // counts once, outside the timing
            settle();
            double sum = 0;
            for (int k = 0; k < 20; ++k) {
                const double ms = typePrice(*grid, set, (n * 37 + k * 101) % count, ++prices % 997 + 1);
                if (ms < 0) {
                    state.SkipWithError("no editor");
                    return;
                }
                sum += ms;
            }
            (block == 0 ? without : with) += sum;
            if (totals)
                grid->setFooterNote(QString());
        }
        ++n;
        state.SetIterationTime(with / 1e3 / 20 / n);
    }
    const double per = 20.0 * n;
    state.counters["without_ms"] = without / per;
    state.counters["with_ms"] = with / per;
    state.counters["extra_us"] = (with - without) / per * 1e3;
    state.counters["ratio"] = with / without;
}
BENCHMARK(BM_TypePriceWithLotTotals)->Arg(1000)->Arg(10000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tally alone after a stored price: Arg 0 the changed row only (what a post does),
// Arg 1 counting every item again (what a reload or a new filter does).
void BM_TallyAfterPost(benchmark::State &state)
{
    RecordSet &set = items(10000);
    set.MoveTo(5000);
    LotTotals totals(set);
    for (auto _ : state) {
        if (state.range(0) == 0)
            emit set.RecordChanged(set.RecNo());
        else
            emit set.DataSetChanged();
        benchmark::DoNotOptimize(totals.text());
    }
}
BENCHMARK(BM_TallyAfterPost)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

QUIRAVEL_WIDGET_BENCH_MAIN()
