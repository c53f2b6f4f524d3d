// Prices from a spreadsheet into a large proposal, beside the write of the same files in the
// same iteration (counter x_save), so that the ratio holds on a noisy machine:
//   Import/csv, Import/xlsx   read the sheet, plan every row, apply and write both files
//                             vs  one SalvarArquivo of both files
//   Export                    the item sheet to an .xlsx        vs  one SalvarArquivo
//   Peak/...                  the peak of heap added while a sheet is read and planned
//                             (ReadTable and PlanPriceImport), for the 10,000-row sheets and
//                             for hostile ones: 20,000 rows with a cell in column XFD, one row
//                             of 400 MB of empty cells, a 50 MB csv, shared strings of 5,000,000
//                             empty texts; refused ones say so
// --items=N (default 10000), --dir=PATH for the files (default: the current folder).
#include "../data/HeapCount.h"
#include "GenPacket.h"
#include "commercial/ItemExport.h"
#include "commercial/PriceImport.h"
#include "data/Proposal.h"
#include "data/Exceptions.h"
#include "spreadsheet/SheetRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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


// A workbook of one sheet written entry by entry; `sheetData` streams the rows in pieces.
void writeWorkbook(const QString &path, const std::function<void(const std::function<void(const QByteArray &)> &)> &sheetData,
                   int emptySharedStrings = 0)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    auto entry = [&](const char *name, const QByteArray &data) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
        zipWriteInFileInZip(z, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(z);
    };
    entry("[Content_Types].xml", "<Types/>");
    entry("xl/workbook.xml", "<workbook><sheets><sheet name=\"P\" sheetId=\"1\"/></sheets></workbook>");
    if (emptySharedStrings > 0) {
        QByteArray sst = "<sst>";
        sst.reserve(emptySharedStrings * 14 + 16);
        for (int i = 0; i < emptySharedStrings; ++i)
            sst += "<si><t/></si>";
        entry("xl/sharedStrings.xml", sst + "</sst>");
    }
    zip_fileinfo info{};
    zipOpenNewFileInZip64(z, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
    auto put = [&](const QByteArray &b) { zipWriteInFileInZip(z, b.constData(), unsigned(b.size())); };
    put("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Lote</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Ordem</t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>Valor Unit\xC3\xA1rio</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>Marca/Especifica\xC3\xA7\xC3\xA3o</t></is></c></row>");
    sheetData(put);
    put("</sheetData></worksheet>");
    zipCloseFileInZip(z);
    zipClose(z, nullptr);
}

void BM_Peak(benchmark::State &state)
{
    const int kind = int(state.range(0));
    Folder folder;
    auto p = folder.open();
    QString path;
    switch (kind) {
    case 0:  // the 10,000-row csv
    case 1: {  // the export with new prices
        path = folder.dir.filePath(kind == 0 ? QStringLiteral("precos.csv") : QStringLiteral("precos.xlsx"));
        if (kind == 0) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(csvFor(*p->QComercial, 1));
        } else {
            sheet::Sheet s = ItemsSheet(*p->QComercial, true);
            for (int r = 0; r < s.rows.size(); ++r)
                s.rows[r][6] = double(r % 1000) + 0.25;
            sheet::WriteXlsx(path, s);
        }
        break;
    }
    case 2:  // 20,000 rows, each with one cell in the last column
        path = folder.dir.filePath(QStringLiteral("xfd.xlsx"));
        writeWorkbook(path, [](const auto &put) {
            for (int r = 2; r <= 20001; ++r)
                put("<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>");
        });
        break;
    case 3:  // one row of 400 MB of empty cells
        path = folder.dir.filePath(QStringLiteral("empty.xlsx"));
        writeWorkbook(path, [](const auto &put) {
            QByteArray piece;
            for (int i = 0; i < 1 << 16; ++i)
                piece += "<c r=\"XFD2\"/>";
            put("<row r=\"2\">");
            for (qint64 written = 0; written < 400LL << 20; written += piece.size())
                put(piece);
            put("</row>");
        });
        break;
    case 4: {  // a 50 MB csv: the proposal's rows, each with a long note beside them
        path = folder.dir.filePath(QStringLiteral("big.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray csv = csvFor(*p->QComercial, 1);
        const QList<QByteArray> lines = csv.split('\n');
        const QByteArray note = ';' + QByteArray(50 * 1024 * 1024 / p->QComercial->RecordCount(), 'n');
        for (const QByteArray &line : lines)
            if (!line.isEmpty())
                f.write(line.chopped(1) + note + "\r\n");
        break;
    }
    case 5:  // shared strings of 5,000,000 empty texts
        path = folder.dir.filePath(QStringLiteral("sst.xlsx"));
        writeWorkbook(path, [](const auto &) {}, 5000000);
        break;
    }
    const qint64 fileSize = QFileInfo(path).size();
    double peakMb = 0, ms = 0;
    QString outcome;
    for (auto _ : state) {
        heapcount::resetPeak();
        const std::size_t base = heapcount::inUse();
        const auto t0 = Clock::now();
        try {
            const sheet::Table t = sheet::ReadTable(path, PriceImportLimits(*p->QComercial));
            const ImportPlan plan = PlanPriceImport(*p->QComercial, t, QStringLiteral("p"));
            outcome = QStringLiteral("%1 changes").arg(plan.changes.size());
        } catch (const Exception &e) {
            outcome = e.Message();
        }
        ms = msSince(t0);
        peakMb = double(heapcount::peak() - base) / (1 << 20);
    }
    state.counters["file_MB"] = double(fileSize) / (1 << 20);
    state.counters["peak_MB"] = peakMb;
    state.counters["ms"] = ms;
    state.SetLabel(outcome.toStdString());
}
BENCHMARK(BM_Peak)->DenseRange(0, 5)->ArgName("sheet")->Unit(benchmark::kMillisecond)->Iterations(1);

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
