// Large level memory mapped straight from the system, and kept a while after
// its level is released: a background thread zeroes it, so that the next
// level of the same size (a texture made after another is released, as when
// a program loads level after level) finds its memory ready instead of
// faulting it in and zeroing it on the caller's thread.
#pragma once

#include <cstddef>

namespace quillon {

struct Mapping {
    void* start = nullptr; // null when the system refused
    std::size_t length = 0;
};

// length zero-filled bytes: a kept mapping of that length, else a new one.
Mapping takeMapping(std::size_t length);

// Gives a mapping back. Only `used` bytes from `dirty` (inside it) may have
// been written. It is kept for reuse while the kept bytes stay within a
// bound, and unmapped when it is not taken again within a few seconds.
void giveMapping(const Mapping& mapping, void* dirty, std::size_t used);

// The bytes kept now (zeroed or waiting for it), for tests.
std::size_t keptMappingBytes();

} // namespace quillon
