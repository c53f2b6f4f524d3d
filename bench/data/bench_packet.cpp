// The proposal files as the program loads and saves them, each timed beside its reference in the
// same iteration, so that the ratio holds on a shared, noisy machine:
//   load   Proposal::LoadFile (read, parse, record set bound, sorted, calculated)
//          vs (a) reading the file, decoding cp1252 and a QXmlStreamReader pass touching every attribute
//   save   Proposal::SalvarArquivo over a folder holding the file (backup as a second name, packet
//          written aside, fdatasync, rename, backup removed)
//          vs (b) the same safe replace of the same bytes: ReplaceFileContents of what the save wrote
// Columns besides: the packet read alone (ReadPacketFile); memory: the peak of heap added while a file is loaded, and what stays, each over
// the file's size (counted by our own malloc, HeapCount.cpp).
// Packets: generated commercial ones (--items=1000,10000,50000,100000 by default), a technical one of
// 6,000 rows, and every file named with --file=PATH. --dir=PATH chooses where the files go (default:
// the current folder, so that the disk is a real one and not a tmpfs).
#include "GenPacket.h"
#include "HeapCount.h"
#include "data/Cp1252.h"
#include "data/DataPacket.h"
#include "data/Proposal.h"
#include "data/RecordSet.h"
#include "data/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tavo;

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Subject {
    std::string label;
    int items = 0;       // rows of a generated packet; 0 for a named file
    QString folder;      // holds the file under its program name, for Proposal
    QString name;        // files::Comercial or files::Tecnica
    QString refPath;     // where pass (b) replaces its file, on the same disk
    qint64 bytes = 0;
    QByteArray saved;    // what a save writes
    double peakX = 0, keptX = 0, savePeakX = 0, readPeakX = 0;
    QString path() const { return QDir(folder).filePath(name); }
    bool technical() const { return name == files::Tecnica; }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Pass (a).
qint64 referenceRead(const QString &path)
{
    const QString text = cp1252::decode(readAll(path));
    QXmlStreamReader xml(text);
    qint64 touched = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attrs = xml.attributes();
            for (const QXmlStreamAttribute &a : attrs)
                touched += a.name().size() + a.value().size();
        }
    }
    if (xml.hasError())
        std::fprintf(stderr, "reference reader: %s\n", qPrintable(xml.errorString()));
    return touched;
}

RecordSet &setOf(Proposal &p, const Subject &s) { return s.technical() ? *p.QTecnica : *p.QComercial; }

// Sums of one benchmark's iterations.
struct Sums {
    std::map<std::string, double> ms;
};
std::map<std::string, Sums> g_sums;  // "<label>/load" -> sums per iteration
std::map<std::string, int> g_iterations;

double perIteration(const std::string &bench, const std::string &what)
{
    const auto it = g_sums.find(bench);
    if (it == g_sums.end() || !g_iterations[bench])
        return -1;
    const auto m = it->second.ms.find(what);
    return m == it->second.ms.end() ? -1 : m->second / g_iterations[bench];
}

void report(benchmark::State &state, const std::string &bench, const char *subject, const char *ref)
{
    Sums &s = g_sums[bench];
    g_iterations[bench] = int(state.iterations());
    for (const auto &[name, total] : s.ms)
        state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    const double r = s.ms[ref];
    state.counters["x_ref"] = r > 0 ? s.ms[subject] / r : 0;
}

void benchLoad(benchmark::State &state, Subject *s)
{
    const std::string bench = s->label + "/load";
    Sums &sums = g_sums[bench] = Sums();
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(referenceRead(s->path()));
        sums.ms["ref_a_ms"] += msSince(t0);
        t0 = Clock::now();
        benchmark::DoNotOptimize(ReadPacketFile(s->path()));
        sums.ms["packet_read_ms"] += msSince(t0);
        {
            Proposal p(s->folder);
            t0 = Clock::now();
            p.LoadFile(setOf(p, *s), s->name);
            const double ms = msSince(t0);
            sums.ms["load_ms"] += ms;
            state.SetIterationTime(ms / 1000);
        }
    }
    report(state, bench, "load_ms", "ref_a_ms");
    state.counters["x_packet_read"] = sums.ms["ref_a_ms"] > 0 ? sums.ms["packet_read_ms"] / sums.ms["ref_a_ms"] : 0;
    state.SetBytesProcessed(state.iterations() * s->bytes);
}

