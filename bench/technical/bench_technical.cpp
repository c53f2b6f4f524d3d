// The technical tab over a large technical file: a pick in the lot selector down to
// the options shown, a click on an option, and the zeroing pass.
#include "BenchMain.h"
#include "data/Proposal.h"
#include "technical/TechnicalOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tavo;

namespace {

// `items` items of 2 groups x 2 technical items x 3 options (12 rows each), spread over `lots` lots.
DataPacket makeTecnica(int items, int lots)
{
    RecordSet shape(QStringLiteral("shape"), TecnicaFields());
    shape.CreateDataSet();
    DataPacket p;
    p.fields = shape.ToPacket().fields;
    auto col = [&](const char *name) { return shape.FieldByName(QString::fromLatin1(name))->Index(); };
    const int cLote = col("LOTE"), cOrdem = col("ORDEM"), cDescItem = col("DESCITEM"), cGrupo = col("GRUPO"),
              cDescGrupo = col("DESCGRUPO"), cItem = col("ITEMTECNICA"), cDescItemTec = col("DESCITEMTECNICA"),
              cPont = col("PONTUACAO"), cDescPont = col("DESCPONTUACAO"), cPontos = col("PONTOS"),
              cMarcada = col("MARCADA");
    const QString filler = QStringLiteral(" conforme especificação técnica do edital, com garantia mínima de doze meses,"
                                          " entrega parcelada e assistência técnica no município")
                               .repeated(2);
    const int perLot = (items + lots - 1) / lots;
    for (int i = 0; i < items; ++i) {
        const int lote = 1 + i / perLot, ordem = 1 + i % perLot;
        for (int g = 1; g <= 2; ++g)
            for (int t = 1; t <= 2; ++t)
                for (int o = 1; o <= 3; ++o) {
                    QVector<QVariant> v(p.fields.size());
                    v[cLote] = lote;
                    v[cOrdem] = ordem;
                    v[cDescItem] = QStringLiteral("Item %1 do lote %2").arg(ordem).arg(lote) + filler;
                    v[cGrupo] = g;
                    v[cDescGrupo] = QStringLiteral("Grupo de avaliação %1").arg(g);
                    v[cItem] = t;
                    v[cDescItemTec] = QStringLiteral("Critério técnico %1.%2").arg(g).arg(t);
                    v[cPont] = o;
                    v[cDescPont] = QStringLiteral("Atende ao nível %1 do critério").arg(o);
                    v[cPontos] = 10 * o;
                    v[cMarcada] = o == 1 ? QStringLiteral("S") : QStringLiteral("N");
                    p.rows.append(PacketRow{RowUnchanged, v});
                }
    }
    return p;
}

struct Tab {
    QWidget owner;
    QComboBox *c1 = new QComboBox(&owner);
    QComboBox *c2 = new QComboBox(&owner);
    QComboBox *c3 = new QComboBox(&owner);
    QComboBox *c4 = new QComboBox(&owner);
    QGroupBox *box = new QGroupBox(QStringLiteral("Opções"), &owner);
    RecordSet set{QStringLiteral("QTecnica"), TecnicaFields()};
    std::unique_ptr<TechnicalOptions> t;

    Tab(int items, int lots)
    {
        set.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO"));
        set.LoadFromPacket(makeTecnica(items, lots), QStringLiteral("Tecnica.xml"));
        box->setGeometry(10, 73, 663, 296);
        t = std::make_unique<TechnicalOptions>(&owner, c1, c2, c3, c4, box, &set);
        owner.show();
        t->Lote();
        t->ComboBox1Change(c1);
    }
    static void pick(QComboBox *c, int index)
    {
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
};

constexpr int kItems = 500;  // 6,000 rows

// The start-up listing of the lots, over every row (no filter set yet).
void BM_Lote(benchmark::State &state)
{
    Tab tab(kItems, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        tab.set.SetFiltered(false);
        state.ResumeTiming();
        tab.t->Lote();
    }
    state.counters["lots"] = tab.c1->count();
}

// A pick in the lot selector: items, groups and technical items listed, options built.
void BM_LotChange(benchmark::State &state)
{
    const int lots = int(state.range(0));
    Tab tab(kItems, lots);
    int lot = 0;
    for (auto _ : state) {
        lot = (lot + 1) % tab.c1->count();
        Tab::pick(tab.c1, lot);
    }
    state.counters["items_in_lot"] = tab.c2->count();
    state.counters["options"] = tab.t->optionButtons().size();
}

// A click on an unticked option of a three-option technical item.
void BM_ClickOption(benchmark::State &state)
{
    Tab tab(kItems, int(state.range(0)));
    Tab::pick(tab.c1, tab.c1->count() - 1);  // the last lot: its rows are the furthest to locate
    int which = 1;
    for (auto _ : state) {
        which = which == 1 ? 2 : 1;
        tab.t->optionButtons()[which]->click();
    }
    if (!tab.t->MarksPending())
        state.SkipWithError("the click wrote nothing");
}

// The zeroing pass over the whole set, every row starting from a mark.
void BM_ZeraTecnica(benchmark::State &state)
{
    Tab tab(kItems, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        tab.set.LoadFromPacket(makeTecnica(kItems, int(state.range(0))), QStringLiteral("Tecnica.xml"));
        state.ResumeTiming();
        tab.t->ZeroMarks();
    }
}

} // namespace

BENCHMARK(BM_Lote)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotChange)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickOption)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeraTecnica)->Arg(50)->Unit(benchmark::kMillisecond);

QUIRAVEL_WIDGET_BENCH_MAIN()
