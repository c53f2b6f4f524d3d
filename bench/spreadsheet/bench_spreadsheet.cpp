// Prices from a spreadsheet into a large proposal, beside the write of the same files in the
// same iteration (counter x_save), so that the ratio holds on a noisy machine:
//   Import/csv, Import/xlsx   read the sheet, plan every row, apply and write both files
//                             vs  one SalvarArquivo of both files
//   Export                    the item sheet to an .xlsx        vs  one SalvarArquivo
// --items=N (default 10000), --dir=PATH for the files (default: the current folder).
#include "GenPacket.h"
#include "commercial/ItemExport.h"
#include "commercial/PriceImport.h"
#include "data/Proposal.h"
#include "spreadsheet/SheetRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace tavo;

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int g_items = 10000;
QString g_dir = QStringLiteral(".");

struct Folder {
    QTemporaryDir dir{QDir(g_dir).filePath(QStringLiteral("bench_spreadsheet-XXXXXX"))};
    Folder()
    {
        WritePacketFile(dir.filePath(files::Comercial), gen::MakeComercial(g_items));
        WritePacketFile(dir.filePath(files::Tecnica), gen::MakeTecnica(6000));
    }
    std::unique_ptr<Proposal> open() const
    {
        auto p = std::make_unique<Proposal>(dir.path());
        p->LoadFile(*p->QComercial, files::Comercial);
        p->LoadFile(*p->QTecnica, files::Tecnica);
        return p;
    }
};

// A price and a brand for every item, the round number changing each pass so that every row
// is a change.
QByteArray csvFor(const RecordSet &items, int pass)
{
    QByteArray out = "Lote;Ordem;Valor Unit\xE1rio;Marca/Especifica\xE7\xE3o\r\n";
    const int lote = items.FieldByName(QStringLiteral("LOTE"))->Index(), ordem = items.FieldByName(QStringLiteral("ORDEM"))->Index();
    for (int r = 0; r < items.RecordCount(); ++r)
        out += QByteArray::number(items.ValueAt(r, lote).toInt()) + ';' + QByteArray::number(items.ValueAt(r, ordem).toInt()) + ';'
               + QByteArray::number(r % 1000 + pass) + ",25;Marca " + QByteArray::number(pass) + "\r\n";
    return out;
}

void BM_Import(benchmark::State &state)
{
    const bool xlsx = state.range(0) == 1;
    Folder folder;
    auto p = folder.open();
    double subject = 0, ref = 0;
    int pass = 0;
    for (auto _ : state) {
        ++pass;
        const QString path = folder.dir.filePath(xlsx ? QStringLiteral("precos.xlsx") : QStringLiteral("precos.csv"));
        if (xlsx) {
            // The export's layout with new prices in it.
            sheet::Sheet s = ItemsSheet(*p->QComercial, true);
            for (int r = 0; r < s.rows.size(); ++r) {
                s.rows[r][6] = double(r % 1000 + pass) + 0.25;
                s.rows[r][8] = QStringLiteral("Marca %1").arg(pass);
            }
            sheet::WriteXlsx(path, s);
        } else {
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(csvFor(*p->QComercial, pass));
        }
        const int writes = p->WriteCount();
        auto t0 = Clock::now();
        const ImportPlan plan = PlanPriceImport(*p->QComercial, sheet::ReadTable(path), QStringLiteral("precos"));
        ApplyPriceImport(*p, plan);
        subject += msSince(t0);
        if (plan.changes.size() != p->QComercial->RecordCount() || p->WriteCount() != writes + 1) {
            state.SkipWithError("the import did not change every item with one write");
            return;
        }
        t0 = Clock::now();
        p->SalvarArquivo();
        ref += msSince(t0);
    }
    state.counters["import_ms"] = benchmark::Counter(subject, benchmark::Counter::kAvgIterations);
    state.counters["save_ms"] = benchmark::Counter(ref, benchmark::Counter::kAvgIterations);
    state.counters["x_save"] = ref > 0 ? subject / ref : 0;
}
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->ArgName("xlsx")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Export(benchmark::State &state)
{
    Folder folder;
    auto p = folder.open();
    double subject = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        sheet::WriteXlsx(folder.dir.filePath(QStringLiteral("itens.xlsx")), ItemsSheet(*p->QComercial, true));
        subject += msSince(t0);
        t0 = Clock::now();
        p->SalvarArquivo();
        ref += msSince(t0);
    }
    state.counters["export_ms"] = benchmark::Counter(subject, benchmark::Counter::kAvgIterations);
    state.counters["save_ms"] = benchmark::Counter(ref, benchmark::Counter::kAvgIterations);
    state.counters["x_save"] = ref > 0 ? subject / ref : 0;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--items=", 8) == 0)
            g_items = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--dir=", 6) == 0)
            g_dir = QString::fromLocal8Bit(argv[i] + 6);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
