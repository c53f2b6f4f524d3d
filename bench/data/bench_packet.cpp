// Loading and saving proposal packets, measured beside two reference passes in the same run:
//  (a) reading the file, decoding cp1252 and running QXmlStreamReader over it, touching every attribute;
//  (b) writing as many bytes from memory through QSaveFile (temporary file, flush, rename).
// Packets: generated commercial ones of 1,000 and 10,000 items, a technical one of 6,000 rows, and every
// file named with --file=PATH. --dir=PATH chooses where the files are written (default: the current
// folder, so that the disk is a real one and not a tmpfs).
#include "GenPacket.h"
#include "data/Cp1252.h"
#include "data/DataPacket.h"
#include "data/Proposal.h"
#include "data/RecordSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tavo;

namespace {

struct Subject {
    std::string label;
    QString path;      // the file read
    QString outPath;   // where our writes and pass (b) go
    qint64 bytes = 0;
    DataPacket packet;
    bool recordSet = false;
    bool technical = false;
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

// Pass (b).
void referenceWrite(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    f.write(bytes);
    f.flush();
    if (!f.commit())
        std::abort();
}

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

QList<FieldDef> declaredFor(const Subject &s) { return s.technical ? TecnicaFields() : ComercialFields(); }

std::map<std::string, double> g_times;  // benchmark name -> real time (ms) per iteration

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                g_times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

template <class Fn>
void reg(const std::string &name, Fn fn)
{
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void registerFor(Subject &s)
{
    auto bytes = [&s](benchmark::State &st) { st.SetBytesProcessed(st.iterations() * s.bytes); };
    reg((s.label + "/read_ours").c_str(), [&s, bytes](benchmark::State &st) {
        for (auto _ : st)
            benchmark::DoNotOptimize(ReadPacketFile(s.path));
        bytes(st);
    });
    reg((s.label + "/read_reference_a").c_str(), [&s, bytes](benchmark::State &st) {
        for (auto _ : st)
            benchmark::DoNotOptimize(referenceRead(s.path));
        bytes(st);
    });
    reg((s.label + "/write_ours").c_str(), [&s, bytes](benchmark::State &st) {
        for (auto _ : st)
            WritePacketFile(s.outPath, s.packet);
        bytes(st);
    });
    reg((s.label + "/write_reference_b").c_str(), [&s, bytes](benchmark::State &st) {
        const QByteArray data = readAll(s.path);
        for (auto _ : st)
            referenceWrite(s.outPath, data);
        bytes(st);
    });
    if (!s.recordSet)
        return;
    reg((s.label + "/recordset_load").c_str(), [&s, bytes](benchmark::State &st) {
        RecordSet set(QStringLiteral("bench"), declaredFor(s));
        for (auto _ : st)
            set.LoadFromFile(s.path);
        bytes(st);
    });
    reg((s.label + "/recordset_save").c_str(), [&s, bytes](benchmark::State &st) {
        RecordSet set(QStringLiteral("bench"), declaredFor(s));
        set.LoadFromFile(s.path);
        for (auto _ : st)
            set.SaveToFile(s.outPath);
        bytes(st);
    });
}

void memoryReport(const Subject &s)
{
    const size_t before = heapInUse();
    {
        const DataPacket p = ReadPacketFile(s.path);
        const size_t packet = heapInUse() - before;
        std::printf("memory %-22s file %7.2f MB  packet %7.2f MB (%.2fx)", s.label.c_str(), s.bytes / 1048576.0, packet / 1048576.0,
                    double(packet) / double(s.bytes));
    }
    if (s.recordSet) {
        const size_t base = heapInUse();
        RecordSet set(QStringLiteral("bench"), declaredFor(s));
        set.LoadFromFile(s.path);
        const size_t loaded = heapInUse() - base;
        std::printf("  record set %7.2f MB (%.2fx)", loaded / 1048576.0, double(loaded) / double(s.bytes));
    }
    std::printf("\n");
}

double ms(const std::string &name)
{
    const auto it = g_times.find(name);
    return it == g_times.end() ? -1 : it->second;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> rest{argv[0]};
    QStringList files;
    QString dir = QDir::currentPath();
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--file=")))
            files << a.mid(7);
        else if (a.startsWith(QLatin1String("--dir=")))
            dir = a.mid(6);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    QTemporaryDir tmp(QDir(dir).filePath(QStringLiteral("bench_packet-XXXXXX")));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(dir));
        return 1;
    }
    std::vector<std::unique_ptr<Subject>> subjects;
    auto add = [&](const std::string &label, const QString &path, bool technical) {
        auto s = std::make_unique<Subject>();
        s->label = label;
        s->path = path;
        s->outPath = tmp.filePath(QString::fromStdString(label) + QStringLiteral("-out.xml"));
        s->bytes = QFileInfo(path).size();
        s->packet = ReadPacketFile(path);
        s->technical = technical;
        try {
            RecordSet probe(QStringLiteral("probe"), declaredFor(*s));
            probe.LoadFromFile(path);
            s->recordSet = true;
        } catch (const Exception &e) {
            std::fprintf(stderr, "%s: record set benchmarks skipped: %s\n", label.c_str(), e.what());
        }
        subjects.push_back(std::move(s));
    };
    const struct {
        const char *label;
        std::function<DataPacket()> make;
        bool technical;
    } generated[] = {
        {"comercial_1000", [] { return gen::MakeComercial(1000); }, false},
        {"comercial_10000", [] { return gen::MakeComercial(10000); }, false},
        {"tecnica_6000", [] { return gen::MakeTecnica(6000); }, true},
    };
    for (const auto &g : generated) {
        const QString path = tmp.filePath(QString::fromLatin1(g.label) + QStringLiteral(".xml"));
        WritePacketFile(path, g.make());
        add(g.label, path, g.technical);
    }
    for (const QString &f : files) {
        const DataPacket p = ReadPacketFile(f);
        bool technical = false;
        for (const PacketField &field : p.fields)
            technical |= field.name.compare(QLatin1String("PONTUACAO"), Qt::CaseInsensitive) == 0;
        add(QFileInfo(f).completeBaseName().toStdString(), f, technical);
    }

    for (const auto &s : subjects)
        memoryReport(*s);
    for (const auto &s : subjects)
        registerFor(*s);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-22s %9s %9s %7s %9s %9s %7s %9s %9s\n", "packet", "load ms", "ref(a)", "ratio", "save ms", "ref(b)", "ratio",
                "rs load", "rs save");
    for (const auto &s : subjects) {
        const double lo = ms(s->label + "/read_ours"), la = ms(s->label + "/read_reference_a");
        const double so = ms(s->label + "/write_ours"), sb = ms(s->label + "/write_reference_b");
        std::printf("%-22s %9.2f %9.2f %7.2f %9.2f %9.2f %7.2f %9.2f %9.2f\n", s->label.c_str(), lo, la, la > 0 ? lo / la : 0, so, sb,
                    sb > 0 ? so / sb : 0, ms(s->label + "/recordset_load"), ms(s->label + "/recordset_save"));
    }
    std::printf("goals: load ratio <= 0.6, save ratio <= 2.5, memory <= 4x the file\n");
    return 0;
}
