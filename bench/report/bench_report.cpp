// The printed proposal: from the print command to its preview, over generated proposals of
// 1,000, 10,000 and 50,000 items (every item priced and branded) with the 6,000-row technical
// file beside them. Every figure is taken beside its reference pass in the same iteration, so
// that the ratio holds on a noisy machine; the reference is one Proposal::SalvarArquivo of both
// files (a copy of the same folder).
//   Print/N    the main window's print command (its checks and its save of both files, the
//              report's first steps, the preview made and shown) until the preview's first page
//              is painted (first_ms), and on until the layout of every page has ended in the
//              preview's event loop (layout_ms); the preview is then closed
//   Layout/N   the report engine alone over the loaded proposal: every page laid out at once
//              (ProposalReport::generate, whole_ms) and the first page of an incremental layout
//              (first_ms, the layout then cancelled)
// The run ends with a table of the means and ratios and one of the costs per item over their
// cost per item at 10,000 items (1.00 down a column is linear).
//
// --dir=PATH        where the proposal folders go (default: the current folder)
// --items=N,N,...   other sizes (default 1000,10000,50000)
// --once=N          one print command over N items, without the benchmark library, for a profiler
// --pdf=FILE        (with --items=N) writes the PDF of the whole layout of N items, to look at
// --dump=FILE       (with --items=N) writes its page records as text, every number exact, to
//                   compare the layout of two builds
#include "BenchMain.h"
#include "GenPacket.h"
#include "app/UPrincipal.h"
#include "data/DataPacket.h"
#include "data/Proposal.h"
#include "identification/SupplierHeader.h"
#include "platform/Application.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include "report/ProposalReport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace tavo;

namespace {

using bench::Clock;
using bench::msSince;
using bench::settle;

[[noreturn]] void fail(const QString &what) { bench::fail("bench_report", what); }

QString g_baseDir;
std::vector<int> g_sizes = {1000, 10000, 50000};
constexpr int kTecRows = 6000;
ScriptedMessageBoxes *g_boxes = nullptr;

// The proposal folders, made once per run on the disk of --dir.
class Folders {
public:
    static Folders &get()
    {
        static Folders f;
        return f;
    }
    // N priced items and the 6,000 technical rows, made on first use.
    QString of(int items)
    {
        QString &dir = m_dirs[items];
        if (dir.isEmpty()) {
            dir = m_root.filePath(QStringLiteral("items%1").arg(items));
            QDir().mkpath(dir);
            DataPacket com = gen::MakeComercial(items);
            gen::PriceEveryItem(com);
            WritePacketFile(QDir(dir).filePath(files::Comercial), com);
            if (m_tecnica.isEmpty()) {
                m_tecnica = m_root.filePath(QStringLiteral("Tecnica.xml"));
                WritePacketFile(m_tecnica, gen::MakeTecnica(kTecRows));
            }
            QFile::copy(m_tecnica, QDir(dir).filePath(files::Tecnica));
        }
        return dir;
    }
    QString copyOf(const QString &from)
    {
        const QString dir = m_root.filePath(QStringLiteral("w%1").arg(++m_n));
        QDir().mkpath(dir);
        for (const QString &name : QDir(from).entryList({QStringLiteral("*.xml")}, QDir::Files))
            if (!QFile::copy(QDir(from).filePath(name), QDir(dir).filePath(name)))
                fail(QStringLiteral("cannot copy %1").arg(name));
        return dir;
    }
    static void remove(const QString &dir) { QDir(dir).removeRecursively(); }

private:
    Folders() : m_root(QDir(g_baseDir).filePath(QStringLiteral("bench_report-XXXXXX")))
    {
        if (!m_root.isValid())
            fail(QStringLiteral("cannot create a folder under %1").arg(g_baseDir));
    }
    QTemporaryDir m_root;
    QString m_tecnica;
    int m_n = 0;
    std::map<int, QString> m_dirs;
};

// The reference: one save of both files of a loaded copy of the folder.
struct Writer {
    QString dir;
    std::unique_ptr<Proposal> p;
    explicit Writer(const QString &from) : dir(Folders::get().copyOf(from)), p(std::make_unique<Proposal>(dir))
    {
        p->LoadFile(*p->QComercial, files::Comercial);
        p->LoadFile(*p->QTecnica, files::Tecnica);
    }
    ~Writer()
    {
        p.reset();
        Folders::remove(dir);
    }
    double write()
    {
        const auto t0 = Clock::now();
        p->SalvarArquivo();
        return msSince(t0);
    }
};

// The main window over a copy of the folder, shown and active.
struct Window {
    QString dir;
    std::unique_ptr<TFrm_Principal> w;
    explicit Window(const QString &from) : dir(Folders::get().copyOf(from))
    {
        w = std::make_unique<TFrm_Principal>(dir);
        w->show();
        QApplication::setActiveWindow(w.get());
        // An X server without a window manager may not make it active; shown is enough.
        if (!QTest::qWaitForWindowActive(w.get(), 1000) && !QTest::qWaitForWindowExposed(w.get()))
            fail(QStringLiteral("window not shown"));
        settle();
        // The start-up's write follows the first paint: done before anything is timed.
        while (w->proposal()->WriteOwed())
            QCoreApplication::processEvents();
    }
    ~Window()
    {
        w.reset();
        settle();
        Folders::remove(dir);
    }
};

// Watches one print command: the time its preview's sheet is first painted (the paint itself
// done: the paint event is run from here and the clock read after it) and the time the layout of
// every page has ended; then closes the preview.
class PrintWatch : public QObject {
public:
    Clock::time_point t0;
    double firstMs = -1, layoutMs = -1;
    int pagesAtFirstPaint = 0, pages = 0;
    bool waitForLayout = true;

