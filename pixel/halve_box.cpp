/*
 * Builds routines that shrink an image 2:1 by averaging each 2 x 2 block of packed pixel words
 * field by field. A generic template handles any word size and list of bit fields. The four
 * 8-8-8-8 formats can also take a vector routine that produces two destination pixels per step.
 * portableHalveBox picks the template instance for a format. HalveBox wraps the four 32-bit
 * formats in a dispatcher that decides once per process, through IsMmxAvailable, whether the
 * vector routine may run. It also falls back to the template for odd widths. Bounds are not
 * checked: the source must hold 2 * width x 2 * height pixels.
 */
#include "pixel/halve_box.h"

#include "math/mmx.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

// One field of a packed word: position and width.
struct Bits {
    unsigned shift;
    unsigned count;
};

// memcpy allows unaligned loads of any word size without breaking strict aliasing.
template <typename Word>
Word load(const BYTE* p)
{
    Word v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rounded mean of one field of four words, in place. Bits outside the
// listed fields come out 0.
template <Bits F>
std::uint32_t meanField(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    // For example, a 5-bit field has mask 0x1F. The inputs 3, 4, 4 and 4 sum to 15, adding 2 gives
    // 17, and 17 >> 2 gives 4, which is the mean rounded half up.
    constexpr std::uint32_t mask = (1u << F.count) - 1u;
    const std::uint32_t sum =
        ((a >> F.shift) & mask) + ((b >> F.shift) & mask) + ((c >> F.shift) & mask) + ((d >> F.shift) & mask) + 2u;
    return ((sum >> 2) & mask) << F.shift;
}

template <typename Word, Bits... kFields>
void halvePacked(const BYTE* source, UINT source_pitch, BYTE* destination, UINT destination_pitch, UINT width,
                 UINT height)
{
    for (UINT y = 0; y < height; ++y) {
        const BYTE* top = source + static_cast<std::size_t>(2 * y) * source_pitch;
        const BYTE* bottom = top + source_pitch;
        BYTE* out = destination + static_cast<std::size_t>(y) * destination_pitch;
        for (UINT x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(2 * x) * sizeof(Word);
            const std::uint32_t a = load<Word>(top + at), b = load<Word>(top + at + sizeof(Word));
            const std::uint32_t c = load<Word>(bottom + at), d = load<Word>(bottom + at + sizeof(Word));
            // The fold ORs the in-place mean of each listed field. Any bits outside the list, such
            // as the X8 top byte, end up 0.
            const auto v = static_cast<Word>((meanField<kFields>(a, b, c, d) | ...));
            std::memcpy(out + static_cast<std::size_t>(x) * sizeof(Word), &v, sizeof v);
        }
    }
}

// The X8 formats list only the first three of these, so their top byte is written as 0.
constexpr Bits kByte0{0, 8}, kByte1{8, 8}, kByte2{16, 8}, kByte3{24, 8};

// All four bytes of 32-bit pixels, two destination pixels per step: both
// rows' pixel pairs widened to 16 bits, summed, rounded and narrowed.
void halveBytes4Simd(const BYTE* source, UINT source_pitch, BYTE* destination, UINT destination_pitch, UINT width,
                     UINT height)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* top = source + static_cast<std::size_t>(2 * y) * source_pitch;
        const BYTE* bottom = top + source_pitch;
        BYTE* out = destination + static_cast<std::size_t>(y) * destination_pitch;
        // Steps two destination pixels at a time, so width must be even, which halveBytes4 checks.
        // Each step reads 16 bytes from each source row.
        for (UINT x = 0; x < width; x += 2) {
            // Four 4-byte source pixels, starting at source column 2x, which is byte offset 8x.
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 8 * static_cast<std::size_t>(x)));
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 8 * static_cast<std::size_t>(x)));
            // Columns 0 and 1, then 2 and 3, of both rows.
            const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
            // Each 64-bit half holds one column's four 16-bit channel sums. Pairing the low halves
            // with the high halves adds column 0 to column 1 and column 2 to column 3, giving
            // destination pixels x and x + 1.
            const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
            // The same +2, >> 2 rounding as meanField. The largest sum, 4 * 255 + 2 = 1022, fits
            // in 16 bits.
            const __m128i means = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
            // The means are at most 255, so the saturating pack keeps them unchanged. Only the low
            // 8 bytes, the two destination pixels, are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * static_cast<std::size_t>(x)),
                             _mm_packus_epi16(means, means));
        }
    }
}

