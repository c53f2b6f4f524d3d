/*
 * Checks one input of the packet reader and returns an empty string when it passes, or a text that
 * says what broke. The input is read whole, then again in pieces of several sizes, and both ways
 * must give the same packet or the same error. A packet that was read is then written, checked by
 * Qt's XML reader, read back and compared. Last, one row is edited through a record set and that
 * result makes the same trip. The first fault ends the run, so later steps can rely on what
 * earlier ones established.
 */
#include "PacketOracle.h"

#include "data/Cp1252.h"
#include "data/DataPacket.h"
#include "data/Exceptions.h"
#include "data/RecordSet.h"

#include <QDate>
#include <QXmlStreamReader>

#include <cmath>

namespace tavo::fuzz {

namespace {

// Floats are written with at most 16 significant digits.
bool sameValue(FieldType type, const QVariant &a, const QVariant &b)
{
    // Null is a value of its own: a null that comes back as 0 or as empty text counts as a
    // difference.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    switch (type) {
    case FieldType::Integer: return a.toInt() == b.toInt();
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        // The equality test comes first because infinity minus infinity is NaN and would fail the
        // tolerance. The tolerance is relative: 123456789012345678.0 written with 16 digits comes
        // back 16 away, well within the 123 allowed, while an x of 0 must come back as exactly 0.
        return x == y || std::fabs(x - y) <= std::fabs(x) * 1e-15;
    }
    case FieldType::Date: return a.toDate() == b.toDate();
    case FieldType::Boolean: return a.toBool() == b.toBool();
    case FieldType::String:
    case FieldType::Other: return a.toString() == b.toString();
    }
    return false;
}

// A second parser, independent of ours: it refuses repeated attributes and references to
// characters that XML does not allow.
QString notWellFormed(const QByteArray &written)
{
    QXmlStreamReader reader(cp1252::decode(written));
    // With namespaces off, a name with an undeclared prefix is no error, so only plain
    // well-formedness is judged.
    reader.setNamespaceProcessing(false);
    // An error also makes atEnd() true, so the loop stops at the first fault and hasError() has to
    // tell the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    return QStringLiteral("what we wrote is not well-formed XML (line %1, column %2): %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

// Looser than differentPackets, since p has been through text on its way to q: floats get the
// tolerance of sameValue and WIDTH may be spelled differently.
QString samePackets(const DataPacket &p, const DataPacket &q)
{
    // The sizes must agree before anything else, because the loops below index q with the bounds
    // of p.
    if (q.fields.size() != p.fields.size() || q.rows.size() != p.rows.size() || q.changeLog != p.changeLog
        || q.params != p.params)
        return QStringLiteral("shape or PARAMS");
    for (qsizetype i = 0; i < p.fields.size(); ++i) {
        const PacketField &a = p.fields[i], &b = q.fields[i];
        if (a.name != b.name || a.type != b.type || a.width != b.width || a.attributes.size() != b.attributes.size())
            return QStringLiteral("field %1").arg(a.name);
        for (qsizetype k = 0; k < a.attributes.size(); ++k) {
            const auto &x = a.attributes[k], &y = b.attributes[k];
            if (x.first != y.first)
                return QStringLiteral("field attribute %1").arg(x.first);
            // WIDTH is written as the number it was read as
            const bool width = a.width > 0 && x.first.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0;
            // The width numbers were already compared above, so another spelling of the same
            // number passes. With a width of 0 or less the text itself must survive.
            if (!width && x.second != y.second)
                return QStringLiteral("value of field attribute %1").arg(x.first);
        }
    }
    for (qsizetype r = 0; r < p.rows.size(); ++r) {
        if (p.rows[r].rowState != q.rows[r].rowState)
            return QStringLiteral("RowState of row %1").arg(r + 1);
        for (qsizetype i = 0; i < p.fields.size(); ++i)
            if (!sameValue(p.fields[i].type, p.rows[r].values[i], q.rows[r].values[i]))
                return QStringLiteral("value of %1 in row %2").arg(p.fields[i].name).arg(r + 1);
    }
    return {};
}

// Writes, checks the XML, reads again.
QString roundTrip(const DataPacket &p, DataPacket &q)
{
    // The caller's q is assigned only when the whole trip succeeds; on a fault it keeps what it
    // held.
    QByteArray written;
    try {
        written = WritePacket(p);
    } catch (const Exception &e) {
        return QStringLiteral("a packet that was read cannot be written: %1").arg(QString::fromUtf8(e.what()));
    }
    // Checked before our own reader gets the bytes, so that a fault our reader would tolerate is
    // still reported.
    if (QString fault = notWellFormed(written); !fault.isEmpty())
        return fault;
    try {
        q = ReadPacket(written, QStringLiteral("again.xml"));
    } catch (const Exception &e) {
        return QStringLiteral("what we wrote cannot be read again: %1").arg(QString::fromUtf8(e.what()));
    }
    return {};
}

// Text that needs care on the way to disk: escapes, line ends, what cp1252 lacks, what XML
// cannot hold (dropped as typing drops it), a mark that a UTF-8 decoder likes to eat.
const char16_t *const kPieces[] = {
    u"a", u"ç", u"&", u"<", u"\"", u"'", u"\\", u"\r\n", u"\t", u"≤ 5 mm", u"Ω", u"\u2212", u"\U0001F600",
    u"\u0001", u"\uFEFF", u"\u0081", u"\u20AC", u" ", u"\uFFFF", u"\u00A0",
};

// Choices drawn from the input alone, so that one input is always the same edit.
class Draw {
public:
    explicit Draw(const QByteArray &input)
    {
        // The cast keeps a byte from 0x80 up from being sign-extended where char is signed, which
        // would flip the upper bits of the state as well.
        for (char c : input)
            m_state = (m_state ^ uchar(c)) * 0x100000001B3ULL;  // FNV-1a
    }
    // A xorshift step; the result is bits 16 to 47 of the state. Each call moves the state on, so
    // adding or removing a draw changes all the values drawn after it for the same input.
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return quint32(m_state >> 16);
    }

private:
    // An empty input leaves this start value in place. It must not be zero, as xorshift never
    // leaves a zero state.
    quint64 m_state = 0xCBF29CE484222325ULL;
};

