// Any input either fails with the packet's own error or reads into a packet that we can write and
// read back with the same content.
#include "data/Cp1252.h"
#include "data/DataPacket.h"
#include "data/Exceptions.h"

#include <QDate>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavo;

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "packet round trip broken: %s\n", what);
    std::abort();
}

// What a text becomes after a trip through the code page.
QString throughCp1252(const QString &s) { return cp1252::decode(cp1252::encode(s)); }

bool sameValue(FieldType type, const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    switch (type) {
    case FieldType::Integer: return a.toInt() == b.toInt();
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || std::fabs(x - y) <= std::fabs(x) * 1e-15;
    }
    case FieldType::Date: return a.toDate() == b.toDate();
    case FieldType::Boolean: return a.toBool() == b.toBool();
    case FieldType::String:
    case FieldType::Other: return throughCp1252(a.toString()) == b.toString();
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    DataPacket p;
    try {
        p = ReadPacket(bytes, QStringLiteral("fuzz.xml"));
    } catch (const EDatabaseError &) {
        return 0;
    }
    QByteArray written;
    DataPacket q;
    try {
        written = WritePacket(p);
        q = ReadPacket(written, QStringLiteral("again.xml"));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        broken("a packet that was read cannot be written and read again");
    }
    if (q.fields.size() != p.fields.size() || q.rows.size() != p.rows.size() || q.changeLog != p.changeLog
        || q.params.size() != p.params.size())
        broken("shape");
    for (qsizetype i = 0; i < p.fields.size(); ++i) {
        const PacketField &a = p.fields[i], &b = q.fields[i];
        if (a.name != b.name || a.type != b.type || a.width != b.width || a.attributes.size() != b.attributes.size())
            broken("field");
        for (qsizetype k = 0; k < a.attributes.size(); ++k)
            if (a.attributes[k].first != b.attributes[k].first)
                broken("field attribute");
    }
    for (qsizetype i = 0; i < p.params.size(); ++i)
        if (p.params[i].first != q.params[i].first || throughCp1252(p.params[i].second) != q.params[i].second)
            broken("param");
    for (qsizetype r = 0; r < p.rows.size(); ++r) {
        if (p.rows[r].rowState != q.rows[r].rowState)
            broken("RowState");
        for (qsizetype i = 0; i < p.fields.size(); ++i)
            if (!sameValue(p.fields[i].type, p.rows[r].values[i], q.rows[r].values[i]))
                broken("value");
    }
    return 0;
}