    PrintWatch() { qApp->installEventFilter(this); }
    ~PrintWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_inside || event->type() != QEvent::Paint || firstMs >= 0 || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *preview = qobject_cast<ReportPreview *>(widget->window());
        auto *scroll = preview ? preview->findChild<QScrollArea *>(QStringLiteral("scrollArea")) : nullptr;
        if (!scroll || widget != scroll->widget())
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(widget, event);
        m_inside = false;
        firstMs = msSince(t0);
        pagesAtFirstPaint = preview->pageCount();
        QPointer<ReportPreview> p(preview);
        auto done = [this, p] {
            if (!p)
                return;
            layoutMs = msSince(t0);
            pages = p->pageCount();
            QMetaObject::invokeMethod(p, [p] { if (p) p->reject(); }, Qt::QueuedConnection);
        };
        if (!waitForLayout || preview->isLayoutFinished())
            done();
        else
            connect(preview, &ReportPreview::layoutFinished, this, done);
        return true;
    }

private:
    bool m_inside = false;
};

struct Results {
    double firstMs = 0, layoutMs = 0, saveMs = 0, pagesAtFirstPaint = 0, pages = 0;   // Print
    double engineWholeMs = 0, engineFirstMs = 0, engineSaveMs = 0;                     // Layout
    bool print = false, engine = false;
};
std::map<int, Results> g_results;

// One print command in the window; the preview stays open until the layout has ended.
void printOnce(Window &win, PrintWatch &watch)
{
    g_boxes->answers.clear();
    watch.t0 = Clock::now();
    win.w->spbImprimirClick();
    if (watch.firstMs < 0 || watch.layoutMs < 0)
        fail(QStringLiteral("the preview was not painted"));
    settle();
}

void BM_Print(benchmark::State &state)
{
    const int items = int(state.range(0));
    const QString from = Folders::get().of(items);
    Window win(from);
    Writer ref(from);
    Results sums;
    for (auto _ : state) {
        sums.saveMs += ref.write();
        PrintWatch watch;
        printOnce(win, watch);
        state.SetIterationTime(watch.firstMs / 1000);
        sums.firstMs += watch.firstMs;
        sums.layoutMs += watch.layoutMs;
        sums.pagesAtFirstPaint += watch.pagesAtFirstPaint;
        sums.pages += watch.pages;
    }
    using C = benchmark::Counter;
    state.counters["first_ms"] = C(sums.firstMs, C::kAvgIterations);
    state.counters["layout_ms"] = C(sums.layoutMs, C::kAvgIterations);
    state.counters["save_ms"] = C(sums.saveMs, C::kAvgIterations);
    state.counters["x_save_first"] = sums.firstMs / sums.saveMs;
    state.counters["x_save_layout"] = sums.layoutMs / sums.saveMs;
    state.counters["pages"] = C(sums.pages, C::kAvgIterations);
    state.counters["pages_at_paint"] = C(sums.pagesAtFirstPaint, C::kAvgIterations);
    state.counters["us_per_item"] = C(sums.layoutMs * 1000 / items, C::kAvgIterations);
    const double n = double(state.iterations());
    Results &r = g_results[items];
    r.print = true;
    r.firstMs = sums.firstMs / n;
    r.layoutMs = sums.layoutMs / n;
    r.saveMs = sums.saveMs / n;
    r.pagesAtFirstPaint = sums.pagesAtFirstPaint / n;
    r.pages = sums.pages / n;
}

