// The program's window over large proposals. Every figure is taken beside its reference
// pass in the same iteration, so that the ratio (counter x_ref) holds on a noisy machine:
//   StartUp          window created, shown and painted       vs  both files loaded
//                    (x_ref_written: up to the start-up's write done, which follows the paint)
//   ProcessStartUp   the program run as a process, from its start to its first flush
//                                                            vs  both files loaded
//   TypePrice        click on "Valor Unitário", type, Tab, up to both files written
//                                                            vs  both files written once
//   PostValue        the same post through the grid's model  vs  both files written once
//   Zero/N           ApagarClick answered Yes over N items (1,000 to 10,000) with the 6,000-row
//                    technical file beside them             vs  one save of both files as the
//                                                                zeroing leaves them
//   SheetFirstPaint  show until the sheet is painted, 10,000 items  vs  100 items
//   SheetScroll      page steps from the first item to the last
//   SheetJumpToEnd   Ctrl+End from the first item until painted
//   Backup           the backups of one write as SalvarArquivo makes them: a second name (hard
//                    link) of each file, then its removal   vs  that write (SalvarArquivo)
//
// --dir=PATH        where the proposal folders go (default: the current folder)
// --once=WHAT       one pass of startup, load, type, zero (1,000 items), zero10000 or scroll, without the
//                   benchmark library, for a profiler
// --load=DIR        (alone) loads the two files of DIR and prints the time: the cold
//                   reference of ProcessStartUp
#include "BenchMain.h"
#include "GenPacket.h"
#include "app/UPrincipal.h"
#include "data/DataPacket.h"
#include "data/Proposal.h"
#include "platform/Application.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <unistd.h>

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

[[noreturn]] void fail(const QString &what) { bench::fail("bench_app", what); }

QString g_baseDir;
const QString kExe = QStringLiteral(QUIRAVEL_EXE);
constexpr int kBigItems = 10000;
constexpr int kTecRows = 6000;
constexpr int kSmallItems = 100;

ScriptedMessageBoxes *g_boxes = nullptr;

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

// The proposal folders, made once per run on the disk of --dir.
class Folders {
public:
    static Folders &get()
    {
        static Folders f;
        return f;
    }
    QString big;      // 10,000 items and 6,000 technical rows
    QString small;    // 100 items
    // `items` commercial items and the 6,000 technical rows, made on first use.
    QString zero(int items)
    {
        QString &dir = m_zero[items];
        if (dir.isEmpty()) {
            dir = m_root.filePath(QStringLiteral("zero%1").arg(items));
            QDir().mkpath(dir);
            WritePacketFile(QDir(dir).filePath(files::Comercial), gen::MakeComercial(items));
            copyFile(QDir(big).filePath(files::Tecnica), QDir(dir).filePath(files::Tecnica));
        }
        return dir;
    }
    QString proc;     // the big files beside the program
    QString empty;    // the program alone

