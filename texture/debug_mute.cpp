#include "texture/debug_mute.h"

#include <d3d9.h>

#include "base/direct3d_registry.h"
#include "platform/win32/module.h"

#include <atomic>
#include <mutex>

namespace quillon {

namespace {

constexpr const char* kRuntimes[] = {"d3d9.dll", "d3d9d.dll"};

// The runtimes' export "DebugSetMute": 1 silences their debug messages, 0
// lets them through again.
using DebugSetMuteFunction = INT (*)(BOOL mute);

std::mutex g_mutex;
DebugSetMuteFunction g_exports[2] = {nullptr, nullptr};
int g_do_not_mute = -1; // not yet read

} // namespace

void SetDebugMute(int mute)
{
    std::lock_guard lock(g_mutex);
    // Look the runtimes up while none is known: a module loaded later is
    // still found.
    if (g_exports[0] == nullptr && g_exports[1] == nullptr) {
        for (int i = 0; i < 2; ++i) {
            if (GetModuleHandleA(kRuntimes[i]) == nullptr)
                continue;
            // Held for the rest of the program, so the address stays good.
            HMODULE module = LoadLibraryA(kRuntimes[i]);
            if (module != nullptr)
                g_exports[i] = reinterpret_cast<DebugSetMuteFunction>(GetProcAddress(module, "DebugSetMute"));
        }
    }
    if (g_do_not_mute < 0) {
        DWORD value = 0;
        g_do_not_mute = ReadDirect3DRegistryDword("D3DXDoNotMute", &value) && value != 0 ? 1 : 0;
    }
    if (g_do_not_mute == 1)
        return;
    for (DebugSetMuteFunction set : g_exports)
        if (set != nullptr)
            set(mute ? TRUE : FALSE);
}

void resetDebugMuteForTesting()
{
    std::lock_guard lock(g_mutex);
    g_exports[0] = g_exports[1] = nullptr;
    g_do_not_mute = -1;
}

} // namespace quillon
