#pragma once
// Inside the packet reader: what the reader of files (DataPacketFile.cpp) takes from the reader of
// a parsed document (DataPacket.cpp). Not for use outside src/data.
#include "DataPacket.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>

namespace tavo::packetread {

// Throws the packet's EDatabaseError: "Arquivo '<source>': <text>".
[[noreturn]] void refuse(const QString &source, const QString &text);
// Refuses a packet above MaxPacketFileSize.
void refuseIfTooLarge(qint64 size, const QString &source);
// The whole reader: the file's bytes checked, parsed in place and read.
DataPacket readWhole(QByteArray &buffer, const QString &source);

// Reads a packet from its parsed parts: the document up to ROWDATA, the rows one element at a
// time (from wherever they were parsed), then the change log. Throws EDatabaseError.
class Reader {
public:
    explicit Reader(const QString &source);
    ~Reader();

    // The declarations, the root, METADATA with FIELDS and PARAMS; ROWDATA found. `utf8Declared`
    // runs where a declaration names UTF-8.
    void readHead(const pugi::xml_document &doc, bool bom, const std::function<void()> &utf8Declared);
    pugi::xml_node rowdata() const;  // the root's first ROWDATA child
    QVector<PacketRow> &rows();      // read so far
    void readRow(pugi::xml_node row);  // an element child of ROWDATA
    // The bytes the rows were parsed from go away: what later rows compare with is kept as a copy.
    void letGoOfBytes();
    qsizetype fieldCount() const;
    // The change log read, and the file of `fileSize` bytes one the program can write back priced
    // in full: the packet.
    DataPacket finish(qint64 fileSize);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavo::packetread