    // A fresh folder holding copies of the files of `from` (and the program when asked).
    QString copyOf(const QString &from, bool program = false)
    {
        const QString dir = m_root.filePath(QStringLiteral("w%1").arg(++m_n));
        QDir().mkpath(dir);
        for (const QString &name : QDir(from).entryList({QStringLiteral("*.xml")}, QDir::Files))
            copyFile(QDir(from).filePath(name), QDir(dir).filePath(name));
        if (program)
            copyFile(kExe, QDir(dir).filePath(QStringLiteral("Quiravel")));
        return dir;
    }
    static void remove(const QString &dir) { QDir(dir).removeRecursively(); }

private:
    Folders() : m_root(QDir(g_baseDir).filePath(QStringLiteral("bench_app-XXXXXX")))
    {
        if (!m_root.isValid())
            fail(QStringLiteral("cannot create a folder under %1").arg(g_baseDir));
        auto folder = [this](const char *name) {
            const QString dir = m_root.filePath(QString::fromLatin1(name));
            QDir().mkpath(dir);
            return dir;
        };
        big = folder("big");
        small = folder("small");
        const DataPacket tec = gen::MakeTecnica(kTecRows);
        WritePacketFile(QDir(big).filePath(files::Comercial), gen::MakeComercial(kBigItems));
        WritePacketFile(QDir(big).filePath(files::Tecnica), tec);
        WritePacketFile(QDir(small).filePath(files::Comercial), gen::MakeComercial(kSmallItems));
        proc = copyOf(big, true);
        empty = copyOf(folder("none"), true);
    }
    QTemporaryDir m_root;
    int m_n = 0;
    std::map<int, QString> m_zero;
};

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *target) : m_target(target) { target->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (m_target)
            m_target->removeEventFilter(this);
    }
    int count = 0;
    Clock::time_point paintedAt;
    // Runs the event loop until the widget has been painted once more.
    void waitFor(int before)
    {
        const auto t0 = Clock::now();
        while (count <= before) {
            QCoreApplication::processEvents();
            if (msSince(t0) > 60000)
                fail(QStringLiteral("no paint within a minute"));
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::Paint && !m_inPaint) {
            // Painted here, inside the paint pass, to note when the paint ended: what the
            // event loop runs after it (the start-up's write) is not the paint's.
            m_inPaint = true;
            QCoreApplication::sendEvent(watched, event);
            m_inPaint = false;
            paintedAt = Clock::now();
            ++count;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_target;
    bool m_inPaint = false;
};

// The main window over a folder; start-up split into creation and show-until-painted.
struct Window {
    std::unique_ptr<TFrm_Principal> w;
    double createMs = 0;
    double showMs = 0;
    double writtenMs = 0;  // from show to the start-up's write done
    int measuredAtPaint = 0;

    explicit Window(const QString &folder, bool show = true)
    {
        const auto t0 = Clock::now();
        w = std::make_unique<TFrm_Principal>(folder);
        createMs = msSince(t0);
        if (show)
            this->show();
    }
    void show()
    {
        PaintCounter paints(w->Grid->viewport());
        const auto t0 = Clock::now();
        w->show();
        paints.waitFor(0);
        showMs = std::chrono::duration<double, std::milli>(paints.paintedAt - t0).count();
        measuredAtPaint = w->Grid->measuredRows();
        // The start-up's write of the files follows the first paint.
        while (w->proposal()->WriteOwed())
            QCoreApplication::processEvents();
        writtenMs = msSince(t0);
    }
    void activate()
    {
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            fail(QStringLiteral("window not active"));
        settle();
    }
    ~Window()
    {
        w.reset();
        settle();
    }
    Proposal &proposal() { return *w->proposal(); }
};

// Reference pass of start-up: both files loaded by the data layer.
double loadBoth(const QString &folder)
{
    Proposal p(folder);
    const auto t0 = Clock::now();
    p.LoadFile(*p.QComercial, files::Comercial);
    p.LoadFile(*p.QTecnica, files::Tecnica);
    return msSince(t0);
}

// The program run from `folder` until its window is first flushed to the screen, read
// from Qt's painting log; the program itself is not changed for it.
double processStart(const QString &folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting.info=true"));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(folder);
    QByteArray pending;
    const auto t0 = Clock::now();
    p.start(QDir(folder).filePath(QStringLiteral("Quiravel")), QStringList());
    double ms = -1;
    while (ms < 0) {
        if (!p.waitForReadyRead(60000))
            fail(QStringLiteral("the program gave no first flush: %1").arg(QString::fromLocal8Bit(pending.right(400))));
        pending += p.readAll();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (line.contains("painting: Flushing QRegion") && line.contains("TFrm_Principal")) {
                ms = msSince(t0);
                break;
            }
        }
    }
    p.kill();
    p.waitForFinished();
    return ms;
}

// The same load in a fresh process (this program with --load), timed inside it: the
// reference for the process start-up without the warm heap of this one.
double coldLoad(const QString &folder)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load=") + folder});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        fail(QStringLiteral("the cold load failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError())));
    const QByteArray out = p.readAllStandardOutput().trimmed();
    bool ok = false;
    const double ms = out.mid(out.indexOf('=') + 1).toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("the cold load said %1").arg(QString::fromLocal8Bit(out)));
    return ms;
}

