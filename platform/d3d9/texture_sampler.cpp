// Index of this file:
// [SECTION] Channel conversion
// [SECTION] Texel readers, one per format
// [SECTION] Compressed blocks
// [SECTION] Format table
// [SECTION] Addressing
// [SECTION] Sampler

#include "platform/d3d9/texture_sampler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace quillon {

#endif

// The texel readers copy multi-byte words straight from memory and pick channels out by shifting,
// which only gives the right channels when the host byte order is little-endian, so other hosts
// fail to compile.
static_assert(std::endian::native == std::endian::little, "texel readers load little-endian words directly");

namespace {

// [SECTION] Channel conversion

// value / (2^bits - 1) for every value of an unsigned normalised channel,
// built at compile time so that each read is one look-up and exact.
template <int Bits>
constexpr std::array<float, (1 << Bits)> unormTable()
{
    // Entry i holds i / (2^Bits - 1). For Bits = 5, entry 31 is 1.0 and entry 16 is 16 / 31, about
    // 0.516.
    std::array<float, (1 << Bits)> table{};
    for (int i = 0; i < (1 << Bits); ++i)
        table[i] = static_cast<float>(i) / static_cast<float>((1 << Bits) - 1);
    return table;
}

// One table per channel width that the packed formats use: 1 for A1, 2 for B2 and A2, 3 for R3 and
// G3, 4 for the nibble formats, and 5 and 6 for the 5:6:5 and 5:5:5 layouts.
constexpr auto kUnorm1 = unormTable<1>();
constexpr auto kUnorm2 = unormTable<2>();
constexpr auto kUnorm3 = unormTable<3>();
constexpr auto kUnorm4 = unormTable<4>();
constexpr auto kUnorm5 = unormTable<5>();
constexpr auto kUnorm6 = unormTable<6>();

// Signed bytes: -127..127 map onto [-1, 1]; -128 reads as -1 too.
constexpr std::array<float, 256> kSnorm8 = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Reinterprets the byte as two's complement. For example, 200 becomes -56 and reads as -56
        // / 127.
        int s = i < 128 ? i : i - 256;
        table[i] = s < -127 ? -1.0f : static_cast<float>(s) / 127.0f;
    }
    return table;
}();

// Masks to the low 10 bits, so callers can pass a word that is only shifted: unorm10(v >> 20)
// drops the two alpha bits that still sit above the red field.
float unorm10(DWORD v) { return static_cast<float>(v & 0x3FF) / 1023.0f; }
// Masks to 16 bits in the same way, so readG16R16 can pass v >> 16 for green and v for red.
float unorm16(DWORD v) { return static_cast<float>(v & 0xFFFF) / 65535.0f; }
float snorm16(WORD v)
{
    // -32768 has no positive partner, so it is pinned to -1, the same rule kSnorm8 uses for -128.
    auto s = static_cast<std::int16_t>(v);
    return s < -32767 ? -1.0f : static_cast<float>(s) / 32767.0f;
}

