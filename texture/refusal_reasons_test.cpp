// A refused public call says why in the debug trace (what QUILLON_TRACE=1
// prints), so that a user is not left with a bare result code.
#include <d3dx.h>

#include "platform/win32/debug_trace.h"
#include "testing/jpeg_writer.h"
#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// A 16 × 16 one-channel image whose bytes are i * 13 wrapped to 8 bits, encoded by the test JPEG
// writer. It serves whole, and halved as a cut file.
std::vector<std::uint8_t> smallJpeg()
{
    std::vector<std::uint8_t> grey(16 * 16);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i * 13);
    return writeJpeg(16, 16, 1, grey.data());
}

TEST(RefusalReasons, EachRefusedCallSaysWhy)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    const std::vector<std::uint8_t> jpeg = smallJpeg();
    // The first half of the JPEG: it still starts like a JPEG, so the JPEG reader takes it and
    // must say why it fails.
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    // sizeof counts the terminating NUL, so the call sees 13 letters plus 1, the 14 bytes the
    // expected reason quotes.
    const char text[] = "not a picture";
    ComRef<IDirect3DTexture9> texture;
    ComRef<IDirect3DSurface9> surface;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface.put(), nullptr),
              S_OK);
    const DWORD pixels[4] = {};
    // past_the_image is one column wider than the 16 × 16 JPEG, so the source rectangle check has
    // to refuse it.
    const RECT two_by_two{0, 0, 2, 2}, past_the_image{0, 0, 17, 16};

    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT result;
        const char* reason;
    };
    // Each case pairs a call with the result it must return and text the trace must contain. For
    // the cut JPEG and the runtime refusal only a prefix is matched.
    const Case cases[] = {
        {"bytes of no format",
         [&] { return D3DXCreateTextureFromFileInMemory(device.get(), text, sizeof text, texture.put()); },
         D3DXERR_INVALIDDATA, "D3DX: the data (14 bytes) is not an image the library reads"},
        {"a JPEG cut in half",
         [&] {
             return D3DXCreateTextureFromFileInMemory(device.get(), cut.data(), static_cast<UINT>(cut.size()),
                                                      texture.put());
         },
         D3DXERR_INVALIDDATA, "D3DX: JPEG: "},
        {"no device",
         [&] {
             return D3DXCreateTextureFromFileInMemory(nullptr, jpeg.data(), static_cast<UINT>(jpeg.size()),
                                                      texture.put());
         },
         D3DERR_INVALIDCALL, "D3DX: creating a texture needs a device"},
        {"a pool that is none",
         [&] {
             return D3DXCheckTextureRequirements(device.get(), nullptr, nullptr, nullptr, 0, nullptr,
                                                 static_cast<D3DPOOL>(7));
         },
         D3DERR_INVALIDCALL, "D3DX: pool 7 is not a pool"},
        {"a filter that is none",
         [&] {
             return D3DXLoadSurfaceFromMemory(surface.get(), nullptr, nullptr, pixels, D3DFMT_A8R8G8B8, 8, nullptr,
                                              &two_by_two, 7, 0);
         },
         D3DERR_INVALIDCALL, "D3DX: filter 0x7 is not a filter"},
        {"a rectangle past the image",
         [&] {
             return D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, jpeg.data(),
                                                    static_cast<UINT>(jpeg.size()), &past_the_image, D3DX_FILTER_NONE,
                                                    0, nullptr);
         },
         D3DERR_INVALIDCALL, "D3DX: the source rectangle is not within the 16 x 16 image"},
        {"a runtime refusal",
         [&] {
             // A device with no window and no presentation parameters is refused by the runtime
             // itself, and that message must reach the same trace.
             ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
             return d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr,
                                      nullptr);
         },
         D3DERR_INVALIDCALL, "Direct3D9: (ERROR) :CreateDevice needs"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each call, so a reason traced by one case cannot satisfy the next.
        win32::ScopedTraceCapture trace;
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_NE(trace.text().find(c.reason), std::string::npos) << c.name << ", traced: " << trace.text();
    }
}

TEST(RefusalReasons, TheJpegReaderIsQuietAboutBytesOfAnotherFormat)
{
    // Every reader is asked in turn; only the one whose format the bytes are
    // has something to say.
    const char text[] = "\x89PNG\r\n\x1a\n and then nothing";
    win32::ScopedTraceCapture trace;
    D3DXIMAGE_INFO info;
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(text, sizeof text, &info), D3DXERR_INVALIDDATA);
    // Every reader that rejects these bytes must stay silent. Only the general reason may appear,
    // and nothing mentioning JPEG.
    EXPECT_EQ(trace.text().find("JPEG"), std::string::npos) << trace.text();
    EXPECT_NE(trace.text().find("not an image the library reads"), std::string::npos) << trace.text();
}

} // namespace
