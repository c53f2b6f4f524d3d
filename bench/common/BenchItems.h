#pragma once
// The commercial items of the sheet benchmarks, made in memory: 100 to a lot, two in three
// priced, sorted by lot and order, the item total calculated as the proposal does.
#include "data/DataPacket.h"
#include "data/Proposal.h"
#include "data/RecordSet.h"

#include <functional>
#include <memory>

namespace bench {

// `describe(i)` is the description of item i; `unit`, when given, the unit of every item.
inline std::unique_ptr<tavo::RecordSet> MakeItems(int count, const std::function<QString(int)> &describe,
                                                  const QString &unit = {})
{
    using namespace tavo;
    auto s = std::make_unique<RecordSet>(QStringLiteral("QComercial"), ComercialFields());
    s->CreateDataSet();
    DataPacket p;
    p.fields = s->ToPacket().fields;
    s->Close();
    auto col = [&](const char *name) { return s->FieldByName(QString::fromLatin1(name))->Index(); };
    const int lote = col("LOTE"), ordem = col("ORDEM"), desc = col("DESCITEM"), unid = col("UNIDADE"),
              qtd = col("QUANTIDADE"), max = col("VALORMAXIMO"), preco = col("VALORPROPOSTA");
    for (int i = 0; i < count; ++i) {
        QVector<QVariant> v(p.fields.size());
        v[lote] = 1 + i / 100;
        v[ordem] = 1 + i % 100;
        v[desc] = describe(i);
        if (!unit.isEmpty())
            v[unid] = unit;
        v[qtd] = double(1 + i % 50);
        v[max] = double(10 + i % 97);
        if (i % 3)
            v[preco] = double(5 + i % 89);
        p.rows.append(PacketRow{RowUnchanged, v});
    }
    Field *fq = s->FieldByName(QStringLiteral("QUANTIDADE"));
    Field *fp = s->FieldByName(QStringLiteral("VALORPROPOSTA"));
    Field *ft = s->FieldByName(QStringLiteral("VALORITEM"));
    s->OnCalcFields = [=](RecordSet &) { ft->SetAsFloat(fq->AsFloat() * fp->AsFloat()); };
    s->SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
    s->LoadFromPacket(std::move(p), QStringLiteral("Comercial.xml"));
    return s;
}

} // namespace bench
