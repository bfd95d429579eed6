#include "pixel/fast_conversions.h"

#include "pixel/codec_families.h"
#include "pixel/color_services.h"
#include "pixel/vector_support.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>

// Why integer arithmetic gives the general path's bytes:
//
// An 8-bit channel q decodes to the float q * (1 / 255.0f), and a channel of
// n bits encodes as truncate(c * M + d) with M = 2^n - 1 and d the rounding
// (0.5) or ordered dither ((2k + 1) / 32) offset, each operation rounded to
// float. For every q, every M of 1, 4, 5, 6 and 8 bits and every one of those
// offsets, that float result equals the exact floor(q * M / 255 + d) (the
// tests go through all of them against the codecs), which is
// floor((q * M + floor(255 d)) / 255) since q * M is whole. For M = 255 it
// is q itself: 8-bit channels move as bytes, dithered or not. Division by 255
// of x below 65535 is ((x + 1) * 257) >> 16.

namespace quillon {

using namespace fast_conversion_detail;

namespace {

#define QUILLON_AVX2 __attribute__((target("avx2")))

// [SECTION] Formats

// How a source pixel becomes a 32-bit word for the mask loops: its own bytes,
// three bytes and a zero, or luminance copied into the three colour bytes
// (with alpha above them).
enum class Word { Four, Three, Luminance, LuminanceAlpha };

// A format of whole 8-bit channels: bytes per pixel, the byte of r, g, b
// and a in a pixel (-1: not stored, which for alpha reads as 1), and in its
// word.
struct ByteLayout {
    D3DFORMAT format;
    UINT bytes;
    std::int8_t channel[4];
    Word word;
    std::int8_t wordChannel[4];
};

constexpr ByteLayout kByteSources[] = {
    {D3DFMT_A8R8G8B8, 4, {2, 1, 0, 3}, Word::Four, {2, 1, 0, 3}},
    {D3DFMT_X8R8G8B8, 4, {2, 1, 0, -1}, Word::Four, {2, 1, 0, -1}},
    {D3DFMT_A8B8G8R8, 4, {0, 1, 2, 3}, Word::Four, {0, 1, 2, 3}},
    {D3DFMT_X8B8G8R8, 4, {0, 1, 2, -1}, Word::Four, {0, 1, 2, -1}},
    {D3DFMT_R8G8B8, 3, {2, 1, 0, -1}, Word::Three, {2, 1, 0, -1}},
    {D3DFMT_L8, 1, {0, 0, 0, -1}, Word::Luminance, {2, 1, 0, -1}},
    {D3DFMT_A8L8, 2, {0, 0, 0, 1}, Word::LuminanceAlpha, {2, 1, 0, 3}},
};
// The destinations: the first four sources, the four-byte formats.
constexpr std::size_t kByteDestinations = 4;

const ByteLayout* findLayout(const ByteLayout* first, const ByteLayout* last, D3DFORMAT format)
{
    for (; first != last; ++first) {
        if (first->format == format)
            return first;
    }
    return nullptr;
}

// The 16-bit formats written from A8R8G8B8 or X8R8G8B8: each channel's
// width and position (width 0: not stored).
struct R5G6B5 {
    static constexpr unsigned bitsB = 5, shiftB = 0, bitsG = 6, shiftG = 5, bitsR = 5, shiftR = 11, bitsA = 0,
                              shiftA = 0;
};
struct A1R5G5B5 {
    static constexpr unsigned bitsB = 5, shiftB = 0, bitsG = 5, shiftG = 5, bitsR = 5, shiftR = 10, bitsA = 1,
                              shiftA = 15;
};
struct A4R4G4B4 {
    static constexpr unsigned bitsB = 4, shiftB = 0, bitsG = 4, shiftG = 4, bitsR = 4, shiftR = 8, bitsA = 4,
                              shiftA = 12;
};

// Two 16-bit values in each 32-bit lane: low, then high.
constexpr int halves(std::uint32_t low, std::uint32_t high) { return static_cast<int>(high << 16 | low); }

// Placing a field is a product by a power of two; a channel not stored has
// width 0 and multiplier 0. A field at bit 15 gets 0x8000, which pmaddwd
// reads as -32768: its low 16 bits of the product are still right.
constexpr std::uint32_t placeField(unsigned bits, unsigned shift) { return bits == 0 ? 0u : (1u << shift) & 0xFFFF; }

// A word with its top bit set is negative as 32 bits, and the signed packs
// keep it; the other formats reach 65535, which they would not.
template <typename Target>
constexpr bool kTopBitAlone = Target::bitsA == 1 && Target::shiftA == 15;

// [SECTION] Scalar loops
//
// The ends of rows for the vector loops, which hand them the rest of a row
// from a column that is a multiple of four, so the offsets keep their phase.

template <Word kWord>
inline std::uint32_t loadWord(const BYTE* p)
{
    if constexpr (kWord == Word::Four) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else if constexpr (kWord == Word::Three) {
        return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
    } else if constexpr (kWord == Word::Luminance) {
        return p[0] * 0x010101u;
    } else {
        return p[0] * 0x010101u | static_cast<std::uint32_t>(p[1]) << 24;
    }
}

constexpr UINT wordBytes(Word word)
{
    switch (word) {
    case Word::Four: return 4;
    case Word::Three: return 3;
    case Word::Luminance: return 1;
    default: return 2;
    }
}

template <Word kWord>
void reorderRow(const BYTE* from, BYTE* to, UINT width, const RowParams& params, const std::uint16_t*)
{
    const std::uint32_t keep = params.keep, swap = params.swap, fill = params.fill;
    for (UINT x = 0; x < width; ++x) {
        const std::uint32_t v = loadWord<kWord>(from + static_cast<std::size_t>(x) * wordBytes(kWord));
        const std::uint32_t out = (v & keep) | (std::rotl(v, 16) & swap) | fill;
        std::memcpy(to + 4 * static_cast<std::size_t>(x), &out, 4);
    }
}

// P8 on every processor: a load and a store a pixel keep up with memory.
void tableRow(const BYTE* from, BYTE* to, UINT width, const RowParams& params, const std::uint16_t*)
{
    for (UINT x = 0; x < width; ++x)
        std::memcpy(to + 4 * static_cast<std::size_t>(x), &params.table[from[x]], 4);
}

// floor((q * M + offset - 1) / 255) for a field of the given width.
constexpr std::uint32_t scaleChannel(std::uint32_t q, unsigned bits, std::uint32_t offset)
{
    return ((q * codec_detail::fieldMask(bits) + offset) * 257) >> 16;
}

// A source without alpha decodes it as 1, which is 255 of a byte.
template <typename Target, bool kSourceAlpha>
void packRow(const BYTE* from, BYTE* to, UINT width, const RowParams&, const std::uint16_t offsets[4])
{
    for (UINT x = 0; x < width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, from + 4 * static_cast<std::size_t>(x), 4);
        if constexpr (!kSourceAlpha)
            v |= 0xFF000000u;
        const std::uint32_t offset = offsets[x & 3];
        const auto word =
            static_cast<std::uint16_t>(scaleChannel(v & 0xFF, Target::bitsB, offset) << Target::shiftB |
                                       scaleChannel((v >> 8) & 0xFF, Target::bitsG, offset) << Target::shiftG |
                                       scaleChannel((v >> 16) & 0xFF, Target::bitsR, offset) << Target::shiftR |
                                       scaleChannel(v >> 24, Target::bitsA, offset) << Target::shiftA);
        std::memcpy(to + 2 * static_cast<std::size_t>(x), &word, 2);
    }
}

// [SECTION] SSE2 loops

// Four pixels a step, as the scalar loop does each.
template <Word kWord>
void reorderRowSse2(const BYTE* from, BYTE* to, UINT width, const RowParams& params, const std::uint16_t* offsets)
{
    const __m128i keep = _mm_set1_epi32(static_cast<int>(params.keep));
    const __m128i swap = _mm_set1_epi32(static_cast<int>(params.swap));
    const __m128i fill = _mm_set1_epi32(static_cast<int>(params.fill));
    constexpr UINT kBytes = wordBytes(kWord);
    UINT x = 0;
    if constexpr (kWord != Word::Three) {
        for (; x + 4 <= width; x += 4) {
            const BYTE* p = from + static_cast<std::size_t>(x) * kBytes;
            __m128i v;
            if constexpr (kWord == Word::Four) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            } else if constexpr (kWord == Word::Luminance) {
                std::int32_t four;
                std::memcpy(&four, p, 4);
                const __m128i l = _mm_cvtsi32_si128(four);
                const __m128i ll = _mm_unpacklo_epi8(l, l);
                v = _mm_unpacklo_epi16(ll, _mm_unpacklo_epi8(l, _mm_setzero_si128()));
            } else {
                // Each pixel is l then a: l l in the low half, l a in the high.
                const __m128i la = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                const __m128i l = _mm_and_si128(la, _mm_set1_epi16(0xFF));
                v = _mm_unpacklo_epi16(_mm_or_si128(l, _mm_slli_epi16(l, 8)), la);
            }
            const __m128i rotated = _mm_or_si128(_mm_srli_epi32(v, 16), _mm_slli_epi32(v, 16));
            const __m128i out = _mm_or_si128(_mm_or_si128(_mm_and_si128(v, keep), _mm_and_si128(rotated, swap)), fill);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * static_cast<std::size_t>(x)), out);
        }
    }
    reorderRow<kWord>(from + static_cast<std::size_t>(x) * kBytes, to + 4 * static_cast<std::size_t>(x), width - x,
                      params, offsets);
}

