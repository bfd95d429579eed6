/*
 * Tests of the decoded-image record and its helpers. Load is checked for the info and box it fills
 * from a small JPEG, and for the codes it gives on null, empty and unrecognised input. The
 * info-only public call and ReportedFormat's mapping of the readers' own formats are checked too.
 * A table of sizes drives imageWithinLimit across the pixel, byte and fillable limits, including
 * sides whose products overflow 32 bits.
 */
#include "texture/decoded_image.h"

#include "pixel/format_table.h"
#include "testing/jpeg_writer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon;

namespace {

// A 12 x 10 JPEG with every sample at 128; components picks one channel (grey) or three (colour).
std::vector<std::uint8_t> smallJpeg(int components)
{
    // The cast makes the whole product a size_t before the vector is sized.
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(12) * 10 * components, 128);
    return quillon::writeJpeg(12, 10, components, samples.data());
}

// A three-channel JPEG must come back as X8R8G8B8 with one level and a depth of 1, and the
// record's box must span the full 12 x 10 x 1 image.
TEST(DecodedImage, LoadFillsTheInfoAndTheBox)
{
    const std::vector<std::uint8_t> file = smallJpeg(3);
    DecodedImage image;
    D3DXIMAGE_INFO info{};
    // ASSERT rather than EXPECT, so the field checks below never run against an info that Load did
    // not fill.
    ASSERT_EQ(image.Load(file.data(), static_cast<UINT>(file.size()), &info, true), S_OK);
    EXPECT_EQ(info.Width, 12u);
    EXPECT_EQ(info.Height, 10u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_EQ(image.box.Right, 12u);
    EXPECT_EQ(image.box.Bottom, 10u);
    EXPECT_EQ(image.box.Back, 1u);
    EXPECT_NE(image.pixels, nullptr);
}

TEST(DecodedImage, RefusalsAndTheShortCut)
{
    const std::uint8_t junk[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    DecodedImage image;
    D3DXIMAGE_INFO info{};
    // Sentinel: any write to info on a failed Load would change it.
    info.Width = 77;
    // A null buffer and a zero size are both caller errors, reported before any reader runs.
    EXPECT_EQ(image.Load(nullptr, 10, &info, true), D3DERR_INVALIDCALL);
    EXPECT_EQ(image.Load(junk, 0, &info, true), D3DERR_INVALIDCALL);
    // With no info wanted and no pixels asked for, Load returns success without looking at the
    // bytes, so even junk passes.
    EXPECT_EQ(image.Load(junk, sizeof junk, nullptr, false), S_OK) << "nothing asked, nothing read";
    // Bytes that no reader accepts make Load report D3DXERR_INVALIDDATA rather than the readers'
    // E_FAIL.
    EXPECT_EQ(image.Load(junk, sizeof junk, &info, true), D3DXERR_INVALIDDATA);
    EXPECT_EQ(info.Width, 77u) << "output untouched on failure";
    EXPECT_EQ(image.pixels, nullptr);

    // A PNG signature goes past the JPEG reader, which refuses it, to the
    // end of the chain.
    const std::uint8_t png_like[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The same record is reused after a failure and still holds no pixels afterwards.
    EXPECT_EQ(image.Load(png_like, sizeof png_like, &info, true), D3DXERR_INVALIDDATA);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(DecodedImage, InfoWithoutDecoding)
{
    const std::vector<std::uint8_t> file = smallJpeg(1);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_L8);
    EXPECT_EQ(info.Width, 12u);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), 0, &info), D3DERR_INVALIDCALL);
    // The readers' own four-character codes are mapped to public formats: AL16 to A8L8 and R16 to
    // R8G8B8.
    EXPECT_EQ(ReportedFormat(static_cast<D3DFORMAT>(makeFourCC('A', 'L', '1', '6'))), D3DFMT_A8L8);
    EXPECT_EQ(ReportedFormat(static_cast<D3DFORMAT>(makeFourCC(' ', 'R', '1', '6'))), D3DFMT_R8G8B8);
    // A format outside those two comes back unchanged.
    EXPECT_EQ(ReportedFormat(D3DFMT_DXT3), D3DFMT_DXT3);
}

TEST(DecodedImage, OneLimitForEveryReader)
{
    // bytes is the total expected only for allowed cases; a refusal must leave the output alone.
    struct Case {
        const char* name;
        UINT width, height, depth;
        std::uint64_t rowBytes, fillable;
        bool allowed;
        std::size_t bytes;
    };
    // The largest UINT. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so those cases prove
    // the check multiplies in 64 bits. The 16-byte case is 8192 x 16 x 8192 = 2^30 bytes, exactly
    // kMaxImageBytes, so it is allowed. One byte more in a single row is refused.
    constexpr UINT kMax = 0xFFFFFFFFu;
    // clang-format off
    const Case cases[] = {
        {"at the pixel limit",              8192, 8192, 1, 8192 * 4, kFillsAnySize, true, 8192u * 8192 * 4},
        {"the same area in another shape",  16384, 4096, 1, 16384 * 4, kFillsAnySize, true, 16384u * 4096 * 4},
        {"one row more",                    8192, 8193, 1, 8192 * 4, kFillsAnySize, false, 0},
        {"sides whose product wraps 32 bits", 65536, 65536, 1, 65536, kFillsAnySize, false, 0},
        {"the largest sides",               kMax, kMax, 1, 4ull * kMax, kFillsAnySize, false, 0},
        {"depth past the area",             4096, 4096, 5, 4096 * 4, kFillsAnySize, false, 0},
        {"the largest depth",               1, 1, kMax, 4, kFillsAnySize, false, 0},
        {"no columns and 2^31 rows",        0, 0x80000000u, 1, 0, kFillsAnySize, false, 0},
        {"no rows and the largest depth",   16, 0, kMax, 64, kFillsAnySize, false, 0},
        {"no pixels at all",                0, 0, 1, 0, kFillsAnySize, true, 0},
        {"16-byte pixels at the limit",     8192, 8192, 1, 8192 * 16, kFillsAnySize, true, 1u << 30},
        {"a row past the byte limit",       8192, 1, 1, (1ull << 30) + 1, kFillsAnySize, false, 0},
        {"more than the data could fill",   100, 100, 1, 400, 9999, false, 0},
        {"exactly what it could fill",      100, 100, 1, 400, 10000, true, 40000},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Sentinel: 7 must survive every refusal.
        std::size_t bytes = 7;
        // "TEST" is the reader name under which a refusal is traced.
        EXPECT_EQ(imageWithinLimit("TEST", c.width, c.height, c.depth, c.rowBytes, c.fillable, &bytes), c.allowed)
            << c.name;
        EXPECT_EQ(bytes, c.allowed ? c.bytes : 7u) << c.name;
    }
}

} // namespace
