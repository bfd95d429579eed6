/*
 * Checks formatLayout and surfaceSize against expectations written out by hand. knownFormats holds
 * one row per surface format with its block size, bytes and depth flags, and the first test
 * compares every field. The other tests check that codes without a layout come back unknown and
 * that surfaceSize leaves its outputs alone when it refuses. They also check worked sizes, zero
 * sizes and the INT limit on the pitch, and sweep large widths and heights for every known format
 * against the same arithmetic done in 128 bits.
 */
#include "platform/d3d9/format_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// One row of knownFormats; there is no known field because every row is expected to come back
// known.
struct Expected {
    D3DFORMAT format;
    UINT blockWidth, blockHeight, blockBytes;
    bool depth, lockableDepth;
};

// Every surface format d3d9.h names, with its layout written out from the
// channel widths in the name (and the block sizes of DXT and the pair formats).
const std::vector<Expected>& knownFormats()
{
    // A function-local static is built once on first call, and both the field-by-field test and
    // the large-size sweep read the same rows.
    static const std::vector<Expected> formats = {
        // 8 bits
        {D3DFMT_R3G3B2, 1, 1, 1, false, false},
        {D3DFMT_A8, 1, 1, 1, false, false},
        {D3DFMT_P8, 1, 1, 1, false, false},
        {D3DFMT_L8, 1, 1, 1, false, false},
        {D3DFMT_A4L4, 1, 1, 1, false, false},
        // 16 bits
        {D3DFMT_R5G6B5, 1, 1, 2, false, false},
        {D3DFMT_X1R5G5B5, 1, 1, 2, false, false},
        {D3DFMT_A1R5G5B5, 1, 1, 2, false, false},
        {D3DFMT_A4R4G4B4, 1, 1, 2, false, false},
        {D3DFMT_A8R3G3B2, 1, 1, 2, false, false},
        {D3DFMT_X4R4G4B4, 1, 1, 2, false, false},
        {D3DFMT_A8P8, 1, 1, 2, false, false},
        {D3DFMT_A8L8, 1, 1, 2, false, false},
        {D3DFMT_L16, 1, 1, 2, false, false},
        {D3DFMT_V8U8, 1, 1, 2, false, false},
        {D3DFMT_L6V5U5, 1, 1, 2, false, false},
        {D3DFMT_CxV8U8, 1, 1, 2, false, false},
        {D3DFMT_R16F, 1, 1, 2, false, false},
        // 24 bits
        {D3DFMT_R8G8B8, 1, 1, 3, false, false},
        // 32 bits
        {D3DFMT_A8R8G8B8, 1, 1, 4, false, false},
        {D3DFMT_X8R8G8B8, 1, 1, 4, false, false},
        {D3DFMT_A2B10G10R10, 1, 1, 4, false, false},
        {D3DFMT_A8B8G8R8, 1, 1, 4, false, false},
        {D3DFMT_X8B8G8R8, 1, 1, 4, false, false},
        {D3DFMT_G16R16, 1, 1, 4, false, false},
        {D3DFMT_A2R10G10B10, 1, 1, 4, false, false},
        {D3DFMT_X8L8V8U8, 1, 1, 4, false, false},
        {D3DFMT_Q8W8V8U8, 1, 1, 4, false, false},
        {D3DFMT_V16U16, 1, 1, 4, false, false},
        {D3DFMT_A2W10V10U10, 1, 1, 4, false, false},
        {D3DFMT_G16R16F, 1, 1, 4, false, false},
        {D3DFMT_R32F, 1, 1, 4, false, false},
        // 64 and 128 bits
        {D3DFMT_A16B16G16R16, 1, 1, 8, false, false},
        {D3DFMT_Q16W16V16U16, 1, 1, 8, false, false},
        {D3DFMT_A16B16G16R16F, 1, 1, 8, false, false},
        {D3DFMT_G32R32F, 1, 1, 8, false, false},
        {D3DFMT_A32B32G32R32F, 1, 1, 16, false, false},
        // pairs of pixels in 32 bits
        {D3DFMT_UYVY, 2, 1, 4, false, false},
        {D3DFMT_YUY2, 2, 1, 4, false, false},
        {D3DFMT_R8G8_B8G8, 2, 1, 4, false, false},
        {D3DFMT_G8R8_G8B8, 2, 1, 4, false, false},
        // 4 x 4 blocks
        {D3DFMT_DXT1, 4, 4, 8, false, false},
        {D3DFMT_DXT2, 4, 4, 16, false, false},
        {D3DFMT_DXT3, 4, 4, 16, false, false},
        {D3DFMT_DXT4, 4, 4, 16, false, false},
        {D3DFMT_DXT5, 4, 4, 16, false, false},
        // depth
        {D3DFMT_D16, 1, 1, 2, true, false},
        {D3DFMT_D15S1, 1, 1, 2, true, false},
        {D3DFMT_D16_LOCKABLE, 1, 1, 2, true, true},
        {D3DFMT_D32, 1, 1, 4, true, false},
        {D3DFMT_D24S8, 1, 1, 4, true, false},
        {D3DFMT_D24X8, 1, 1, 4, true, false},
        {D3DFMT_D24X4S4, 1, 1, 4, true, false},
        {D3DFMT_D24FS8, 1, 1, 4, true, false},
        {D3DFMT_D32F_LOCKABLE, 1, 1, 4, true, true},
    };
    return formats;
}