// Pixel k of a group of four gets offsets[k] in both halves of its lane,
// plus high in the upper one.
inline __m128i laneOffsets4(const std::uint16_t offsets[4], std::uint32_t high)
{
    return _mm_setr_epi32(halves(offsets[0], offsets[0] + high), halves(offsets[1], offsets[1] + high),
                          halves(offsets[2], offsets[2] + high), halves(offsets[3], offsets[3] + high));
}

// Four 32-bit pixels to four 16-bit words in the low halves of the lanes
// (as 32-bit values; with a field at bit 15 they read negative). Each lane's
// halves hold two channels, b and r, then g and a; ga_offsets holds 255 M
// more for an absent alpha, which reads as 255.
template <typename Target, bool kSourceAlpha>
inline __m128i packFour(__m128i v, __m128i br_offsets, __m128i ga_offsets)
{
    using codec_detail::fieldMask;
    const __m128i bytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i k257 = _mm_set1_epi16(257);
    __m128i br = _mm_and_si128(v, bytes);
    __m128i ga = _mm_and_si128(_mm_srli_epi32(v, 8), bytes);
    br = _mm_mullo_epi16(br, _mm_set1_epi32(halves(fieldMask(Target::bitsB), fieldMask(Target::bitsR))));
    ga = _mm_mullo_epi16(ga,
                         _mm_set1_epi32(halves(fieldMask(Target::bitsG), kSourceAlpha ? fieldMask(Target::bitsA) : 0)));
    br = _mm_mulhi_epu16(_mm_add_epi16(br, br_offsets), k257);
    ga = _mm_mulhi_epu16(_mm_add_epi16(ga, ga_offsets), k257);
    // pmaddwd adds each lane's two placed fields.
    const __m128i place_br =
        _mm_set1_epi32(halves(placeField(Target::bitsB, Target::shiftB), placeField(Target::bitsR, Target::shiftR)));
    const __m128i place_ga =
        _mm_set1_epi32(halves(placeField(Target::bitsG, Target::shiftG), placeField(Target::bitsA, Target::shiftA)));
    return _mm_add_epi32(_mm_madd_epi16(br, place_br), _mm_madd_epi16(ga, place_ga));
}

