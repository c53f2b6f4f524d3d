// libFuzzer entry of the packet reader; the oracle says what every input must satisfy.
#include "PacketOracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fault = tavo::fuzz::PacketRoundTripFault(bytes);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "packet round trip broken: %s\n", fault.toLocal8Bit().constData());
        std::abort();
    }
    return 0;
}
