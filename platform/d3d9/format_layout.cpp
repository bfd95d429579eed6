#include "platform/d3d9/format_layout.h"

#include <climits>
#include <cstdint>

namespace quillon {

namespace {

constexpr FormatLayout pixels(UINT bytes_per_pixel)
{
    FormatLayout layout;
    layout.known = true;
    layout.blockBytes = bytes_per_pixel;
    return layout;
}

constexpr FormatLayout blocks(UINT width, UINT height, UINT bytes_per_block)
{
    FormatLayout layout = pixels(bytes_per_block);
    layout.blockWidth = width;
    layout.blockHeight = height;
    return layout;
}

constexpr FormatLayout depthPixels(UINT bytes_per_pixel, bool lockable)
{
    FormatLayout layout = pixels(bytes_per_pixel);
    layout.depth = true;
    layout.lockableDepth = lockable;
    return layout;
}

} // namespace

FormatLayout formatLayout(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4: return pixels(1);

    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_CxV8U8:
    case D3DFMT_R16F: return pixels(2);

    case D3DFMT_R8G8B8: return pixels(3);

    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F: return pixels(4);

    case D3DFMT_A16B16G16R16:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return pixels(8);

    case D3DFMT_A32B32G32R32F: return pixels(16);

    // Two pixels share their chroma (or their green pair) in one 32-bit word.
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8: return blocks(2, 1, 4);

    // DXT1 packs two 16-bit colours and 32 bits of indices; DXT2-5 add
    // 64 bits of alpha in front of that.
    case D3DFMT_DXT1: return blocks(4, 4, 8);
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return blocks(4, 4, 16);

    case D3DFMT_D16:
    case D3DFMT_D15S1: return depthPixels(2, false);
    case D3DFMT_D16_LOCKABLE: return depthPixels(2, true);
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8: return depthPixels(4, false);
    case D3DFMT_D32F_LOCKABLE: return depthPixels(4, true);

    // MULTI2_ARGB8 is several surfaces behind one name, with no single
    // memory layout; the buffer formats never describe a surface.
    case D3DFMT_UNKNOWN:
    case D3DFMT_MULTI2_ARGB8:
    case D3DFMT_VERTEXDATA:
    case D3DFMT_INDEX16:
    case D3DFMT_INDEX32:
    case D3DFMT_FORCE_DWORD: break;
    }
    return FormatLayout{};
}

bool surfaceSize(D3DFORMAT format, UINT width, UINT height, UINT* pitch, std::size_t* bytes)
{
    const FormatLayout layout = formatLayout(format);
    if (!layout.known || width == 0 || height == 0)
        return false;

    // Counts of blocks, rounded up without the wrap that width + 3 would give
    // at 0xFFFFFFFF. Widths below 2^32 times at most 16 bytes per block stay
    // far inside 64 bits, so the row needs no check until it meets INT.
    const std::uint64_t blocks_across = (std::uint64_t{width} - 1) / layout.blockWidth + 1;
    const std::uint64_t blocks_down = (std::uint64_t{height} - 1) / layout.blockHeight + 1;
    const std::uint64_t row_bytes = (blocks_across * layout.blockBytes + 3) & ~std::uint64_t{3};
    // Lock records carry the pitch as a signed INT.
    if (row_bytes > static_cast<std::uint64_t>(INT_MAX))
        return false;

    std::size_t total = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(row_bytes), static_cast<std::size_t>(blocks_down), &total))
        return false;

    if (pitch != nullptr)
        *pitch = static_cast<UINT>(row_bytes);
    if (bytes != nullptr)
        *bytes = total;
    return true;
}

bool blockAligned(D3DFORMAT format, UINT left, UINT top, UINT right, UINT bottom, UINT width, UINT height)
{
    const FormatLayout layout = formatLayout(format);
    auto farEdge = [](UINT edge, UINT block, UINT limit) { return edge % block == 0 || edge == limit; };
    return left % layout.blockWidth == 0 && top % layout.blockHeight == 0 && farEdge(right, layout.blockWidth, width) &&
           farEdge(bottom, layout.blockHeight, height);
}

} // namespace quillon
