// Fields appended to a file being put together in memory, least significant
// byte first, as the bitmap and TGA headers store them.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace quillon