// Reference pass of a post: both files written by the data layer.
struct Writer {
    QString dir;
    std::unique_ptr<Proposal> p;
    explicit Writer(const QString &from) : dir(Folders::get().copyOf(from)), p(std::make_unique<Proposal>(dir))
    {
        p->LoadFile(*p->QComercial, files::Comercial);
        if (p->Exists(files::Tecnica))
            p->LoadFile(*p->QTecnica, files::Tecnica);
    }
    ~Writer()
    {
        p.reset();
        Folders::remove(dir);
    }
    double write(int times = 1)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < times; ++i)
            p->SalvarArquivo();
        return msSince(t0);
    }
};

// Sums of one iteration, reported as per-iteration averages and one ratio.
struct Pair {
    double subject = 0;
    double ref = 0;
    void report(benchmark::State &state, const char *refName = "ref_ms", const char *ratioName = "x_ref")
    {
        state.counters[refName] = benchmark::Counter(ref, benchmark::Counter::kAvgIterations);
        state.counters[ratioName] = ref > 0 ? subject / ref : 0;
    }
};

// ------------------------------------------------------------------ start-up

void BM_StartUp(benchmark::State &state)
{
    Folders &f = Folders::get();
    Pair pair;
    double create = 0, show = 0, measured = 0, writes = 0, withWrite = 0;
    for (auto _ : state) {
        pair.ref += loadBoth(f.big);
        const auto t0 = Clock::now();
        Window win(f.big);
        const double ms = win.createMs + win.showMs;
        state.SetIterationTime(ms / 1000);
        pair.subject += ms;
        withWrite += msSince(t0);
        create += win.createMs;
        show += win.showMs;
        measured += win.measuredAtPaint;
        writes += win.proposal().WriteCount();
    }
    pair.report(state);
    state.counters["create_ms"] = benchmark::Counter(create, benchmark::Counter::kAvgIterations);
    state.counters["show_ms"] = benchmark::Counter(show, benchmark::Counter::kAvgIterations);
    state.counters["rows_measured"] = benchmark::Counter(measured, benchmark::Counter::kAvgIterations);
    state.counters["writes"] = benchmark::Counter(writes, benchmark::Counter::kAvgIterations);
    // Up to the start-up's write done, which follows the window's first paint.
    state.counters["x_ref_written"] = pair.ref > 0 ? withWrite / pair.ref : 0;
}

void BM_ProcessStartUp(benchmark::State &state)
{
    Folders &f = Folders::get();
    Pair pair;
    double bare = 0, cold = 0;
    for (auto _ : state) {
        bare += processStart(f.empty);
        cold += coldLoad(f.proc);
        pair.ref += loadBoth(f.big);
        const double ms = processStart(f.proc);
        state.SetIterationTime(ms / 1000);
        pair.subject += ms;
    }
    pair.report(state);
    // The program over an empty folder: process, Qt and window, with no files.
    state.counters["bare_ms"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
    state.counters["x_ref_less_bare"] = pair.ref > 0 ? (pair.subject - bare) / pair.ref : 0;
    // The load timed in a fresh process of its own, on a heap that still has to grow.
    state.counters["cold_ref_ms"] = benchmark::Counter(cold, benchmark::Counter::kAvgIterations);
    state.counters["x_cold_ref"] = cold > 0 ? pair.subject / cold : 0;
}

// ------------------------------------------------------------------ one price

struct TypingSheet {
    Window win;
    DBGrid *grid;
    int col;
    int row = 1;
    int turn = 0;
    explicit TypingSheet(const QString &dir) : win(dir), grid(win.w->Grid)
    {
        win.activate();
        col = grid->columnIndex(QStringLiteral("tvVALORPROPOSTA"));
    }
    QString nextText() { return (turn++ % 2) ? QStringLiteral("12,5") : QStringLiteral("13,25"); }
    QVariant nextValue() { return (turn++ % 2) ? 12.5 : 13.25; }
    int writes() { return win.proposal().WriteCount(); }
};

void BM_TypePrice(benchmark::State &state)
{
    Folders &f = Folders::get();
    const QString dir = f.copyOf(f.big);
    Pair pair;
    double repaint = 0;
    {
        TypingSheet s(dir);
        Writer ref(f.big);
        for (auto _ : state) {
            pair.ref += ref.write();
            const QString text = s.nextText();
            const QPoint at = s.grid->visualRect(s.grid->gridModel()->index(s.row, s.col)).center();
            const int before = s.writes();
            PaintCounter paints(s.grid->viewport());
            const auto t0 = Clock::now();
            QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, at);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (!editor)
                fail(QStringLiteral("no price editor after the click"));
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Tab);
            const double ms = msSince(t0);
            if (s.writes() != before + 1)
                fail(QStringLiteral("typing a price wrote %1 times").arg(s.writes() - before));
            const int p0 = paints.count;
            const auto t1 = Clock::now();
            paints.waitFor(p0);
            repaint += msSince(t1);
            state.SetIterationTime(ms / 1000);
            pair.subject += ms;
        }
    }
    pair.report(state);
    state.counters["repaint_ms"] = benchmark::Counter(repaint, benchmark::Counter::kAvgIterations);
    Folders::remove(dir);
}

