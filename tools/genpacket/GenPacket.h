#pragma once
// Proposal packets made up for benchmarks, tests and the example folder.
#include "data/DataPacket.h"

#include <QString>

namespace tavo::gen {

// The stored fields of a record set as a new packet declares them (attrname, fieldtype, WIDTH).
QList<PacketField> ComercialPacketFields();
QList<PacketField> TecnicaPacketFields();

// `items` items in lots of about ten, descriptions of about 300 characters with accents.
// The first item carries the supplier's identification; `quotation` sets TIPO to 1.
DataPacket MakeComercial(int items, bool quotation = false, quint32 seed = 1);
// Gives every item of a commercial packet a unit price at or below its maximum value (where it
// has one) and a brand, as a proposal ready for the save and print commands' checks.
void PriceEveryItem(DataPacket &commercial, quint32 seed = 1);
// `rows` scoring options: lots, items, groups, technical items and one to four options each.
DataPacket MakeTecnica(int rows, quint32 seed = 1);

// The small hand-shaped proposals of the example folder.
DataPacket ExampleComercial();
DataPacket ExampleCotacao();
DataPacket ExampleTecnica();
// Writes Comercial.xml, Tecnica.xml and cotacao/Cotação.xml under `folder`.
void WriteExamples(const QString &folder);

} // namespace tavo::gen