// memcpy reads a word from an address of any alignment without breaking aliasing rules. The byte
// order it assumes is the one the static_assert checks.
WORD load16(const BYTE* p)
{
    WORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

DWORD load32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float loadFloat(const BYTE* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The offset is computed in size_t so that y * pitch cannot overflow int on large surfaces. x and
// y must already lie inside the level; the addressing functions produce such indices.
const BYTE* texelAt(const BYTE* bits, UINT pitch, int x, int y, int bytes)
{
    return bits + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes;
}

// [SECTION] Texel readers, one per format

TexelColor readA8R8G8B8(const BYTE* bits, UINT pitch, int x, int y)
{
    // Memory order is B, G, R, A, so bytes 2, 1, 0 and 3 give r, g, b and a.
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {kByteToUnit[p[2]], kByteToUnit[p[1]], kByteToUnit[p[0]], kByteToUnit[p[3]]};
}

// Byte 3 is ignored and alpha reads as 1.
TexelColor readX8R8G8B8(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {kByteToUnit[p[2]], kByteToUnit[p[1]], kByteToUnit[p[0]], 1.0f};
}

// Memory order is R, G, B, A, so the bytes map straight across.
TexelColor readA8B8G8R8(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {kByteToUnit[p[0]], kByteToUnit[p[1]], kByteToUnit[p[2]], kByteToUnit[p[3]]};
}

TexelColor readX8B8G8R8(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {kByteToUnit[p[0]], kByteToUnit[p[1]], kByteToUnit[p[2]], 1.0f};
}

// Three bytes per texel, stored B, G, R.
TexelColor readR8G8B8(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 3);
    return {kByteToUnit[p[2]], kByteToUnit[p[1]], kByteToUnit[p[0]], 1.0f};
}

TexelColor readR5G6B5(const BYTE* bits, UINT pitch, int x, int y)
{
    // Red is in bits 11-15, green in bits 5-10 and blue in bits 0-4. For v = 0xF800, red is index
    // 31 (1.0) and green and blue are 0.
    WORD v = load16(texelAt(bits, pitch, x, y, 2));
    return {kUnorm5[v >> 11], kUnorm6[(v >> 5) & 63], kUnorm5[v & 31], 1.0f};
}

TexelColor readX1R5G5B5(const BYTE* bits, UINT pitch, int x, int y)
{
    // The & 31 on red drops the unused top bit.
    WORD v = load16(texelAt(bits, pitch, x, y, 2));
    return {kUnorm5[(v >> 10) & 31], kUnorm5[(v >> 5) & 31], kUnorm5[v & 31], 1.0f};
}

TexelColor readA1R5G5B5(const BYTE* bits, UINT pitch, int x, int y)
{
    WORD v = load16(texelAt(bits, pitch, x, y, 2));
    // Bit 15 is the one-bit alpha.
    return {kUnorm5[(v >> 10) & 31], kUnorm5[(v >> 5) & 31], kUnorm5[v & 31], kUnorm1[v >> 15]};
}

TexelColor readA4R4G4B4(const BYTE* bits, UINT pitch, int x, int y)
{
    // For v = 0xF0A0: alpha is 15 (1.0), red is 0, green is 10 / 15 and blue is 0.
    WORD v = load16(texelAt(bits, pitch, x, y, 2));
    return {kUnorm4[(v >> 8) & 15], kUnorm4[(v >> 4) & 15], kUnorm4[v & 15], kUnorm4[v >> 12]};
}

TexelColor readX4R4G4B4(const BYTE* bits, UINT pitch, int x, int y)
{
    WORD v = load16(texelAt(bits, pitch, x, y, 2));
    return {kUnorm4[(v >> 8) & 15], kUnorm4[(v >> 4) & 15], kUnorm4[v & 15], 1.0f};
}

TexelColor readR3G3B2(const BYTE* bits, UINT pitch, int x, int y)
{
    // In one byte, red is in bits 5-7, green in bits 2-4 and blue in bits 0-1.
    BYTE v = *texelAt(bits, pitch, x, y, 1);
    return {kUnorm3[v >> 5], kUnorm3[(v >> 2) & 7], kUnorm2[v & 3], 1.0f};
}

TexelColor readA8R3G3B2(const BYTE* bits, UINT pitch, int x, int y)
{
    // The low byte has the R3G3B2 layout, and the high byte is alpha.
    WORD v = load16(texelAt(bits, pitch, x, y, 2));
    return {kUnorm3[(v >> 5) & 7], kUnorm3[(v >> 2) & 7], kUnorm2[v & 3], kByteToUnit[v >> 8]};
}

TexelColor readA2R10G10B10(const BYTE* bits, UINT pitch, int x, int y)
{
    // Blue is in bits 0-9, green in bits 10-19, red in bits 20-29, and bits 30-31 give an alpha
    // index of 0 to 3.
    DWORD v = load32(texelAt(bits, pitch, x, y, 4));
    return {unorm10(v >> 20), unorm10(v >> 10), unorm10(v), kUnorm2[v >> 30]};
}

TexelColor readA2B10G10R10(const BYTE* bits, UINT pitch, int x, int y)
{
    // The same fields as A2R10G10B10, but red sits in the low bits.
    DWORD v = load32(texelAt(bits, pitch, x, y, 4));
    return {unorm10(v), unorm10(v >> 10), unorm10(v >> 20), kUnorm2[v >> 30]};
}

TexelColor readG16R16(const BYTE* bits, UINT pitch, int x, int y)
{
    // Red is the low half-word and green the high one. Blue and alpha read as 1, as they do for
    // every two-channel format here.
    DWORD v = load32(texelAt(bits, pitch, x, y, 4));
    return {unorm16(v), unorm16(v >> 16), 1.0f, 1.0f};
}

TexelColor readA16B16G16R16(const BYTE* bits, UINT pitch, int x, int y)
{
    // Four 16-bit words, in R, G, B, A order in memory.
    const BYTE* p = texelAt(bits, pitch, x, y, 8);
    return {unorm16(load16(p)), unorm16(load16(p + 2)), unorm16(load16(p + 4)), unorm16(load16(p + 6))};
}

TexelColor readA8(const BYTE* bits, UINT pitch, int x, int y)
{
    // Only alpha is stored, so the colour channels read as 0.
    return {0.0f, 0.0f, 0.0f, kByteToUnit[*texelAt(bits, pitch, x, y, 1)]};
}

TexelColor readL8(const BYTE* bits, UINT pitch, int x, int y)
{
    // The one luminance value is copied to r, g and b.
    float l = kByteToUnit[*texelAt(bits, pitch, x, y, 1)];
    return {l, l, l, 1.0f};
}

TexelColor readA8L8(const BYTE* bits, UINT pitch, int x, int y)
{
    // Byte 0 is luminance and byte 1 is alpha.
    const BYTE* p = texelAt(bits, pitch, x, y, 2);
    float l = kByteToUnit[p[0]];
    return {l, l, l, kByteToUnit[p[1]]};
}

TexelColor readA4L4(const BYTE* bits, UINT pitch, int x, int y)
{
    // The low nibble is luminance and the high nibble is alpha.
    BYTE v = *texelAt(bits, pitch, x, y, 1);
    float l = kUnorm4[v & 15];
    return {l, l, l, kUnorm4[v >> 4]};
}

TexelColor readL16(const BYTE* bits, UINT pitch, int x, int y)
{
    float l = unorm16(load16(texelAt(bits, pitch, x, y, 2)));
    return {l, l, l, 1.0f};
}

TexelColor readV8U8(const BYTE* bits, UINT pitch, int x, int y)
{
    // U goes to r and V to g, both signed. Blue and alpha read as 1.
    const BYTE* p = texelAt(bits, pitch, x, y, 2);
    return {kSnorm8[p[0]], kSnorm8[p[1]], 1.0f, 1.0f};
}

TexelColor readQ8W8V8U8(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {kSnorm8[p[0]], kSnorm8[p[1]], kSnorm8[p[2]], kSnorm8[p[3]]};
}

TexelColor readX8L8V8U8(const BYTE* bits, UINT pitch, int x, int y)
{
    // The first two bytes are signed, the third is unsigned luminance, and the fourth is ignored.
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {kSnorm8[p[0]], kSnorm8[p[1]], kByteToUnit[p[2]], 1.0f};
}

TexelColor readV16U16(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {snorm16(load16(p)), snorm16(load16(p + 2)), 1.0f, 1.0f};
}

TexelColor readR16F(const BYTE* bits, UINT pitch, int x, int y)
{
    // Half floats are widened by halfToFloat. Channels the format does not store read as 1.
    return {halfToFloat(load16(texelAt(bits, pitch, x, y, 2))), 1.0f, 1.0f, 1.0f};
}

TexelColor readG16R16F(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 4);
    return {halfToFloat(load16(p)), halfToFloat(load16(p + 2)), 1.0f, 1.0f};
}

