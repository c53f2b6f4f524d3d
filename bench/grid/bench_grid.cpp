// The data-aware grid over 10,000 commercial items with ~300-character descriptions:
// first paint, scrolling from the first to the last item, one typed price posted (with and
// without the write of the proposal files that follows it), and the footer sums.
#include "BenchItems.h"
#include "BenchMain.h"
#include "GenPacket.h"
#include "data/Proposal.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace tavo;

namespace {

constexpr int kItems = 10000;

QString description(int i)
{
    static const QStringList words = QStringLiteral(
        "papel sulfite branco formato A4 gramatura 75 g/m2 pacote com 500 folhas próprio para impressoras laser e "
        "jato de tinta embalagem resistente à umidade certificação ambiental entrega parcelada garantia mínima de doze "
        "meses assistência técnica no município caixa com dez unidades validade contada da entrega ao órgão")
                                         .split(QLatin1Char(' '));
    QString d = QStringLiteral("Item %1: ").arg(i + 1);
    for (int w = i; d.size() < 280 + i % 40; w += 7)
        d += words[w % words.size()] + QLatin1Char(' ');
    return d.trimmed();
}

// The commercial items, sorted by lot and order, with the item total calculated.
RecordSet &items()
{
    static const std::unique_ptr<RecordSet> set = bench::MakeItems(kItems, description, QStringLiteral("UN"));
    return *set;
}

// The item sheet's columns: the shown ones with their widths, the rest hidden.
std::unique_ptr<DBGrid> makeSheet()
{
    auto grid = std::make_unique<DBGrid>();
    struct Shown {
        const char *field, *caption;
        int width;
        bool editable;
    };
    const QList<Shown> shown{{"LOTE", "Lote", -1, false},           {"ORDEM", "Ordem", -1, false},
                             {"DESCITEM", "Item", 221, false},      {"UNIDADE", "Unidade", 60, false},
                             {"QUANTIDADE", "Quantidade", -1, false}, {"VALORMAXIMO", "Valor Máximo", 80, false},
                             {"VALORPROPOSTA", "Valor Unitário", 88, true}, {"VALORITEM", "Valor Total", 81, false},
                             {"OBSPROPOSTA", "Marca/Especificação", 152, true}};
    for (const Shown &c : shown) {
        const QString field = QString::fromLatin1(c.field);
        DBGridColumn *col = grid->addColumn(QStringLiteral("tv") + field, QString::fromUtf8(c.caption), field)
                                ->setWidth(c.width)->setEditable(c.editable)->setFocusable(c.editable);
        if (field == QLatin1String("DESCITEM"))
            col->setEditor(DBGridEditor::Memo);
        if (field == QLatin1String("VALORPROPOSTA"))
            col->setEditor(DBGridEditor::Currency)->setDecimals(4)->setFooter(DBGridFooterKind::Sum);
        if (field == QLatin1String("VALORITEM"))
            col->setFooter(DBGridFooterKind::Sum);
    }
    for (const char *hidden : {"FORNECEDOR", "ENTIDADE", "NOMEENTIDADE", "NUMEROLICITACAO", "TIPOPESSOA", "CNPJ_CPF",
                               "ENDERECO", "TELEFONE", "DATAPROPOSTA", "TIPO", "DESCLOTE"}) {
        const QString field = QString::fromLatin1(hidden);
        grid->addColumn(QStringLiteral("tv") + field, field, field)->setVisible(false);
    }
    grid->setOptions(DBGrid::sheetOptions() | DBGrid::Footer);
    grid->resize(1000, 700);
    return grid;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Shown and painted once, from a new grid bound to the loaded set.
void BM_FirstPaint(benchmark::State &state)
{
    RecordSet &set = items();
    set.First();
    int measured = 0;
    for (auto _ : state) {
        auto grid = makeSheet();
        grid->setDataSet(&set);
        grid->show();
        settle();
        benchmark::DoNotOptimize(grid->grab());
        measured = grid->measuredRows();
        state.PauseTiming();
        grid.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["rows_measured"] = measured;
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

// Page Down from the first to the last item, each page painted.
void BM_PageDownToLast(benchmark::State &state)
{
    RecordSet &set = items();
    auto grid = makeSheet();
    grid->setDataSet(&set);
    grid->show();
    settle();
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        set.First();
        grid->setFocus();
        settle();
        pages = 0;
        state.ResumeTiming();
        while (set.RecNo() < set.RecordCount() - 1) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(grid.get(), &key);
            grid->viewport()->repaint();
            ++pages;
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows_measured"] = grid->measuredRows();
}
BENCHMARK(BM_PageDownToLast)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fifty pages down from a given percentage of the items: the cost of a page does
// not grow with the position.
void BM_FiftyPagesFrom(benchmark::State &state)
{
    RecordSet &set = items();
    auto grid = makeSheet();
    grid->setDataSet(&set);
    grid->show();
    settle();
    const int start = int(state.range(0)) * (set.RecordCount() - 1) / 100;
    for (auto _ : state) {
        state.PauseTiming();
        set.MoveTo(start);
        grid->setFocus();
        settle();
        state.ResumeTiming();
        for (int i = 0; i < 50; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(grid.get(), &key);
            grid->viewport()->repaint();
        }
    }
}
BENCHMARK(BM_FiftyPagesFrom)->Arg(0)->Arg(50)->Arg(95)->Unit(benchmark::kMillisecond);

// The scroll bar dragged from top to bottom a page at a time, each page painted.
void BM_ScrollBarToLast(benchmark::State &state)
{
    RecordSet &set = items();
    auto grid = makeSheet();
    grid->setDataSet(&set);
    grid->show();
    settle();
    QScrollBar *bar = grid->verticalScrollBar();
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(0);
        settle();
        pages = 0;
        state.ResumeTiming();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            grid->viewport()->repaint();
            ++pages;
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ScrollBarToLast)->Iterations(1)->Unit(benchmark::kMillisecond);

// The set's cursor moved from its first item to its last (RecordSet::Last) and the grid
// repainted there: what Ctrl+End, or a search that ends on the last item, leads to.
void BM_LastRowPainted(benchmark::State &state)
{
    RecordSet &set = items();
    auto grid = makeSheet();
    grid->setDataSet(&set);
    grid->show();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        set.First();
        settle();
        state.ResumeTiming();
        set.Last();
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_LastRowPainted)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A price typed as the supplier types it: a click on the "Valor Unitário" cell, the keys of the
// price, Tab, until the row, the footer and the next cell are painted; all of it timed. The grid is
// bound to the commercial record set of a proposal over a folder with a 10,000-item "Comercial.xml"
// and a 6,000-row "Tecnica.xml". Arg 1: the proposal's after-post step writes both files
// (SalvarArquivo: backup, write aside, fdatasync, rename), as in the program; arg 0: writes held.
// Reference in the same iteration (ref_ms, x_ref): SalvarArquivo of the same proposal.
void BM_TypePrice(benchmark::State &state)
{
    QTemporaryDir dir;
    WritePacketFile(QDir(dir.path()).filePath(files::Comercial), gen::MakeComercial(kItems));
    WritePacketFile(QDir(dir.path()).filePath(files::Tecnica), gen::MakeTecnica(6000));
    Proposal p(dir.path());
    p.LoadFile(*p.QComercial, files::Comercial);
    p.LoadFile(*p.QTecnica, files::Tecnica);
    RecordSet &set = *p.QComercial;
    const bool write = state.range(0) == 1;
    std::optional<WritesHeld> held;
    if (!write)
        held.emplace(p);
    auto grid = makeSheet();
    grid->setDataSet(&set);
    grid->show();
    grid->activateWindow();
    settle();
    const int col = grid->columnIndex(QStringLiteral("tvVALORPROPOSTA"));
    int price = 1;
    double subject = 0, ref = 0;
    for (auto _ : state) {
        const int writes = p.WriteCount();
        auto t0 = Clock::now();
        p.SalvarArquivo();
        ref += msSince(t0);
        const QPoint at = grid->visualRect(grid->model()->index(1, col)).center();
        t0 = Clock::now();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor) {
            state.SkipWithError("no editor after the click");
            break;
        }
        editor->selectAll();
        QTest::keyClicks(editor, QString::number(++price % 1000 + 1) + QStringLiteral(",25"));
        QTest::keyClick(editor, Qt::Key_Tab);
        settle();  // the row, the footer and the next cell's editor painted
        const double ms = msSince(t0);
        subject += ms;
        state.SetIterationTime(ms / 1000);
        if (p.WriteCount() != writes + 1 + (write ? 1 : 0)) {
            state.SkipWithError("the typed price was not written as the program writes it");
            break;
        }
    }
    state.counters["ref_ms"] = benchmark::Counter(ref, benchmark::Counter::kAvgIterations);
    state.counters["x_ref"] = ref > 0 ? subject / ref : 0;
}
BENCHMARK(BM_TypePrice)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both footer sums after a post: Arg 0 the posted row's difference only, Arg 1 the
// whole set summed again (after a reload or a change of format).
void BM_FooterSums(benchmark::State &state)
{
    RecordSet &set = items();
    DBGridModel model;
    const int preco = model.columnCount();
    model.addColumn(QStringLiteral("tvVALORPROPOSTA"), QString(), QStringLiteral("VALORPROPOSTA"))
        ->setFooter(DBGridFooterKind::Sum);
    const int total = model.columnCount();
    model.addColumn(QStringLiteral("tvVALORITEM"), QString(), QStringLiteral("VALORITEM"))->setFooter(DBGridFooterKind::Sum);
    model.setDataSet(&set);
    model.footerText(preco);
    Field *format = set.FieldByName(QStringLiteral("VALORITEM"));
    for (auto _ : state) {
        if (state.range(0) == 0)
            emit set.RecordChanged(set.RecNo());
        else
            format->SetDisplayFormat(format->DisplayFormat());
        benchmark::DoNotOptimize(model.footerText(preco));
        benchmark::DoNotOptimize(model.footerText(total));
    }
}
BENCHMARK(BM_FooterSums)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole set shown again (a reload, a walk under DisableControls ending).
void BM_ResetAfterWalk(benchmark::State &state)
{
    RecordSet &set = items();
    auto grid = makeSheet();
    grid->setDataSet(&set);
    grid->show();
    settle();
    for (auto _ : state) {
        set.DisableControls();
        set.MoveTo(kItems / 2);
        set.EnableControls();
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_ResetAfterWalk)->Unit(benchmark::kMillisecond);

} // namespace

QUIRAVEL_WIDGET_BENCH_MAIN()
