#pragma once
// Bytes of heap in use and their high-water mark, counted by this program's own malloc and free
// (they forward to the C library's), so that a peak is exact and the same on every run.
#include <cstddef>

namespace heapcount {

std::size_t inUse();
std::size_t peak();
// The high-water mark starts again from what is in use now.
void resetPeak();

} // namespace heapcount