TexelColor readA16B16G16R16F(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 8);
    return {halfToFloat(load16(p)), halfToFloat(load16(p + 2)), halfToFloat(load16(p + 4)), halfToFloat(load16(p + 6))};
}

// The float bits are taken as stored, so NaN and infinity pass through unchanged.
TexelColor readR32F(const BYTE* bits, UINT pitch, int x, int y)
{
    return {loadFloat(texelAt(bits, pitch, x, y, 4)), 1.0f, 1.0f, 1.0f};
}

TexelColor readG32R32F(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 8);
    return {loadFloat(p), loadFloat(p + 4), 1.0f, 1.0f};
}

TexelColor readA32B32G32R32F(const BYTE* bits, UINT pitch, int x, int y)
{
    const BYTE* p = texelAt(bits, pitch, x, y, 16);
    return {loadFloat(p), loadFloat(p + 4), loadFloat(p + 8), loadFloat(p + 12)};
}

// [SECTION] Compressed blocks
//
// DXT1 to DXT5 store 4 x 4 texels per block; pitch is the bytes of a row of
// blocks. The colour half is the same in all of them: two R5G6B5 end points
// and a 2-bit index per texel. Interpolated colours are computed on the
// end points widened to 8 bits, rounded to nearest.

const BYTE* blockAt(const BYTE* bits, UINT pitch, int x, int y, int block_bytes)
{
    // x >> 2 and y >> 2 select the 4 x 4 block. For DXT1 (8-byte blocks), texel (9, 6) lies in
    // block row 1, column 2, at pitch + 16 bytes.
    return bits + static_cast<std::size_t>(y >> 2) * pitch + static_cast<std::size_t>(x >> 2) * block_bytes;
}

// 5 and 6 bits to 8 by bit replication, so that 31 and 63 become 255.
int expand5(int v) { return (v << 3) | (v >> 2); }
// 63 becomes 252 | 3 = 255.
int expand6(int v) { return (v << 2) | (v >> 4); }

// The colour of texel (x, y) of a colour block. four_colour forces the
// four-colour palette (DXT2 to DXT5 always use it); otherwise colour0 <=
// colour1 selects three colours and transparent black.
TexelColor blockColor(const BYTE* block, int x, int y, bool four_colour)
{
    // The end points are assembled from bytes as little-endian words. They are non-negative ints,
    // so c0 > c1 compares them as unsigned 16-bit values.
    int c0 = block[0] | block[1] << 8;
    int c1 = block[2] | block[3] << 8;
    // Bytes 4-7 hold one row each, with 2 bits per texel and x = 0 in the lowest bits. Texel (2,
    // 1) reads byte 5 shifted right by 4.
    int index = (block[4 + (y & 3)] >> ((x & 3) * 2)) & 3;
    int r0 = expand5(c0 >> 11), g0 = expand6((c0 >> 5) & 63), b0 = expand5(c0 & 31);
    int r1 = expand5(c1 >> 11), g1 = expand6((c1 >> 5) & 63), b1 = expand5(c1 & 31);
    int r, g, b;
    switch (index) {
    case 0: r = r0, g = g0, b = b0; break;
    case 1: r = r1, g = g1, b = b1; break;
    case 2:
        // This is the two-thirds point. With r0 = 255 and r1 = 0 it gives (510 + 1) / 3 = 170. The
        // three-colour midpoint gives (255 + 1) / 2 = 128.
        if (four_colour || c0 > c1)
            r = (2 * r0 + r1 + 1) / 3, g = (2 * g0 + g1 + 1) / 3, b = (2 * b0 + b1 + 1) / 3;
        else
            r = (r0 + r1 + 1) / 2, g = (g0 + g1 + 1) / 2, b = (b0 + b1 + 1) / 2;
        break;
    default:
        if (four_colour || c0 > c1) {
            r = (r0 + 2 * r1 + 1) / 3, g = (g0 + 2 * g1 + 1) / 3, b = (b0 + 2 * b1 + 1) / 3;
        } else {
            // In three-colour mode, index 3 is transparent black, so alpha is also 0.
            return {0.0f, 0.0f, 0.0f, 0.0f};
        }
        break;
    }
    // Every other palette entry is opaque. DXT3 and DXT5 then overwrite alpha with their own
    // values.
    return {kByteToUnit[r], kByteToUnit[g], kByteToUnit[b], 1.0f};
}

