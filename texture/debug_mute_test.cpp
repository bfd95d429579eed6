#include "texture/debug_mute.h"

#include <d3d9.h>

#include "platform/win32/module.h"
#include "testing/scoped_registry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon;

namespace {

std::vector<BOOL> g_calls;
INT recordMute(BOOL mute)
{
    g_calls.push_back(mute);
    return FALSE;
}

// A debug runtime of our own making stands in for "d3d9d.dll".
class DebugMute : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so the next lookup runs anew and finds the module published after it.
        resetDebugMuteForTesting();
        g_calls.clear();
        win32::publishModule("d3d9d.dll", {{"DebugSetMute", reinterpret_cast<FARPROC>(&recordMute)}});
    }
    void TearDown() override
    {
        // Withdrawn, then reset, so no later test keeps the looked-up address.
        win32::withdrawModule("d3d9d.dll");
        resetDebugMuteForTesting();
    }
    quillon::ScopedRegistry registry_;
};

TEST_F(DebugMute, MutesAndRestoresTheLoadedRuntimes)
{
    SetDebugMute(1);
    SetDebugMute(0);
    EXPECT_EQ(g_calls, (std::vector<BOOL>{TRUE, FALSE}));
}

TEST_F(DebugMute, DoNotMuteInTheRegistryWins)
{
    quillon::ScopedRegistry::setDword("Software\\Direct3D", "D3DXDoNotMute", 1);
    SetDebugMute(1);
    SetDebugMute(0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DebugMute, TheRealRuntimeIsSilencedToo)
{
    // The runtime linked into this program publishes "d3d9.dll"; its
    // messages stop while muted.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    auto set = reinterpret_cast<INT (*)(BOOL)>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "DebugSetMute"));
    ASSERT_NE(set, nullptr);
    SetDebugMute(1);
    // The export returns the earlier state, so TRUE shows the mute took effect; the call also
    // unmutes.
    EXPECT_EQ(set(FALSE), TRUE) << "the runtime was muted";
    SetDebugMute(0);
    EXPECT_EQ(set(FALSE), FALSE);
    d3d->Release();
}

TEST_F(DebugMute, NoRuntimeNoEffect)
{
    win32::withdrawModule("d3d9d.dll");
    resetDebugMuteForTesting();
    SetDebugMute(1);
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
