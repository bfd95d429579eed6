/*
 * Tests profile selection and format answers through the public functions alone. One group covers
 * which profile currentDeviceProfile returns given setDeviceProfile and the environment variable.
 * Another covers what each profile's caps and format lists hold. The rest cover what
 * checkProfileFormat answers for mixes of usage bits, resource types and formats. The fixture
 * clears both the override and the variable before each test and restores them after, so a test
 * may set either freely. Most format tests pick a profile through the profile helper and run a
 * table of cases through expectAnswers.
 */
#include "platform/d3d9/profile.h"

#include "platform/d3d9/format_layout.h"
#include "platform/win32/debug_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quillon;

namespace {

// Must equal the variable named in the header; the tests set and unset it directly with setenv and
// unsetenv rather than through the library.
constexpr const char* kVariable = "QUILLON_D3D9_PROFILE";

// Each test starts with no override and the variable unset, and leaves the
// process as it found it.
class DeviceProfileTest : public ::testing::Test {
protected:
    // Saves the value before unsetting it so TearDown can put back exactly what the process had;
    // clearing the override with an empty name then leaves the unset variable in charge, which the
    // header makes "classic".
    void SetUp() override
    {
        if (const char* value = std::getenv(kVariable))
            saved_ = value;
        unsetenv(kVariable);
        setDeviceProfile("");
    }
    void TearDown() override
    {
        // The override is cleared before the variable is restored, so no test's choice outlives it
        // whatever order later tests run in.
        setDeviceProfile("");
        // A variable that was present but empty comes back as set-but-empty rather than unset,
        // since saved_ then holds an empty string.
        if (saved_)
            setenv(kVariable, saved_->c_str(), 1);
        else
            unsetenv(kVariable);
    }