TexelColor readDxt1(const BYTE* bits, UINT pitch, int x, int y)
{
    // DXT1 passes false so that the ordering of the end points chooses between the four-colour and
    // three-colour palettes.
    return blockColor(blockAt(bits, pitch, x, y, 8), x, y, false);
}

// Explicit 4-bit alpha, 16 nibbles in texel order, low nibble first.
TexelColor readDxt3(const BYTE* bits, UINT pitch, int x, int y)
{
    // The 16-byte block holds alpha in bytes 0-7 and the colour block in bytes 8-15.
    const BYTE* block = blockAt(bits, pitch, x, y, 16);
    TexelColor c = blockColor(block + 8, x, y, true);
    // Texels are numbered row by row, 0 to 15, two to a byte. Texel 5 is the high nibble of byte
    // 2.
    int texel = (y & 3) * 4 + (x & 3);
    c.a = kUnorm4[(block[texel >> 1] >> ((texel & 1) * 4)) & 15];
    return c;
}

// Two 8-bit alpha end points and a 3-bit index per texel: eight levels when
// alpha0 > alpha1, else six levels plus 0 and 255.
TexelColor readDxt5(const BYTE* bits, UINT pitch, int x, int y)
{
    // The layout matches DXT3: alpha in the first 8 bytes and colour in the last 8.
    const BYTE* block = blockAt(bits, pitch, x, y, 16);
    TexelColor c = blockColor(block + 8, x, y, true);
    int a0 = block[0], a1 = block[1];
    // The 48 index bits in bytes 2-7 are gathered little-endian into one integer, so a 3-bit index
    // that straddles a byte boundary is read with one shift.
    std::uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    int texel = (y & 3) * 4 + (x & 3);
    // Texel 5 reads bits 15-17, which span bytes 3 and 4 of the block.
    int index = static_cast<int>((indices >> (3 * texel)) & 7);
    int alpha;
    // With a0 = 255, a1 = 0 and index 2, alpha is (6 * 255 + 3) / 7 = 219. With a0 = 0, a1 = 255
    // and index 2, the six-level formula gives (255 + 2) / 5 = 51. In that mode, index 6 is 0 and
    // index 7 is 255.
    if (index == 0)
        alpha = a0;
    else if (index == 1)
        alpha = a1;
    else if (a0 > a1)
        alpha = ((8 - index) * a0 + (index - 1) * a1 + 3) / 7;
    else if (index < 6)
        alpha = ((6 - index) * a0 + (index - 1) * a1 + 2) / 5;
    else
        alpha = index == 6 ? 0 : 255;
    // Every branch yields a value from 0 to 255, so the look-up stays in range.
    c.a = kByteToUnit[alpha];
    return c;
}

// [SECTION] Format table

template <TexelReader Read>
void fetchRun(const TextureSampler::Level& level, const int* x, const int* y, int count, TexelRun* out, int first)
{
    // One instantiation exists per reader, so the per-texel call is direct. Results go to out
    // starting at index first, and x and y must each hold count in-range indices.
    for (int i = 0; i < count; ++i) {
        TexelColor c = Read(level.bits, level.pitch, x[i], y[i]);
        out->r[first + i] = c.r;
        out->g[first + i] = c.g;
        out->b[first + i] = c.b;
        out->a[first + i] = c.a;
    }
}

// Pairs a format with its single-texel reader and with the batched fetch built on that reader.
struct FormatEntry {
    D3DFORMAT format;
    TexelReader read;
    TextureSampler::FetchRun fetch;
};

template <TexelReader Read>
constexpr FormatEntry entry(D3DFORMAT format)
{
    return {format, Read, &fetchRun<Read>};
}

// DXT2 and DXT4 hold premultiplied colour; sampling reads them as stored,
// like DXT3 and DXT5.
constexpr FormatEntry kFormats[] = {
    entry<readA8R8G8B8>(D3DFMT_A8R8G8B8),
    entry<readX8R8G8B8>(D3DFMT_X8R8G8B8),
    entry<readA8B8G8R8>(D3DFMT_A8B8G8R8),
    entry<readX8B8G8R8>(D3DFMT_X8B8G8R8),
    entry<readR8G8B8>(D3DFMT_R8G8B8),
    entry<readR5G6B5>(D3DFMT_R5G6B5),
    entry<readX1R5G5B5>(D3DFMT_X1R5G5B5),
    entry<readA1R5G5B5>(D3DFMT_A1R5G5B5),
    entry<readA4R4G4B4>(D3DFMT_A4R4G4B4),
    entry<readX4R4G4B4>(D3DFMT_X4R4G4B4),
    entry<readR3G3B2>(D3DFMT_R3G3B2),
    entry<readA8R3G3B2>(D3DFMT_A8R3G3B2),
    entry<readA2R10G10B10>(D3DFMT_A2R10G10B10),
    entry<readA2B10G10R10>(D3DFMT_A2B10G10R10),
    entry<readG16R16>(D3DFMT_G16R16),
    entry<readA16B16G16R16>(D3DFMT_A16B16G16R16),
    entry<readA8>(D3DFMT_A8),
    entry<readL8>(D3DFMT_L8),
    entry<readA8L8>(D3DFMT_A8L8),
    entry<readA4L4>(D3DFMT_A4L4),
    entry<readL16>(D3DFMT_L16),
    entry<readV8U8>(D3DFMT_V8U8),
    entry<readQ8W8V8U8>(D3DFMT_Q8W8V8U8),
    entry<readX8L8V8U8>(D3DFMT_X8L8V8U8),
    entry<readV16U16>(D3DFMT_V16U16),
    entry<readR16F>(D3DFMT_R16F),
    entry<readG16R16F>(D3DFMT_G16R16F),
    entry<readA16B16G16R16F>(D3DFMT_A16B16G16R16F),
    entry<readR32F>(D3DFMT_R32F),
    entry<readG32R32F>(D3DFMT_G32R32F),
    entry<readA32B32G32R32F>(D3DFMT_A32B32G32R32F),
    entry<readDxt1>(D3DFMT_DXT1),
    entry<readDxt3>(D3DFMT_DXT2),
    entry<readDxt3>(D3DFMT_DXT3),
    entry<readDxt5>(D3DFMT_DXT4),
    entry<readDxt5>(D3DFMT_DXT5),
};

