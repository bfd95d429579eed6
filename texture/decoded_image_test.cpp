#include "texture/decoded_image.h"

#include "pixel/format_table.h"
#include "testing/jpeg_writer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon;

namespace {

std::vector<std::uint8_t> smallJpeg(int components)
{
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(12) * 10 * components, 128);
    return quillon::writeJpeg(12, 10, components, samples.data());
}

TEST(DecodedImage, LoadFillsTheInfoAndTheBox)
{
    const std::vector<std::uint8_t> file = smallJpeg(3);
    DecodedImage image;
    D3DXIMAGE_INFO info{};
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
    info.Width = 77;
    EXPECT_EQ(image.Load(nullptr, 10, &info, true), D3DERR_INVALIDCALL);
    EXPECT_EQ(image.Load(junk, 0, &info, true), D3DERR_INVALIDCALL);
    EXPECT_EQ(image.Load(junk, sizeof junk, nullptr, false), S_OK) << "nothing asked, nothing read";
    EXPECT_EQ(image.Load(junk, sizeof junk, &info, true), D3DXERR_INVALIDDATA);
    EXPECT_EQ(info.Width, 77u) << "output untouched on failure";
    EXPECT_EQ(image.pixels, nullptr);

    // A PNG signature goes past the JPEG reader, which refuses it, to the
    // end of the chain.
    const std::uint8_t png_like[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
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
    EXPECT_EQ(ReportedFormat(static_cast<D3DFORMAT>(makeFourCC('A', 'L', '1', '6'))), D3DFMT_A8L8);
    EXPECT_EQ(ReportedFormat(static_cast<D3DFORMAT>(makeFourCC(' ', 'R', '1', '6'))), D3DFMT_R8G8B8);
    EXPECT_EQ(ReportedFormat(D3DFMT_DXT3), D3DFMT_DXT3);
}

} // namespace
