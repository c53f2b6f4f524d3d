#pragma once
// minizip over a block of memory: minizip opens paths through the C library, which cannot open
// every Windows name, so workbooks are read and written with Qt and handed over in memory.
#include <QByteArray>

#include <ioapi.h>

namespace tavo::sheet {

struct ZipMemory {
    QByteArray *bytes;        // read from, or written into (grown as needed) when writable
    bool writable = false;
    qint64 pos = 0;
};

// Functions for unzOpen2_64 / zipOpen2_64 with `memory` as their stream.
zlib_filefunc64_def ZipMemoryFunctions(ZipMemory &memory);

} // namespace tavo::sheet