// A linear scan that returns the first match. An unlisted format yields null, which makes bind
// fail and makes texelReader return null.
const FormatEntry* findFormat(D3DFORMAT format)
{
    for (const FormatEntry& e : kFormats)
        if (e.format == format)
            return &e;
    return nullptr;
}

// [SECTION] Addressing

// The non-negative remainder; a power-of-two size takes the mask.
template <bool Pow2>
int positiveMod(int k, int size)
{
    // This relies on two's complement, so negative k wraps too: k = -1 with size 8 gives 7.
    if constexpr (Pow2) {
        return k & (size - 1);
    } else {
        // % truncates toward zero, so -3 % 5 is -3; adding size turns it into 2.
        int r = k % size;
        return r < 0 ? r + size : r;
    }
}

template <DWORD Mode, bool Pow2>
int addressTexel(int k, int size, BYTE* outside)
{
    *outside = 0;
    // Mode is a template argument, so each instantiation keeps only its own case.
    switch (Mode) {
    case D3DTADDRESS_MIRROR: {
        // The period is 2 * size, and the second half runs backwards. With size 4, k = 5 maps to 2
        // and k = -1 maps to 0. When size is a power of two, 2 * size is one too, so the mask path
        // holds.
        int m = positiveMod<Pow2>(k, 2 * size);
        return m < size ? m : 2 * size - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return k < 0 ? 0 : (k >= size ? size - 1 : k);
    // The unsigned cast turns a negative k into a huge value, so one compare flags both sides. The
    // index is still clamped so the fetch stays inside the level; applyBorder later replaces the
    // colour.
    case D3DTADDRESS_BORDER:
        *outside = static_cast<unsigned>(k) >= static_cast<unsigned>(size) ? 1 : 0;
        return k < 0 ? 0 : (k >= size ? size - 1 : k);
    // Mirrors once about 0 and then clamps: k = -1 maps to 0, k = -3 to 2, and anything at or past
    // size to size - 1.
    case D3DTADDRESS_MIRRORONCE: {
        int m = k < 0 ? -k - 1 : k;
        return m >= size ? size - 1 : m;
    }
    // Wrap, also used for any mode value not matched above.
    default: return positiveMod<Pow2>(k, size);
    }
}

template <DWORD Mode, bool Pow2>
void addressPointLoop(const float* coord, int count, int size, int* index, BYTE* outside)
{
    // Converts size to float once per call. The texel position is the coordinate times size.
    auto scale = static_cast<float>(size);
    for (int i = 0; i < count; ++i)
        index[i] = addressTexel<Mode, Pow2>(floorToInt(pinTexelPosition(coord[i] * scale)), size, &outside[i]);
}

template <DWORD Mode>
void addressPoint(const float* coord, int count, int size, int* index, BYTE* outside)
{
    // Picks the mask path for power-of-two sizes. Size 1 takes it too and always gives index 0;
    // bind rejects size 0.
    if ((size & (size - 1)) == 0)
        addressPointLoop<Mode, true>(coord, count, size, index, outside);
    else
        addressPointLoop<Mode, false>(coord, count, size, index, outside);
}

// Linear filtering weighs the two texels whose centres, at (i + 0.5) / size,
// surround the coordinate.
template <DWORD Mode, bool Pow2>
void addressLinearLoop(const float* coord, int count, int size, int* index0, int* index1, float* weight1,
                       BYTE* outside0, BYTE* outside1)
{
    auto scale = static_cast<float>(size);
    for (int i = 0; i < count; ++i) {
        // The 0.5 moves from texel edges to texel centres. With u = 0.5 and width 4, t = 1.5, k =
        // 1 and weight1 = 0.5, which mixes texels 1 and 2 equally.
        float t = pinTexelPosition(coord[i] * scale - 0.5f);
        int k = floorToInt(t);
        weight1[i] = t - static_cast<float>(k);
        index0[i] = addressTexel<Mode, Pow2>(k, size, &outside0[i]);
        // Each tap is addressed separately, so wrap, mirror or border applies to each one on its
        // own. Under wrap with size 4, k = 3 pairs with index 0.
        index1[i] = addressTexel<Mode, Pow2>(k + 1, size, &outside1[i]);
    }
}

template <DWORD Mode>
void addressLinear(const float* coord, int count, int size, int* index0, int* index1, float* weight1, BYTE* outside0,
                   BYTE* outside1)
{
    if ((size & (size - 1)) == 0)
        addressLinearLoop<Mode, true>(coord, count, size, index0, index1, weight1, outside0, outside1);
    else
        addressLinearLoop<Mode, false>(coord, count, size, index0, index1, weight1, outside0, outside1);
}

// Chooses the instantiations once, at bind time, so the per-texel loops carry no branch on the
// address mode.
void chooseAddress(DWORD mode, TextureSampler::AddressPoint* point, TextureSampler::AddressLinear* linear)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR:
        *point = &addressPoint<D3DTADDRESS_MIRROR>;
        *linear = &addressLinear<D3DTADDRESS_MIRROR>;
        break;
    case D3DTADDRESS_CLAMP:
        *point = &addressPoint<D3DTADDRESS_CLAMP>;
        *linear = &addressLinear<D3DTADDRESS_CLAMP>;
        break;
    case D3DTADDRESS_BORDER:
        *point = &addressPoint<D3DTADDRESS_BORDER>;
        *linear = &addressLinear<D3DTADDRESS_BORDER>;
        break;
    case D3DTADDRESS_MIRRORONCE:
        *point = &addressPoint<D3DTADDRESS_MIRRORONCE>;
        *linear = &addressLinear<D3DTADDRESS_MIRRORONCE>;
        break;
    default: // wrap, also for values the runtime does not know
        *point = &addressPoint<D3DTADDRESS_WRAP>;
        *linear = &addressLinear<D3DTADDRESS_WRAP>;
        break;
    }
}

