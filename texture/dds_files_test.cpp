// DDS files that other tools wrote (the NVIDIA texture tools and
// ImageMagick; texture/testdata/dds/README.md says how): their formats and
// chains as the tools wrote them, their top levels close to the pictures
// they were made from.
#include <d3dx.h>

#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace quillon;

namespace {

const std::string kFolder = QUILLON_DDS_TESTDATA;

std::vector<std::uint32_t> topLevel(IDirect3DDevice9* device, const std::string& file)
{
    ComRef<IDirect3DSurface9> surface;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface.put(), nullptr),
              S_OK);
    EXPECT_EQ(
        D3DXLoadSurfaceFromFileA(surface.get(), nullptr, nullptr, file.c_str(), nullptr, D3DX_FILTER_NONE, 0, nullptr),
        S_OK)
        << file;
    return readSurfacePixels(surface.get());
}

double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int first, int count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int c = first; c < first + count; ++c) {
            const double d = static_cast<double>((a[i] >> (8 * c)) & 0xFF) - ((b[i] >> (8 * c)) & 0xFF);
            sum += d * d;
        }
    }
    const double mse = sum / (static_cast<double>(a.size()) * count);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(DdsFiles, OtherToolsFilesReadAsWritten)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    struct Case {
        const char* file;
        const char* source;
        D3DFORMAT format;
        UINT levels;
        double colour, alpha; // the least PSNR in dB (alpha 0: the file has none)
    };
    // Measured (the plasma picture is all fine detail): colour 29.8 dB for
    // nvtt's DXT1, 30.0 for its DXT3 and DXT5, 29.7 for ImageMagick's DXT1
    // and DXT5; alpha 35.5 (DXT3's four bits), 46.6 and 47.1 (DXT5); the
    // A8R8G8B8 files exact. (nvtt's DXT1 uses the three-colour mode's black,
    // which reads as transparent black, so its alpha is not compared.)
    const Case cases[] = {
        {"nvtt_dxt1.dds", "source.png", D3DFMT_DXT1, 7, 29.0, 0.0},
        {"nvtt_dxt3.dds", "source_alpha.png", D3DFMT_DXT3, 7, 29.0, 34.5},
        {"nvtt_dxt5.dds", "source_alpha.png", D3DFMT_DXT5, 7, 29.0, 45.0},
        {"nvtt_rgba.dds", "source_alpha.png", D3DFMT_A8R8G8B8, 7, 99.0, 99.0},
        {"magick_dxt1.dds", "source.png", D3DFMT_DXT1, 4, 29.0, 0.0},
        {"magick_dxt5.dds", "source_alpha.png", D3DFMT_DXT5, 1, 29.0, 45.0},
        {"magick_argb.dds", "source_alpha.png", D3DFMT_A8R8G8B8, 1, 99.0, 99.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kFolder + "/" + c.file;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.MipLevels, c.levels);
        EXPECT_EQ(info.Width, 64u);

        const std::vector<std::uint32_t> ours = topLevel(device.get(), path);
        const std::vector<std::uint32_t> source = topLevel(device.get(), kFolder + "/" + c.source);
        const double colour = psnr(ours, source, 0, 3);
        EXPECT_GE(colour, c.colour);
        if (c.alpha > 0.0) {
            EXPECT_GE(psnr(ours, source, 3, 1), c.alpha);
        }

        ComRef<IDirect3DTexture9> texture;
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device.get(), path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE,
                                               0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, texture.put()),
                  S_OK);
        EXPECT_EQ(texture->GetLevelCount(), c.levels) << "the file's chain, as written";
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Format, c.format);
    }
}

} // namespace
