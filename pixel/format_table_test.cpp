/*
 * Google Test cases that pin the format table. They cover the fallback row for absent codes, the
 * uniqueness of codes, and that lookup returns the stored row itself. They also check the row
 * positions the format search depends on and a few field values that the matching rules read.
 */
#include "pixel/format_table.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillon;

namespace {

// Compares all nine fields, the format code included.
bool sameRow(const PixelFormatInfo& a, const PixelFormatInfo& b)
{
    return a.format == b.format && a.kind == b.kind && a.bitsPerPixel == b.bitsPerPixel && a.extraBits == b.extraBits &&
           a.alphaBits == b.alphaBits && a.redBits == b.redBits && a.greenBits == b.greenBits &&
           a.blueBits == b.blueBits && a.substitutable == b.substitutable;
}

TEST(pixelFormatTable, UnknownCodesGiveTheFallbackRow)
{
    const PixelFormatInfo fallback = {D3DFMT_UNKNOWN, FormatKind::Rgb, 32, 0, 8, 8, 8, 8, 0};
    // Absent codes of several shapes: zero, a small value, a four-character code and all bits set.
    for (DWORD code : {0u, 72u, makeFourCC('A', 'B', 'C', 'D'), 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(sameRow(GetPixelFormatInfo(static_cast<D3DFORMAT>(code)), fallback));
    }
}

TEST(pixelFormatTable, RowsAreUniqueAndFoundByCode)
{
    std::set<DWORD> seen;
    for (const PixelFormatInfo& row : pixelFormatTable()) {
        // insert reports false on a repeated code. The pointer check below proves that lookup
        // returns this very row, not a copy or the fallback.
        EXPECT_TRUE(seen.insert(row.format).second) << row.format;
        EXPECT_EQ(&GetPixelFormatInfo(row.format), &row);
    }
    EXPECT_EQ(seen.size(), 57u);
}

// Where the order and a few rows are fixed by the matching rules.
TEST(pixelFormatTable, OrderAndKnownRows)
{
    auto table = pixelFormatTable();
    // Position of a row, as the distance of the returned reference from the start of the span.
    auto index = [&](D3DFORMAT f) { return &GetPixelFormatInfo(f) - table.data(); };
    EXPECT_EQ(index(D3DFMT_R8G8B8), 0);
    EXPECT_EQ(index(D3DFMT_A8P8), index(D3DFMT_X1R5G5B5) + 1) << "palettized rows follow X1R5G5B5";
    EXPECT_EQ(index(D3DFMT_A1R5G5B5), index(D3DFMT_P8) + 1);
    EXPECT_EQ(index(D3DFMT_L16), index(D3DFMT_A4L4) + 1) << "L16 sits among the luminance rows";
    EXPECT_EQ(index(D3DFMT_R16), 56);
    EXPECT_EQ(D3DFMT_AL16, 0x36314C41u);
    EXPECT_EQ(D3DFMT_R16, 0x36315220u);

    for (const PixelFormatInfo& row : table) {
        // Any code above 0xFFFF is treated as four-character. AL16 and R16 are exempt from the
        // 16-bit rule because they carry their own widths.
        const bool four_cc = row.format > 0xFFFF;
        if (four_cc && row.format != D3DFMT_AL16 && row.format != D3DFMT_R16) {
            EXPECT_EQ(row.bitsPerPixel, 16u) << row.format;
        }
    }
    for (D3DFORMAT never : {D3DFMT_R8G8B8, D3DFMT_R16F, D3DFMT_A32B32G32R32F, D3DFMT_CxV8U8, D3DFMT_D32F_LOCKABLE,
                            D3DFMT_D24FS8, D3DFMT_YUY2, D3DFMT_DXT1, D3DFMT_AL16, D3DFMT_R16})
        EXPECT_EQ(GetPixelFormatInfo(never).substitutable, 0u) << never;

    // Depth rows reuse the colour fields: extraBits marks lockable, greenBits holds stencil and
    // blueBits holds depth.
    const PixelFormatInfo& lockable = GetPixelFormatInfo(D3DFMT_D16_LOCKABLE);
    EXPECT_EQ(lockable.kind, FormatKind::DepthStencil);
    EXPECT_EQ(lockable.extraBits, 1u);
    EXPECT_EQ(lockable.blueBits, 16u);
    const PixelFormatInfo& d24s8 = GetPixelFormatInfo(D3DFMT_D24S8);
    EXPECT_EQ(d24s8.greenBits, 8u);
    EXPECT_EQ(d24s8.blueBits, 24u);
    EXPECT_EQ(GetPixelFormatInfo(D3DFMT_A2W10V10U10).extraBits, 2u);
    EXPECT_EQ(GetPixelFormatInfo(D3DFMT_DXT4).alphaBits, 8u);
}

} // namespace