// Replaces the fetched colour of each texel flagged outside on either axis; texels inside are left
// as fetched. It must run after the fetch, because the fetch wrote a clamped texel there.
void applyBorder(const BYTE* outside_x, const BYTE* outside_y, int count, const TexelColor& border, TexelRun* out,
                 int first)
{
    for (int i = 0; i < count; ++i) {
        if (outside_x[i] | outside_y[i]) {
            out->r[first + i] = border.r;
            out->g[first + i] = border.g;
            out->b[first + i] = border.b;
            out->a[first + i] = border.a;
        }
    }
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// How one texel is sampled: which level, bilinear or not, and whether it
// is blended with the next level.
struct LevelChoice {
    // The index into the sampler's level list; 0 is the level listed first.
    int level;
    bool linear;    // bilinear within the level
    bool blend;     // also the next level, weighed by fraction
    float fraction; // weight of level + 1
    // fraction is left out, so texels that share a level and filter form one run even when their
    // fractions differ. sampleRun reads each texel's own fraction when it blends.
    bool operator==(const LevelChoice& o) const { return level == o.level && linear == o.linear && blend == o.blend; }
};

} // namespace

// Converts IEEE half-precision bits to a float by rebuilding the sign, exponent and mantissa
// fields, with separate handling for zero, subnormals, infinity and NaN.
float halfToFloat(WORD half)
{
    DWORD sign = static_cast<DWORD>(half & 0x8000) << 16;
    DWORD exponent = (half >> 10) & 0x1F;
    DWORD mantissa = half & 0x3FF;
    DWORD bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13); // infinity or NaN, payload kept
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13); // rebias: 127 - 15
    } else if (mantissa == 0) {
        // A signed zero keeps only its sign bit.
        bits = sign;
    } else {
        // Subnormal: shift the leading one up into the implicit bit.
        int shift = std::countl_zero(static_cast<std::uint16_t>(mantissa)) - 5;
        mantissa = (mantissa << shift) & 0x3FF;
        // For mantissa 1: countl_zero is 15, so shift is 10, the stored mantissa becomes 0 and the
        // exponent is 103, giving 2^-24, the smallest half subnormal.
        bits = sign | ((113 - shift) << 23) | (mantissa << 13);
    }
    return std::bit_cast<float>(bits);
}

// Returns null for formats the table does not list.
TexelReader texelReader(D3DFORMAT format)
{
    const FormatEntry* e = findFormat(format);
    return e != nullptr ? e->read : nullptr;
}

// [SECTION] Sampler

