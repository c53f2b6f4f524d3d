/*
 * Gives minizip a QByteArray in place of a file: each callback gets the ZipMemory as its stream
 * and works at its pos. The caller owns both the ZipMemory and its bytes, and must keep them alive
 * until the zip handle is closed.
 */
#include "ZipMemory.h"

#include <cstring>

namespace tavo::sheet {

namespace {

voidpf zOpen(voidpf opaque, const void *, int) { return opaque; }
uLong zRead(voidpf, voidpf stream, void *buf, uLong size)
{
    auto *m = static_cast<ZipMemory *>(stream);
    // A read past the end is cut short: with 10 bytes, pos 8 and size 4, it copies 2.
    const qint64 n = qMin<qint64>(qint64(size), m->bytes->size() - m->pos);
    if (n <= 0)
        return 0;
    std::memcpy(buf, m->bytes->constData() + m->pos, size_t(n));
    m->pos += n;
    return uLong(n);
}
uLong zWrite(voidpf, voidpf stream, const void *buf, uLong size)
{
    auto *m = static_cast<ZipMemory *>(stream);
    if (!m->writable)
        return 0;
    // Grows only past the end, since minizip also seeks back to overwrite headers already written.
    if (m->pos + qint64(size) > m->bytes->size())
        m->bytes->resize(m->pos + qint64(size));
    std::memcpy(m->bytes->data() + m->pos, buf, size);
    m->pos += qint64(size);
    return size;
}
ZPOS64_T zTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<ZipMemory *>(stream)->pos); }
long zSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *m = static_cast<ZipMemory *>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->bytes->size();
    const qint64 to = base + qint64(offset);
    // The end itself is a valid place, where writing appends.
    if (to < 0 || to > m->bytes->size())
        return -1;
    m->pos = to;
    return 0;
}
int zClose(voidpf, voidpf) { return 0; }
int zError(voidpf, voidpf) { return 0; }

} // namespace

zlib_filefunc64_def ZipMemoryFunctions(ZipMemory &memory)
{
    zlib_filefunc64_def io{};
    io.zopen64_file = zOpen;
    io.zread_file = zRead;
    io.zwrite_file = zWrite;
    io.ztell64_file = zTell;
    io.zseek64_file = zSeek;
    io.zclose_file = zClose;
    io.zerror_file = zError;
    io.opaque = &memory;
    return io;
}

} // namespace tavo::sheet