// The engine alone: the proposal loaded as the window loads it, the report as the print
// command makes it.
struct Loaded {
    QString dir;
    std::unique_ptr<Proposal> proposal;
    std::unique_ptr<SupplierHeader> header;
    double vLote = 0, FTotalLote = 0;
    std::unique_ptr<ProposalReport> report;
    explicit Loaded(const QString &from) : dir(Folders::get().copyOf(from)), proposal(std::make_unique<Proposal>(dir))
    {
        proposal->LoadFile(*proposal->QComercial, files::Comercial);
        header = std::make_unique<SupplierHeader>(*proposal);
        header->CarregaCabecalho();
        proposal->QCabecalho->FieldByName(QStringLiteral("CNPJ_CPF"))->SetEditMask(SupplierHeader::MaskFor(QStringLiteral("J")));
        report = std::make_unique<ProposalReport>(*proposal, false, vLote, FTotalLote);
    }
    void rewind()
    {
        proposal->QComercial->First();
        FTotalLote = 0;
        vLote = proposal->QComercial->FieldByName(QStringLiteral("LOTE"))->AsInteger();
    }
    ~Loaded()
    {
        report.reset();
        header.reset();
        proposal.reset();
        Folders::remove(dir);
    }
};

void BM_Layout(benchmark::State &state)
{
    const int items = int(state.range(0));
    const QString from = Folders::get().of(items);
    Loaded l(from);
    Writer ref(from);
    double whole = 0, first = 0, save = 0, pages = 0;
    for (auto _ : state) {
        save += ref.write();
        l.rewind();
        auto t0 = Clock::now();
        const ReportDocument doc = l.report->generate();
        const double ms = msSince(t0);
        whole += ms;
        pages += doc.pageCount();
        l.rewind();
        t0 = Clock::now();
        {
            ReportLayout layout(l.report->report());
            layout.stepPages(1);
            first += msSince(t0);
        }
        state.SetIterationTime(ms / 1000);
    }
    using C = benchmark::Counter;
    state.counters["whole_ms"] = C(whole, C::kAvgIterations);
    state.counters["first_ms"] = C(first, C::kAvgIterations);
    state.counters["save_ms"] = C(save, C::kAvgIterations);
    state.counters["x_save_whole"] = whole / save;
    state.counters["x_save_first"] = first / save;
    state.counters["pages"] = C(pages, C::kAvgIterations);
    state.counters["us_per_item"] = C(whole * 1000 / items, C::kAvgIterations);
    const double n = double(state.iterations());
    Results &r = g_results[items];
    r.engine = true;
    r.engineWholeMs = whole / n;
    r.engineFirstMs = first / n;
    r.engineSaveMs = save / n;
}

void printTables()
{
    if (g_results.empty())
        return;
    std::printf("\n%-8s | %9s %9s %7s %9s %7s %6s %6s | %9s %9s %9s %7s\n", "items", "first", "save", "x_save",
                "layout", "x_save", "pages", "@paint", "eng.first", "eng.whole", "save", "x_save");
    for (const auto &[items, r] : g_results) {
        std::printf("%-8d |", items);
        if (r.print)
            std::printf(" %9.1f %9.1f %7.2f %9.1f %7.2f %6.0f %6.0f |", r.firstMs, r.saveMs, r.firstMs / r.saveMs,
                        r.layoutMs, r.layoutMs / r.saveMs, r.pages, r.pagesAtFirstPaint);
        else
            std::printf(" %9s %9s %7s %9s %7s %6s %6s |", "-", "-", "-", "-", "-", "-", "-");
        if (r.engine)
            std::printf(" %9.1f %9.1f %9.1f %7.2f\n", r.engineFirstMs, r.engineWholeMs, r.engineSaveMs,
                        r.engineWholeMs / r.engineSaveMs);
        else
            std::printf(" %9s %9s %9s %7s\n", "-", "-", "-", "-");
    }
    std::printf("(ms per iteration; first: print command to the preview's first page painted; layout: to every "
                "page laid out in the preview; save: one SalvarArquivo of both files in the same iteration; eng.: "
                "the report engine alone, first page / every page)\n");

    // Per item, over the cost per item at 10,000 items.
    auto base = g_results.find(10000);
    if (base == g_results.end())
        return;
    const Results &b = base->second;
    std::printf("\nscaling (cost per item, relative to 10,000 items; 1.00 down a column is linear)\n");
    std::printf("%-8s %14s %12s %14s %12s\n", "items", "layout us/item", "layout", "eng. us/item", "eng.whole");
    for (const auto &[items, r] : g_results) {
        const double k = double(items) / 10000.0;
        std::printf("%-8d", items);
        auto perItem = [items](bool have, double ms) {
            if (have)
                std::printf(" %14.1f", ms * 1000 / items);
            else
                std::printf(" %14s", "-");
        };
        auto rel = [k](bool have, double here, double there) {
            if (have && there > 0)
                std::printf(" %12.2f", here / k / there);
            else
                std::printf(" %12s", "-");
        };
        perItem(r.print, r.layoutMs);
        rel(r.print && b.print, r.layoutMs, b.layoutMs);
        perItem(r.engine, r.engineWholeMs);
        rel(r.engine && b.engine, r.engineWholeMs, b.engineWholeMs);
        std::printf("\n");
    }
}

