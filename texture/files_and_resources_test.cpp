// The file and resource forms: names of any characters, missing and empty
// files, resources by string and by number, a bitmap preferred to raw data.
#include <d3dx.h>

#include "platform/win32/module.h"
#include "platform/win32/resource.h"
#include "testing/jpeg_writer.h"
#include "testing/temp_dir.h"
#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pictureJpeg()
{
    // Eight by four texels at three bytes each, 96 bytes, where byte i is i * 5 kept to its low
    // eight bits, so the ramp wraps past 255 and the picture is not flat.
    Bytes rgb(8 * 4 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 5);
    // Every test that decodes this picture expects a width of 8, which is the first argument here.
    return writeJpeg(8, 4, 3, rgb.data());
}

// A bare 2 x 1 bitmap of 24 bits, the form bitmap resources take.
Bytes bareBitmap()
{
    // The 40-byte BITMAPINFOHEADER is followed by 8 bytes of pixels: 2 texels of 3 bytes make 6,
    // and each bitmap row is padded to a multiple of 4. Every field left unset stays zero.
    Bytes dib(40 + 8, 0);
    // Stores v little-endian in the four bytes starting at offset at, least significant byte
    // first.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // biSize is the header's own size, 40. It is followed by a width of 2 and a height of 1.
    put(0, 40);
    put(4, 2);
    put(8, 1);
    // The header has one plane and 24 bits per texel. With no compression field set, the pixels
    // are plain BI_RGB.
    dib[12] = 1;
    dib[14] = 24;
    return dib;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // Binary mode, so no byte of the image is translated on write.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FilesAndResources, FilesByEitherKindOfName)
{
    TempDir dir;
    const Bytes jpeg = pictureJpeg();
    // A name beyond ASCII, "bild-ü€😀.jpg": written under its UTF-8 bytes,
    // opened by its wide form (the folder's own name is ASCII).
    const std::string folder = dir.path().string();
    // Each char is widened one by one. This gives the right wide path only because the folder name
    // is ASCII.
    const std::wstring wide_folder(folder.begin(), folder.end());
    const std::wstring wide_name = wide_folder + L"/bild-\u00FC\u20AC\U0001F600.jpg";
    writeFile(folder + "/bild-\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80.jpg", jpeg);
    const std::string plain = (dir / "plain.jpg").string();
    writeFile(plain, jpeg);
    // A file of zero bytes. It exists, but holds no image.
    writeFile(dir / "empty.jpg", {});

    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileW(wide_name.c_str(), &info), S_OK);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    // The same picture, opened by its narrow ASCII name through the A entry point.
    ASSERT_EQ(D3DXGetImageInfoFromFileA(plain.c_str(), &info), S_OK);

    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTextureFromFileW(device.get(), wide_name.c_str(), texture.put()), S_OK);
    // A full chain halves the size down to one texel: 8 x 4, 4 x 2, 2 x 1, 1 x 1. That makes four
    // levels.
    EXPECT_EQ(texture->GetLevelCount(), 4u) << "8 x 4 with a full chain";
    ComRef<IDirect3DSurface9> surface;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface.put(), nullptr),
              S_OK);
    EXPECT_EQ(
        D3DXLoadSurfaceFromFileA(surface.get(), nullptr, nullptr, plain.c_str(), nullptr, D3DX_FILTER_NONE, 0, nullptr),
        S_OK);
    ComRef<IDirect3DVolumeTexture9> volume;
    // A plain 2D JPEG is still accepted as the source of a volume texture.
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileA(device.get(), plain.c_str(), volume.put()), S_OK);

    const std::string missing = (dir / "missing.jpg").string();
    const std::string empty = (dir / "empty.jpg").string();
    const std::wstring missing_wide = wide_folder + L"/missing.jpg";
    // texture.put() is reused here, so its earlier texture is given up for this call's out slot.
    EXPECT_EQ(D3DXCreateTextureFromFileW(device.get(), missing_wide.c_str(), texture.put()), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(missing.c_str(), &info), D3DXERR_INVALIDDATA);
    // A folder path is reported like a missing file, as invalid data rather than an invalid call.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(dir.path().string().c_str(), &info), D3DXERR_INVALIDDATA) << "a folder";
    // An empty file that does exist fails differently from a missing one: it is an invalid call,
    // not invalid data.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(empty.c_str(), &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, &info), D3DERR_INVALIDCALL);
    // A null name is refused even through the long Ex form with every other argument defaulted.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileExW(device.get(), nullptr, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                               nullptr),
              D3DERR_INVALIDCALL);
}

TEST(FilesAndResources, ResourcesByNameAndNumber)
{
    // The bytes are static, so they outlive the test however the published entries refer to them.
    static const Bytes jpeg = pictureJpeg();
    static const Bytes dib = bareBitmap();
    HMODULE const executable = GetModuleHandleA(nullptr);
    // Raw data and a bitmap go under the same name in different case. The queries below show that
    // the bitmap wins.
    win32::publishResource(nullptr, RT_RCDATA, "PICTURE", jpeg.data(), static_cast<DWORD>(jpeg.size()));
    win32::publishResource(nullptr, RT_BITMAP, "picture", dib.data(), static_cast<DWORD>(dib.size()));
    // An entry published by number rather than by string, found through MAKEINTRESOURCE below.
    win32::publishResource(nullptr, RT_RCDATA, MAKEINTRESOURCEA(7), jpeg.data(), static_cast<DWORD>(jpeg.size()));
    win32::publishResource(nullptr, RT_RCDATA, "NOTHING", jpeg.data(), 0);

    D3DXIMAGE_INFO info{};
    // A bitmap and raw data under one name (names ignore case): the bitmap.
    ASSERT_EQ(D3DXGetImageInfoFromResourceA(executable, "Picture", &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DIB);
    EXPECT_EQ(info.Width, 2u);
    // A null module finds the entries published for nullptr, just as the executable's handle does.
    ASSERT_EQ(D3DXGetImageInfoFromResourceW(nullptr, L"PICTURE", &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DIB);
    ASSERT_EQ(D3DXGetImageInfoFromResourceA(executable, MAKEINTRESOURCEA(7), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);

    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DTexture9> texture;
    // The numbered JPEG entry builds a texture whose top level keeps the picture's width of 8.
    ASSERT_EQ(D3DXCreateTextureFromResourceW(device.get(), executable, MAKEINTRESOURCEW(7), texture.put()), S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 8u);

    EXPECT_EQ(D3DXGetImageInfoFromResourceA(executable, "ABSENT", &info), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromResourceA(executable, "NOTHING", &info), D3DXERR_INVALIDDATA) << "empty";
    // Number 8 was never published.
    EXPECT_EQ(D3DXGetImageInfoFromResourceA(executable, MAKEINTRESOURCEA(8), &info), D3DXERR_INVALIDDATA);
    // After the entries are withdrawn, a name that resolved above no longer does.
    win32::withdrawResources(nullptr);
    EXPECT_EQ(D3DXGetImageInfoFromResourceA(executable, "PICTURE", &info), D3DXERR_INVALIDDATA);
}

} // namespace