    // Returns a reference that must stay usable after the override is cleared on the next line; it
    // relies on a profile outliving a switch away from it, which
    // ReferencesOutliveSwitchesAcrossThreads checks. EXPECT is used because ASSERT cannot stand in
    // a function returning a value, so an unknown name reports a failure and returns the choice
    // then in force.
    static const DeviceProfile& profile(const char* name)
    {
        EXPECT_TRUE(setDeviceProfile(name));
        const DeviceProfile& chosen = currentDeviceProfile();
        setDeviceProfile("");
        return chosen;
    }

private:
    // Empty only when the variable was unset on entry.
    std::optional<std::string> saved_;
};

// Takes the vector by value so the caller's list is untouched; comparing sorted copies ignores the
// order a profile stores formats in, yet a duplicated format still makes two lists differ in
// length.
std::vector<D3DFORMAT> sorted(std::vector<D3DFORMAT> formats)
{
    std::sort(formats.begin(), formats.end());
    return formats;
}

// [SECTION] Choosing a profile

TEST_F(DeviceProfileTest, ClassicByDefault)
{
    // Override and variable are both cleared by SetUp, so this is the bare default.
    EXPECT_EQ(currentDeviceProfile().name, "classic");
    // A set but empty value must also come out as classic.
    setenv(kVariable, "", 1);
    EXPECT_EQ(currentDeviceProfile().name, "classic");
}

TEST_F(DeviceProfileTest, EnvironmentIsReadOnEveryCall)
{
    // nonpow2 comes back after classic, so an answer kept from an earlier call would show as a
    // wrong name rather than pass by chance.
    for (const char* name : {"nonpow2", "colour16", "classic", "nonpow2"}) {
        SCOPED_TRACE(name);
        setenv(kVariable, name, 1);
        EXPECT_EQ(currentDeviceProfile().name, name);
    }
}

// The override wins even over a variable changed after it was set, and clearing it hands the
// choice back to whatever the variable names at each later call.
TEST_F(DeviceProfileTest, SetProfileOverridesTheEnvironmentUntilCleared)
{
    setenv(kVariable, "nonpow2", 1);
    ASSERT_TRUE(setDeviceProfile("colour16"));
    EXPECT_EQ(currentDeviceProfile().name, "colour16");
    setenv(kVariable, "classic", 1);
    EXPECT_EQ(currentDeviceProfile().name, "colour16");

    // An unknown name is refused and the choice in force stays.
    EXPECT_FALSE(setDeviceProfile("colour32"));
    // Names are matched case-sensitively: "Classic" is refused though "classic" is known.
    EXPECT_FALSE(setDeviceProfile("Classic"));
    EXPECT_EQ(currentDeviceProfile().name, "colour16");

    ASSERT_TRUE(setDeviceProfile(""));
    EXPECT_EQ(currentDeviceProfile().name, "classic");
    setenv(kVariable, "nonpow2", 1);
    EXPECT_EQ(currentDeviceProfile().name, "nonpow2");
}

TEST_F(DeviceProfileTest, UnknownEnvironmentNameFallsBackWithOneMessage)
{
    // Opened before the variable is set so any message from the first lookup lands in it.
    win32::ScopedTraceCapture capture;
    setenv(kVariable, "voodoo-one", 1);
    // Standard error is captured around both lookups, so the exact text compared below also proves
    // the second lookup printed nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(currentDeviceProfile().name, "classic");
    EXPECT_EQ(currentDeviceProfile().name, "classic");
    const std::string said = testing::internal::GetCapturedStderr();
    // Two lookups under the same unknown value must leave exactly one trace message.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.text().find("\"voodoo-one\""), std::string::npos) << capture.text();
    // On standard error too, once.
    EXPECT_EQ(said, "d3d9: unknown device profile \"voodoo-one\" in QUILLON_D3D9_PROFILE; using \"classic\"\n");

    // A different unknown value brings a fresh message, so the once-only rule holds per value, not
    // once per process.
    setenv(kVariable, "voodoo-two", 1);
    EXPECT_EQ(currentDeviceProfile().name, "classic");
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_NE(capture.messages()[1].find("\"voodoo-two\""), std::string::npos) << capture.text();
}

// Three reader threads call currentDeviceProfile in a loop while the main thread switches the
// override 2000 times. Any reference whose name is not one of the three known profiles or whose
// texture list is empty counts in bad, so a profile seen half built or already gone would show up
// there.
TEST_F(DeviceProfileTest, ReferencesOutliveSwitchesAcrossThreads)
{
    // Taken with nothing set, so it is classic; it is read again only after every reader has
    // joined.
    const DeviceProfile& before = currentDeviceProfile();
    const std::set<std::string> names = {"classic", "nonpow2", "colour16"};
    std::atomic<bool> stop = false;
    std::atomic<int> bad = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const DeviceProfile& seen = currentDeviceProfile();
                if (names.count(seen.name) == 0 || seen.textureFormats.empty())
                    ++bad;
            }
        });
    }
    // round % 3 cycles 0, 1, 2 as nonpow2, colour16, cleared; the last round, 1999, gives 1999 % 3
    // == 1, so colour16 is left in force for TearDown to clear.
    for (int round = 0; round < 2000; ++round)
        setDeviceProfile(round % 3 == 0 ? "nonpow2" : round % 3 == 1 ? "colour16" : "");
    // Stop is raised only after the writer loop, so readers overlap every switch; joining before
    // reading bad makes every increment count.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
    // The reference taken first still names the same, unchanged profile.
    EXPECT_EQ(before.name, "classic");
    // 20 is the length of the classic texture list spelled out in
    // ClassicDescribesAPowerOfTwoDevice.
    EXPECT_EQ(before.textureFormats.size(), 20u);
}

// [SECTION] What the profiles hold