// The page records as text, every number exact: two builds that lay out alike write the same.
void dump(const ReportDocument &doc, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(path));
    auto num = [](qreal v) { return QByteArray::number(v, 'g', 17); };
    auto rect = [&num](const QRectF &r) {
        return num(r.x()) + ' ' + num(r.y()) + ' ' + num(r.width()) + ' ' + num(r.height());
    };
    f.write("paper " + num(doc.paperWidthMm) + ' ' + num(doc.paperHeightMm) + ' ' + doc.title.toUtf8() + '\n');
    for (int p = 0; p < doc.pageCount(); ++p) {
        const ReportPage &page = doc.pages.at(p);
        f.write("page " + QByteArray::number(p + 1) + '\n');
        for (const ReportPlacedBand &b : page.bands)
            f.write("  band " + b.bandName.toUtf8() + ' ' + rect(b.rectMm) + '\n');
        for (const ReportItem &i : page.items)
            f.write("  item " + QByteArray::number(int(i.kind)) + ' ' + i.bandName.toUtf8() + '.' + i.controlName.toUtf8()
                    + ' ' + rect(i.rectMm) + " font " + i.font.family().toUtf8() + ' ' + num(i.font.pointSizeF())
                    + (i.font.bold() ? " bold" : "") + " color " + i.color.name(QColor::HexArgb).toLatin1() + ' '
                    + i.background.name(QColor::HexArgb).toLatin1() + " align " + QByteArray::number(int(i.align))
                    + " lh " + num(i.lineHeightMm) + " flags " + QByteArray::number(i.wrap) + QByteArray::number(i.clip)
                    + QByteArray::number(i.truncated) + " pen " + num(i.penWidthMm) + "\n    text " + i.text.toUtf8()
                    + "\n    lines " + i.lines.join(QStringLiteral(" | ")).toUtf8() + '\n');
    }
}

// The whole layout of `items` items, as the print command makes it, as a PDF and (or) as text.
int writeOut(int items, const QString &pdf, const QString &text)
{
    Loaded l(Folders::get().of(items));
    l.rewind();
    const ReportDocument doc = l.report->generate();
    if (!pdf.isEmpty())
        ReportPainter::writePdf(doc, pdf);
    if (!text.isEmpty())
        dump(doc, text);
    std::printf("%d items: %d pages\n", items, doc.pageCount());
    return 0;
}

int once(int items)
{
    const QString from = Folders::get().of(items);
    Window win(from);
    PrintWatch watch;
    printOnce(win, watch);
    std::printf("print %d items: first page %.1f ms (%d pages ready), every page %.1f ms (%d pages)\n", items,
                watch.firstMs, watch.pagesAtFirstPaint, watch.layoutMs, watch.pages);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int onceItems = 0;
    QString pdfOut, dumpOut;
    g_baseDir = QDir::currentPath();
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0) {
            g_baseDir = QString::fromLocal8Bit(argv[i] + 6);
        } else if (std::strncmp(argv[i], "--once=", 7) == 0) {
            onceItems = std::atoi(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--pdf=", 6) == 0) {
            pdfOut = QString::fromLocal8Bit(argv[i] + 6);
        } else if (std::strncmp(argv[i], "--dump=", 7) == 0) {
            dumpOut = QString::fromLocal8Bit(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--items=", 8) == 0) {
            g_sizes.clear();
            for (const QString &n : QString::fromLocal8Bit(argv[i] + 8).split(QLatin1Char(','), Qt::SkipEmptyParts))
                g_sizes.push_back(n.toInt());
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    Application app(restCount, rest.data());
    Application::setTestLocale();
    ScriptedMessageBoxes boxes;
    g_boxes = &boxes;
    if (onceItems > 0)
        return once(onceItems);
    if (!pdfOut.isEmpty() || !dumpOut.isEmpty())
        return writeOut(g_sizes.front(), pdfOut, dumpOut);
    for (int n : g_sizes) {
        benchmark::RegisterBenchmark("BM_Print", BM_Print)
            ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n > 20000 ? 2 : 3);
    }
    for (int n : g_sizes) {
        benchmark::RegisterBenchmark("BM_Layout", BM_Layout)
            ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n > 20000 ? 2 : 3);
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTables();
    return 0;
}
