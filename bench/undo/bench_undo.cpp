// Undoing the zeroing of 10,000 commercial items, against one save of the same proposal, and
// the heap the history holds for that step. The proposal lies in a temporary folder, its files
// written for real (Comercial.xml and Tecnica.xml, as a body hands them over).
#include "BenchMain.h"
#include "HeapCount.h"
#include "data/Proposal.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tavo;

namespace {

using bench::Clock;
using bench::msSince;

// A file as the body hands it over: the rows without pending changes.
void writeFile(const QString &path, const QList<FieldDef> &fields, int count, bool technical)
{
    RecordSet s(QStringLiteral("gen"), fields);
    s.CreateDataSet();
    DataPacket p;
    p.fields = s.ToPacket().fields;
    auto col = [&s](const char *name) { return s.FieldByName(QString::fromLatin1(name))->Index(); };
    for (int i = 0; i < count; ++i) {
        QVector<QVariant> v(p.fields.size());
        v[col("LOTE")] = 1 + i / 100;
        v[col("ORDEM")] = 1 + i % 100;
        v[col("DESCITEM")] = QStringLiteral("Item %1: papel sulfite branco formato A4, pacote com 500 folhas").arg(i + 1);
        if (technical) {
            v[col("PONTUACAO")] = 1;
            v[col("MARCADA")] = i % 2 ? QStringLiteral("S") : QStringLiteral("N");
        } else {
            v[col("QUANTIDADE")] = double(1 + i % 50);
            v[col("VALORPROPOSTA")] = double(5 + i % 89);
            v[col("OBSPROPOSTA")] = QStringLiteral("Marca %1 modelo padrão").arg(i % 37);
        }
        p.rows.append(PacketRow{RowUnchanged, v});
    }
    WritePacketFile(path, p);
}

struct Folder {
    QTemporaryDir dir;
    QHash<QString, QByteArray> original;
    std::unique_ptr<Proposal> p;
    explicit Folder(int items)
    {
        writeFile(dir.filePath(files::Comercial), ComercialFields(), items, false);
        writeFile(dir.filePath(files::Tecnica), TecnicaFields(), items / 10, true);
        for (const QString &name : {files::Comercial, files::Tecnica}) {
            QFile in(dir.filePath(name));
            in.open(QIODevice::ReadOnly);
            original.insert(name, in.readAll());
        }
        p = std::make_unique<Proposal>(dir.path());
        p->LoadFile(*p->QComercial, files::Comercial);
        p->LoadFile(*p->QTecnica, files::Tecnica);
    }
    // The files as the body handed them over, and the record sets loaded from them again.
    void restore()
    {
        for (const QString &name : {files::Comercial, files::Tecnica}) {
            QFile out(dir.filePath(name));
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(original.value(name));
        }
        p->ReloadFiles();
    }
    void zero()
    {
        RecordSet &c = *p->QComercial, &t = *p->QTecnica;
        p->ChangeThenWriteOnce([&] {
            for (c.First(); !c.Eof(); c.Next()) {
                c.Edit();
                c.FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(0);
                c.FieldByName(QStringLiteral("OBSPROPOSTA"))->Clear();
                c.Post();
            }
            for (t.First(); !t.Eof(); t.Next()) {
                t.Edit();
                t.FieldByName(QStringLiteral("MARCADA"))->SetAsString(QStringLiteral("N"));
                t.Post();
            }
        }, QStringLiteral("zerar a proposta"));
    }
};

// Per iteration: one save, then the zeroing (not timed) and its undo, each file written once.
void BM_UndoZeroingAgainstSave(benchmark::State &state)
{
    Folder f(int(state.range(0)));
    double saveMs = 0, undoMs = 0, zeroMs = 0;
    qint64 estimate = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.p->SalvarArquivo();
        saveMs += msSince(t0);

        t0 = Clock::now();
        f.zero();
        zeroMs += msSince(t0);
        estimate = f.p->History().MemoryUsed();
        const int writes = f.p->WriteCount();
        t0 = Clock::now();
        f.p->UndoStep(false);
        undoMs += msSince(t0);
        if (f.p->WriteCount() != writes + 1)
            state.SkipWithError("the undo did not write the files once");
        f.p->History().Clear();
    }
    const double n = double(state.iterations());
    state.counters["save_ms"] = saveMs / n;
    state.counters["zero_ms"] = zeroMs / n;
    state.counters["undo_ms"] = undoMs / n;
    state.counters["undo_per_save"] = undoMs / saveMs;
    state.counters["history_bytes_estimate"] = double(estimate);
}
BENCHMARK(BM_UndoZeroingAgainstSave)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The heap the history holds for the zeroing's step, counted by our own malloc: what clearing
// the history gives back.
void BM_HistoryHeapOfZeroing(benchmark::State &state)
{
    Folder f(int(state.range(0)));
    double held = 0, estimate = 0;
    for (auto _ : state) {
        f.zero();
        estimate = double(f.p->History().MemoryUsed());
        const std::size_t with = heapcount::inUse();
        f.p->History().Clear();
        held = double(with - heapcount::inUse());
        f.restore();  // the items as loaded for the next round
    }
    state.counters["history_bytes"] = held;
    state.counters["history_bytes_estimate"] = estimate;
    state.counters["bytes_per_item"] = held / double(state.range(0));
}
BENCHMARK(BM_HistoryHeapOfZeroing)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