template <typename Target, bool kSourceAlpha>
void packRowSse2(const BYTE* from, BYTE* to, UINT width, const RowParams& params, const std::uint16_t offsets[4])
{
    const __m128i br_offsets = laneOffsets4(offsets, 0);
    const __m128i ga_offsets = laneOffsets4(offsets, kSourceAlpha ? 0 : 255 * codec_detail::fieldMask(Target::bitsA));
    // Words up to 65535 sign-extended first, so that the signed pack keeps them.
    auto narrow = [](__m128i words) {
        return kTopBitAlone<Target> ? words : _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
    };
    UINT x = 0;
    for (; x + 8 <= width; x += 8) {
        const BYTE* p = from + 4 * static_cast<std::size_t>(x);
        const __m128i a = packFour<Target, kSourceAlpha>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                         br_offsets, ga_offsets);
        const __m128i b = packFour<Target, kSourceAlpha>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                                                         br_offsets, ga_offsets);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * static_cast<std::size_t>(x)),
                         _mm_packs_epi32(narrow(a), narrow(b)));
    }
    packRow<Target, kSourceAlpha>(from + 4 * static_cast<std::size_t>(x), to + 2 * static_cast<std::size_t>(x),
                                  width - x, params, offsets);
}

// [SECTION] AVX2 loops
//
// GCC leaves the upper halves of the registers dirty across the tail calls
// that end these, which slows the SSE code after them: each clears them.