QVariant editedValue(FieldType type, Draw &draw)
{
    switch (type) {
    // Gives -8388608 to 8388607: a remainder of 0 becomes the lowest value, 0xFFFFFF the highest.
    // The cast comes before the subtraction to keep it signed.
    case FieldType::Integer: return int(draw.next() % 0x1000000) - 0x800000;
    case FieldType::Float: {
        static const double kValues[] = {0.1, 1e20, -3.5, 1234.5678, 1e-7, 123456789012345678.0, 0.0, 2.675};
        return kValues[draw.next() % std::size(kValues)];
    }
    // Years 1900 to 2099; stopping at day 28 makes the date valid in every month.
    case FieldType::Date: return QDate(1900 + draw.next() % 200, 1 + draw.next() % 12, 1 + draw.next() % 28);
    case FieldType::Boolean: return bool(draw.next() & 1);
    case FieldType::String:
    case FieldType::Other: break;
    }
    QString text;
    // One to eight pieces, joined without a separator so that awkward characters can end up side
    // by side.
    const int count = 1 + draw.next() % 8;
    for (int k = 0; k < count; ++k)
        text += QString::fromUtf16(kPieces[draw.next() % std::size(kPieces)]);
    return text;
}

// Edits every field of one row through a record set, as the sheet does, and checks that the
// written packet loads back into the same rows.
QString editedRoundTrip(const DataPacket &p, const QByteArray &input)
{
    // The definitions come from the packet itself, and both record sets below share them, so
    // column i means the same field in each.
    QList<FieldDef> defs;
    for (const PacketField &f : p.fields)
        defs.append(FieldDef{f.name, f.type, f.width});
    RecordSet set(QStringLiteral("fuzz"), defs);
    try {
        set.LoadFromPacket(p, QStringLiteral("fuzz.xml"));
    } catch (const EDatabaseError &) {
        return {};  // refused by the record set with its own message
    }
    // Must come before the row is drawn: with no rows, the remainder below would divide by zero.
    if (set.RecordCount() == 0 || set.Fields().isEmpty())
        return {};
    Draw draw(input);
    const int row = int(draw.next() % uint(set.RecordCount()));
    // Each value is made for the type of its field, so an exception here counts as a fault, unlike
    // a refusal while loading.
    try {
        set.MoveTo(row);
        set.Edit();
        for (Field *field : set.Fields())
            field->SetValue(editedValue(field->DataType(), draw));
        set.Post();
    } catch (const Exception &e) {
        return QStringLiteral("editing row %1 failed: %2").arg(row + 1).arg(QString::fromUtf8(e.what()));
    }
    DataPacket q;
    if (QString fault = roundTrip(set.ToPacket(), q); !fault.isEmpty())
        return QStringLiteral("after an edit of row %1: %2").arg(row + 1).arg(fault);
    RecordSet again(QStringLiteral("again"), defs);
    try {
        again.LoadFromPacket(std::move(q), QStringLiteral("again.xml"));
    } catch (const Exception &e) {
        return QStringLiteral("after an edit, the record set refuses what it wrote: %1").arg(QString::fromUtf8(e.what()));
    }
    // Equal counts also keep the row index below within both sets.
    if (again.RecordCount() != set.RecordCount() || again.ChangeCount() != set.ChangeCount())
        return QStringLiteral("after an edit: rows or changes differ");
    // The comparison is with the edited set, not with p, whose row still holds the old values.
    for (int r = 0; r < set.RecordCount(); ++r)
        for (int i = 0; i < set.Fields().size(); ++i)
            if (!sameValue(set.Fields()[i]->DataType(), set.ValueAt(r, i), again.ValueAt(r, i)))
                return QStringLiteral("after an edit: value of %1 in row %2").arg(set.Fields()[i]->FieldName()).arg(r + 1);
    return {};
}