void BM_PostValue(benchmark::State &state)
{
    Folders &f = Folders::get();
    const QString dir = f.copyOf(f.big);
    Pair pair;
    {
        TypingSheet s(dir);
        Writer ref(f.big);
        for (auto _ : state) {
            pair.ref += ref.write();
            const QVariant v = s.nextValue();
            const auto t0 = Clock::now();
            s.grid->gridModel()->postValue(s.row, s.col, v);
            const double ms = msSince(t0);
            state.SetIterationTime(ms / 1000);
            pair.subject += ms;
            settle();
        }
    }
    pair.report(state);
    Folders::remove(dir);
}

// ------------------------------------------------------------------ zeroing

qint64 fileSize(const QString &dir, const QString &name) { return QFileInfo(QDir(dir).filePath(name)).size(); }

double zeroInWindow(const QString &dir, int *writes)
{
    Window win(dir);
    win.activate();
    g_boxes->answers.clear();
    g_boxes->answers.enqueue(true);
    const int before = win.proposal().WriteCount();
    const auto t0 = Clock::now();
    win.w->ApagarClick();
    const double ms = msSince(t0);
    *writes = win.proposal().WriteCount() - before;
    return ms;
}

// Zeroing all N items of a folder that holds the technical file too. The reference is one save of
// both files as the zeroing leaves them (the commercial file holds each changed item's original
// row beside the new one), timed in the same iteration; save_before_ms is one save of the files as
// loaded. ms_per_item shows how the cost grows with N.
void BM_Zero(benchmark::State &state)
{
    Folders &f = Folders::get();
    const int items = int(state.range(0));
    const QString from = f.zero(items);
    Pair pair;
    double before = 0, growth = 0, writes = 0;
    for (auto _ : state) {
        {
            Writer ref(from);
            before += ref.write();
        }
        const QString dir = f.copyOf(from);
        int w = 0;
        const double ms = zeroInWindow(dir, &w);
        writes += w;
        growth += double(fileSize(dir, files::Comercial)) / fileSize(from, files::Comercial);
        {
            Writer ref(dir);
            pair.ref += ref.write();
        }
        Folders::remove(dir);
        state.SetIterationTime(ms / 1000);
        pair.subject += ms;
    }
    pair.report(state);
    using C = benchmark::Counter;
    state.counters["save_before_ms"] = C(before, C::kAvgIterations);
    state.counters["writes"] = C(writes, C::kAvgIterations);
    state.counters["com_file_growth"] = C(growth, C::kAvgIterations);
    state.counters["ms_per_item"] = C(pair.subject / items, C::kAvgIterations);
}

// ------------------------------------------------------------------ backups