// Eight pixels a step, four per 128-bit lane, each lane loading 16 bytes
// from its first pixel: the loop stops while those loads stay in the row.
template <Word kWord>
QUILLON_AVX2 void gatherRowAvx2(const BYTE* from, BYTE* to, UINT width, const RowParams& params,
                                const std::uint16_t* offsets)
{
    const __m256i pattern =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(params.pattern)));
    const __m256i fill = _mm256_set1_epi32(static_cast<int>(params.fill));
    constexpr std::size_t kBytes = wordBytes(kWord);
    const std::size_t row_bytes = width * kBytes;
    UINT x = 0;
    for (; x + 8 <= width && x * kBytes + 4 * kBytes + 16 <= row_bytes; x += 8) {
        const BYTE* p = from + x * kBytes;
        const __m256i v =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * kBytes)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * static_cast<std::size_t>(x)),
                            _mm256_or_si256(_mm256_shuffle_epi8(v, pattern), fill));
    }
    _mm256_zeroupper();
    reorderRow<kWord>(from + x * kBytes, to + 4 * static_cast<std::size_t>(x), width - x, params, offsets);
}

// Pixel k of eight gets offsets[k & 3] in both halves of its lane, plus
// high in the upper one.
QUILLON_AVX2 inline __m256i laneOffsets8(const std::uint16_t offsets[4], std::uint32_t high)
{
    const int o0 = halves(offsets[0], offsets[0] + high), o1 = halves(offsets[1], offsets[1] + high),
              o2 = halves(offsets[2], offsets[2] + high), o3 = halves(offsets[3], offsets[3] + high);
    return _mm256_setr_epi32(o0, o1, o2, o3, o0, o1, o2, o3);
}

// packFour on eight pixels, pmaddubsw taking each pixel's bytes b, g, r, a
// straight to the two products b M and r M, or g M and a M.
template <typename Target, bool kSourceAlpha>
QUILLON_AVX2 inline __m256i packEight(__m256i v, __m256i br_offsets, __m256i ga_offsets)
{
    using codec_detail::fieldMask;
    const __m256i br_scale = _mm256_set1_epi32(halves(fieldMask(Target::bitsB), fieldMask(Target::bitsR)));
    const __m256i ga_scale =
        _mm256_set1_epi32(halves(fieldMask(Target::bitsG) << 8, kSourceAlpha ? fieldMask(Target::bitsA) << 8 : 0));
    const __m256i k257 = _mm256_set1_epi16(257);
    const __m256i br = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(v, br_scale), br_offsets), k257);
    const __m256i ga = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(v, ga_scale), ga_offsets), k257);
    const __m256i place_br =
        _mm256_set1_epi32(halves(placeField(Target::bitsB, Target::shiftB), placeField(Target::bitsR, Target::shiftR)));
    const __m256i place_ga =
        _mm256_set1_epi32(halves(placeField(Target::bitsG, Target::shiftG), placeField(Target::bitsA, Target::shiftA)));
    return _mm256_add_epi32(_mm256_madd_epi16(br, place_br), _mm256_madd_epi16(ga, place_ga));
}

