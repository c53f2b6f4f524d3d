#pragma once
// The XML data packet: the on-disk form of a record set.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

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

// Files above this size are refused before they are read: 18 times a 10,000-item proposal, and
// what a 32-bit process can still hold with the parse alongside.
constexpr qint64 MaxPacketFileSize = 128LL * 1024 * 1024;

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

} // namespace tavo
