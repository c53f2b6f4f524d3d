// Reading a packet from a file: its rows in pieces, each parsed and let go before the next is read,
// and the whole file for what that reader does not follow.
#include "DataPacket.h"

#include "Exceptions.h"
#include "PacketReader.h"
#include "PacketScan.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <pugixml.hpp>

#include <cstring>
#include <optional>
#include <utility>

namespace tavo {

namespace {

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

std::function<void()> g_whileRead;

[[noreturn]] void changedWhileRead(const QString &name)
{
    throw EFileError(QStringLiteral("Não foi possível ler o arquivo '%1': ele foi alterado enquanto era lido (outro "
                                    "programa pode estar gravando nele). Espere o outro programa terminar e abra este "
                                    "programa novamente.")
                         .arg(name));
}

// What tells that a file changed: its size and time stamp, and on Linux which file the name is.
struct Stamp {
    qint64 size = -1;
    qint64 modified = 0;
    quint64 device = 0, inode = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(QFile &file, const QString &path)
{
    Stamp s;
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    QFileInfo info(path);
    info.setCaching(false);
    s.size = info.size();
    s.modified = info.lastModified().toMSecsSinceEpoch();
#else
    struct stat open, named;
    if (::fstat(file.handle(), &open) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
        return s;
    // The name now stands for another file: one copied in by a rename.
    if (open.st_dev != named.st_dev || open.st_ino != named.st_ino)
        return s;
    s.size = open.st_size;
    s.modified = qint64(open.st_mtim.tv_sec) * 1000000000 + open.st_mtim.tv_nsec;
    s.device = open.st_dev;
    s.inode = open.st_ino;
#endif
    return s;
}

DataPacket readWholeFile(QFile &file, qint64 size, const QString &name)
{
    QByteArray bytes;
    if (file.isSequential()) {
        bytes = file.read(MaxPacketFileSize + 1);
    } else {
        // Exactly the file: resize() rounds the block up to a power of two.
        bytes = QByteArray(size, Qt::Uninitialized);
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(bytes.data() + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        // Cut short by another program while we read.
        if (got != size)
            changedWhileRead(name);
    }
    return packetread::readWhole(bytes, name);
}

// ---- a file read in pieces

// Something the piecewise reader does not follow, or any failure in it: the whole file is read
// instead, which gives the packet or says what is wrong, in its own words.
struct NotInPieces {};

// The rows read from the file in pieces of about `pieceBytes`, each parsed, turned into rows and
// let go before the next is read, so that the file is never held whole beside the packet. The
// document up to ROWDATA's start tag is parsed on its own, closed by the end tags of ROWDATA and
// the root, and must have its elements where the scan saw them; each piece of rows is parsed as a
// fragment; what follows the rows must be just those two end tags. The whole document is then
// these parts one after the other, parsed as the whole reader parses it, and reads into the same
// packet; every byte goes through the checks the whole reader makes (NUL, UTF-8 when declared or
// marked). What does not fit (a DOCTYPE, a declaration or text among the rows, a cut inside a
// value or a comment, something after the rows, ...) and every error throw NotInPieces.
// `read(to, n)` reads the file's next bytes, up to n: how many, 0 or less when it cannot.
template <typename Read>
DataPacket readPieces(Read &read, qint64 total, qsizetype pieceBytes, const QString &source)
{
    QByteArray store;   // bytes read and not yet let go: store[0, used)
    qsizetype used = 0;
    qint64 taken = 0;   // of the file
    // Up to `want` more bytes of the file; false when it is all read.
    auto fill = [&](qsizetype want) {
        want = qsizetype(qMin<qint64>(want, total - taken));
        if (want <= 0)
            return false;
        if (store.size() < used + want) {
            // A half more than is held: a row read in many small pieces is not copied once a piece.
            QByteArray bigger(used + want + used / 2, Qt::Uninitialized);
            std::memcpy(bigger.data(), store.constData(), size_t(used));
            store.swap(bigger);
        }
        for (qsizetype got = 0; got < want;) {
            const qint64 n = read(store.data() + used + got, want - got);
            if (n <= 0)
                throw NotInPieces();
            got += qsizetype(n);
        }
        if (std::memchr(store.constData() + used, 0, size_t(want)))
            throw NotInPieces();
        used += want;
        taken += want;
        return true;
    };
    auto dropFront = [&](qsizetype k) {
        std::memmove(store.data(), store.constData() + k, size_t(used - k));
        used -= k;
    };

    // The head: read until ROWDATA's start tag. What tells UTF-8 before the parse is then read too:
    // a declaration ends before it.
    scan::HeadScan headScan;
    qsizetype start = 0, first = -1;
    bool bom = false, scanning = false;
    for (;;) {
        // A quarter more each time: the scan starts again at the construct it stopped in.
        if (!fill(qMax(pieceBytes, used / 4)))
            throw NotInPieces();
        const char *p = store.constData();
        if (first < 0) {
            if (used < 3 && taken < total)
                continue;
            if (used >= 2 && ((uchar(p[0]) == 0xFF && uchar(p[1]) == 0xFE) || (uchar(p[0]) == 0xFE && uchar(p[1]) == 0xFF)))
                throw NotInPieces();
            bom = used >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF;
            start = bom ? 3 : 0;
            first = start;
        }
        if (!scanning) {
            while (first < used && scan::isBlank(p[first]))
                ++first;
            if (first == used)
                continue;
            if (p[first] != '<')
                throw NotInPieces();
            headScan = scan::HeadScan(first);
            scanning = true;
        }
        const scan::Found found = headScan.scan(p, used);
        if (found == scan::Found::No)
            throw NotInPieces();
        if (found == scan::Found::Yes)
            break;
    }
    const scan::HeadShape &shape = headScan.shape();
    const char *p = store.constData();
    const QByteArray rootName(p + shape.root, shape.rootLength), rowdataName(p + shape.rowdata, shape.rowdataLength);
    QByteArray headBytes;
    headBytes.reserve(shape.end - start + rootName.size() + rowdataName.size() + 6);
    headBytes.append(p + start, shape.end - start).append("</").append(rowdataName).append('>');
    headBytes.append("</").append(rootName).append('>');
    if (scan::census(headBytes.constData(), headBytes.size(), MaxPacketDepth).tooDeep >= 0)
        throw NotInPieces();
    pugi::xml_document head;
    if (!head.load_buffer_inplace(headBytes.data(), size_t(headBytes.size()), pugi::parse_declaration, pugi::encoding_utf8))
        throw NotInPieces();
    // The elements the scan found are the ones the parse made: the document ends inside ROWDATA.
    const pugi::xml_node root = head.last_child(), rowdata = root.last_child();
    if (root.type() != pugi::node_element || root.name() != headBytes.constData() + (shape.root - start)
        || qsizetype(std::strlen(root.name())) != shape.rootLength || rowdata.type() != pugi::node_element
        || rowdata.name() != headBytes.constData() + (shape.rowdata - start)
        || qsizetype(std::strlen(rowdata.name())) != shape.rowdataLength || rowdata.first_child())
        throw NotInPieces();
    packetread::Reader reader(source);
    bool utf8 = bom || scan::declaresUtf8(p + first, used - first);
    reader.readHead(head, bom, [&] { utf8 = true; });
    if (reader.rowdata() != rowdata)  // the scan stops at the first ROWDATA, as the reader takes it
        throw NotInPieces();
    bool notXml = false;
    if (utf8 && scan::firstBadUtf8(p + start, shape.end - start, notXml) >= 0)
        throw NotInPieces();
    dropFront(shape.end);

    // The rows, a piece at a time: the bytes read so far up to the end of their last "/>". Parsed
    // alone as a fragment, a piece reads as it does inside ROWDATA, skipping what ROWDATA skips
    // (comments, CDATA, processing instructions), but for what only the top of a document may hold:
    // a DOCTYPE or a declaration, which ROWDATA refuses ("<!D" and a declaration are refused
    // here), and text, which only makes a node. A cut that is no end of a row leaves something open
    // (a value, a comment, an element), which the fragment refuses, as it does an end tag of
    // ROWDATA or the root.
    pugi::xml_document piece;
    qint64 rowBytes = 0;
    bool reserved = false;
    auto takePiece = [&](qsizetype cut) {
        char *q = store.data();
        if ((utf8 && scan::firstBadUtf8(q, cut, notXml) >= 0) || scan::hasDoctype(q, cut))
            throw NotInPieces();
        // Inside the root and ROWDATA; too many rows are refused by the whole reader, before its parse.
        const scan::Census census = scan::census(q, cut, MaxPacketDepth - 2);
        const qint64 rowsThen = qint64(reader.rows().size()) + census.elements;
        if (census.tooDeep >= 0 || !WithinPacketLimits(rowsThen, reader.fieldCount()))
            throw NotInPieces();
        if (!piece.load_buffer_inplace(q, size_t(cut), pugi::parse_declaration | pugi::parse_fragment, pugi::encoding_utf8))
            throw NotInPieces();
        // Text or a declaration at the top of a fragment: what ROWDATA reads as text or refuses.
        for (pugi::xml_node n = piece.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                throw NotInPieces();
            reader.readRow(n);
        }
        reader.letGoOfBytes();
        piece.reset();
        rowBytes += cut;
        dropFront(cut);
        // Room for the rows still to come, guessed from those so far, when that is little beside
        // the file: growing by doubling would hold the old block and one twice as big at once.
        QVector<PacketRow> &all = reader.rows();
        if (!reserved && all.size() >= 64) {
            reserved = true;
            const double guess = double(all.size()) * double(rowBytes + used + (total - taken)) / double(rowBytes);
            // Rows as small as these would be far too many: not worth reading them to the limit.
            if (guess > 2.0 * double(MaxPacketRows))
                throw NotInPieces();
            if (guess * sizeof(PacketRow) <= double(total) / 8)
                all.reserve(qsizetype(guess * 1.05) + 16);
        }
    };
    qsizetype unsearched = 0;  // store[0, unsearched) holds no "/>"
    for (;;) {
        if (const qsizetype cut = scan::lastEmptyTagEnd(store.constData(), used, unsearched))
            takePiece(cut);
        unsearched = qMax<qsizetype>(0, used - 1);
        // A row longer than several pieces is no row of a packet we follow.
        if (used > 4 * pieceBytes + 1024 * 1024)
            throw NotInPieces();
        if (!fill(pieceBytes))
            break;
    }

    // What follows the last row: ROWDATA's end tag and the root's, nothing more.
    if (!scan::isTail(store.constData(), used, rowdataName, rootName)
        || (utf8 && scan::firstBadUtf8(store.constData(), used, notXml) >= 0))
        throw NotInPieces();
    return reader.finish(total);
}

template <typename Read>
std::optional<DataPacket> readInPieces(Read read, qint64 total, qsizetype pieceBytes, const QString &source)
{
    try {
        return readPieces(read, total, pieceBytes, source);
    } catch (...) {
        return std::nullopt;
    }
}

// Pieces of a 32nd of the file, from 16 KB to 256 KB: the piece and its parse are then a small
// part of the peak beside the packet, and still large enough to cost nothing over the whole file.
qsizetype pieceBytesFor(qint64 size) { return qsizetype(qBound<qint64>(16 * 1024LL, size / 32, 256 * 1024LL)); }

DataPacket readFile(QFile &file, qint64 size, const QString &name)
{
    if (!file.isSequential()) {
        auto read = [&file](char *to, qsizetype n) {
            const qint64 got = file.read(to, n);
            if (g_whileRead)
                std::exchange(g_whileRead, {})();
            return got;
        };
        if (std::optional<DataPacket> packet = readInPieces(read, size, pieceBytesFor(size), name))
            return std::move(*packet);
        if (!file.seek(0))
            throw EFileError(QStringLiteral("Não foi possível ler o arquivo '%1': %2").arg(name, file.errorString()));
    }
    return readWholeFile(file, size, name);
}

} // namespace

DataPacket ReadPacketFile(const QString &path)
{
    const QString name = fileName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ProblemOpening(path) == FileProblem::InUse)
            throw EFileError(QStringLiteral("Não foi possível abrir o arquivo '%1': o arquivo está aberto em outro programa.").arg(name),
                             FileProblem::InUse);
        throw EFileError(QStringLiteral("Não foi possível abrir o arquivo '%1': %2").arg(name, file.errorString()));
    }
    const qint64 size = file.size();
    packetread::refuseIfTooLarge(size, name);
    // Another program writing the file while we read it (the body's system copying it in) would
    // give a mix of two versions, or a cut: the file must be the same before and after.
    const Stamp before = stampOf(file, path);
    DataPacket packet;
    try {
        packet = readFile(file, size, name);
    } catch (const std::bad_alloc &) {
        packetread::refuse(name, QStringLiteral("memória insuficiente para ler o arquivo"));
    } catch (const Exception &) {
        if (stampOf(file, path) != before || before.size != size)
            changedWhileRead(name);
        throw;
    }
    if (stampOf(file, path) != before || before.size != size)
        changedWhileRead(name);
    return packet;
}

namespace testing {
void WhileNextFileIsRead(std::function<void()> change) { g_whileRead = std::move(change); }
} // namespace testing

DataPacket ReadPacketInPieces(const QByteArray &bytes, const QString &sourceName, qsizetype pieceBytes, bool *inPieces)
{
    packetread::refuseIfTooLarge(bytes.size(), sourceName);
    qsizetype at = 0;
    auto read = [&](char *to, qsizetype n) {
        n = qMin(n, bytes.size() - at);
        std::memcpy(to, bytes.constData() + at, size_t(n));
        at += n;
        return qint64(n);
    };
    std::optional<DataPacket> packet = readInPieces(read, bytes.size(), qMax<qsizetype>(1, pieceBytes), sourceName);
    if (inPieces)
        *inPieces = packet.has_value();
    if (packet)
        return std::move(*packet);
    return ReadPacket(bytes, sourceName);
}

} // namespace tavo