template <typename Target, bool kSourceAlpha>
QUILLON_AVX2 void packRowAvx2(const BYTE* from, BYTE* to, UINT width, const RowParams& params,
                              const std::uint16_t offsets[4])
{
    const __m256i br_offsets = laneOffsets8(offsets, 0);
    const __m256i ga_offsets = laneOffsets8(offsets, kSourceAlpha ? 0 : 255 * codec_detail::fieldMask(Target::bitsA));
    UINT x = 0;
    for (; x + 16 <= width; x += 16) {
        const BYTE* p = from + 4 * static_cast<std::size_t>(x);
        const __m256i a = packEight<Target, kSourceAlpha>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                                          br_offsets, ga_offsets);
        const __m256i b = packEight<Target, kSourceAlpha>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)),
                                                          br_offsets, ga_offsets);
        const __m256i words = kTopBitAlone<Target> ? _mm256_packs_epi32(a, b) : _mm256_packus_epi32(a, b);
        // The packs work within 128-bit lanes: put the quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * static_cast<std::size_t>(x)),
                            _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    _mm256_zeroupper();
    packRow<Target, kSourceAlpha>(from + 4 * static_cast<std::size_t>(x), to + 2 * static_cast<std::size_t>(x),
                                  width - x, params, offsets);
}

// [SECTION] Choosing a loop

std::atomic<int> g_vectors{-1}; // -1 until decided

bool vectorsAllowed()
{
    int state = g_vectors.load(std::memory_order_relaxed);
    if (state < 0) {
        state = processorHasAvx2() ? 1 : 0;
        g_vectors.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

template <Word kWord>
RowLoop byteLoop(bool vectors)
{
    return vectors ? &gatherRowAvx2<kWord> : &reorderRowSse2<kWord>;
}

RowLoop byteLoopFor(Word word, bool vectors)
{
    switch (word) {
    case Word::Four: return byteLoop<Word::Four>(vectors);
    case Word::Three: return byteLoop<Word::Three>(vectors);
    case Word::Luminance: return byteLoop<Word::Luminance>(vectors);
    default: return byteLoop<Word::LuminanceAlpha>(vectors);
    }
}

template <typename Target>
RowLoop packLoop(bool source_alpha, bool vectors)
{
    if (vectors)
        return source_alpha ? &packRowAvx2<Target, true> : &packRowAvx2<Target, false>;
    return source_alpha ? &packRowSse2<Target, true> : &packRowSse2<Target, false>;
}

RowLoop packLoopFor(D3DFORMAT destination, bool source_alpha, bool vectors)
{
    switch (destination) {
    case D3DFMT_R5G6B5: return packLoop<R5G6B5>(source_alpha, vectors);
    case D3DFMT_A1R5G5B5: return packLoop<A1R5G5B5>(source_alpha, vectors);
    case D3DFMT_A4R4G4B4: return packLoop<A4R4G4B4>(source_alpha, vectors);
    default: return nullptr;
    }
}

// The byte moves from a source of whole 8-bit channels into a four-byte
// destination, as a shuffle pattern and as masks on the source's word.
void describeByteMoves(const ByteLayout& from, const ByteLayout& to, RowParams& params)
{
    std::memset(params.pattern, -1, sizeof params.pattern);
    for (int k = 0; k < 4; ++k) {
        const int at = to.channel[k];
        if (at < 0)
            continue; // the unused byte is written as 0
        const std::uint32_t byte = 0xFFu << (8 * at);
        if (from.channel[k] < 0) {
            params.fill |= byte; // an absent alpha reads as 1
            continue;
        }
        for (UINT pixel = 0; pixel < 4; ++pixel)
            params.pattern[4 * pixel + at] = static_cast<std::int8_t>(pixel * from.bytes + from.channel[k]);
        // Every word keeps g and a where they are and has r and b in bytes
        // 0 and 2, either way round.
        if (from.wordChannel[k] == at)
            params.keep |= byte;
        else
            params.swap |= byte;
    }
}

// Each palette entry as the destination stores it, through the encoder's
// own formula; false if the row's offsets could change an entry (they
// cannot for entries of whole 8-bit steps, which every palette has).
bool encodePalette(const PixelCodec& source, const PixelCodec& destination, const ByteLayout& layout,
                   std::uint32_t table[256])
{
    float lowest = 1.0f, highest = 0.0f;
    for (const auto& row : *destination.ditherTable) {
        for (float d : row) {
            lowest = d < lowest ? d : lowest;
            highest = d > highest ? d : highest;
        }
    }
    for (int i = 0; i < 256; ++i) {
        const D3DXCOLOR& c = source.palette[i];
        const float channels[4] = {c.r, c.g, c.b, c.a};
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (layout.channel[k] < 0)
                continue;
            const std::int32_t low = codec_detail::quantize(channels[k], 255.0f, lowest);
            if (low != codec_detail::quantize(channels[k], 255.0f, highest))
                return false;
            v |= (static_cast<std::uint32_t>(low) & 0xFF) << (8 * layout.channel[k]);
        }
        table[i] = v;
    }
    return true;
}

} // namespace

