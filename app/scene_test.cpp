// The scene on its own: no window and no framework, a device with no window
// of its own, and a picture directory of the test's choosing.
#include "app/scene.h"

#include "app/frame_capture.h"
#include "platform/d3d9/device_testing.h"
#include "testing/jpeg_writer.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quillon;

namespace {

constexpr std::uint32_t kClearColour = 0xFF00FF00u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// The first vertex of each diamond: flat shading gives its first triangle
// this colour when there is no texture.
constexpr std::uint32_t kDiamondCorner = 0xFFF00FFFu;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The set-up moves into the picture directory; go back afterwards.
        savedDirectory_ = std::filesystem::current_path();
        // A viewport no set-up makes, to see whether one was made.
        g_viewport = {7, 7, 7, 7, 0.5f, 0.5f};
        g_mouseX = 0.0f;
        g_mouseY = 0.0f;
    }
    void TearDown() override { std::filesystem::current_path(savedDirectory_); }

    std::string pictureDirectory() const { return dir_.path().string(); }

    void writePicture(const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(dir_ / "Blocks.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    // A picture of one colour, which a JPEG keeps exactly enough that every
    // texel comes out the same.
    void writeFlatPicture(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        std::vector<std::uint8_t> rgb(64 * 64 * 3);
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = r;
            rgb[i + 1] = g;
            rgb[i + 2] = b;
        }
        writePicture(quillon::writeJpeg(64, 64, 3, rgb.data()));
    }

    static CapturedFrame lastFrame(const QuillonScene& scene)
    {
        CapturedFrame frame;
        EXPECT_TRUE(CaptureBackBuffer(scene.m_pDevice, frame));
        return frame;
    }

    static std::map<std::uint32_t, std::size_t> histogram(const CapturedFrame& frame)
    {
        std::map<std::uint32_t, std::size_t> out;
        for (std::uint32_t pixel : frame.pixels)
            ++out[pixel];
        return out;
    }

    // Whether colour is a times b channel by channel (each in 0..255 taken as
    // 0..1), give or take one step for the rasterizer's rounding.
    static bool nearModulated(std::uint32_t colour, std::uint32_t a, std::uint32_t b)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            const double expected = ((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255.0;
            if (std::fabs(static_cast<double>((colour >> shift) & 0xFF) - expected) > 1.0)
                return false;
        }
        return true;
    }

    // The colours of the texture's top level, alpha aside.
    static std::set<std::uint32_t> texels(IDirect3DTexture9* texture)
    {
        std::set<std::uint32_t> out;
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (texture == nullptr || FAILED(texture->GetLevelDesc(0, &desc)) ||
            FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return out;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                out.insert(reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                  static_cast<std::size_t>(y) * locked.Pitch)[x] &
                           0x00FFFFFFu);
        texture->UnlockRect(0);
        return out;
    }

    quillon::TempDir dir_;

private:
    std::filesystem::path savedDirectory_;
};

TEST_F(SceneTest, WithoutThePictureTheSetUpReportsItAndDrawsOnlyTheClearColour)
{
    QuillonScene scene;
    EXPECT_EQ(scene.InitScene(nullptr, 64, 48, pictureDirectory()), SceneSetUp::PictureNotOpened);
    EXPECT_EQ(std::filesystem::current_path(), dir_.path());
    // It stopped after making the device.
    ASSERT_NE(scene.m_pDevice, nullptr);
    EXPECT_NE(scene.m_pD3D, nullptr);
    EXPECT_EQ(scene.m_pTexture, nullptr);
    EXPECT_EQ(scene.m_pViewStack, nullptr);
    EXPECT_EQ(scene.m_pProjStack, nullptr);
    EXPECT_EQ(g_viewport.X, 7u) << "the viewport is left as it was";
    EXPECT_EQ(g_viewport.Width, 7u);

    for (int i = 0; i < 3; ++i)
        scene.RenderFrame();
    EXPECT_EQ(d3d9PresentedFrames(scene.m_pDevice), 3u);
    EXPECT_EQ(scene.m_fAngle, 0.0f) << "frames that draw nothing do not turn";
    const CapturedFrame frame = lastFrame(scene);
    ASSERT_EQ(frame.width, 64u);
    ASSERT_EQ(frame.height, 48u);
    const std::map<std::uint32_t, std::size_t> colours = histogram(frame);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.begin()->first, kClearColour);
}