void benchSave(benchmark::State &state, Subject *s)
{
    const std::string bench = s->label + "/save";
    Sums &sums = g_sums[bench] = Sums();
    Proposal p(s->folder);
    p.LoadFile(setOf(p, *s), s->name);
    for (auto _ : state) {
        auto t0 = Clock::now();
        ReplaceFileContents(s->refPath, s->saved);
        sums.ms["ref_b_ms"] += msSince(t0);
        t0 = Clock::now();
        p.SalvarArquivo();
        const double ms = msSince(t0);
        sums.ms["save_ms"] += ms;
        state.SetIterationTime(ms / 1000);
    }
    report(state, bench, "save_ms", "ref_b_ms");
    state.SetBytesProcessed(state.iterations() * s->bytes);
    if (readAll(s->path()) != s->saved)
        state.SkipWithError("the save wrote other bytes than the first save");
}

void measureMemory(Subject &s)
{
    {
        const size_t before = heapcount::inUse();
        heapcount::resetPeak();
        const DataPacket packet = ReadPacketFile(s.path());
        s.readPeakX = double(heapcount::peak() - before) / double(s.bytes);
    }
    {
        Proposal p(s.folder);
        const size_t before = heapcount::inUse();
        heapcount::resetPeak();
        p.LoadFile(setOf(p, s), s.name);
        s.peakX = double(heapcount::peak() - before) / double(s.bytes);
        s.keptX = double(heapcount::inUse() - before) / double(s.bytes);
        const size_t loaded = heapcount::inUse();
        heapcount::resetPeak();
        p.SalvarArquivo();
        s.savePeakX = double(heapcount::peak() - loaded) / double(s.bytes);
    }
    std::printf("memory %-18s file %7.2f MB  load: peak added %7.2f MB (%.2fx), kept %7.2f MB (%.2fx); packet read alone: "
                "peak %.2fx; save: peak added %.2fx\n",
                s.label.c_str(), s.bytes / 1048576.0, s.peakX * s.bytes / 1048576.0, s.peakX, s.keptX * s.bytes / 1048576.0,
                s.keptX, s.readPeakX, s.savePeakX);
}