// The backup of each file of one write, as SalvarArquivo makes it: a second name of the file (a
// hard link), then that name removed once the file is replaced; beside the whole write.
void BM_Backup(benchmark::State &state)
{
    Folders &f = Folders::get();
    Writer w(f.big);
    Pair pair;
    const QStringList names = {files::Comercial, files::Tecnica};
    for (auto _ : state) {
        double ms = 0;
        for (const QString &name : names) {
            const QString path = QDir(w.dir).filePath(name), backup = QDir(w.dir).filePath(files::backupName(name));
            const auto t0 = Clock::now();
            QFile::remove(backup);
            if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0)
                fail(QStringLiteral("cannot link %1").arg(path));
            QFile::remove(backup);
            ms += msSince(t0);
        }
        pair.ref += w.write();
        state.SetIterationTime(ms / 1000);
        pair.subject += ms;
    }
    pair.report(state, "save_ms", "share_of_save");
}

// ------------------------------------------------------------------ sheet

void BM_SheetFirstPaint(benchmark::State &state)
{
    Folders &f = Folders::get();
    Pair pair;
    double measured = 0, measuredSmall = 0;
    for (auto _ : state) {
        {
            Window small(f.small, false);
            small.show();
            pair.ref += small.showMs;
            measuredSmall += small.measuredAtPaint;
        }
        Window win(f.big, false);
        win.show();
        state.SetIterationTime(win.showMs / 1000);
        pair.subject += win.showMs;
        measured += win.measuredAtPaint;
    }
    pair.report(state, "ref_100_items_ms", "x_ref");
    state.counters["rows_measured"] = benchmark::Counter(measured, benchmark::Counter::kAvgIterations);
    state.counters["rows_measured_100"] = benchmark::Counter(measuredSmall, benchmark::Counter::kAvgIterations);
}

struct ScrollRun {
    double ms = 0;
    int steps = 0;
    int maxMeasuredStep = 0;
    int measured = 0;
    double firstMs = 0, lastMs = 0;  // the first and the last 100 steps
};

ScrollRun scrollThrough(Window &win)
{
    DBGrid *g = win.w->Grid;
    QScrollBar *bar = g->verticalScrollBar();
    const int last = g->model()->rowCount() - 1;
    PaintCounter paints(g->viewport());
    ScrollRun r;
    std::vector<double> stepMs;
    const auto t0 = Clock::now();
    auto lastVisible = [g] { return g->rowAt(g->viewport()->height() - 1); };
    while (!(bar->value() == bar->maximum() && (lastVisible() == last || lastVisible() < 0))) {
        const int m0 = g->measuredRows();
        const int p0 = paints.count;
        const auto s0 = Clock::now();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        paints.waitFor(p0);
        stepMs.push_back(msSince(s0));
        r.maxMeasuredStep = std::max(r.maxMeasuredStep, g->measuredRows() - m0);
        if (++r.steps > 4 * kBigItems)
            fail(QStringLiteral("scrolling does not reach the last item"));
    }
    r.ms = msSince(t0);
    r.measured = g->measuredRows();
    const int n = std::min<int>(100, int(stepMs.size()));
    for (int i = 0; i < n; ++i) {
        r.firstMs += stepMs[i];
        r.lastMs += stepMs[stepMs.size() - 1 - i];
    }
    if (n > 0) {
        r.firstMs /= n;
        r.lastMs /= n;
    }
    return r;
}

void BM_SheetScroll(benchmark::State &state)
{
    Folders &f = Folders::get();
    ScrollRun sum;
    for (auto _ : state) {
        Window win(f.big);
        const ScrollRun r = scrollThrough(win);
        state.SetIterationTime(r.ms / 1000);
        sum.steps += r.steps;
        sum.maxMeasuredStep = std::max(sum.maxMeasuredStep, r.maxMeasuredStep);
        sum.measured += r.measured;
        sum.firstMs += r.firstMs;
        sum.lastMs += r.lastMs;
    }
    using C = benchmark::Counter;
    state.counters["steps"] = C(sum.steps, C::kAvgIterations);
    state.counters["max_rows_measured_in_a_step"] = sum.maxMeasuredStep;
    state.counters["rows_measured"] = C(sum.measured, C::kAvgIterations);
    state.counters["first100_step_ms"] = C(sum.firstMs, C::kAvgIterations);
    state.counters["last100_step_ms"] = C(sum.lastMs, C::kAvgIterations);
}