// Exactly the same packet: the same types of values too, not only values that compare equal.
QString differentPackets(const DataPacket &p, const DataPacket &q)
{
    if (p.fields != q.fields || p.params != q.params || p.changeLog != q.changeLog || p.trailingValues != q.trailingValues
        || p.rows.size() != q.rows.size())
        return QStringLiteral("fields, PARAMS, change log or number of rows");
    for (qsizetype r = 0; r < p.rows.size(); ++r) {
        const PacketRow &a = p.rows[r], &b = q.rows[r];
        if (a.rowState != b.rowState || a.values.size() != b.values.size())
            return QStringLiteral("row %1").arg(r + 1);
        // QVariant can call an int 1 and a double 1.0 equal, so the types are compared as well.
        for (qsizetype i = 0; i < a.values.size(); ++i)
            if (a.values[i].metaType() != b.values[i].metaType() || a.values[i] != b.values[i])
                return QStringLiteral("value %1 of row %2").arg(i + 1).arg(r + 1);
    }
    return {};
}

// The reader of files against what the whole reader made of the input.
QString piecewiseFault(const QByteArray &input, const DataPacket &whole, const QString &wholeError, int *inPieces)
{
    // Reset before the first size, so a fault that returns early leaves the number of sizes read
    // in pieces so far.
    if (inPieces)
        *inPieces = 0;
    for (const qsizetype size : kPieceSizes) {
        DataPacket p;
        QString error;
        bool pieces = false;
        try {
            p = ReadPacketInPieces(input, QStringLiteral("fuzz.xml"), size, &pieces);
        } catch (const EDatabaseError &e) {
            error = e.Message();
        }
        if (pieces && inPieces)
            ++*inPieces;
        // Stands before the comparison of messages because it is a fault even if both messages
        // agree: input that the whole reader refuses must not be reported as read in pieces.
        if (pieces && !wholeError.isEmpty())
            return QStringLiteral("read in pieces of %1 bytes, but the whole input is refused: %2").arg(size).arg(wholeError);
        // The texts must match exactly, which is why both readers are given the same file name.
        if (error != wholeError)
            return QStringLiteral("in pieces of %1 bytes the error is '%2', reading the whole input '%3'")
                .arg(size)
                .arg(error, wholeError);
        if (wholeError.isEmpty())
            if (const QString fault = differentPackets(whole, p); !fault.isEmpty())
                return QStringLiteral("in pieces of %1 bytes (%2) the packet differs from the whole input's: %3")
                    .arg(size)
                    .arg(pieces ? QStringLiteral("read in pieces") : QStringLiteral("read whole"), fault);
    }
    return {};
}

} // namespace

QString PiecewiseFault(const QByteArray &input, int *inPieces)
{
    DataPacket whole;
    QString wholeError;
    try {
        // Only EDatabaseError counts as a refusal; any other exception goes on to the caller.
        whole = ReadPacket(input, QStringLiteral("fuzz.xml"));
    } catch (const EDatabaseError &e) {
        wholeError = e.Message();
    }
    return piecewiseFault(input, whole, wholeError, inPieces);
}

QString PacketRoundTripFault(const QByteArray &input)
{
    DataPacket p;
    try {
        p = ReadPacket(input, QStringLiteral("fuzz.xml"));
    } catch (const EDatabaseError &e) {
        // A refused input passes when every piece size refuses it with the same message; p is not
        // looked at then.
        return piecewiseFault(input, p, e.Message(), nullptr);
    }
    if (QString fault = piecewiseFault(input, p, QString(), nullptr); !fault.isEmpty())
        return fault;
    DataPacket q;
    if (QString fault = roundTrip(p, q); !fault.isEmpty())
        return fault;
    // p, as first read, is the reference here; the edit below starts from it again and not from q.
    if (QString fault = samePackets(p, q); !fault.isEmpty())
        return QStringLiteral("read back differently: %1").arg(fault);
    return editedRoundTrip(p, input);
}

} // namespace tavo::fuzz