// [SECTION] The converter

void FastRowConverter::convertRowInto(UINT y, UINT z, BYTE* to) const
{
    // floor(255 d) is exact: the offsets are multiples of 1/32.
    std::uint16_t offsets[4];
    for (UINT x = 0; x < 4; ++x)
        offsets[x] = static_cast<std::uint16_t>(255.0 * DitherOffset(*ditherTable_, x, y, z)) + 1;
    const BYTE* from =
        sourcePixels_ + static_cast<std::size_t>(y) * sourceRowPitch_ + static_cast<std::size_t>(z) * sourceSlicePitch_;
    loop_(from, to, width_, params_, offsets);
}

void FastRowConverter::convertRow(UINT y, UINT z) const
{
    convertRowInto(y, z,
                   destinationPixels_ + static_cast<std::size_t>(y) * destinationRowPitch_ +
                       static_cast<std::size_t>(z) * destinationSlicePitch_);
}

void FastRowConverter::convertRowThrough(UINT y, UINT z, BYTE* scratch) const
{
    convertRowInto(y, z, scratch);
    std::memcpy(destinationPixels_ + static_cast<std::size_t>(y) * destinationRowPitch_ +
                    static_cast<std::size_t>(z) * destinationSlicePitch_,
                scratch, destinationRowBytes_);
}

std::optional<FastRowConverter> findFastConversion(const PixelCodec& source, const PixelCodec& destination)
{
    if (source.empty() || source.width != destination.width || source.height != destination.height ||
        source.depth != destination.depth)
        return std::nullopt;
    // Anything that makes the general path do more than move values.
    if (source.colorKey != 0 || source.srgb || destination.srgb || source.valueClass != ValueClass::Unsigned ||
        destination.valueClass != ValueClass::Unsigned || destination.sourceClass != ValueClass::None ||
        !source.byteAddressable || !destination.byteAddressable)
        return std::nullopt;
    // The offsets the integer forms were checked against.
    if (destination.ditherTable != &RoundingTable && destination.ditherTable != &OrderedDitherTable)
        return std::nullopt;

    FastRowConverter converter;
    RowParams& params = converter.params_;
    const bool vectors = vectorsAllowed();
    const ByteLayout* to = findLayout(kByteSources, kByteSources + kByteDestinations, destination.format);
    if (to != nullptr && source.format == D3DFMT_P8) {
        if (!encodePalette(source, destination, *to, params.table))
            return std::nullopt;
        converter.loop_ = &tableRow;
    } else if (to != nullptr) {
        const ByteLayout* from = findLayout(std::begin(kByteSources), std::end(kByteSources), source.format);
        if (from == nullptr)
            return std::nullopt;
        describeByteMoves(*from, *to, params);
        converter.loop_ = byteLoopFor(from->word, vectors);
    } else if (source.format == D3DFMT_A8R8G8B8 || source.format == D3DFMT_X8R8G8B8) {
        converter.loop_ = packLoopFor(destination.format, source.format == D3DFMT_A8R8G8B8, vectors);
        if (converter.loop_ == nullptr)
            return std::nullopt;
    } else {
        return std::nullopt;
    }

    converter.ditherTable_ = destination.ditherTable;
    converter.sourcePixels_ = source.pixels;
    converter.destinationPixels_ = destination.pixels;
    converter.sourceRowPitch_ = source.rowPitch;
    converter.sourceSlicePitch_ = source.slicePitch;
    converter.destinationRowPitch_ = destination.rowPitch;
    converter.destinationSlicePitch_ = destination.slicePitch;
    converter.width_ = source.width;
    converter.destinationRowBytes_ = destination.rowBytes;
    return converter;
}

void setFastConversionVectorsForTesting(bool allowed)
{
    g_vectors.store(allowed && processorHasAvx2() ? 1 : 0, std::memory_order_relaxed);
}

} // namespace quillon
