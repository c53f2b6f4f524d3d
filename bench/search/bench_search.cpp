// The search dialog over the program's main window with a commercial file of 10,000 items and a
// technical file of 6,000 rows: opening it as the search command does (on the window's dsComercial,
// over the window's item sheet), and a search from Enter in the field until both the dialog's list
// and the item sheet have repainted on the row found.
#include "BenchMain.h"
#include "GenPacket.h"
#include "app/UPrincipal.h"
#include "data/Proposal.h"
#include "platform/Application.h"
#include "platform/DBGrid.h"
#include "platform/DataSource.h"
#include "platform/ScriptedMessageBoxes.h"
#include "search/UPesquisa.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tavo;

namespace {

constexpr int Items = 10000;
constexpr int TecnicaRows = 6000;

// The program's window over its folder, shown, its item sheet painted.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<TFrm_Principal> main;

    Window()
    {
        WritePacketFile(dir.filePath(files::Comercial), gen::MakeComercial(Items));
        WritePacketFile(dir.filePath(files::Tecnica), gen::MakeTecnica(TecnicaRows));
        main = std::make_unique<TFrm_Principal>(dir.path());
        main->show();
        QCoreApplication::processEvents();
    }
    RecordSet &c() const { return *main->proposal()->QComercial; }
    DataSource *dsComercial() const { return main->dsComercial; }
    QString descriptionAt(int row) const
    {
        return c().DisplayTextAt(row, c().FieldByName(QStringLiteral("DESCITEM"))->Index());
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Window> g_window;
Window &window()
{
    if (!g_window)
        g_window = std::make_unique<Window>();
    return *g_window;
}

void pressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &release);
}

void BM_Open(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
        auto *d = new TFrm_Pesquisa(w.dsComercial(), w.dsComercial(), w.main.get());
        d->show();
        QCoreApplication::processEvents();
        delete d;
    }
}

// Arg 0: the last two items in turn, the whole set scanned and the row moved
// each time; arg 1: a short prefix in another case, found near the start;
// arg 2: the untouched prompt, which matches nothing.
void BM_Search(benchmark::State &state)
{
    Window &w = window();
    auto *d = new TFrm_Pesquisa(w.dsComercial(), w.dsComercial(), w.main.get());
    d->show();
    QCoreApplication::processEvents();
    QStringList texts;
    switch (state.range(0)) {
    case 0:
        texts = {w.descriptionAt(Items - 1), w.descriptionAt(Items - 2)};
        break;
    case 1:
        texts = {w.descriptionAt(Items / 2).left(3).toUpper()};
        break;
    default:
        texts = {TFrm_Pesquisa::Prompt};
    }
    int i = 0;
    int moved = 0;
    for (auto _ : state) {
        const int before = w.c().RecNo();
        d->Edit1->setFocus();
        d->Edit1->setText(texts[i++ % texts.size()]);
        pressEnter(d->Edit1);
        QCoreApplication::processEvents();
        moved += w.c().RecNo() != before;
    }
    state.counters["moved"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
    state.counters["row"] = w.c().RecNo();
    delete d;
}

// The record set's part alone: Locate over every row, no match.
void BM_Locate(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.c().Locate(QStringLiteral("DESCITEM"), TFrm_Pesquisa::Prompt, loCaseInsensitive | loPartialKey));
}

} // namespace

BENCHMARK(BM_Locate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::OffscreenUnlessTold();
    Application app(argc, argv);
    Application::setTestLocale();
    ScriptedMessageBoxes boxes;
    const int result = bench::RunBenchmarks(argc, argv);
    g_window.reset();
    return result;
}