bool TextureSampler::bind(const TextureLevels& texture, const DWORD* sampler_states)
{
    // The format and the level count are checked before levels_ is cleared, so a failure at this
    // point leaves the current binding untouched.
    const FormatEntry* format = findFormat(texture.format);
    if (format == nullptr || texture.levels.empty())
        return false;
    levels_.clear();
    for (const PixelBuffer& level : texture.levels) {
        // Each level needs pixels and a non-zero size. The upper bound keeps width and height
        // positive once they are stored as int.
        if (level.bits == nullptr || level.width == 0 || level.height == 0 || level.width > 0x40000000u ||
            level.height > 0x40000000u)
            return false;
        levels_.push_back({level.bits, level.pitch, static_cast<int>(level.width), static_cast<int>(level.height)});
    }
    // The batched fetch is fixed here for the bound format, so sampling never looks the format up
    // again.
    fetch_ = format->fetch;
    format_ = texture.format;
    // The raw modes are kept for the test in pointWrapLevel.
    addressU_ = sampler_states[D3DSAMP_ADDRESSU];
    addressV_ = sampler_states[D3DSAMP_ADDRESSV];

    chooseAddress(sampler_states[D3DSAMP_ADDRESSU], &pointU_, &linearU_);
    chooseAddress(sampler_states[D3DSAMP_ADDRESSV], &pointV_, &linearV_);
    // Border handling runs only when some axis uses border mode. An axis in any other mode always
    // reports 0 in its outside flags.
    border_ = sampler_states[D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER ||
              sampler_states[D3DSAMP_ADDRESSV] == D3DTADDRESS_BORDER;
    D3DCOLOR border = sampler_states[D3DSAMP_BORDERCOLOR];
    // D3DCOLOR packs alpha in the top byte, then red, green and blue.
    borderColor_ = {kByteToUnit[(border >> 16) & 0xFF], kByteToUnit[(border >> 8) & 0xFF], kByteToUnit[border & 0xFF],
                    kByteToUnit[border >> 24]};

    // Anisotropic filtering is taken as linear.
    magLinear_ = sampler_states[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    // The D3DTEXF values put NONE and POINT below LINEAR and the higher filters above it, so any
    // filter from LINEAR up counts as linear.
    minLinear_ = sampler_states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    int last = static_cast<int>(levels_.size()) - 1;
    // MAXMIPLEVEL is the index of the most detailed level to use, clamped to the last one. With 5
    // levels and a MAXMIPLEVEL of 9, sampling starts at level 4.
    baseLevel_ = static_cast<int>(std::min<DWORD>(sampler_states[D3DSAMP_MAXMIPLEVEL], static_cast<DWORD>(last)));
    // When the base level is already the last, no smaller level exists, so mip filtering is
    // switched off.
    mipFilter_ = baseLevel_ < last ? sampler_states[D3DSAMP_MIPFILTER] : D3DTEXF_NONE;
    // The bias arrives as float bits inside a DWORD. A non-finite bias is replaced with 0.
    lodBias_ = std::bit_cast<float>(sampler_states[D3DSAMP_MIPMAPLODBIAS]);
    if (!std::isfinite(lodBias_))
        lodBias_ = 0.0f;
    // A per-texel LOD matters only with mip filtering, or when the magnification and minification
    // filters differ. Otherwise sample() reads one level with one filter.
    needsLod_ = mipFilter_ != D3DTEXF_NONE || magLinear_ != minLinear_;
    return true;
}

// Hands out the base level for a direct point-sampling path, only when no LOD is needed,
// minification is point, both sizes are powers of two, both axes wrap, and the format is A8R8G8B8
// or X8R8G8B8. Otherwise it returns null and leaves *opaque unset.
const TextureSampler::Level* TextureSampler::pointWrapLevel(bool* opaque) const
{
    const Level& level = levels_[static_cast<std::size_t>(baseLevel_)];
    bool pow2 = (level.width & (level.width - 1)) == 0 && (level.height & (level.height - 1)) == 0;
    // Any mode outside MIRROR..MIRRORONCE counts as wrap, which matches the default branch of
    // chooseAddress.
    bool wrap = (addressU_ < D3DTADDRESS_MIRROR || addressU_ > D3DTADDRESS_MIRRORONCE) &&
                (addressV_ < D3DTADDRESS_MIRROR || addressV_ > D3DTADDRESS_MIRRORONCE);
    if (needsLod_ || minLinear_ || !pow2 || !wrap || (format_ != D3DFMT_A8R8G8B8 && format_ != D3DFMT_X8R8G8B8))
        return nullptr;
    *opaque = format_ == D3DFMT_X8R8G8B8;
    return &level;
}

void TextureSampler::sampleLevel(int level, bool linear, const float* u, const float* v, int count, TexelRun* out,
                                 int first) const
{
    // count must not exceed kTexelRun, because every scratch array below has that length.
    const Level& lv = levels_[level];
    if (!linear) {
        int x[kTexelRun], y[kTexelRun];
        BYTE out_x[kTexelRun], out_y[kTexelRun];
        // The point path fetches straight into out at first.
        pointU_(u, count, lv.width, x, out_x);
        pointV_(v, count, lv.height, y, out_y);
        fetch_(lv, x, y, count, out, first);
        if (border_)
            applyBorder(out_x, out_y, count, borderColor_, out, first);
        return;
    }
    // The linear path fetches four taps into temporaries starting at index 0, then blends them
    // into out at first.
    int x0[kTexelRun], x1[kTexelRun], y0[kTexelRun], y1[kTexelRun];
    float wx[kTexelRun], wy[kTexelRun];
    BYTE ox0[kTexelRun], ox1[kTexelRun], oy0[kTexelRun], oy1[kTexelRun];
    linearU_(u, count, lv.width, x0, x1, wx, ox0, ox1);
    linearV_(v, count, lv.height, y0, y1, wy, oy0, oy1);
    TexelRun t00, t10, t01, t11;
    fetch_(lv, x0, y0, count, &t00, 0);
    fetch_(lv, x1, y0, count, &t10, 0);
    fetch_(lv, x0, y1, count, &t01, 0);
    fetch_(lv, x1, y1, count, &t11, 0);
    // Each tap is checked against its own pair of flags, so a texel straddling the edge blends
    // real texels with the border colour.
    if (border_) {
        applyBorder(ox0, oy0, count, borderColor_, &t00, 0);
        applyBorder(ox1, oy0, count, borderColor_, &t10, 0);
        applyBorder(ox0, oy1, count, borderColor_, &t01, 0);
        applyBorder(ox1, oy1, count, borderColor_, &t11, 0);
    }
    // These pointer tables let one loop cover all four channels.
    const float* row0[4] = {t00.r, t00.g, t00.b, t00.a};
    const float* row0_next[4] = {t10.r, t10.g, t10.b, t10.a};
    const float* row1[4] = {t01.r, t01.g, t01.b, t01.a};
    const float* row1_next[4] = {t11.r, t11.g, t11.b, t11.a};
    float* result[4] = {out->r + first, out->g + first, out->b + first, out->a + first};
    for (int c = 0; c < 4; ++c) {
        int i = 0;
#if defined(__SSE2__)
        // lerp four at a time, in the scalar order
        auto mix = [](__m128 a, __m128 b, __m128 t) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t)); };
        // Handles blocks of four texels. The scalar loop below finishes the remaining count % 4
        // texels, or all of them when SSE2 is not available.
        for (; i + 4 <= count; i += 4) {
            __m128 x = _mm_loadu_ps(wx + i);
            __m128 top = mix(_mm_loadu_ps(row0[c] + i), _mm_loadu_ps(row0_next[c] + i), x);
            __m128 bottom = mix(_mm_loadu_ps(row1[c] + i), _mm_loadu_ps(row1_next[c] + i), x);
            _mm_storeu_ps(result[c] + i, mix(top, bottom, _mm_loadu_ps(wy + i)));
        }
#endif
        for (; i < count; ++i)
            result[c][i] =
                lerp(lerp(row0[c][i], row0_next[c][i], wx[i]), lerp(row1[c][i], row1_next[c][i], wx[i]), wy[i]);
    }
}