TEST_F(DeviceProfileTest, ClassicDescribesAPowerOfTwoDevice)
{
    // Fields are compared exactly where the profile fixes a value, and only by sign or lower bound
    // where any value of that kind would do, as for MaxPrimitiveCount and the guard bands.
    const DeviceProfile& classic = profile("classic");
    const D3DCAPS9& caps = classic.caps;
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    // POW2 without NONPOW2CONDITIONAL marks a device that needs power-of-two texture sizes; that
    // missing bit is the one difference nonpow2 adds.
    EXPECT_EQ(caps.TextureCaps, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                                    D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP |
                                    D3DPTEXTURECAPS_VOLUMEMAP_POW2 | D3DPTEXTURECAPS_MIPCUBEMAP |
                                    D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA);
    EXPECT_EQ(caps.Caps2, D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    EXPECT_EQ(caps.MaxTextureHeight, 4096u);
    EXPECT_EQ(caps.MaxVolumeExtent, 256u);
    EXPECT_EQ(caps.MaxTextureAspectRatio, 0u);
    EXPECT_EQ(caps.MaxVertexIndex, 0xFFFFFFu);
    EXPECT_GT(caps.MaxPrimitiveCount, 0u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_EQ(caps.MaxStreams, 16u);
    EXPECT_EQ(caps.MaxStreamStride, 255u);
    EXPECT_EQ(caps.NumSimultaneousRTs, 1u);
    EXPECT_EQ(caps.MaxPointSize, 1.0f);
    EXPECT_LT(caps.GuardBandLeft, 0.0f);
    EXPECT_LT(caps.GuardBandTop, 0.0f);
    EXPECT_GT(caps.GuardBandRight, 0.0f);
    EXPECT_GT(caps.GuardBandBottom, 0.0f);

    // The platform's bits for point and linear min, mag and mip filtering,
    // and for the five address modes.
    const DWORD point_and_linear = 0x00000100 | 0x00000200 | 0x01000000 | 0x02000000 | 0x00010000 | 0x00020000;
    // Masked compares: these bits must be present, while other filter or address bits may also be
    // set.
    EXPECT_EQ(caps.TextureFilterCaps & point_and_linear, point_and_linear);
    const DWORD address_modes = 0x1 | 0x2 | 0x4 | 0x8 | 0x20;
    EXPECT_EQ(caps.TextureAddressCaps & address_modes, address_modes);
    // Every compare function; every blend factor up to SRCALPHASAT as source.
    EXPECT_EQ(caps.ZCmpCaps, 0xFFu);
    EXPECT_EQ(caps.AlphaCmpCaps, 0xFFu);
    EXPECT_EQ(caps.SrcBlendCaps, 0x7FFu);

    // The desktop format is also a classic render target format, which
    // ListedFormatsAreHeldInMemoryAndAnswerTheirCheck relies on for every profile.
    const D3DDISPLAYMODE& mode = classic.displayMode;
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Height, 768u);
    EXPECT_EQ(mode.RefreshRate, 60u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

    // Sorted on both sides so only membership and count matter.
    EXPECT_EQ(sorted(classic.textureFormats),
              sorted({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
                      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,      D3DFMT_A8,       D3DFMT_L8,
                      D3DFMT_A8L8,     D3DFMT_V8U8,          D3DFMT_Q8W8V8U8, D3DFMT_DXT1,
                      D3DFMT_DXT2,     D3DFMT_DXT3,          D3DFMT_DXT4,     D3DFMT_DXT5,
                      D3DFMT_R16F,     D3DFMT_A16B16G16R16F, D3DFMT_R32F,     D3DFMT_A32B32G32R32F}));
    EXPECT_EQ(sorted(classic.renderTargetFormats), sorted({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}));
    EXPECT_EQ(sorted(classic.depthFormats), sorted({D3DFMT_D16, D3DFMT_D24S8}));
}

// Whole caps blocks are compared byte for byte, so nonpow2 may differ from classic in the
// NONPOW2CONDITIONAL bit alone and colour16 must share classic's caps exactly.
TEST_F(DeviceProfileTest, NonPow2AndColour16DifferFromClassicOnlyWhereNamed)
{
    const DeviceProfile& classic = profile("classic");
    const DeviceProfile& nonpow2 = profile("nonpow2");
    const DeviceProfile& colour16 = profile("colour16");

    // Built from classic's caps plus the one bit, so every other field of the expected block
    // carries classic's value.
    D3DCAPS9 expected = classic.caps;
    expected.TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    EXPECT_EQ(std::memcmp(&nonpow2.caps, &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(&colour16.caps, &classic.caps, sizeof expected), 0);

    std::vector<D3DFORMAT> without_luminance = classic.textureFormats;
    std::erase_if(without_luminance, [](D3DFORMAT f) { return f == D3DFMT_L8 || f == D3DFMT_A8L8; });
    // Proves both luminance formats were in classic's list, so the comparison below cannot pass
    // with fewer removed.
    EXPECT_EQ(without_luminance.size(), classic.textureFormats.size() - 2);
    EXPECT_EQ(sorted(nonpow2.textureFormats), sorted(without_luminance));
    // Compared unsorted, so nonpow2 must also keep classic's order for its render target and depth
    // lists.
    EXPECT_EQ(nonpow2.renderTargetFormats, classic.renderTargetFormats);
    EXPECT_EQ(nonpow2.depthFormats, classic.depthFormats);

    EXPECT_EQ(sorted(colour16.textureFormats),
              sorted({D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}));
    EXPECT_EQ(sorted(colour16.renderTargetFormats), sorted({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}));
    // colour16 keeps the 32-bit render targets, and its depth list must hold D16 and nothing else.
    EXPECT_EQ(colour16.depthFormats, std::vector<D3DFORMAT>{D3DFMT_D16});
}

// For every profile, each listed format must be unique, have a known layout whose depth flag fits
// its list, and pass checkProfileFormat under that list's usage; the desktop format must also pass
// as a render target.
TEST_F(DeviceProfileTest, ListedFormatsAreHeldInMemoryAndAnswerTheirCheck)
{
    for (const char* name : {"classic", "nonpow2", "colour16"}) {
        const DeviceProfile& p = profile(name);
        auto check = [&](const std::vector<D3DFORMAT>& formats, bool depth, DWORD usage, D3DRESOURCETYPE type) {
            // The set is as long as the vector only when no format repeats.
            EXPECT_EQ(std::set<D3DFORMAT>(formats.begin(), formats.end()).size(), formats.size()) << "duplicates";
            for (D3DFORMAT format : formats) {
                SCOPED_TRACE(std::string(name) + " format " + std::to_string(static_cast<DWORD>(format)));
                const FormatLayout layout = formatLayout(format);
                EXPECT_TRUE(layout.known);
                // Depth is expected true for the depth list only, so a colour format filed among
                // depth formats, or the reverse, fails here.
                EXPECT_EQ(layout.depth, depth);
                EXPECT_EQ(checkProfileFormat(p, usage, type, format), S_OK);
            }
        };
        // Each list is checked under its own usage with one type: textures as plain textures,
        // render targets and depth formats as surfaces.
        check(p.textureFormats, false, 0, D3DRTYPE_TEXTURE);
        check(p.renderTargetFormats, false, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE);
        check(p.depthFormats, true, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE);
        EXPECT_EQ(checkProfileFormat(p, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, p.displayMode.Format), S_OK);
    }
}

// [SECTION] Format checks

struct FormatCase {
    // Label printed beside the profile name when the answer differs; supported picks S_OK or
    // D3DERR_NOTAVAILABLE as the expected result.
    const char* what;
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool supported;
};

// EXPECT rather than ASSERT, so one table reports every wrong case instead of stopping at the
// first.
void expectAnswers(const DeviceProfile& profile, const std::vector<FormatCase>& cases)
{
    for (const FormatCase& c : cases) {
        EXPECT_EQ(checkProfileFormat(profile, c.usage, c.type, c.format), c.supported ? S_OK : D3DERR_NOTAVAILABLE)
            << profile.name << ": " << c.what;
    }
}

// Short names keep each case of the tables on one line.
constexpr DWORD kRT = D3DUSAGE_RENDERTARGET;
constexpr DWORD kDS = D3DUSAGE_DEPTHSTENCIL;

// With no usage, texture types read the texture list, RENDERTARGET the render-target list and
// DEPTHSTENCIL the depth list. Plain surfaces with no usage accept any colour format with a known
// layout, listed or not. Buffers and unknown types are refused.
TEST_F(DeviceProfileTest, UsageAndResourceTypeChooseTheList)
{
    expectAnswers(profile("classic"),
                  {
                      // textures of every kind read the texture list, DXT included
                      {"texture A8R8G8B8", 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
                      {"texture DXT1", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
                      {"cube DXT5", 0, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT5, true},
                      {"volume texture DXT3", 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT3, true},
                      {"volume L8", 0, D3DRTYPE_VOLUME, D3DFMT_L8, true},
                      {"texture P8, not listed", 0, D3DRTYPE_TEXTURE, D3DFMT_P8, false},
                      {"texture R8G8B8, not listed", 0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, false},
                      {"texture D16", 0, D3DRTYPE_TEXTURE, D3DFMT_D16, false},
                      {"texture UNKNOWN", 0, D3DRTYPE_TEXTURE, D3DFMT_UNKNOWN, false},
                      // render targets: surfaces, textures and cubes, never volumes
                      {"target surface X8R8G8B8", kRT, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, true},
                      {"target texture A8R8G8B8", kRT, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
                      {"target cube A8R8G8B8", kRT, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, true},
                      {"target volume A8R8G8B8", kRT, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, false},
                      {"target texture R5G6B5, a texture format only", kRT, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, false},
                      {"target surface D16", kRT, D3DRTYPE_SURFACE, D3DFMT_D16, false},
                      // depth: surfaces only
                      {"depth D16", kDS, D3DRTYPE_SURFACE, D3DFMT_D16, true},
                      {"depth D24S8", kDS, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
                      {"depth D32, not listed", kDS, D3DRTYPE_SURFACE, D3DFMT_D32, false},
                      {"depth A8R8G8B8", kDS, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
                      {"depth texture D16", kDS, D3DRTYPE_TEXTURE, D3DFMT_D16, false},
                      {"target and depth at once", kRT | kDS, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
                      // plain surfaces: any colour format known to memory
                      {"surface A8R8G8B8", 0, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, true},
                      {"surface P8", 0, D3DRTYPE_SURFACE, D3DFMT_P8, true},
                      {"surface R8G8B8", 0, D3DRTYPE_SURFACE, D3DFMT_R8G8B8, true},
                      {"surface UYVY", 0, D3DRTYPE_SURFACE, D3DFMT_UYVY, true},
                      {"surface D16", 0, D3DRTYPE_SURFACE, D3DFMT_D16, false},
                      {"surface MULTI2_ARGB8", 0, D3DRTYPE_SURFACE, D3DFMT_MULTI2_ARGB8, false},
                      {"surface UNKNOWN", 0, D3DRTYPE_SURFACE, D3DFMT_UNKNOWN, false},
                      // no buffers, no unknown types
                      {"vertex buffer", 0, D3DRTYPE_VERTEXBUFFER, D3DFMT_VERTEXDATA, false},
                      {"index buffer", 0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX16, false},
                      {"type 99", 0, static_cast<D3DRESOURCETYPE>(99), D3DFMT_A8R8G8B8, false},
                  });
}

// DYNAMIC passes only on texture types whose format the texture list holds. AUTOGENMIPMAP also
// refuses volumes, surfaces and the DXT and float formats, but combines with render target and
// dynamic. Software processing is ignored, and displacement maps are refused.
TEST_F(DeviceProfileTest, DynamicAndAutoGenMipMapUsages)
{
    constexpr DWORD kDynamic = D3DUSAGE_DYNAMIC;
    constexpr DWORD kAutoGen = D3DUSAGE_AUTOGENMIPMAP;
    expectAnswers(
        profile("classic"),
        {
            {"dynamic texture", kDynamic, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
            {"dynamic cube DXT1", kDynamic, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT1, true},
            {"dynamic volume texture", kDynamic, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, true},
            {"dynamic surface", kDynamic, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
            {"dynamic render target", kDynamic | kRT, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, false},
            {"dynamic texture, unlisted format", kDynamic, D3DRTYPE_TEXTURE, D3DFMT_P8, false},
            {"autogen texture", kAutoGen, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
            {"autogen cube R5G6B5", kAutoGen, D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5, true},
            {"autogen render-target texture", kAutoGen | kRT, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
            {"autogen dynamic texture", kAutoGen | kDynamic, D3DRTYPE_TEXTURE, D3DFMT_L8, true},
            {"autogen volume texture", kAutoGen, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, false},
            {"autogen surface", kAutoGen, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
            {"autogen DXT1", kAutoGen, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
            {"autogen DXT5", kAutoGen, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT5, false},
            {"autogen R16F", kAutoGen, D3DRTYPE_TEXTURE, D3DFMT_R16F, false},
            {"autogen A32B32G32R32F", kAutoGen, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F, false},
            {"software processing is ignored", D3DUSAGE_SOFTWAREPROCESSING, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
            {"no displacement maps", D3DUSAGE_DMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, false},
        });
}

// Query bits add conditions to the plain resource check and never replace it: every query bit set
// must hold, and a format the resource check refuses stays refused, as the P8 texture case shows.
TEST_F(DeviceProfileTest, QueryUsagesNarrowTheAnswer)
{
    constexpr DWORD kFilter = D3DUSAGE_QUERY_FILTER;
    constexpr DWORD kWrapMip = D3DUSAGE_QUERY_WRAPANDMIP;
    constexpr DWORD kSrgbRead = D3DUSAGE_QUERY_SRGBREAD;
    constexpr DWORD kSrgbWrite = D3DUSAGE_QUERY_SRGBWRITE;
    constexpr DWORD kBlend = D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    constexpr DWORD kBump = D3DUSAGE_QUERY_LEGACYBUMPMAP;
    constexpr DWORD kVertex = D3DUSAGE_QUERY_VERTEXTEXTURE;
    // On classic, filtering refuses only the 32-bit float formats; sRGB read needs A8R8G8B8 or
    // X8R8G8B8; sRGB write and blending need a render target; legacy bump needs a bump format;
    // vertex textures are never offered.
    expectAnswers(
        profile("classic"),
        {
            {"filter A8R8G8B8", kFilter, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
            {"filter DXT1", kFilter, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
            {"filter R16F", kFilter, D3DRTYPE_TEXTURE, D3DFMT_R16F, true},
            {"filter A16B16G16R16F", kFilter, D3DRTYPE_CUBETEXTURE, D3DFMT_A16B16G16R16F, true},
            {"filter R32F", kFilter, D3DRTYPE_TEXTURE, D3DFMT_R32F, false},
            {"filter A32B32G32R32F", kFilter, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A32B32G32R32F, false},
            {"filter a surface format that is no texture", kFilter, D3DRTYPE_SURFACE, D3DFMT_P8, false},
            {"wrap and mip DXT5", kWrapMip, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
            {"wrap and mip A32B32G32R32F", kWrapMip, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F, true},
            {"wrap and mip P8 surface", kWrapMip, D3DRTYPE_SURFACE, D3DFMT_P8, false},
            {"sRGB read A8R8G8B8", kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
            {"sRGB read X8R8G8B8", kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
            {"sRGB read R5G6B5", kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, false},
            {"sRGB read L8", kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_L8, false},
            {"sRGB read DXT1", kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
            {"sRGB write target", kSrgbWrite | kRT, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, true},
            {"sRGB write R5G6B5", kSrgbWrite, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, false},
            {"blending X8R8G8B8 target", kBlend | kRT, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, true},
            {"blending A4R4G4B4, no target", kBlend, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, false},
            {"bump V8U8", kBump, D3DRTYPE_TEXTURE, D3DFMT_V8U8, true},
            {"bump Q8W8V8U8", kBump, D3DRTYPE_TEXTURE, D3DFMT_Q8W8V8U8, true},
            {"bump A8R8G8B8", kBump, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, false},
            {"vertex texture A8R8G8B8", kVertex, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, false},
            {"vertex texture R32F", kVertex | D3DUSAGE_SOFTWAREPROCESSING, D3DRTYPE_TEXTURE, D3DFMT_R32F, false},
            // every query asked must hold
            {"filter and wrap DXT5", kFilter | kWrapMip, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
            {"filter and sRGB read R32F", kFilter | kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_R32F, false},
            {"filter and sRGB read A8R8G8B8", kFilter | kSrgbRead, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
            // the query adds to, never replaces, the resource answer
            {"filter P8 texture", kFilter, D3DRTYPE_TEXTURE, D3DFMT_P8, false},
        });
}

TEST_F(DeviceProfileTest, EachUsageBitAloneOnAnArgbTexture)
{
    // What each of the 32 usage bits answers for an A8R8G8B8 texture on the
    // classic device; every bit not named here is unknown and refused.
    const DWORD accepted = D3DUSAGE_RENDERTARGET | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DYNAMIC |
                           D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_FILTER |
                           D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING |
                           D3DUSAGE_QUERY_WRAPANDMIP;
    const DeviceProfile& classic = profile("classic");
    // DWORD{1} keeps the shift unsigned and 32 bits wide, so bit 31 is a valid usage value rather
    // than a shift into a signed int's sign bit.
    for (int bit = 0; bit < 32; ++bit) {
        const DWORD usage = DWORD{1} << bit;
        // For example, RENDERTARGET is in accepted and expects S_OK, while QUERY_LEGACYBUMPMAP is
        // not, since A8R8G8B8 is no bump format, and expects a refusal.
        const HRESULT expected = (accepted & usage) ? S_OK : D3DERR_NOTAVAILABLE;
        EXPECT_EQ(checkProfileFormat(classic, usage, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), expected) << "bit " << bit;
    }
    // An unknown bit spoils an otherwise good request.
    EXPECT_EQ(checkProfileFormat(classic, D3DUSAGE_DYNAMIC | 0x00800000, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    // WRITEONLY is refused too, even on a plain surface whose format passes with no usage.
    EXPECT_EQ(checkProfileFormat(classic, D3DUSAGE_WRITEONLY, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE);
}

// Formats dropped from a texture list are refused as textures yet still accepted as plain
// surfaces, because plain surfaces go by known layout rather than by the lists.
TEST_F(DeviceProfileTest, ProfilesNarrowTheirLists)
{
    expectAnswers(profile("nonpow2"), {
                                          {"L8 is gone", 0, D3DRTYPE_TEXTURE, D3DFMT_L8, false},
                                          {"A8L8 is gone", 0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8L8, false},
                                          {"X8R8G8B8 stays", 0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
                                          {"DXT1 stays", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
                                          {"L8 surface still held", 0, D3DRTYPE_SURFACE, D3DFMT_L8, true},
                                      });
    // The V8U8 bump case fails because colour16's texture list lacks V8U8, and a query bit cannot
    // rescue a refused resource.
    expectAnswers(profile("colour16"),
                  {
                      {"R5G6B5 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
                      {"A4R4G4B4 volume", 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A4R4G4B4, true},
                      {"A8R8G8B8 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, false},
                      {"DXT1 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
                      {"V8U8 bump", D3DUSAGE_QUERY_LEGACYBUMPMAP, D3DRTYPE_TEXTURE, D3DFMT_V8U8, false},
                      {"A8R8G8B8 target", kRT, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, true},
                      {"D16 depth", kDS, D3DRTYPE_SURFACE, D3DFMT_D16, true},
                      {"D24S8 depth", kDS, D3DRTYPE_SURFACE, D3DFMT_D24S8, false},
                      {"A8R8G8B8 surface still held", 0, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, true},
                  });
}

// Removes one cap at a time from a copy of classic and expects the matching request to turn from
// S_OK to a refusal, so checkProfileFormat must read the caps of the profile it is given.
TEST_F(DeviceProfileTest, CapsGateCubeVolumeDynamicAndAutoGen)
{
    const DeviceProfile& classic = profile("classic");
    struct Gate {
        const char* what;
        DWORD textureCapsRemoved;
        DWORD caps2Removed;
        DWORD usage;
        D3DRESOURCETYPE type;
    };
    const Gate gates[] = {
        {"cube maps", D3DPTEXTURECAPS_CUBEMAP, 0, 0, D3DRTYPE_CUBETEXTURE},
        {"cube render targets", D3DPTEXTURECAPS_CUBEMAP, 0, kRT, D3DRTYPE_CUBETEXTURE},
        {"volume textures", D3DPTEXTURECAPS_VOLUMEMAP, 0, 0, D3DRTYPE_VOLUMETEXTURE},
        {"volumes", D3DPTEXTURECAPS_VOLUMEMAP, 0, 0, D3DRTYPE_VOLUME},
        {"dynamic textures", 0, D3DCAPS2_DYNAMICTEXTURES, D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE},
        {"generated mip-maps", 0, D3DCAPS2_CANAUTOGENMIPMAP, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.what);
        // ASSERT first that the request passes with full caps, so the refusal below comes from the
        // removed bit alone.
        ASSERT_EQ(checkProfileFormat(classic, gate.usage, gate.type, D3DFMT_A8R8G8B8), S_OK);
        // A copy, so the classic profile the helper returned stays unchanged for the later gates
        // and tests.
        DeviceProfile without = classic;
        without.caps.TextureCaps &= ~gate.textureCapsRemoved;
        without.caps.Caps2 &= ~gate.caps2Removed;
        EXPECT_EQ(checkProfileFormat(without, gate.usage, gate.type, D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE);
        // Plain textures never depend on these caps.
        EXPECT_EQ(checkProfileFormat(without, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), S_OK);
    }
}

} // namespace