// The cast to DWORD prints the whole unsigned value, so codes above INT_MAX do not show as
// negative.
std::string formatName(D3DFORMAT format) { return "format " + std::to_string(static_cast<DWORD>(format)); }

// SCOPED_TRACE attaches the format's number to any failed expectation inside this iteration.
TEST(FormatLayout, EveryFormatHasItsLayout)
{
    for (const Expected& e : knownFormats()) {
        SCOPED_TRACE(formatName(e.format));
        const FormatLayout layout = formatLayout(e.format);
        EXPECT_TRUE(layout.known);
        EXPECT_EQ(layout.blockWidth, e.blockWidth);
        EXPECT_EQ(layout.blockHeight, e.blockHeight);
        EXPECT_EQ(layout.blockBytes, e.blockBytes);
        EXPECT_EQ(layout.depth, e.depth);
        EXPECT_EQ(layout.lockableDepth, e.lockableDepth);
    }
}

// The outputs start at 77 and must still be 77 afterwards, so an unknown format is refused before
// surfaceSize writes anything, even at a valid 4 x 4 size.
TEST(FormatLayout, CodesWithoutASurfaceLayoutAreUnknown)
{
    const D3DFORMAT codes[] = {
        D3DFMT_UNKNOWN,
        D3DFMT_MULTI2_ARGB8,
        D3DFMT_INDEX16,
        D3DFMT_INDEX32,
        D3DFMT_VERTEXDATA,
        D3DFMT_FORCE_DWORD,
        static_cast<D3DFORMAT>(72),         // a gap between depth codes
        static_cast<D3DFORMAT>(0x36314C41), // 'AL16', the library's own reader format
        static_cast<D3DFORMAT>(0xFFFFFFFFu),
    };
    for (D3DFORMAT format : codes) {
        SCOPED_TRACE(formatName(format));
        const FormatLayout layout = formatLayout(format);
        EXPECT_FALSE(layout.known);
        EXPECT_FALSE(layout.depth);
        UINT pitch = 77;
        std::size_t bytes = 77;
        EXPECT_FALSE(surfaceSize(format, 4, 4, &pitch, &bytes));
        EXPECT_EQ(pitch, 77u);
        EXPECT_EQ(bytes, 77u);
    }
}