// Chosen once per process; concurrent first calls store the same answer.
bool simdChosen()
{
    static const bool simd = IsMmxAvailable() != 0;
    return simd;
}

// The portable routine is a template argument, so each format keeps its own fallback for odd
// widths and processors without the vector path.
template <HalveBoxRoutine kPortable>
void halveBytes4(const BYTE* source, UINT source_pitch, BYTE* destination, UINT destination_pitch, UINT width,
                 UINT height)
{
    // Two destination pixels per step: an odd width (a source width that is
    // not a multiple of 4) takes the portable routine.
    if (simdChosen() && width % 2 == 0)
        halveBytes4Simd(source, source_pitch, destination, destination_pitch, width, height);
    else
        kPortable(source, source_pitch, destination, destination_pitch, width, height);
}

} // namespace

HalveBoxRoutine portableHalveBox(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    // Both byte orders average all four bytes alike, so they share one instance.
    case D3DFMT_A8B8G8R8: return &halvePacked<std::uint32_t, kByte0, kByte1, kByte2, kByte3>;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8: return &halvePacked<std::uint32_t, kByte0, kByte1, kByte2>;
    case D3DFMT_R5G6B5: return &halvePacked<std::uint16_t, Bits{0, 5}, Bits{5, 6}, Bits{11, 5}>;
    case D3DFMT_X1R5G5B5: return &halvePacked<std::uint16_t, Bits{0, 5}, Bits{5, 5}, Bits{10, 5}>;
    case D3DFMT_A1R5G5B5: return &halvePacked<std::uint16_t, Bits{0, 5}, Bits{5, 5}, Bits{10, 5}, Bits{15, 1}>;
    case D3DFMT_A4R4G4B4: return &halvePacked<std::uint16_t, Bits{0, 4}, Bits{4, 4}, Bits{8, 4}, Bits{12, 4}>;
    case D3DFMT_X4R4G4B4: return &halvePacked<std::uint16_t, Bits{0, 4}, Bits{4, 4}, Bits{8, 4}>;
    case D3DFMT_R3G3B2: return &halvePacked<std::uint8_t, Bits{0, 2}, Bits{2, 3}, Bits{5, 3}>;
    case D3DFMT_A8R3G3B2: return &halvePacked<std::uint16_t, Bits{0, 2}, Bits{2, 3}, Bits{5, 3}, Bits{8, 8}>;
    case D3DFMT_A8:
    case D3DFMT_L8: return &halvePacked<std::uint8_t, kByte0>;
    case D3DFMT_A8L8: return &halvePacked<std::uint16_t, kByte0, kByte1>;
    case D3DFMT_A4L4: return &halvePacked<std::uint8_t, Bits{0, 4}, Bits{4, 4}>;
    // Any other format, such as P8 or DXT1, has no routine.
    default: return nullptr;
    }
}

HalveBoxRoutine HalveBox(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    // For X8 formats the result's top byte can therefore depend on processor and width, while the
    // other three bytes match the portable routine.
    case D3DFMT_A8B8G8R8: return &halveBytes4<&halvePacked<std::uint32_t, kByte0, kByte1, kByte2, kByte3>>;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8: return &halveBytes4<&halvePacked<std::uint32_t, kByte0, kByte1, kByte2>>;
    default: return portableHalveBox(format);
    }
}

} // namespace quillon