int iterationsFor(qint64 bytes)
{
    if (bytes < 2'000'000)
        return 30;
    if (bytes < 10'000'000)
        return 10;
    // A slow flush now and then weighs on few iterations: the large files get enough of them.
    if (bytes < 40'000'000)
        return 8;
    return 5;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> rest{argv[0]};
    QStringList files;
    QList<int> sizes{1000, 10000, 50000, 100000};
    bool technical = true;
    QString dir = QDir::currentPath();
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--file="))) {
            files << a.mid(7);
        } else if (a.startsWith(QLatin1String("--dir="))) {
            dir = a.mid(6);
        } else if (a.startsWith(QLatin1String("--items="))) {
            sizes.clear();
            for (const QString &n : a.mid(8).split(QLatin1Char(','), Qt::SkipEmptyParts))
                sizes << n.toInt();
        } else if (a == QLatin1String("--no-technical")) {
            technical = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    QTemporaryDir tmp(QDir(dir).filePath(QStringLiteral("bench_packet-XXXXXX")));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(dir));
        return 1;
    }
    std::vector<std::unique_ptr<Subject>> subjects;
    auto add = [&](const std::string &label, int items, const QString &name, const DataPacket &packet) {
        auto s = std::make_unique<Subject>();
        s->label = label;
        s->items = items;
        s->name = name;
        s->folder = tmp.filePath(QString::fromStdString(label));
        QDir().mkpath(s->folder + QStringLiteral("/ref"));
        s->refPath = QDir(s->folder).filePath(QStringLiteral("ref/") + name);
        WritePacketFile(s->path(), packet);
        {
            // What the program writes of this file; a named file is first written as we write it.
            Proposal p(s->folder);
            p.LoadFile(setOf(p, *s), name);
            p.SalvarArquivo();
        }
        s->saved = readAll(s->path());
        s->bytes = s->saved.size();
        ReplaceFileContents(s->refPath, s->saved);
        subjects.push_back(std::move(s));
    };
    for (int n : sizes)
        add("comercial_" + std::to_string(n), n, files::Comercial, gen::MakeComercial(n));
    if (technical)
        add("tecnica_6000", 6000, files::Tecnica, gen::MakeTecnica(6000));
    for (const QString &f : files) {
        const DataPacket p = ReadPacketFile(f);
        bool tec = false;
        for (const PacketField &field : p.fields)
            tec |= field.name.compare(QLatin1String("PONTUACAO"), Qt::CaseInsensitive) == 0;
        add(QFileInfo(f).completeBaseName().toStdString(), 0, tec ? files::Tecnica : files::Comercial, p);
    }

    for (const auto &s : subjects)
        measureMemory(*s);
    for (const auto &s : subjects) {
        Subject *p = s.get();
        const int n = iterationsFor(s->bytes);
        benchmark::RegisterBenchmark((s->label + "/load").c_str(), benchLoad, p)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n);
        benchmark::RegisterBenchmark((s->label + "/save").c_str(), benchSave, p)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-18s %7s | %8s %8s %8s %6s %6s | %8s %8s %6s | %6s %6s\n", "packet", "MB", "load", "pkt read", "ref(a)",
                "x(a)", "pkt/a", "save", "ref(b)", "x(b)", "peak", "kept");
    for (const auto &s : subjects) {
        const std::string l = s->label + "/load", v = s->label + "/save";
        const double lo = perIteration(l, "load_ms"), pr = perIteration(l, "packet_read_ms"), ra = perIteration(l, "ref_a_ms");
        const double sa = perIteration(v, "save_ms"), rb = perIteration(v, "ref_b_ms");
        if (lo < 0 && sa < 0)
            continue;
        std::printf("%-18s %7.2f | %8.2f %8.2f %8.2f %6.2f %6.2f | %8.2f %8.2f %6.2f | %6.2f %6.2f\n", s->label.c_str(),
                    s->bytes / 1048576.0, lo, pr, ra, ra > 0 ? lo / ra : 0, ra > 0 ? pr / ra : 0, sa, rb, rb > 0 ? sa / rb : 0,
                    s->peakX, s->keptX);
    }
    std::printf("(ms per iteration; x(a) = load / ref(a), goal <= 0.6; x(b) = save / ref(b), goal <= 1.8; peak = heap "
                "added while loading / file size, goal <= 3.0 at 10,000 items)\n");

    // Each cost per item against its cost per item at 10,000 items: 1.00 all down the column is linear.
    const Subject *base = nullptr;
    for (const auto &s : subjects)
        if (s->items == 10000 && !s->technical())
            base = s.get();
    if (base) {
        std::printf("\nscaling (per item, relative to 10,000 items; the sort of the load is n log n)\n");
        std::printf("%-18s %8s %8s %8s %8s %8s %8s %8s\n", "packet", "load", "pkt read", "ref(a)", "save", "ref(b)", "peak/B",
                    "kept/B");
        const char *loads[] = {"load_ms", "packet_read_ms", "ref_a_ms"};
        const char *saves[] = {"save_ms", "ref_b_ms"};
        for (const auto &s : subjects) {
            if (!s->items || s->technical())
                continue;
            std::printf("%-18s", s->label.c_str());
            const double k = double(base->items) / s->items;
            auto column = [&](const std::string &bench, const char *m) {
                const double here = perIteration(s->label + bench, m), there = perIteration(base->label + bench, m);
                if (here > 0 && there > 0)
                    std::printf(" %8.2f", here * k / there);
                else
                    std::printf(" %8s", "-");
            };
            for (const char *m : loads)
                column("/load", m);
            for (const char *m : saves)
                column("/save", m);
            std::printf(" %8.2f %8.2f\n", s->peakX / base->peakX, s->keptX / base->keptX);
        }
    }
    return 0;
}