void BM_SheetJumpToEnd(benchmark::State &state)
{
    Folders &f = Folders::get();
    double measured = 0;
    for (auto _ : state) {
        Window win(f.big);
        win.activate();
        DBGrid *g = win.w->Grid;
        g->setFocus();
        settle();
        PaintCounter paints(g->viewport());
        const int m0 = g->measuredRows();
        const auto t0 = Clock::now();
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        paints.waitFor(0);
        const double ms = msSince(t0);
        if (win.proposal().QComercial->RecNo() != kBigItems - 1)
            fail(QStringLiteral("Ctrl+End left the set on row %1").arg(win.proposal().QComercial->RecNo()));
        state.SetIterationTime(ms / 1000);
        measured += g->measuredRows() - m0;
    }
    state.counters["rows_measured"] = benchmark::Counter(measured, benchmark::Counter::kAvgIterations);
}

// ------------------------------------------------------------------ one pass for a profiler

int once(const QString &what)
{
    Folders &f = Folders::get();
    if (what == QLatin1String("startup")) {
        Window win(f.big);
        std::printf("start-up: create %.1f ms, show %.1f ms, %d rows measured, %d writes\n", win.createMs, win.showMs,
                    win.measuredAtPaint, win.proposal().WriteCount());
    } else if (what == QLatin1String("load")) {
        std::printf("load: %.1f ms\n", loadBoth(f.big));
    } else if (what == QLatin1String("type")) {
        const QString dir = f.copyOf(f.big);
        {
            TypingSheet s(dir);
            const auto t0 = Clock::now();
            s.grid->gridModel()->postValue(s.row, s.col, s.nextValue());
            std::printf("post: %.1f ms\n", msSince(t0));
        }
        Folders::remove(dir);
    } else if (what == QLatin1String("zero") || what == QLatin1String("zero10000")) {
        const QString dir = f.copyOf(f.zero(what == QLatin1String("zero") ? 1000 : 10000));
        int writes = 0;
        const double ms = zeroInWindow(dir, &writes);
        std::printf("zero: %.1f ms, %d writes\n", ms, writes);
        Folders::remove(dir);
    } else if (what == QLatin1String("scroll")) {
        Window win(f.big);
        const ScrollRun r = scrollThrough(win);
        std::printf("scroll: %.1f ms, %d steps, %d rows measured, at most %d in a step\n", r.ms, r.steps, r.measured,
                    r.maxMeasuredStep);
    } else {
        std::fprintf(stderr, "--once takes startup, load, type, zero, zero10000 or scroll\n");
        return 2;
    }
    return 0;
}

} // namespace

BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProcessStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TypePrice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PostValue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Zero)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SheetFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SheetScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SheetJumpToEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The cold load reference: a fresh process that loads one folder and says how long it took.
    if (argc == 2 && std::strncmp(argv[1], "--load=", 7) == 0) {
        std::printf("load_ms=%.3f\n", loadBoth(QString::fromLocal8Bit(argv[1] + 7)));
        return 0;
    }
    // Our own options go before the benchmark library sees the rest.
    QString onceWhat;
    g_baseDir = QDir::currentPath();
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0)
            g_baseDir = QString::fromLocal8Bit(argv[i] + 6);
        else if (std::strncmp(argv[i], "--once=", 7) == 0)
            onceWhat = QString::fromLocal8Bit(argv[i] + 7);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    Application app(restCount, rest.data());
    Application::setTestLocale();
    ScriptedMessageBoxes boxes;
    g_boxes = &boxes;
    if (!onceWhat.isEmpty())
        return once(onceWhat);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