TEST_F(SceneTest, ThePictureIsWornByTheDiamondsAndTheRing)
{
    writeFlatPicture(40, 90, 220);
    QuillonScene scene;
    EXPECT_EQ(scene.InitScene(nullptr, 240, 180, pictureDirectory()), SceneSetUp::Done);
    ASSERT_NE(scene.m_pDevice, nullptr);
    ASSERT_NE(scene.m_pTexture, nullptr);
    ASSERT_NE(scene.m_pViewStack, nullptr);
    ASSERT_NE(scene.m_pProjStack, nullptr);
    EXPECT_EQ(g_viewport.X, 0u);
    EXPECT_EQ(g_viewport.Y, 0u);
    EXPECT_EQ(g_viewport.Width, 240u);
    EXPECT_EQ(g_viewport.Height, 180u);
    EXPECT_EQ(g_viewport.MinZ, 0.0f);
    EXPECT_EQ(g_viewport.MaxZ, 1.0f);
    const std::set<std::uint32_t> colours = texels(scene.m_pTexture);
    ASSERT_EQ(colours.size(), 1u) << "a flat picture gives one texel colour";
    // Opaque in the frame, whatever the texture's format keeps in alpha.
    const std::uint32_t texel = 0xFF000000u | *colours.begin();
    ASSERT_NE(texel, kClearColour);
    ASSERT_NE(texel, kWhite);

    // The diamonds' first triangles take the first vertex's colour times the
    // texel; everything else drawn is the texel times white, except the
    // cursor square on the first frame, drawn before the texture is bound:
    // it alone is white.
    scene.RenderFrame();
    std::map<std::uint32_t, std::size_t> first = histogram(lastFrame(scene));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.count(kClearColour), 1u);
    EXPECT_EQ(first.count(kWhite), 1u);
    EXPECT_GT(first[texel], 240u * 180u / 10) << "the large diamond covers a good part of the frame";
    std::uint32_t shaded = 0;
    for (const auto& [colour, n] : first)
        if (colour != kClearColour && colour != kWhite && colour != texel)
            shaded = colour;
    EXPECT_TRUE(nearModulated(shaded, texel, kDiamondCorner)) << std::hex << shaded;

    // From the second frame the texture is still bound when the square is
    // drawn: no white is left.
    scene.RenderFrame();
    std::map<std::uint32_t, std::size_t> second = histogram(lastFrame(scene));
    EXPECT_EQ(second.size(), 3u);
    EXPECT_EQ(second.count(kWhite), 0u);
    EXPECT_EQ(second.count(shaded), 1u);
    EXPECT_EQ(second.count(texel), 1u);

    // The angle steps by 0.01 in single precision, once per drawn frame.
    float angle = 0.02f;
    EXPECT_EQ(scene.m_fAngle, angle);
    for (int i = 0; i < 100; ++i) {
        scene.RenderFrame();
        angle += 0.01f;
    }
    EXPECT_EQ(scene.m_fAngle, angle);
    EXPECT_EQ(d3d9PresentedFrames(scene.m_pDevice), 102u);
}

TEST_F(SceneTest, AnUnreadablePictureIsReportedAndLeavesTheDiamondsUntextured)
{
    const std::string junk = "not a picture at all";
    writePicture(std::vector<std::uint8_t>(junk.begin(), junk.end()));
    QuillonScene scene;
    EXPECT_EQ(scene.InitScene(nullptr, 240, 180, pictureDirectory()), SceneSetUp::PictureNotRead);
    ASSERT_NE(scene.m_pDevice, nullptr);
    EXPECT_EQ(scene.m_pTexture, nullptr);
    EXPECT_NE(scene.m_pViewStack, nullptr);
    EXPECT_EQ(g_viewport.Width, 240u);

    scene.RenderFrame();
    // Vertex colours alone: white, and the diamonds' first corner.
    const std::map<std::uint32_t, std::size_t> colours = histogram(lastFrame(scene));
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours.count(kClearColour), 1u);
    EXPECT_EQ(colours.count(kWhite), 1u);
    EXPECT_EQ(colours.count(kDiamondCorner), 1u);
}

TEST_F(SceneTest, WithoutADeviceTheSetUpEndsAndFramesDrawNothing)
{
    writeFlatPicture(200, 40, 40);
    QuillonScene scene;
    // No window and no size: the runtime makes no device.
    EXPECT_EQ(scene.InitScene(nullptr, 0, 0, pictureDirectory()), SceneSetUp::Done);
    EXPECT_NE(scene.m_pD3D, nullptr);
    EXPECT_EQ(scene.m_pDevice, nullptr);
    EXPECT_EQ(scene.m_pTexture, nullptr) << "a texture needs a device";
    EXPECT_NE(scene.m_pViewStack, nullptr);
    EXPECT_EQ(g_viewport.Width, 0u);
    scene.RenderFrame();
    scene.RenderFrame();
    EXPECT_EQ(scene.m_fAngle, 0.0f);
}

TEST_F(SceneTest, ReleaseLetsGoOfTheDevice)
{
    writeFlatPicture(200, 40, 40);
    const UINT before = d3d9LiveDevices();
    {
        QuillonScene scene;
        scene.InitScene(nullptr, 32, 32, pictureDirectory());
        scene.RenderFrame();
        EXPECT_EQ(d3d9LiveDevices(), before + 1);
        scene.ReleaseScene();
        EXPECT_EQ(d3d9LiveDevices(), before);
        EXPECT_EQ(scene.m_pDevice, nullptr);
        EXPECT_EQ(scene.m_pTexture, nullptr);
        scene.RenderFrame(); // after release: nothing to draw with
    }                        // and the destructor lets go a second time, as after the view's OnDestroy
    {
        QuillonScene scene;
        scene.InitScene(nullptr, 32, 32, pictureDirectory());
        EXPECT_EQ(d3d9LiveDevices(), before + 1);
    }
    EXPECT_EQ(d3d9LiveDevices(), before) << "the destructor lets go too";
}

} // namespace