// Worked examples of the block arithmetic: for DXT1 at 5 x 5 there are (5-1)/4+1 = 2 blocks across
// and 2 down, so a row is 2 x 8 = 16 bytes and the total is 32. For UYVY at 3 x 2 there are 2
// pairs of 4 bytes, giving a pitch of 8 and 16 bytes in all. For R8G8B8 at 5 x 1 the 15 bytes pad
// to 16.
TEST(SurfaceSize, KnownAnswers)
{
    struct Case {
        D3DFORMAT format;
        UINT width, height, pitch;
        std::size_t bytes;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 3, 2, 12, 24},
        {D3DFMT_A8R8G8B8, 256, 256, 1024, 262144},
        {D3DFMT_L8, 1, 1, 4, 4}, // a row is padded to 4 bytes
        {D3DFMT_L8, 5, 3, 8, 24},
        {D3DFMT_R8G8B8, 5, 1, 16, 16}, // 15 bytes padded
        {D3DFMT_R5G6B5, 3, 3, 8, 24},
        {D3DFMT_A32B32G32R32F, 2, 2, 32, 64},
        {D3DFMT_D16, 640, 480, 1280, 614400},
        {D3DFMT_DXT1, 1, 1, 8, 8}, // a partial block takes a whole one
        {D3DFMT_DXT1, 5, 5, 16, 32},
        {D3DFMT_DXT1, 8, 4, 16, 16},
        {D3DFMT_DXT5, 4, 4, 16, 16},
        {D3DFMT_DXT3, 9, 1, 48, 48},
        {D3DFMT_UYVY, 3, 2, 8, 16}, // odd width rounds up to a pair
        {D3DFMT_YUY2, 1, 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatName(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        UINT pitch = 0;
        std::size_t bytes = 0;
        // ASSERT ends the test at the first refused case rather than going on to compare outputs
        // that were never written.
        ASSERT_TRUE(surfaceSize(c.format, c.width, c.height, &pitch, &bytes));
        EXPECT_EQ(pitch, c.pitch);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The outputs start at 5. All three calls must return false without touching them, including the
// one where both sizes are zero.
TEST(SurfaceSize, ZeroSizesAreRefused)
{
    UINT pitch = 5;
    std::size_t bytes = 5;
    EXPECT_FALSE(surfaceSize(D3DFMT_A8R8G8B8, 0, 4, &pitch, &bytes));
    EXPECT_FALSE(surfaceSize(D3DFMT_A8R8G8B8, 4, 0, &pitch, &bytes));
    EXPECT_FALSE(surfaceSize(D3DFMT_DXT1, 0, 0, &pitch, &bytes));
    EXPECT_EQ(pitch, 5u);
    EXPECT_EQ(bytes, 5u);
}

TEST(SurfaceSize, PitchLimitIsTheLargestInt)
{
    // 0x7FFFFFFC is the largest multiple of 4 an INT holds.
    UINT pitch = 0;
    std::size_t bytes = 0;
    ASSERT_TRUE(surfaceSize(D3DFMT_L8, 0x7FFFFFFCu, 1, &pitch, &bytes));
    EXPECT_EQ(pitch, 0x7FFFFFFCu);
    EXPECT_EQ(bytes, 0x7FFFFFFCu);
    // One more pixel pads the row to 0x80000000.
    EXPECT_FALSE(surfaceSize(D3DFMT_L8, 0x7FFFFFFDu, 1, &pitch, &bytes));
    // 0x1FFFFFFF pixels x 4 bytes is exactly 0x7FFFFFFC, which is accepted. The pitch written here
    // is still there at the end, because the refused calls after it do not overwrite it.
    ASSERT_TRUE(surfaceSize(D3DFMT_A8R8G8B8, 0x1FFFFFFFu, 1, &pitch, &bytes));
    EXPECT_EQ(pitch, 0x7FFFFFFCu);
    // 0x20000000 x 4 = 0x80000000, one past INT_MAX.
    EXPECT_FALSE(surfaceSize(D3DFMT_A8R8G8B8, 0x20000000u, 1, &pitch, &bytes));
    // The block formats count blocks, not pixels.
    EXPECT_FALSE(surfaceSize(D3DFMT_DXT5, 0xFFFFFFFFu, 4, &pitch, &bytes));
    // UYVY counts pairs: (0xFFFFFFFF-1)/2+1 = 0x80000000 pairs x 4 bytes is 0x200000000, far past
    // INT_MAX.
    EXPECT_FALSE(surfaceSize(D3DFMT_UYVY, 0xFFFFFFFFu, 1, &pitch, &bytes));
    // Outputs are left alone on failure.
    EXPECT_EQ(pitch, 0x7FFFFFFCu);
}

// There are 55 known formats, each swept over 17 x 17 = 289 width-height pairs. The sizes sit at
// the points where rounding to a block, padding to 4 or the INT limit change the answer.
TEST(SurfaceSize, LargeSizesMatchExactArithmetic)
{
    // The oracle works in 128 bits, where none of these products can wrap.
    const UINT sizes[] = {1,           2,           3,           4,           5,           255,
                          4096,        0x0FFFFFFFu, 0x1FFFFFFFu, 0x20000000u, 0x3FFFFFFFu, 0x7FFFFFFCu,
                          0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFCu, 0xFFFFFFFDu, 0xFFFFFFFFu};
    for (const Expected& e : knownFormats()) {
        for (UINT width : sizes) {
            for (UINT height : sizes) {
                using U128 = unsigned __int128;
                // Rounding up with + blockWidth - 1 would wrap in 32 bits at 0xFFFFFFFF, but not
                // in 128 bits. It therefore checks surfaceSize's (n-1)/b+1 form by a different
                // route.
                const U128 across = (U128{width} + e.blockWidth - 1) / e.blockWidth;
                const U128 down = (U128{height} + e.blockHeight - 1) / e.blockHeight;
                const U128 row = (across * e.blockBytes + 3) / 4 * 4;
                const U128 total = row * down;
                // This mirrors surfaceSize's two refusals. Where size_t is 64 bits, a row of at
                // most INT_MAX times at most 2^32 rows stays below 2^63, so only the pitch limit
                // can refuse. The SIZE_MAX term matters only where size_t is 32 bits.
                const bool fits = row <= U128{INT_MAX} && total <= U128{SIZE_MAX};

                UINT pitch = 0;
                std::size_t bytes = 0;
                const bool ok = surfaceSize(e.format, width, height, &pitch, &bytes);
                // The streamed message names the format and size, since this loop sets no
                // SCOPED_TRACE. ASSERT stops the sweep at the first mismatch.
                ASSERT_EQ(ok, fits) << formatName(e.format) << " " << width << "x" << height;
                if (ok) {
                    ASSERT_EQ(U128{pitch}, row) << formatName(e.format) << " " << width << "x" << height;
                    ASSERT_EQ(U128{bytes}, total) << formatName(e.format) << " " << width << "x" << height;
                }
            }
        }
    }
}

// A null pitch or bytes pointer is simply not written. For X8R8G8B8 at 2 x 3, the pitch is 2 x 4 =
// 8 bytes and the total is 8 x 3 = 24.
TEST(SurfaceSize, OutputsAreOptional)
{
    UINT pitch = 0;
    std::size_t bytes = 0;
    EXPECT_TRUE(surfaceSize(D3DFMT_X8R8G8B8, 2, 3, nullptr, &bytes));
    EXPECT_EQ(bytes, 24u);
    EXPECT_TRUE(surfaceSize(D3DFMT_X8R8G8B8, 2, 3, &pitch, nullptr));
    EXPECT_EQ(pitch, 8u);
    EXPECT_TRUE(surfaceSize(D3DFMT_X8R8G8B8, 2, 3, nullptr, nullptr));
}

} // namespace