// Per texel: magnification at a level of detail of 0 or less, else
// minification with the mip filter; texels that choose alike are sampled as
// one run.
void TextureSampler::sampleRun(const float* u, const float* v, const float* lod, int count, TexelRun* out,
                               int first) const
{
    const int last = static_cast<int>(levels_.size()) - 1;
    LevelChoice choice[kTexelRun];
    for (int i = 0; i < count; ++i) {
        // The bias is added before the sign test, so it can turn magnification into minification
        // or the other way round.
        float l = lod[i] + lodBias_;
        if (!(l > 0.0f)) { // also NaN
            // Magnification uses the base level with the magnification filter and no blend.
            choice[i] = {baseLevel_, magLinear_, false, 0.0f};
            continue;
        }
        // The cap keeps the later float-to-int conversions within range.
        l = std::min(l, 64.0f);
        LevelChoice c{baseLevel_, minLinear_, false, 0.0f};
        if (mipFilter_ == D3DTEXF_POINT) {
            // Rounds to the nearest level and clamps it to [base, last]. For example, l = 1.6
            // selects level 2.
            c.level = std::clamp(static_cast<int>(l + 0.5f), baseLevel_, last);
        } else if (mipFilter_ >= D3DTEXF_LINEAR) {
            // With l = 2.3 and a last level of 4, this picks level 2 and blends 0.3 of level 3.
            // When l = 4.2, it uses level 4 alone. An l below the base is raised to the base,
            // which makes the fraction 0, so no blend happens.
            l = std::max(l, static_cast<float>(baseLevel_));
            int whole = static_cast<int>(l);
            if (whole >= last) {
                c.level = last;
            } else {
                c.level = whole;
                c.fraction = l - static_cast<float>(whole);
                c.blend = c.fraction > 0.0f;
            }
        }
        // Without a mip filter, c keeps the base level with the minification filter.
        choice[i] = c;
    }
    for (int i = 0; i < count;) {
        int end = i + 1;
        // Groups neighbouring texels with equal choices. The choices A, A, B, A give runs [0, 2),
        // [2, 3) and [3, 4).
        while (end < count && choice[end] == choice[i])
            ++end;
        const LevelChoice& c = choice[i];
        sampleLevel(c.level, c.linear, u + i, v + i, end - i, out, first + i);
        if (c.blend) {
            TexelRun next;
            // The next level is sampled into a temporary starting at 0, then mixed into out texel
            // by texel, each with its own fraction.
            sampleLevel(c.level + 1, c.linear, u + i, v + i, end - i, &next, 0);
            for (int k = i; k < end; ++k) {
                float f = choice[k].fraction;
                int o = first + k;
                out->r[o] = lerp(out->r[o], next.r[k - i], f);
                out->g[o] = lerp(out->g[o], next.g[k - i], f);
                out->b[o] = lerp(out->b[o], next.b[k - i], f);
                out->a[o] = lerp(out->a[o], next.a[k - i], f);
            }
        }
        i = end;
    }
}

// When needsLod_ is false, lod is never read. minLinear_ then equals magLinear_, so either filter
// is correct.
void TextureSampler::sample(const float* u, const float* v, const float* lod, int count, TexelRun* out) const
{
    if (needsLod_)
        sampleRun(u, v, lod, count, out, 0);
    else
        sampleLevel(baseLevel_, minLinear_, u, v, count, out, 0);
}

} // namespace quillon
