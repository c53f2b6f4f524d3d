#pragma once
// The XML data packet: the on-disk form of a record set.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace tavo {

enum class FieldType { Integer, Float, String, Date, Boolean, Other };

// Row versions of the change log, as other readers of the format expect them.
enum RowState : int {
    RowUnchanged = 0,
    RowOriginal = 1,  // the original of a modified row
    RowDeleted = 2,
    RowInserted = 4,
    RowModified = 8,  // the current version of a modified row
};

struct PacketField {
    QString name;                 // attrname
    QString fieldType;            // fieldtype as written: "i4", "r8", "string", "date", "boolean", ...
    FieldType type = FieldType::Other;
    int width = 0;                // WIDTH of text fields, 0 otherwise
    // Every attribute of the FIELD element as it came, in file order (decoded text),
    // attrname/fieldtype/WIDTH included; written back in the same order.
    QList<QPair<QString, QString>> attributes;

    bool operator==(const PacketField &) const = default;
};

struct PacketRow {
    int rowState = RowUnchanged;
    // One value per field, in field order. Null is an invalid QVariant; otherwise
    // int (i4), double (r8), QString (string and every type we do not interpret),
    // QDate (date), bool (boolean).
    QVector<QVariant> values;

    bool operator==(const PacketRow &) const = default;
};

struct DataPacket {
    QList<PacketField> fields;
    QList<QPair<QString, QString>> params;  // PARAMS attributes in file order, CHANGE_LOG excluded
    QVector<PacketRow> rows;                 // in ROW order
    QVector<int> changeLog;                  // flat triples: entry, original (0: none), kind; entries count ROWs from 1
    // Rows may carry values past the last field (a record set's calculated columns), which
    // are not written: lets a writer share the rows instead of copying them.
    bool trailingValues = false;

    bool operator==(const DataPacket &) const = default;
};

// Maps a fieldtype text to the kind we interpret ("i4" -> Integer, ...).
FieldType FieldTypeFromName(const QString &fieldType);
QString FieldTypeName(FieldType type);  // "i4", "r8", "string", "date", "boolean"

// What a load may cost, each checked before it is paid. The size is what the program itself may
// write: a file is refused at loading when, priced in full, it would be larger (every row that gets
// a price keeps its original in the change log), and a write that would be larger is refused before
// it replaces the file, so that every file the program writes opens again.
constexpr qint64 MaxPacketFileSize = 320LL * 1024 * 1024;
// ROW elements, the change log's originals among them: 150,000 items priced in full, at about a
// kilobyte each in memory.
constexpr qsizetype MaxPacketRows = 300000;
constexpr int MaxPacketFields = 1000;
constexpr qint64 MaxPacketValues = 12'000'000;  // rows times fields
// Rows and values within what a packet may hold, as read and as written.
constexpr bool WithinPacketLimits(qint64 rows, qint64 fields)
{
    return rows <= MaxPacketRows && rows * fields <= MaxPacketValues;
}
// Elements within elements: a packet needs four levels, and freeing a deep tree takes the stack.
constexpr int MaxPacketDepth = 100;
// What pricing one row adds to the written file besides its original: its state, price, a brand of
// 200 characters of cp1252 and its change-log entry; the first row also takes the supplier's
// header.
constexpr qint64 PricedRowGrowth = 512;
constexpr qint64 PricedHeaderGrowth = 16 * 1024;

// The size of the file the packet read from `fileSize` bytes would be written as with every row
// that is not yet changed given a price: `unchangedBytes` are those rows as they stand in the file.
qint64 SizePricedInFull(qint64 fileSize, qint64 unchangedRows, qint64 unchangedBytes);

// Parses a packet. Throws EDatabaseError whose message names `sourceName` and the problem.
DataPacket ReadPacket(const QByteArray &bytes, const QString &sourceName);
// Reads and parses a file. Throws EDatabaseError / EFileError naming the file. The rows are read
// in pieces, so that the file is never held whole beside the packet; a file that reader does not
// follow (a DOCTYPE or text among the rows, something after them, a piece cut inside a comment,
// any error...) is read whole, as ReadPacket reads it: the same packet or the same error.
DataPacket ReadPacketFile(const QString &path);
// The reader of ReadPacketFile over bytes in memory, for tests that compare it with ReadPacket:
// the bytes taken `pieceBytes` at a time, each piece's whole rows parsed. `inPieces` tells whether
// it read them so, or fell back on ReadPacket.
DataPacket ReadPacketInPieces(const QByteArray &bytes, const QString &sourceName, qsizetype pieceBytes,
                              bool *inPieces = nullptr);

// The packet in the exact form the program writes (declaration, escapes, cp1252).
QByteArray WritePacket(const DataPacket &packet);
// Writes aside and replaces the file (ReplaceFileStreaming: made and written in pieces, never
// held whole). Throws EFileError on failure, EDatabaseError for a value it cannot write.
void WritePacketFile(const QString &path, const DataPacket &packet);

namespace testing {
// The next ReadPacketFile runs `change` once, after its first read from the file.
void WhileNextFileIsRead(std::function<void()> change);
} // namespace testing

} // namespace tavo
