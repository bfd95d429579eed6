/*
 * Checks the pixel codecs against references written here independently of them. Every stored code
 * of the integer layouts is decoded and re-encoded against a field-by-field model. Dithered and
 * out-of-range encodes are compared pixel by pixel, and the half, float and palette formats are
 * round-tripped. Most tests build a TestImage and make a codec over its region with
 * CreatePixelCodec. Some then announce a source through ConvertFrom; each drives DecodeRow or
 * EncodeRow and reads raw bytes back. The row tests run twice through the VectorWidth guard, which
 * sets the shared wide-vector choice and restores it on exit.
 */
#include "pixel/pixel_codec.h"

#include <d3dx/half.h>

#include "base/heap.h"
#include "pixel/codec_families.h"
#include "pixel/format_table.h"
#include "testing/test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace quillon;

namespace {

// [SECTION] Regions

PixelCodecPtr makeCodec(const ImageRegion& region)
{
    PixelCodecPtr codec;
    // EXPECT rather than ASSERT, so a missing codec is reported and the test goes on with a null
    // pointer, which callers guard with ASSERT_TRUE where they must.
    EXPECT_EQ(CreatePixelCodec(region, codec), S_OK) << "format " << region.format;
    return codec;
}

// Prepares codec to be fed rows of float colours, as a blit from a float
// format does.
HRESULT acceptFloatRows(PixelCodec& codec)
{
    // The float source exists only to be handed to ConvertFrom, which reads its class and srgb
    // flag and keeps no pointer to it. On an integer target sourceClass becomes Float, so rows get
    // clamped; a Float target converts nothing and gets a scratch row only if it is sRGB.
    TestImage floats = makeImage(D3DFMT_A32B32G32R32F, 16, 1);
    PixelCodecPtr source = makeCodec(floats.region);
    return codec.ConvertFrom(*source);
}

// Bitwise equality: unlike ==, it tells -0 from +0 and matches a NaN with itself, so decoded
// values must reproduce the reference exactly.
bool sameBits(const D3DXCOLOR& a, const D3DXCOLOR& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Prints the four channels for failure messages.
std::string show(const D3DXCOLOR& c) { return testing::PrintToString(std::vector<float>{c.r, c.g, c.b, c.a}); }

// [SECTION] Reference layouts
//
// Written from the layout tables, one field at a time, with no sharing with
// the codecs: a field is a row channel (0 r, 1 g, 2 b, 3 a), its shift and
// width, and its kind: unsigned, signed (two's complement), or luminance
// (unsigned, replicated into r, g, b and encoded from the weighted sum).

enum Kind { U, S, L };

// channel indexes r, g, b, a; shift and bits locate the field within the little-endian pixel
// value.
struct RefField {
    int channel;
    int shift;
    int bits;
    Kind kind;
};

// bytes is the stored pixel size; valueClass is what the codec must report for the format.
struct RefLayout {
    D3DFORMAT format;
    UINT bytes;
    ValueClass valueClass;
    D3DXCOLOR fill; // what channels the format does not store decode as
    std::vector<RefField> fields;
};

// Most layouts decode unstored channels as 1.
const D3DXCOLOR kOnes(1, 1, 1, 1);

const std::vector<RefLayout>& referenceLayouts()
{
    // Built once on first use. Fields list the low bits first, so R8G8B8 has b at shift 0 and r at
    // 16, and R16 is six bytes holding three 16-bit words b, g, r. D16_LOCKABLE is described as a
    // luminance like L16, and A8 keeps black colour under its stored alpha.
    static const std::vector<RefLayout> layouts = {
        {D3DFMT_R8G8B8, 3, ValueClass::Unsigned, kOnes, {{2, 0, 8, U}, {1, 8, 8, U}, {0, 16, 8, U}}},
        {D3DFMT_A8R8G8B8, 4, ValueClass::Unsigned, kOnes, {{2, 0, 8, U}, {1, 8, 8, U}, {0, 16, 8, U}, {3, 24, 8, U}}},
        {D3DFMT_X8R8G8B8, 4, ValueClass::Unsigned, kOnes, {{2, 0, 8, U}, {1, 8, 8, U}, {0, 16, 8, U}}},
        {D3DFMT_A8B8G8R8, 4, ValueClass::Unsigned, kOnes, {{0, 0, 8, U}, {1, 8, 8, U}, {2, 16, 8, U}, {3, 24, 8, U}}},
        {D3DFMT_X8B8G8R8, 4, ValueClass::Unsigned, kOnes, {{0, 0, 8, U}, {1, 8, 8, U}, {2, 16, 8, U}}},
        {D3DFMT_R5G6B5, 2, ValueClass::Unsigned, kOnes, {{2, 0, 5, U}, {1, 5, 6, U}, {0, 11, 5, U}}},
        {D3DFMT_X1R5G5B5, 2, ValueClass::Unsigned, kOnes, {{2, 0, 5, U}, {1, 5, 5, U}, {0, 10, 5, U}}},
        {D3DFMT_A1R5G5B5, 2, ValueClass::Unsigned, kOnes, {{2, 0, 5, U}, {1, 5, 5, U}, {0, 10, 5, U}, {3, 15, 1, U}}},
        {D3DFMT_A4R4G4B4, 2, ValueClass::Unsigned, kOnes, {{2, 0, 4, U}, {1, 4, 4, U}, {0, 8, 4, U}, {3, 12, 4, U}}},
        {D3DFMT_X4R4G4B4, 2, ValueClass::Unsigned, kOnes, {{2, 0, 4, U}, {1, 4, 4, U}, {0, 8, 4, U}}},
        {D3DFMT_R3G3B2, 1, ValueClass::Unsigned, kOnes, {{2, 0, 2, U}, {1, 2, 3, U}, {0, 5, 3, U}}},
        {D3DFMT_A8R3G3B2, 2, ValueClass::Unsigned, kOnes, {{2, 0, 2, U}, {1, 2, 3, U}, {0, 5, 3, U}, {3, 8, 8, U}}},
        {D3DFMT_A8, 1, ValueClass::Unsigned, D3DXCOLOR(0, 0, 0, 1), {{3, 0, 8, U}}},
        {D3DFMT_A2B10G10R10,
         4,
         ValueClass::Unsigned,
         kOnes,
         {{0, 0, 10, U}, {1, 10, 10, U}, {2, 20, 10, U}, {3, 30, 2, U}}},
        {D3DFMT_A2R10G10B10,
         4,
         ValueClass::Unsigned,
         kOnes,
         {{2, 0, 10, U}, {1, 10, 10, U}, {0, 20, 10, U}, {3, 30, 2, U}}},
        {D3DFMT_G16R16, 4, ValueClass::Unsigned, kOnes, {{0, 0, 16, U}, {1, 16, 16, U}}},
        {D3DFMT_A16B16G16R16,
         8,
         ValueClass::Unsigned,
         kOnes,
         {{0, 0, 16, U}, {1, 16, 16, U}, {2, 32, 16, U}, {3, 48, 16, U}}},
        {D3DFMT_R16, 6, ValueClass::Unsigned, kOnes, {{2, 0, 16, U}, {1, 16, 16, U}, {0, 32, 16, U}}},
        {D3DFMT_L8, 1, ValueClass::Unsigned, kOnes, {{0, 0, 8, L}}},
        {D3DFMT_A8L8, 2, ValueClass::Unsigned, kOnes, {{0, 0, 8, L}, {3, 8, 8, U}}},
        {D3DFMT_A4L4, 1, ValueClass::Unsigned, kOnes, {{0, 0, 4, L}, {3, 4, 4, U}}},
        {D3DFMT_L16, 2, ValueClass::Unsigned, kOnes, {{0, 0, 16, L}}},
        {D3DFMT_D16_LOCKABLE, 2, ValueClass::Unsigned, kOnes, {{0, 0, 16, L}}},
        {D3DFMT_AL16, 4, ValueClass::Unsigned, kOnes, {{0, 0, 16, L}, {3, 16, 16, U}}},
        {D3DFMT_V8U8, 2, ValueClass::SignedRgb, kOnes, {{0, 0, 8, S}, {1, 8, 8, S}}},
        {D3DFMT_L6V5U5, 2, ValueClass::SignedRgb, kOnes, {{0, 0, 5, S}, {1, 5, 5, S}, {3, 10, 6, U}}},
        {D3DFMT_X8L8V8U8, 4, ValueClass::SignedRgb, kOnes, {{0, 0, 8, S}, {1, 8, 8, S}, {3, 16, 8, U}}},
        {D3DFMT_Q8W8V8U8, 4, ValueClass::Signed, kOnes, {{0, 0, 8, S}, {1, 8, 8, S}, {2, 16, 8, S}, {3, 24, 8, S}}},
        {D3DFMT_V16U16, 4, ValueClass::SignedRgb, kOnes, {{0, 0, 16, S}, {1, 16, 16, S}}},
        {D3DFMT_A2W10V10U10,
         4,
         ValueClass::SignedRgb,
         kOnes,
         {{0, 0, 10, S}, {1, 10, 10, S}, {2, 20, 10, S}, {3, 30, 2, U}}},
        {D3DFMT_Q16W16V16U16,
         8,
         ValueClass::Signed,
         kOnes,
         {{0, 0, 16, S}, {1, 16, 16, S}, {2, 32, 16, S}, {3, 48, 16, S}}},
    };
    return layouts;
}

// The float nearest 1/m, found by comparing neighbours in long double.
float nearestReciprocal(long double m)
{
    // The cast usually lands on the nearest float already. Its two neighbours, toward zero and
    // away from it, are compared in long double, so the result is the nearest whichever way the
    // cast rounded.
    float best = static_cast<float>(1.0L / m);
    for (float candidate : {std::nextafter(best, 0.0f), std::nextafter(best, 2.0f)}) {
        if (std::fabs(static_cast<long double>(candidate) - 1.0L / m) <
            std::fabs(static_cast<long double>(best) - 1.0L / m))
            best = candidate;
    }
    return best;
}

// levels is the largest positive code: 2^bits - 1 for unsigned and luminance fields, 2^(bits-1) -
// 1 for signed ones. That gives 255 for an 8-bit U field, 127 for an 8-bit S field and 15 for the
// 5-bit U of L6V5U5.
std::int64_t levels(const RefField& f) { return f.kind == S ? (1LL << (f.bits - 1)) - 1 : (1LL << f.bits) - 1; }
std::uint64_t mask(const RefField& f) { return (1ULL << f.bits) - 1; }

std::int64_t fieldValue(const RefField& f, std::uint64_t v)
{
    // Extracts the field and sign-extends signed ones. A 5-bit raw value 0b10010 = 18 is at least
    // 16, so it becomes 18 - 32 = -14.
    auto q = static_cast<std::int64_t>((v >> f.shift) & mask(f));
    if (f.kind == S && q >= (1LL << (f.bits - 1)))
        q -= 1LL << f.bits;
    return q;
}

D3DXCOLOR referenceDecode(const RefLayout& layout, std::uint64_t v)
{
    // Starts from the layout's fill, so channels the format does not store keep it.
    float c[4] = {layout.fill.r, layout.fill.g, layout.fill.b, layout.fill.a};
    for (const RefField& f : layout.fields) {
        std::int64_t q = fieldValue(f, v);
        if (f.kind == S && q < -levels(f))
            q = -levels(f); // the most negative code reads as -S
        // The scale is the nearest float to 1/levels, applied in float. After the clamp, the most
        // negative code decodes exactly as the one above it.
        const float value = static_cast<float>(q) * nearestReciprocal(static_cast<long double>(levels(f)));
        // A luminance field writes one value into r, g and b; alpha comes from its own field or
        // the fill.
        if (f.kind == L)
            c[0] = c[1] = c[2] = value;
        else
            c[f.channel] = value;
    }
    return D3DXCOLOR(c[0], c[1], c[2], c[3]);
}

std::uint64_t referenceEncode(const RefLayout& layout, const D3DXCOLOR& color, float offset)
{
    // offset is the rounding bias: 0.5 for plain rounding, (2 * rank + 1) / 32 for the ordered
    // dither.
    const float c[4] = {color.r, color.g, color.b, color.a};
    std::uint64_t v = 0;
    for (const RefField& f : layout.fields) {
        float value = c[f.channel];
        if (f.kind == L) {
            // The weighted sum is formed b, then g, then r, each step rounded to float, so the
            // reference reproduces the codec's float bits. The weights add to 1, so a grey (v, v,
            // v) gives about v.
            const float wb = 0.0721f * color.b;
            const float wg = 0.7154f * color.g;
            const float wr = 0.2125f * color.r;
            const float sum = wb + wg;
            value = sum + wr;
        }
        // Multiply and bias are separate float steps; doing them as one fused or wider operation
        // could move the result across an integer.
        const float product = value * static_cast<float>(levels(f));
        const float biased = product + offset; // rounded to float before truncating
        // Truncation toward zero: 0.5 * 255 + 0.5 = 128 gives 128, while a negative code q scaled
        // back, q + 0.5, truncates to q + 1.
        const auto q = static_cast<std::int64_t>(std::trunc(biased));
        // The mask keeps bits low bits, so a negative q leaves its two's complement and
        // out-of-range values wrap the same way.
        v |= (static_cast<std::uint64_t>(q) & mask(f)) << f.shift;
    }
    return v;
}

std::uint64_t loadPixel(const BYTE* p, UINT bytes)
{
    std::uint64_t v = 0;
    for (UINT i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

void storePixel(BYTE* p, UINT bytes, std::uint64_t v)
{
    for (UINT i = 0; i < bytes; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Every code for pixels of up to 16 bits; for wider ones the codes with all
// fields at 0, at 1, at their extremes, plus a deterministic spread.
std::vector<std::uint64_t> storedValues(UINT bytes)
{
    std::vector<std::uint64_t> values;
    // One or two bytes: every code, 256 or 65536 values.
    if (bytes <= 2) {
        for (std::uint64_t v = 0; v < (1ULL << (8 * bytes)); ++v)
            values.push_back(v);
        return values;
    }
    // A mask of 8 * bytes ones. For 8 bytes a shift by 64 would be undefined, hence ~0; for 3
    // bytes it is 0xFFFFFF.
    const std::uint64_t all = bytes == 8 ? ~0ULL : (1ULL << (8 * bytes)) - 1;
    // Fixed patterns put every byte at 0x01, 0x7F or 0x80, or every 16-bit word at its top bit
    // alone, reaching the signed extremes of each field width.
    for (std::uint64_t v :
         std::initializer_list<std::uint64_t>{0, all, 0x0101010101010101ULL & all, 0x7F7F7F7F7F7F7F7FULL & all,
                                              0x8080808080808080ULL & all, 0x8000800080008000ULL & all})
        values.push_back(v);
    // A fixed-seed linear congruential step, its output mixed with its own high bits, gives the
    // same 200000 extra values on every run.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        values.push_back((state ^ (state >> 29)) & all);
    }
    return values;
}

// [SECTION] Round trips

// The row loops run with the widest vectors the processor has, and again
// with them switched off, so that every loop is checked on this machine.
class VectorWidth {
public:
    // Sets the choice the codec's row loops read, for as long as this guard lives.
    explicit VectorWidth(bool wide) { codec_detail::setWideVectorsForTesting(wide); }
    // Passing true restores what wideVectors decides on its own: wide only where
    // processorHasAvx512 reports it.
    ~VectorWidth() { codec_detail::setWideVectorsForTesting(true); }
};

class PixelCodecRows : public testing::TestWithParam<bool> {};

// Each row test runs as Widest and Narrower; on a processor without AVX-512 both runs use the
// narrower loops.
INSTANTIATE_TEST_SUITE_P(VectorWidths, PixelCodecRows, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Widest" : "Narrower"; });

TEST_P(PixelCodecRows, EveryStoredValueDecodesAndEncodesLikeTheReference)
{
    const VectorWidth vectors(GetParam());
    for (const RefLayout& layout : referenceLayouts()) {
        SCOPED_TRACE(testing::Message() << "format " << layout.format);
        // One row per format holding every value storedValues produces.
        const std::vector<std::uint64_t> values = storedValues(layout.bytes);
        const auto width = static_cast<UINT>(values.size());
        TestImage source = makeImage(layout.format, layout.bytes, width);
        for (UINT x = 0; x < width; ++x)
            storePixel(&source.bytes[static_cast<std::size_t>(x) * layout.bytes], layout.bytes, values[x]);
        // The target starts as 0xCD bytes, so any byte the encoder fails to write shows up as a
        // mismatch.
        TestImage target = makeImage(layout.format, layout.bytes, width, 1, 1, 0xCD);

        PixelCodecPtr decoder = makeCodec(source.region);
        PixelCodecPtr encoder = makeCodec(target.region);
        ASSERT_TRUE(decoder && encoder);
        EXPECT_EQ(decoder->valueClass, layout.valueClass);
        EXPECT_EQ(decoder->bytesPerPixel, layout.bytes);
        // The same format on both ends, so no class conversion is pending and the decoded row is
        // packed as it stands.
        ASSERT_EQ(encoder->ConvertFrom(*decoder), S_OK);

        std::vector<D3DXCOLOR> row(width);
        decoder->DecodeRow(0, 0, row.data());
        // Kept to prove that EncodeRow left its input alone and to compare against the reference
        // decode.
        const std::vector<D3DXCOLOR> decoded = row;
        encoder->EncodeRow(0, 0, row.data());
        ASSERT_EQ(std::memcmp(row.data(), decoded.data(), row.size() * sizeof(D3DXCOLOR)), 0)
            << "EncodeRow modified its input";

        // At most five reports per format keep a broken layout from flooding the log.
        int failures = 0;
        for (UINT x = 0; x < width && failures < 5; ++x) {
            const std::uint64_t v = values[x];
            const D3DXCOLOR expected = referenceDecode(layout, v);
            if (!sameBits(decoded[x], expected)) {
                ADD_FAILURE() << std::hex << "decode 0x" << v << ": " << show(decoded[x]) << " != " << show(expected);
                ++failures;
            }
            // Same bits back, except that a negative signed code moves one step
            // toward zero (truncation of q + 0.5) and the most negative reads as -S.
            std::uint64_t back = 0;
            for (const RefField& f : layout.fields) {
                std::int64_t q = fieldValue(f, v);
                // An 8-bit signed -5 comes back as -4, and -128 comes back as -126 by way of -127.
                if (f.kind == S && q < 0)
                    q = std::max(q, -levels(f)) + 1;
                back |= (static_cast<std::uint64_t>(q) & mask(f)) << f.shift;
            }
            const std::uint64_t stored =
                loadPixel(&target.bytes[static_cast<std::size_t>(x) * layout.bytes], layout.bytes);
            // Both models must agree: the predicted code, and the reference encode of the
            // reference decode at offset 0.5.
            if (stored != back || stored != referenceEncode(layout, expected, 0.5f)) {
                ADD_FAILURE() << std::hex << "round trip of 0x" << v << " gave 0x" << stored << ", expected 0x" << back;
                ++failures;
            }
        }
    }
}

TEST_P(PixelCodecRows, DitheredEncodingMatchesTheReferenceAtEveryPosition)
{
    const VectorWidth vectors(GetParam());
    // 71 x 4 x 5 region: covers every row and column of the pattern, the
    // slice shift wrapping through the columns, and rows long enough for the
    // whole-line, four-pixel and single-pixel parts of the row loops.
    const int kRanks[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};
    // With sixteen pixels at a time, 71 splits into four runs of sixteen, one of four and three
    // single pixels.
    const UINT w = 71, h = 4, d = 5;
    for (const RefLayout& layout : referenceLayouts()) {
        SCOPED_TRACE(testing::Message() << "format " << layout.format);
        TestImage image = makeImage(layout.format, layout.bytes, w, h, d);
        image.region.dither = TRUE;
        PixelCodecPtr codec = makeCodec(image.region);
        ASSERT_TRUE(codec);
        std::vector<D3DXCOLOR> row(w);
        std::uint32_t state = 12345;
        // Bits 8 to 23 of the state over 65535 give values from 0 to 1 inclusive, so both ends of
        // the unsigned range can occur.
        auto next = [&] {
            state = state * 1103515245u + 12345u;
            return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
        };
        std::vector<D3DXCOLOR> written;
        for (UINT z = 0; z < d; ++z) {
            for (UINT y = 0; y < h; ++y) {
                for (D3DXCOLOR& c : row) {
                    c = D3DXCOLOR(next(), next(), next(), next());
                    // Signed classes get r, g, b stretched to [-1, 1]. Only the fully signed class
                    // stretches a, since SignedRgb keeps alpha in [0, 1].
                    if (layout.valueClass != ValueClass::Unsigned) {
                        c.r = c.r * 2 - 1;
                        c.g = c.g * 2 - 1;
                        c.b = c.b * 2 - 1;
                        if (layout.valueClass == ValueClass::Signed)
                            c.a = c.a * 2 - 1;
                    }
                }
                // No ConvertFrom here: the values already lie in the class's range and are packed
                // as given, with the dither bias added.
                codec->EncodeRow(y, z, row.data());
                // written grows in slice, row, column order, the order of the packed image, so one
                // index i addresses both.
                written.insert(written.end(), row.begin(), row.end());
            }
        }
        for (UINT z = 0; z < d; ++z) {
            for (UINT y = 0; y < h; ++y) {
                for (UINT x = 0; x < w; ++x) {
                    // The slice shifts the pattern's column. At (0, 0, 0) rank 15 gives 31/32 =
                    // 0.96875; at (0, 0, 1) column 1 has rank 7, giving 15/32 = 0.46875.
                    const float offset = (2 * kRanks[y & 3][(x + z) & 3] + 1) / 32.0f;
                    const std::size_t i = (static_cast<std::size_t>(z) * h + y) * w + x;
                    EXPECT_EQ(loadPixel(&image.bytes[i * layout.bytes], layout.bytes),
                              referenceEncode(layout, written[i], offset))
                        << x << "," << y << "," << z;
                }
            }
        }
    }
}

TEST_P(PixelCodecRows, FourPixelsAtATimeMatchOneAtATimeOutOfRange)
{
    const VectorWidth vectors(GetParam());
    // Rows of one pixel take the per-pixel path, rows of twenty the vector
    // ones (sixteen at a time, then four); values far outside the class's
    // range (which only direct callers can pass) must still truncate and
    // mask alike.
    const float kValues[] = {-0.0f,
                             1.0f,
                             1.5f,
                             -1.5f,
                             2.0f,
                             -3.75f,
                             255.9f,
                             1e6f,
                             -1e6f,
                             2147483648.0f,
                             1e20f,
                             -1e20f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             0.49f};
    // Sixteen test values.
    const int kCount = static_cast<int>(sizeof kValues / sizeof kValues[0]);
    for (const RefLayout& layout : referenceLayouts()) {
        // Only 1- to 4-byte layouts are compared here; the 6- and 8-byte ones are skipped.
        if (layout.bytes != 1 && layout.bytes != 2 && layout.bytes != 3 && layout.bytes != 4)
            continue;
        SCOPED_TRACE(testing::Message() << "format " << layout.format);
        for (int start = 0; start < kCount; ++start) {
            constexpr int kWidth = 20;
            D3DXCOLOR row[kWidth];
            for (int i = 0; i < kWidth; ++i) {
                // Channel k of pixel i draws index (start + 5i + 3k) mod 16. As start runs over
                // all sixteen, each value reaches every channel of every pixel.
                auto v = [&](int k) { return kValues[(start + 5 * i + 3 * k) % kCount]; };
                row[i] = D3DXCOLOR(v(0), v(1), v(2), v(3));
            }
            TestImage four = makeImage(layout.format, layout.bytes, kWidth);
            PixelCodecPtr wide = makeCodec(four.region);
            ASSERT_TRUE(wide);
            // One twenty-pixel encode with no ConvertFrom, so the out-of-range values reach the
            // packing unclamped.
            wide->EncodeRow(0, 0, row);
            for (int i = 0; i < kWidth; ++i) {
                // A fresh one-pixel image per pixel forces the per-pixel path; its bytes must
                // equal that pixel's bytes from the wide encode.
                TestImage one = makeImage(layout.format, layout.bytes, 1);
                PixelCodecPtr narrow = makeCodec(one.region);
                ASSERT_TRUE(narrow);
                narrow->EncodeRow(0, 0, &row[i]);
                EXPECT_EQ(std::memcmp(&four.bytes[static_cast<std::size_t>(i) * layout.bytes], one.bytes.data(),
                                      layout.bytes),
                          0)
                    << "pixel " << i << " of row " << start;
            }
        }
    }
}

TEST_P(PixelCodecRows, HalvesConvertLikeTheHalfFunctions)
{
    const VectorWidth vectors(GetParam());
    // Every half read back, and floats of every kind written: values between
    // halves (ties included), tiny ones down to the subnormal corner, huge
    // ones, infinities and NaNs, as the library's half converters treat them.
    const UINT width = 65536 / 4;
    TestImage halves = makeImage(D3DFMT_A16B16G16R16F, 8, width);
    // Half i is stored little-endian at byte 2i, so channel k of pixel x is code 4x + k.
    for (UINT i = 0; i < 65536; ++i) {
        halves.bytes[2 * i] = static_cast<BYTE>(i);
        halves.bytes[2 * i + 1] = static_cast<BYTE>(i >> 8);
    }
    PixelCodecPtr codec = makeCodec(halves.region);
    ASSERT_TRUE(codec);
    std::vector<D3DXCOLOR> row(width);
    codec->DecodeRow(0, 0, row.data());
    std::vector<D3DXFLOAT16> all(65536);
    // D3DXCOLOR is four consecutive floats r, g, b, a, so the decoded row compares directly with
    // the library's converted array.
    std::memcpy(all.data(), halves.bytes.data(), halves.bytes.size());
    std::vector<float> expected(65536);
    D3DXFloat16To32Array(expected.data(), all.data(), 65536);
    ASSERT_EQ(std::memcmp(row.data(), expected.data(), expected.size() * sizeof(float)), 0);

    std::vector<float> floats;
    std::uint32_t state = 2463534242u;
    // 80000 floats from a shift-and-xor generator, used as 20000 pixels.
    for (int i = 0; i < 4 * 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::uint32_t bits = state;
        // Every fourth float keeps its sign and mantissa but takes an exponent field from 90 to
        // 129.
        if (i % 4 == 1)
            bits = (bits & 0x807FFFFFu) |
                   (static_cast<std::uint32_t>(90 + (state >> 24) % 40) << 23); // near and below 2^-14
        // A half keeps 10 of the float's 23 mantissa bits. Setting the dropped 13 bits to exactly
        // 0x1000, half of 0x2000, puts the value on a tie.
        if (i % 8 == 2)
            bits = (bits & 0xFFFFE000u) | 0x1000u; // exactly halfway between halves
        float f;
        std::memcpy(&f, &bits, 4);
        floats.push_back(f);
    }
    const UINT count = static_cast<UINT>(floats.size() / 4);
    TestImage target = makeImage(D3DFMT_A16B16G16R16F, 8, count, 1, 1, 0xCD);
    PixelCodecPtr encoder = makeCodec(target.region);
    ASSERT_TRUE(encoder);
    // The float vector is read as a row of colours; its size is a multiple of four.
    encoder->EncodeRow(0, 0, reinterpret_cast<const D3DXCOLOR*>(floats.data()));
    std::vector<D3DXFLOAT16> reference(floats.size());
    D3DXFloat32To16Array(reference.data(), floats.data(), static_cast<UINT>(floats.size()));
    for (std::size_t i = 0; i < floats.size(); ++i) {
        std::uint16_t stored;
        std::memcpy(&stored, &target.bytes[2 * i], 2);
        std::uint32_t bits;
        std::memcpy(&bits, &floats[i], 4);
        // Stops at the first mismatch and prints the float's bits.
        ASSERT_EQ(stored, reference[i].value) << std::hex << "float bits 0x" << bits;
    }
}

TEST(PixelCodecLayouts, HalfFormatsRoundTripEveryHalf)
{
    // Exponent 31 is an ordinary exponent, so all 65,536 codes are numbers.
    struct Case {
        D3DFORMAT format;
        UINT channels;
    };
    for (const Case& c : {Case{D3DFMT_R16F, 1}, Case{D3DFMT_G16R16F, 2}, Case{D3DFMT_A16B16G16R16F, 4}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const UINT width = 65536 / c.channels;
        // Every half code is stored once: channel k of pixel x holds code x * channels + k.
        TestImage source = makeImage(c.format, 2 * c.channels, width);
        for (UINT i = 0; i < 65536; ++i)
            storePixel(&source.bytes[2 * i], 2, i);
        TestImage target = makeImage(c.format, 2 * c.channels, width, 1, 1, 0xCD);
        PixelCodecPtr decoder = makeCodec(source.region);
        PixelCodecPtr encoder = makeCodec(target.region);
        ASSERT_TRUE(decoder && encoder);
        EXPECT_EQ(decoder->valueClass, ValueClass::Float);
        std::vector<D3DXCOLOR> row(width);
        decoder->DecodeRow(0, 0, row.data());
        for (UINT x = 0; x < width; ++x) {
            const float* channels = &row[x].r;
            for (UINT k = 0; k < 4; ++k) {
                D3DXFLOAT16 half;
                half.value = static_cast<std::uint16_t>(x * c.channels + k);
                // Unstored channels decode as 1; stored ones as the library's half-to-float
                // conversion.
                const float expected = k < c.channels ? static_cast<float>(half) : 1.0f;
                ASSERT_EQ(std::memcmp(&channels[k], &expected, 4), 0) << x << " channel " << k;
            }
        }
        // Re-encoding the decoded floats must restore every code, leaving none of the 0xCD fill
        // behind.
        encoder->EncodeRow(0, 0, row.data());
        EXPECT_EQ(target.bytes, source.bytes);
    }
}

TEST(PixelCodecLayouts, SingleFloatFormatsCopyTheirBits)
{
    struct Case {
        D3DFORMAT format;
        UINT channels;
    };
    // The 200006 spread values of storedValues(4) serve as float bit patterns.
    const std::vector<std::uint64_t> spread = storedValues(4);
    for (const Case& c : {Case{D3DFMT_R32F, 1}, Case{D3DFMT_D32F_LOCKABLE, 1}, Case{D3DFMT_G32R32F, 2},
                          Case{D3DFMT_A32B32G32R32F, 4}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Integer division drops values that would not fill a pixel: 200006 / 4 gives 50001 pixels
        // of four floats.
        const auto width = static_cast<UINT>(spread.size() / c.channels);
        TestImage source = makeImage(c.format, 4 * c.channels, width);
        std::vector<float> floats;
        for (UINT i = 0; i < width * c.channels; ++i) {
            auto bits = static_cast<std::uint32_t>(spread[i]);
            float f;
            std::memcpy(&f, &bits, 4);
            if (std::isnan(f))
                f = 0.5f; // NaN payloads are not promised to survive float moves
            floats.push_back(f);
            std::memcpy(&source.bytes[4 * i], &f, 4);
        }
        TestImage target = makeImage(c.format, 4 * c.channels, width, 1, 1, 0xCD);
        PixelCodecPtr decoder = makeCodec(source.region);
        PixelCodecPtr encoder = makeCodec(target.region);
        ASSERT_TRUE(decoder && encoder);
        std::vector<D3DXCOLOR> row(width);
        decoder->DecodeRow(0, 0, row.data());
        for (UINT x = 0; x < width; ++x) {
            const float* channels = &row[x].r;
            for (UINT k = 0; k < 4; ++k) {
                const float expected = k < c.channels ? floats[x * c.channels + k] : 1.0f;
                ASSERT_EQ(std::memcmp(&channels[k], &expected, 4), 0) << x << " channel " << k;
            }
        }
        encoder->EncodeRow(0, 0, row.data());
        // Decoded floats must be stored back bit for bit.
        EXPECT_EQ(target.bytes, source.bytes);
    }
}

TEST(PixelCodecLayouts, PaletteIndicesRoundTripWithDistinctEntries)
{
    PALETTEENTRY entries[256];
    // Red equals the index, so all entries differ and a decoded colour's nearest entry is its own
    // index.
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7),
                                  static_cast<BYTE>(i ^ 0x5A)};
    struct Case {
        D3DFORMAT format;
        UINT bytes;
    };
    for (const Case& c : {Case{D3DFMT_P8, 1}, Case{D3DFMT_A8P8, 2}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // P8 takes all 256 codes; A8P8 takes all 65536, with the index in the low byte and alpha
        // in the high byte.
        const std::vector<std::uint64_t> values = storedValues(c.bytes);
        const auto width = static_cast<UINT>(values.size());
        TestImage source = makeImage(c.format, c.bytes, width);
        for (UINT x = 0; x < width; ++x)
            storePixel(&source.bytes[static_cast<std::size_t>(x) * c.bytes], c.bytes, values[x]);
        source.region.palette = entries;
        TestImage target = makeImage(c.format, c.bytes, width, 1, 1, 0xCD);
        target.region.palette = entries;
        PixelCodecPtr decoder = makeCodec(source.region);
        PixelCodecPtr encoder = makeCodec(target.region);
        ASSERT_TRUE(decoder && encoder);
        EXPECT_TRUE(decoder->hasPalette);
        std::vector<D3DXCOLOR> row(width);
        decoder->DecodeRow(0, 0, row.data());
        const float k255 = nearestReciprocal(255);
        for (UINT x = 0; x < width; ++x) {
            const PALETTEENTRY& e = entries[values[x] & 0xFF];
            // A8P8 takes alpha from its high byte; P8 takes it from the entry's peFlags.
            const float a = c.bytes == 2 ? static_cast<float>(values[x] >> 8) * k255 : e.peFlags * k255;
            ASSERT_TRUE(sameBits(row[x], D3DXCOLOR(e.peRed * k255, e.peGreen * k255, e.peBlue * k255, a))) << x;
        }
        encoder->EncodeRow(0, 0, row.data());
        EXPECT_EQ(target.bytes, source.bytes);
    }
}

// [SECTION] Known values

// Encodes one row of `color` into row y of slice z of a 4 x 4 x 4 image and
// returns pixel x.
std::uint64_t encodeAt(D3DFORMAT format, UINT bytes, const D3DXCOLOR& color, bool dither = false, UINT x = 0,
                       UINT y = 0, UINT z = 0)
{
    TestImage image = makeImage(format, bytes, 4, 4, 4);
    image.region.dither = dither;
    PixelCodecPtr codec = makeCodec(image.region);
    // All ones marks a codec that could not be made; makeCodec has already reported it.
    if (!codec)
        return ~0ULL;
    // Four equal colours fill the whole row, so x only selects which dither column is read back.
    const std::vector<D3DXCOLOR> row(4, color);
    codec->EncodeRow(y, z, row.data());
    const std::size_t offset = ((static_cast<std::size_t>(z) * 4 + y) * 4 + x) * bytes;
    return loadPixel(&image.bytes[offset], bytes);
}

TEST(PixelCodecEncode, ChosenColoursGiveHandComputedCodes)
{
    struct Case {
        const char* what;
        D3DFORMAT format;
        UINT bytes;
        D3DXCOLOR color;
        bool dither;
        UINT x, y, z;
        std::uint64_t expected;
    };
    // Expected codes are little-endian integers: for A8R8G8B8 the top byte is alpha and the bottom
    // byte blue, and in R16's three words red is the highest.
    const Case cases[] = {
        // R 127.5 + .5 = 128, G 63.75 + .5 -> 64, B 255, A 0.
        {"rounding", D3DFMT_A8R8G8B8, 4, D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.0f), false, 0, 0, 0, 0x008040FF},
        // offset 0.96875 at (0, 0, 0): R 128.47 -> 128, A 0.97 -> 0.
        {"dither (0,0,0)", D3DFMT_A8R8G8B8, 4, D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.0f), true, 0, 0, 0, 0x008040FF},
        // offset 0.46875 at (1, 0, 0): R 127.97 -> 127.
        {"dither (1,0,0)", D3DFMT_A8R8G8B8, 4, D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.0f), true, 1, 0, 0, 0x007F40FF},
        // the slice shifts the column: (0, 0, 1) uses 0.46875 too.
        {"dither (0,0,1)", D3DFMT_A8R8G8B8, 4, D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.0f), true, 0, 0, 1, 0x007F40FF},
        // offset 0.03125 at (0, 3, 0): A 0.99 * 255 = 252.45 -> 252 (0xFC).
        {"dither (0,3,0)", D3DFMT_A8R8G8B8, 4, D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.99f), true, 0, 3, 0, 0xFC7F3FFF},
        {"X byte zero", D3DFMT_X8R8G8B8, 4, D3DXCOLOR(1, 0, 1, 1), false, 0, 0, 0, 0x00FF00FF},
        {"byte order", D3DFMT_A8B8G8R8, 4, D3DXCOLOR(1, 0, 0, 0.5f), false, 0, 0, 0, 0x800000FF},
        {"three bytes", D3DFMT_R8G8B8, 3, D3DXCOLOR(1, 0.5f, 0, 0), false, 0, 0, 0, 0xFF8000},
        // R 31.5 -> 31, G 31.5 + .5 = 32, B 7.75 + .5 -> 8.
        {"565", D3DFMT_R5G6B5, 2, D3DXCOLOR(1.0f, 0.5f, 0.25f, 0), false, 0, 0, 0, 0xFC08},
        {"1-bit alpha set", D3DFMT_A1R5G5B5, 2, D3DXCOLOR(0, 0, 0, 0.5f), false, 0, 0, 0, 0x8000},
        {"1-bit alpha clear", D3DFMT_A1R5G5B5, 2, D3DXCOLOR(0, 0, 0, 0.49f), false, 0, 0, 0, 0x0000},
        {"X bit zero", D3DFMT_X1R5G5B5, 2, D3DXCOLOR(1, 1, 1, 1), false, 0, 0, 0, 0x7FFF},
        // 2-bit B: 0.5 * 3 + .5 = 2; 3-bit G: 0.5 * 7 + .5 = 4; R 7.
        {"332", D3DFMT_R3G3B2, 1, D3DXCOLOR(1, 0.5f, 0.5f, 0), false, 0, 0, 0, 0xF2},
        {"2-bit alpha", D3DFMT_A2R10G10B10, 4, D3DXCOLOR(0, 0, 1, 0.5f), false, 0, 0, 0, 0x800003FF},
        {"16-bit", D3DFMT_A16B16G16R16, 8, D3DXCOLOR(1, 0, 0.5f, 1), false, 0, 0, 0, 0xFFFF80000000FFFFULL},
        {"R16 word order", D3DFMT_R16, 6, D3DXCOLOR(1, 0, 0, 1), false, 0, 0, 0, 0xFFFF00000000ULL},
        // 0.7154 * 255 = 182.43 + .5 -> 182.
        {"luminance of green", D3DFMT_L8, 1, D3DXCOLOR(0, 1, 0, 1), false, 0, 0, 0, 182},
        {"luminance of white", D3DFMT_L8, 1, D3DXCOLOR(1, 1, 1, 0), false, 0, 0, 0, 255},
        // 0.2125 * 65535 = 13926.19 + .5 -> 13926: the luminance, not red (65535).
        {"depth is luminance", D3DFMT_D16_LOCKABLE, 2, D3DXCOLOR(1, 0, 0, 1), false, 0, 0, 0, 13926},
        {"A4L4", D3DFMT_A4L4, 1, D3DXCOLOR(1, 1, 1, 0.4f), false, 0, 0, 0, 0x6F},
        // -127 + .5 = -126.5 -> -126 (0x82); 127.5 -> 127.
        {"V8U8 extremes", D3DFMT_V8U8, 2, D3DXCOLOR(-1, 1, 0, 0), false, 0, 0, 0, 0x7F82},
        // U -15 + .5 -> -14 (0b10010), V 0, L 63.
        {"L6V5U5", D3DFMT_L6V5U5, 2, D3DXCOLOR(-1, 0, 0, 1), false, 0, 0, 0, 0xFC12},
        {"X8L8V8U8", D3DFMT_X8L8V8U8, 4, D3DXCOLOR(0, 0, 0, 1), false, 0, 0, 0, 0x00FF0000},
        {"Q8W8V8U8", D3DFMT_Q8W8V8U8, 4, D3DXCOLOR(0, 0, 1, -1), false, 0, 0, 0, 0x827F0000},
        // W -511 + .5 -> -510 = 0x202 in 10 bits; A 3.
        {"A2W10V10U10", D3DFMT_A2W10V10U10, 4, D3DXCOLOR(0, 0, -1, 1), false, 0, 0, 0, 0xE0200000},
        // U 16383.5 + .5 = 16384; V -16383.5 + .5 = -16383 (0xC001).
        {"V16U16", D3DFMT_V16U16, 4, D3DXCOLOR(0.5f, -0.5f, 0, 0), false, 0, 0, 0, 0xC0014000},
        // (3, 4, 0) normalises to (0.6, 0.8): 76.7 -> 76, 102.1 -> 102.
        {"CxV8U8 normalises", D3DFMT_CxV8U8, 2, D3DXCOLOR(3, 4, 0, 1), false, 0, 0, 0, 0x664C},
        {"CxV8U8 zero vector", D3DFMT_CxV8U8, 2, D3DXCOLOR(0, 0, 0, 1), false, 0, 0, 0, 0x0000},
        {"half", D3DFMT_R16F, 2, D3DXCOLOR(1.5f, 9, 9, 9), false, 0, 0, 0, 0x3E00},
        {"float pair", D3DFMT_G32R32F, 8, D3DXCOLOR(1, -2, 9, 9), false, 0, 0, 0, 0xC00000003F800000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On failure the actual code is printed in hex.
        EXPECT_EQ(encodeAt(c.format, c.bytes, c.color, c.dither, c.x, c.y, c.z), c.expected)
            << std::hex << encodeAt(c.format, c.bytes, c.color, c.dither, c.x, c.y, c.z);
    }
}

TEST(PixelCodecEncode, DitheredHalfGivesBothNeighbours)
{
    // 127.5 plus an offset below 0.5 gives 127, above gives 128: half of each.
    int high = 0;
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            // Luminance of grey 0.5 is about 0.5, so the value before the bias is about 127.5.
            const std::uint64_t v = encodeAt(D3DFMT_L8, 1, D3DXCOLOR(0.5f, 0.5f, 0.5f, 1), true, x, y, 0);
            ASSERT_TRUE(v == 127 || v == 128) << v;
            high += v == 128;
        }
    }
    // Ranks 0 to 7 give biases up to 15/32, below 0.5, and ranks 8 to 15 give 17/32 and up, so
    // exactly eight of the sixteen positions round up.
    EXPECT_EQ(high, 8);
}

TEST(PixelCodecDecode, KnownCodes)
{
    struct Case {
        const char* what;
        D3DFORMAT format;
        UINT bytes;
        std::uint64_t stored;
        D3DXCOLOR expected;
    };
    const float k127 = nearestReciprocal(127);
    // In 0x8180 the low byte U is 0x80 = -128 and the high byte V is 0x81 = -127. V8U8 stores no b
    // or a, so both read as 1.
    const Case cases[] = {
        {"-128 reads as -1", D3DFMT_V8U8, 2, 0x8180, D3DXCOLOR(-1, -127 * k127, 1, 1)},
        {"G16R16 fills b and a", D3DFMT_G16R16, 4, 0xFFFF0000, D3DXCOLOR(0, 1, 1, 1)},
        {"V16U16 fills b", D3DFMT_V16U16, 4, 0x7FFF8000, D3DXCOLOR(-1, 1, 1, 1)},
        {"A8 has black colour", D3DFMT_A8, 1, 0xFF, D3DXCOLOR(0, 0, 0, 1)},
        {"1-bit alpha is the bit", D3DFMT_A1R5G5B5, 2, 0x8000, D3DXCOLOR(0, 0, 0, 1)},
        {"CxV8U8 zero has C = 1", D3DFMT_CxV8U8, 2, 0x0000, D3DXCOLOR(0, 0, 1, 1)},
        // (127, 127): 1 - 1 - 1 < 0, so C = 0.
        {"CxV8U8 outside the disc", D3DFMT_CxV8U8, 2, 0x7F7F, D3DXCOLOR(1, 1, 0, 1)},
        {"half absent channels", D3DFMT_G16R16F, 4, 0xBC003C00, D3DXCOLOR(1, -1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One-pixel image per case, decoded through a fresh codec.
        TestImage image = makeImage(c.format, c.bytes, 1);
        storePixel(image.bytes.data(), c.bytes, c.stored);
        PixelCodecPtr codec = makeCodec(image.region);
        ASSERT_TRUE(codec);
        D3DXCOLOR row;
        codec->DecodeRow(0, 0, &row);
        EXPECT_TRUE(sameBits(row, c.expected)) << show(row) << " != " << show(c.expected);
    }

    // CxV8U8 inside the disc: C = sqrt((1 - u^2) - v^2) in single precision.
    TestImage image = makeImage(D3DFMT_CxV8U8, 2, 1);
    storePixel(image.bytes.data(), 2, 0x4030); // U 48, V 64
    PixelCodecPtr codec = makeCodec(image.region);
    D3DXCOLOR row;
    codec->DecodeRow(0, 0, &row);
    const float u = 48 * k127, v = 64 * k127;
    // The reference repeats the same single-precision steps in the same order, so == is meant
    // exactly.
    EXPECT_EQ(row.b, std::sqrt((1.0f - u * u) - v * v));
}

// [SECTION] sRGB

TEST(PixelCodecSrgb, GammaAppliesToColourNotAlpha)
{
    // The plain source only lets ConvertFrom run. Both codecs are Unsigned, so nothing converts,
    // but the sRGB target still needs its scratch row for gamma.
    TestImage plain = makeImage(D3DFMT_A8R8G8B8, 4, 1);
    TestImage image = makeImage(D3DFMT_A8R8G8B8, 4, 1);
    image.region.srgb = TRUE;
    PixelCodecPtr source = makeCodec(plain.region);
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_TRUE(source && codec);
    ASSERT_EQ(codec->ConvertFrom(*source), S_OK);
    // Only one end is sRGB, so the full curve is used rather than square and root.
    EXPECT_FALSE(codec->bothSrgb);
    // 0.2^(1/2.2) = 0.48115; * 255 + .5 = 123.19 -> 123. Alpha: 51.5 -> 51.
    const D3DXCOLOR color(0.2f, 0.2f, 0.2f, 0.2f);
    codec->EncodeRow(0, 0, &color);
    EXPECT_EQ(loadPixel(image.bytes.data(), 4), 0x337B7B7Bu);
    // Back: (123/255)^2.2 = 0.20110; alpha 51/255 = 0.2 untouched.
    D3DXCOLOR row;
    codec->DecodeRow(0, 0, &row);
    EXPECT_NEAR(row.r, 0.20110f, 2e-4f);
    EXPECT_EQ(row.r, row.b);
    EXPECT_EQ(row.a, 51 * nearestReciprocal(255));
}

TEST(PixelCodecSrgb, FloatFillOfAnSrgbFloatRegionEncodesGamma)
{
    // No class conversion is pending, but the gamma step still needs the
    // scratch row, so the preparation provides it.
    TestImage image = makeImage(D3DFMT_R32F, 4, 1);
    image.region.srgb = TRUE;
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_EQ(acceptFloatRows(*codec), S_OK);
    // R32F is Float class, so nothing converts; the scratch row comes only from the target's srgb
    // flag.
    EXPECT_EQ(codec->sourceClass, ValueClass::None);
    ASSERT_NE(codec->ConversionRow, nullptr);
    const D3DXCOLOR color(0.2f, 0, 0, 0);
    codec->EncodeRow(0, 0, &color);
    float stored;
    std::memcpy(&stored, image.bytes.data(), 4);
    EXPECT_EQ(stored, EncodeGamma(0.2f));
    D3DXCOLOR row;
    codec->DecodeRow(0, 0, &row);
    EXPECT_EQ(row.r, DecodeGamma(stored));
    // Absent channels stay 1: the curve keeps 1 and alpha is never treated.
    EXPECT_EQ(row.g, 1.0f);
    EXPECT_EQ(row.a, 1.0f);
}

TEST(PixelCodecSrgb, SignedFormatsDropTheFlagExceptL6V5U5)
{
    for (D3DFORMAT format :
         {D3DFMT_V8U8, D3DFMT_Q8W8V8U8, D3DFMT_X8L8V8U8, D3DFMT_L6V5U5, D3DFMT_A8R8G8B8, D3DFMT_R16F}) {
        SCOPED_TRACE(format);
        TestImage image = makeImage(format, 8, 1);
        image.region.srgb = TRUE;
        PixelCodecPtr codec = makeCodec(image.region);
        ASSERT_TRUE(codec);
        // Q8W8V8U8 is fully signed and always drops the flag. V8U8 and X8L8V8U8 are SignedRgb
        // without the L6V5U5 exception, and colour and half formats keep it.
        const bool signed_other = format == D3DFMT_V8U8 || format == D3DFMT_Q8W8V8U8 || format == D3DFMT_X8L8V8U8;
        EXPECT_EQ(codec->srgb, !signed_other);
    }

    // L6V5U5 treats only its luminance in a: 1/63 decodes through the curve.
    TestImage image = makeImage(D3DFMT_L6V5U5, 2, 1);
    image.region.srgb = TRUE;
    storePixel(image.bytes.data(), 2, 0x8401); // L 33, V 0, U 1
    PixelCodecPtr codec = makeCodec(image.region);
    D3DXCOLOR row;
    codec->DecodeRow(0, 0, &row);
    // U is a signed 5-bit field with 15 levels and is not gamma-decoded, since a signed class
    // treats only a.
    EXPECT_EQ(row.r, 1 * nearestReciprocal(15));
    EXPECT_EQ(row.a, DecodeGamma(33 * nearestReciprocal(63)));
}

TEST(PixelCodecSrgb, BothEndsSrgbUseSquareAndRoot)
{
    TestImage a = makeImage(D3DFMT_A8R8G8B8, 4, 1);
    TestImage b = makeImage(D3DFMT_A8R8G8B8, 4, 1);
    a.region.srgb = b.region.srgb = TRUE;
    storePixel(a.bytes.data(), 4, 0x80C04020);
    PixelCodecPtr source = makeCodec(a.region);
    PixelCodecPtr target = makeCodec(b.region);
    // With both flags set, ConvertFrom marks both codecs: decode squares, and encode takes x *
    // tableInvSqrt(x).
    ASSERT_EQ(target->ConvertFrom(*source), S_OK);
    EXPECT_TRUE(source->bothSrgb);
    EXPECT_TRUE(target->bothSrgb);
    D3DXCOLOR row;
    source->DecodeRow(0, 0, &row);
    const float g = 0x40 * nearestReciprocal(255);
    EXPECT_EQ(row.g, g * g);
    target->EncodeRow(0, 0, &row);
    // Equal bytes mean the approximate square root lands each colour channel back on its code
    // after rounding; alpha is never treated in a colour format.
    EXPECT_EQ(b.bytes, a.bytes); // a copy returns the stored values
}

// [SECTION] Value classes

TEST(PixelCodecConvert, ClassConversionsFollowTheTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        D3DFORMAT target;
        UINT bytes;
        D3DFORMAT source;
        D3DXCOLOR row;
        std::uint64_t expected;
    };
    // Unsigned from float maps (2, -1, NaN, 0.5) to (1, 0, 1, 0.5), stored as A 0x80, R 0xFF, G 0,
    // B 0xFF.
    const Case cases[] = {
        // (x + 1) / 2 on r, g, b; a copied: (0, .5, 1, .5) -> 0, 128, 255, 128.
        {"unsigned from signed rgb", D3DFMT_A8R8G8B8, 4, D3DFMT_V8U8, D3DXCOLOR(-1, 0, 1, 0.5f), 0x800080FF},
        // a also (x + 1) / 2: -1 -> 0.
        {"unsigned from signed", D3DFMT_A8R8G8B8, 4, D3DFMT_Q8W8V8U8, D3DXCOLOR(-1, 0, 1, -1), 0x000080FF},
        // clamp: 2 -> 1, -1 -> 0, NaN -> 1, 0.5 stays.
        {"unsigned from float", D3DFMT_A8R8G8B8, 4, D3DFMT_R32F, D3DXCOLOR(2, -1, nan, 0.5f), 0x80FF00FF},
        // 2x - 1 on u, v: 0 -> -1 (-126 = 0x82), 1 -> 127.
        {"signed rgb from unsigned", D3DFMT_V8U8, 2, D3DFMT_A8R8G8B8, D3DXCOLOR(0, 1, 0, 0), 0x7F82},
        // a = (x + 1) / 2: -1 -> 0; u, v copied.
        {"signed rgb from signed", D3DFMT_X8L8V8U8, 4, D3DFMT_Q8W8V8U8, D3DXCOLOR(1, -1, 0, -1), 0x0000827F},
        // clamp u, v to [-1, 1] and a (L) to [0, 1].
        {"signed rgb from float", D3DFMT_X8L8V8U8, 4, D3DFMT_R16F, D3DXCOLOR(-3, 3, 0, -2), 0x00007F82},
        // all four 2x - 1: 1 -> 127, 0 -> -126.
        {"signed from unsigned", D3DFMT_Q8W8V8U8, 4, D3DFMT_A8R8G8B8, D3DXCOLOR(1, 0, 0.5f, 1), 0x7F00827F},
        // a 2x - 1: 0 -> -1 -> -126; the rest copied.
        {"signed from signed rgb", D3DFMT_Q8W8V8U8, 4, D3DFMT_V8U8, D3DXCOLOR(1, 0, 0, 0), 0x8200007F},
        {"signed from float", D3DFMT_Q8W8V8U8, 4, D3DFMT_A32B32G32R32F, D3DXCOLOR(5, -5, 0, -5), 0x8200827F},
        // no conversion into float: 2 stays 2.
        {"float from unsigned", D3DFMT_R32F, 4, D3DFMT_A8R8G8B8, D3DXCOLOR(2, 0, 0, 0), 0x40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The source codec is made only to set the target's sourceClass; the case row goes
        // straight into the target's EncodeRow.
        TestImage source_image = makeImage(c.source, 16, 1);
        TestImage target_image = makeImage(c.target, c.bytes, 1);
        PixelCodecPtr source = makeCodec(source_image.region);
        PixelCodecPtr target = makeCodec(target_image.region);
        ASSERT_TRUE(source && target);
        ASSERT_EQ(target->ConvertFrom(*source), S_OK);
        // Conversion is pending only when the classes differ and the target is not Float, and the
        // scratch row exists exactly then, since none of these regions is marked sRGB.
        const bool converts = target->valueClass != ValueClass::Float && source->valueClass != target->valueClass;
        EXPECT_EQ(target->sourceClass, converts ? source->valueClass : ValueClass::None);
        EXPECT_EQ(target->ConversionRow != nullptr, converts);
        const D3DXCOLOR before = c.row;
        // EncodeRow must not write through its input row, which sameBits checks afterwards.
        target->EncodeRow(0, 0, &c.row);
        EXPECT_TRUE(sameBits(c.row, before));
        EXPECT_EQ(loadPixel(target_image.bytes.data(), c.bytes), c.expected)
            << std::hex << loadPixel(target_image.bytes.data(), c.bytes);
    }
}

TEST(PixelCodecConvert, FloatInputIsClampedForIntegerTargets)
{
    TestImage image = makeImage(D3DFMT_A8R8G8B8, 4, 2);
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_EQ(acceptFloatRows(*codec), S_OK);
    EXPECT_EQ(codec->sourceClass, ValueClass::Float);
    // Row 0 clamps to (1, 0, 0.5, 1): A 0xFF, R 0xFF, G 0, B 0.5 * 255 + 0.5 = 128 = 0x80.
    const D3DXCOLOR row[2] = {D3DXCOLOR(1.5f, -0.5f, 0.5f, 1e30f), D3DXCOLOR(0, 1, 0, 0)};
    codec->EncodeRow(0, 0, row);
    EXPECT_EQ(loadPixel(image.bytes.data(), 4), 0xFFFF0080u);
    EXPECT_EQ(loadPixel(image.bytes.data() + 4, 4), 0x0000FF00u);

    TestImage float_image = makeImage(D3DFMT_R32F, 4, 1);
    PixelCodecPtr float_codec = makeCodec(float_image.region);
    ASSERT_EQ(acceptFloatRows(*float_codec), S_OK);
    // A Float target converts nothing, and with srgb off it gets no scratch row.
    EXPECT_EQ(float_codec->sourceClass, ValueClass::None);
    EXPECT_EQ(float_codec->ConversionRow, nullptr);
}

// [SECTION] Colour key

TEST(PixelCodecColorKey, KeyedPixelsDecodeAsTransparentBlack)
{
    struct Case {
        const char* what;
        D3DFORMAT format;
        UINT bytes;
        D3DCOLOR key;
        D3DXCOLOR storedColor; // encoded into the image first
        bool keyed;
    };
    // Keys are 0xAARRGGBB. For V8U8 the key's r and g, 128/255, become 2 * 128/255 - 1 ≈ 0.0039,
    // and 0.0039 * 127 + 0.5 truncates to 0. b is not stored and reads back as 1, so the key ends
    // as (0, 0, 1, 1), like the stored colour.
    const Case cases[] = {
        {"X8 with opaque key", D3DFMT_X8R8G8B8, 4, 0xFF102030,
         D3DXCOLOR(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1), true},
        // Quantising stores the key as the format does: X8 drops its alpha and
        // reads it back as 1, so a key with alpha 0 matches as well.
        {"X8 with clear key", D3DFMT_X8R8G8B8, 4, 0x00102030, D3DXCOLOR(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1),
         true},
        {"X8 other colour", D3DFMT_X8R8G8B8, 4, 0xFF102031, D3DXCOLOR(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1),
         false},
        {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 0x80FF0000, D3DXCOLOR(1, 0, 0, 0x80 / 255.0f), true},
        {"A8R8G8B8 other alpha", D3DFMT_A8R8G8B8, 4, 0x80FF0000, D3DXCOLOR(1, 0, 0, 1), false},
        // The key is quantised: 0x102030 stored as 5-6-5 reads back as the stored pixel does.
        {"565 quantised key", D3DFMT_R5G6B5, 2, 0xFF102030, D3DXCOLOR(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1),
         true},
        {"L8", D3DFMT_L8, 1, 0xFF808080, D3DXCOLOR(0.5f, 0.5f, 0.5f, 1), true},
        // Signed: the key is taken as unsigned and converted: 0x80 -> about 0.
        {"V8U8", D3DFMT_V8U8, 2, 0xFF8080FF, D3DXCOLOR(0, 0, 1, 1), true},
        {"R16F", D3DFMT_R16F, 2, 0xFFFFFFFF, D3DXCOLOR(1, 1, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage image = makeImage(c.format, c.bytes, 3);
        // Pixel 0 holds the colour, 1 and 2 something else.
        {
            // An unkeyed writer that accepts float rows, so the stored colour is clamped and
            // packed as in any blit.
            PixelCodecPtr writer = makeCodec(image.region);
            ASSERT_EQ(acceptFloatRows(*writer), S_OK);
            const D3DXCOLOR row[3] = {c.storedColor, D3DXCOLOR(0, 0, 0, 1), D3DXCOLOR(0.6f, 0.6f, 0.6f, 1)};
            writer->EncodeRow(0, 0, row);
        }
        const std::vector<BYTE> stored = image.bytes;
        // Keying is switched on for a new codec over the same bytes; creation quantises the key
        // through a twin codec.
        image.region.colorKey = c.key;
        PixelCodecPtr codec = makeCodec(image.region);
        ASSERT_TRUE(codec);
        // Quantising leaves the codec's geometry and the pixels alone.
        EXPECT_EQ(codec->width, 3u);
        EXPECT_EQ(codec->rowBytes, 3 * c.bytes);
        EXPECT_EQ(codec->pixels, image.bytes.data());
        EXPECT_EQ(codec->ditherTable, &RoundingTable);
        EXPECT_EQ(codec->colorKey, c.key);
        EXPECT_EQ(image.bytes, stored);
        D3DXCOLOR row[3];
        codec->DecodeRow(0, 0, row);
        // Pixel 2, grey 0.6, matches none of these keys.
        EXPECT_EQ(sameBits(row[0], D3DXCOLOR(0, 0, 0, 0)), c.keyed) << show(row[0]);
        EXPECT_FALSE(sameBits(row[2], D3DXCOLOR(0, 0, 0, 0)));
    }
}

TEST(PixelCodecColorKey, KeyIsComparedBeforeGamma)
{
    TestImage image = makeImage(D3DFMT_A8R8G8B8, 4, 1);
    storePixel(image.bytes.data(), 4, 0xFF406080);
    image.region.colorKey = 0xFF406080;
    image.region.srgb = TRUE;
    image.region.dither = TRUE; // quantising must round, not dither
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_TRUE(codec);
    EXPECT_TRUE(codec->srgb);
    const float k = nearestReciprocal(255);
    // The key holds raw 8-bit values times the reciprocal: the twin neither gamma-encoded nor
    // dithered it.
    EXPECT_TRUE(sameBits(codec->keyColor, D3DXCOLOR(0x40 * k, 0x60 * k, 0x80 * k, 0xFF * k)));
    D3DXCOLOR row;
    codec->DecodeRow(0, 0, &row);
    // Keying runs on the raw decode before the gamma step, so the pixel matches and comes out
    // transparent black.
    EXPECT_TRUE(sameBits(row, D3DXCOLOR(0, 0, 0, 0)));
}

// [SECTION] Palettes

TEST(PixelCodecPalette, NearestEntryAndTies)
{
    PALETTEENTRY entries[256];
    for (PALETTEENTRY& e : entries)
        e = PALETTEENTRY{0, 0, 0, 0};
    entries[0] = PALETTEENTRY{255, 255, 255, 255};
    entries[1] = PALETTEENTRY{230, 230, 230, 0};
    entries[3] = PALETTEENTRY{10, 200, 30, 255};
    entries[7] = entries[3]; // a duplicate later in the palette never wins

    TestImage p8 = makeImage(D3DFMT_P8, 1, 3);
    p8.region.palette = entries;
    TestImage a8p8 = makeImage(D3DFMT_A8P8, 2, 3);
    a8p8.region.palette = entries;
    PixelCodecPtr p8_codec = makeCodec(p8.region);
    PixelCodecPtr a8p8_codec = makeCodec(a8p8.region);
    ASSERT_TRUE(p8_codec && a8p8_codec);
    const float k = nearestReciprocal(255);
    // Colour near white with alpha 0: nearer entry 0 in r, g, b, nearer entry 1
    // once alpha counts.
    const D3DXCOLOR row[3] = {D3DXCOLOR(250 * k, 250 * k, 250 * k, 0), D3DXCOLOR(10 * k, 200 * k, 30 * k, 1),
                              D3DXCOLOR(0.5f, 0.5f, 0.5f, 0.5f)};
    p8_codec->EncodeRow(0, 0, row);
    a8p8_codec->EncodeRow(0, 0, row);
    // P8 counts alpha. Entry 0 is 5 away in each colour channel but 255 in alpha; entry 1 is 20
    // away in colour and 0 in alpha, so entry 1 wins.
    EXPECT_EQ(p8.bytes[0], 1);
    EXPECT_EQ(p8.bytes[1], 3);
    EXPECT_EQ(a8p8.bytes[0], 0); // alpha ignored when choosing
    EXPECT_EQ(a8p8.bytes[1], 0); // alpha stored on its own
    // Each A8P8 pixel is two bytes, the index first and the alpha second.
    EXPECT_EQ(a8p8.bytes[2], 3);
    EXPECT_EQ(a8p8.bytes[3], 255);
    EXPECT_EQ(a8p8.bytes[5], 128); // 127.5 + .5
}

TEST(PixelCodecPalette, NoPaletteMeansOpaqueWhite)
{
    TestImage image = makeImage(D3DFMT_P8, 1, 256);
    for (int i = 0; i < 256; ++i)
        image.bytes[i] = static_cast<BYTE>(i);
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_TRUE(codec);
    std::vector<D3DXCOLOR> row(256);
    codec->DecodeRow(0, 0, row.data());
    for (const D3DXCOLOR& c : row)
        ASSERT_TRUE(sameBits(c, D3DXCOLOR(1, 1, 1, 1)));
    // Every entry ties, so every pixel encodes as index 0.
    codec->EncodeRow(0, 0, row.data());
    EXPECT_EQ(image.bytes, std::vector<BYTE>(256, 0));

    TestImage a8p8 = makeImage(D3DFMT_A8P8, 2, 1);
    // Index 0x11 with alpha 0x40: the colour comes from the white default, the alpha from the high
    // byte.
    storePixel(a8p8.bytes.data(), 2, 0x4011);
    PixelCodecPtr a8p8_codec = makeCodec(a8p8.region);
    D3DXCOLOR c;
    a8p8_codec->DecodeRow(0, 0, &c);
    EXPECT_TRUE(sameBits(c, D3DXCOLOR(1, 1, 1, 0x40 * nearestReciprocal(255))));
}

// [SECTION] Regions and addressing

TEST(PixelCodecRegion, SubBoxOfAVolumeIsAddressedRelativeToItsCorner)
{
    // 6 x 5 x 4 A8R8G8B8 volume; the region is x 1-4, y 2-4, z 1-2.
    TestImage image = makeImage(D3DFMT_A8R8G8B8, 4, 6, 5, 4, 0xEE);
    // D3DBOX is Left, Top, Right, Bottom, Front, Back and half-open: columns 1 to 3, rows 2 to 3,
    // slices 1 to 2.
    image.region.region = D3DBOX{1, 2, 4, 4, 1, 3};
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->width, 3u);
    EXPECT_EQ(codec->height, 2u);
    EXPECT_EQ(codec->depth, 2u);
    EXPECT_EQ(codec->rowBytes, 12u);
    // Row pitch 6 * 4 = 24 and slice pitch 24 * 5 = 120, so the corner lies 4 + 48 + 120 = 172
    // bytes in.
    EXPECT_EQ(codec->pixels, image.bytes.data() + 4 * 1 + 24 * 2 + 120 * 1);
    // A byte-addressable codec rebases regionBox at zero once pixels points at the corner.
    EXPECT_EQ(codec->regionBox.Left, 0u);
    EXPECT_EQ(codec->regionBox.Right, 3u);
    EXPECT_EQ(codec->regionBox.Back, 2u);
    ASSERT_EQ(acceptFloatRows(*codec), S_OK);

    for (UINT z = 0; z < 2; ++z) {
        for (UINT y = 0; y < 2; ++y) {
            D3DXCOLOR row[3];
            for (UINT x = 0; x < 3; ++x)
                row[x] = D3DXCOLOR(x / 255.0f, y / 255.0f, z / 255.0f, 1);
            codec->EncodeRow(y, z, row);
        }
    }
    for (UINT z = 0; z < 4; ++z) {
        for (UINT y = 0; y < 5; ++y) {
            for (UINT x = 0; x < 6; ++x) {
                const std::uint64_t v = loadPixel(&image.bytes[((z * 5 + y) * 6 + x) * 4], 4);
                const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4 && z >= 1 && z < 3;
                const std::uint64_t expected =
                    inside ? 0xFF000000u | (x - 1) << 16 | (y - 2) << 8 | (z - 1) : 0xEEEEEEEEu;
                ASSERT_EQ(v, expected) << x << "," << y << "," << z;
            }
        }
    }
    D3DXCOLOR back[3];
    // Row 1 of slice 1 is image row 3 of slice 2, and its pixel 2 was written as (2, 1, 1).
    codec->DecodeRow(1, 1, back);
    EXPECT_TRUE(
        sameBits(back[2], D3DXCOLOR(2 * nearestReciprocal(255), nearestReciprocal(255), nearestReciprocal(255), 1)));
}

// [SECTION] Factory

TEST(CreatePixelCodec, FormatsWithoutACodecFail)
{
    // Non-lockable depth and codes outside the table.
    for (DWORD code :
         {D3DFMT_D16, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D24FS8,
          D3DFMT_UNKNOWN, static_cast<D3DFORMAT>(72), D3DFMT_INDEX16, D3DFMT_VERTEXDATA, D3DFMT_MULTI2_ARGB8}) {
        SCOPED_TRACE(code);
        TestImage image = makeImage(static_cast<D3DFORMAT>(code), 4, 4, 4);
        PixelCodecPtr codec;
        // Every family declines these formats, so CreatePixelCodec fails with E_FAIL and never
        // assigns codec.
        EXPECT_EQ(CreatePixelCodec(image.region, codec), E_FAIL);
        EXPECT_EQ(codec, nullptr);
    }
}

TEST(CreatePixelCodec, EveryOrdinaryTableFormatHasACodecOfItsClass)
{
    struct Expect {
        ValueClass valueClass;
        UINT bits;
    };
    // Class and bits come from the reference layouts first, then from this list of the other
    // formats; any other format is expected to have no codec.
    auto expected = [](D3DFORMAT format) -> Expect {
        for (const RefLayout& layout : referenceLayouts())
            if (layout.format == format)
                return {layout.valueClass, layout.bytes * 8};
        switch (format) {
        case D3DFMT_P8: return {ValueClass::Unsigned, 8};
        case D3DFMT_A8P8: return {ValueClass::Unsigned, 16};
        case D3DFMT_CxV8U8: return {ValueClass::SignedRgb, 16};
        case D3DFMT_R16F: return {ValueClass::Float, 16};
        case D3DFMT_G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_D32F_LOCKABLE: return {ValueClass::Float, 32};
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F: return {ValueClass::Float, 64};
        case D3DFMT_A32B32G32R32F: return {ValueClass::Float, 128};
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
        case D3DFMT_YUY2:
        case D3DFMT_UYVY:
        case D3DFMT_R8G8_B8G8:
        case D3DFMT_G8R8_G8B8: return {ValueClass::Unsigned, 0}; // blocks and pairs: no bytes of a pixel's own
        default: return {ValueClass::None, 0};
        }
    };
    int with_codec = 0;
    for (const PixelFormatInfo& info : pixelFormatTable()) {
        SCOPED_TRACE(info.format);
        TestImage image = makeImage(info.format, 16, 4, 4);
        PixelCodecPtr codec;
        const HRESULT hr = CreatePixelCodec(image.region, codec);
        const Expect e = expected(info.format);
        if (e.valueClass == ValueClass::None) {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(codec, nullptr);
            continue;
        }
        EXPECT_EQ(hr, S_OK);
        ++with_codec;
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->format, info.format);
        EXPECT_EQ(codec->valueClass, e.valueClass);
        EXPECT_EQ(codec->bytesPerPixel * 8, e.bits);
        // Whole bytes per pixel exactly when storage bits are nonzero.
        EXPECT_EQ(codec->byteAddressable, e.bits != 0);
        EXPECT_EQ(codec->hasPalette, info.kind == FormatKind::Palettized);
        EXPECT_EQ(codec->sourceClass, ValueClass::None);
        EXPECT_EQ(codec->ConversionRow, nullptr);
        // Without dither requested every codec uses the rounding table, and without ConvertFrom
        // there is no pending conversion or scratch row.
        EXPECT_EQ(codec->ditherTable, &RoundingTable);
    }
    // 57 rows less 7 depth formats without a codec.
    EXPECT_EQ(with_codec, 57 - 7);
}

TEST(CreatePixelCodec, AllocationFailures)
{
    TestImage image = makeImage(D3DFMT_A8R8G8B8, 4, 4);
    {
        // The codec's own allocation is refused. newCodec still finds the format but leaves made
        // null, so CreatePixelCodec returns E_OUTOFMEMORY and never assigns codec.
        ScopedHeapFailure fail(0);
        PixelCodecPtr codec;
        EXPECT_EQ(CreatePixelCodec(image.region, codec), E_OUTOFMEMORY);
        EXPECT_EQ(codec, nullptr);
        EXPECT_EQ(fail.failures(), 1);
    }
    // A keyed codec is made, then its key is stored through a twin that the
    // heap refuses: nothing is handed out.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_P8, D3DFMT_V8U8, D3DFMT_A16B16G16R16F}) {
        SCOPED_TRACE(format);
        TestImage keyed = makeImage(format, 8, 4);
        keyed.region.colorKey = 0xFF102030;
        ScopedHeapFailure fail(1);
        PixelCodecPtr codec;
        // QuantizeColorKey returns E_OUTOFMEMORY for the refused twin; the codec already made is
        // released when its local pointer goes out of scope.
        EXPECT_EQ(CreatePixelCodec(keyed.region, codec), E_OUTOFMEMORY);
        EXPECT_EQ(codec, nullptr);
        EXPECT_EQ(fail.failures(), 1);
    }
    TestImage source_image = makeImage(D3DFMT_V8U8, 2, 4);
    PixelCodecPtr source = makeCodec(source_image.region);
    PixelCodecPtr target = makeCodec(image.region);
    {
        ScopedHeapFailure fail(0);
        // A8R8G8B8 from V8U8 needs an Unsigned-from-SignedRgb conversion, so ConvertFrom sets
        // sourceClass and then fails to allocate the scratch row.
        EXPECT_EQ(target->ConvertFrom(*source), E_OUTOFMEMORY);
        EXPECT_EQ(target->ConversionRow, nullptr);
    }
    // Still usable afterwards, and destroyed normally by the smart pointers.
    EXPECT_EQ(target->ConvertFrom(*source), S_OK);
    // allocateConversionRow tries again whenever ConversionRow is still null, so the second call
    // succeeds.
    EXPECT_NE(target->ConversionRow, nullptr);
}

} // namespace
