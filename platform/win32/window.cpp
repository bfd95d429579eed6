/*
 * Keeps a mutex-guarded map from window handles to client size and present callback. The framework
 * adds, resizes and removes entries, while IsWindow and GetClientRect answer from the map.
 * presentToWindow copies a window's callback out under the lock and calls it only after releasing
 * it.
 */
#include "platform/win32/window.h"

#include "platform/win32/last_error.h"

#include <map>
#include <memory>
#include <mutex>

using namespace quillon;

namespace {

struct Window {
    int width;
    int height;
    // The callback is held by shared pointer so presentToWindow can keep it alive after releasing
    // the lock, even if the window is unregistered meanwhile.
    std::shared_ptr<const win32::WindowPresenter> present;
};

std::mutex g_mutex;
std::map<ULONG_PTR, Window> g_windows;
// Never reused, so a handle kept after its window is gone fails cleanly.
ULONG_PTR g_next_handle = 0x10000;

} // namespace

BOOL IsWindow(HWND hWnd)
{
    std::lock_guard lock(g_mutex);
    return g_windows.count(reinterpret_cast<ULONG_PTR>(hWnd)) != 0 ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(g_mutex);
    auto it = g_windows.find(reinterpret_cast<ULONG_PTR>(hWnd));
    if (it == g_windows.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpRect = RECT{0, 0, it->second.width, it->second.height};
    return TRUE;
}

namespace quillon::win32 {

HWND registerWindow(int client_width, int client_height, WindowPresenter present)
{
    std::lock_guard lock(g_mutex);
    ULONG_PTR id = g_next_handle;
    // Handles start nonzero and step by 4: 0x10000, 0x10004, 0x10008.
    g_next_handle += 4;
    g_windows.emplace(id,
                      Window{client_width, client_height, std::make_shared<const WindowPresenter>(std::move(present))});
    return reinterpret_cast<HWND>(id);
}

void setWindowClientSize(HWND window, int client_width, int client_height)
{
    std::lock_guard lock(g_mutex);
    auto it = g_windows.find(reinterpret_cast<ULONG_PTR>(window));
    // An unknown handle is ignored without setting an error.
    if (it != g_windows.end()) {
        it->second.width = client_width;
        it->second.height = client_height;
    }
}

void unregisterWindow(HWND window)
{
    std::lock_guard lock(g_mutex);
    // Erasing an unknown handle does nothing.
    g_windows.erase(reinterpret_cast<ULONG_PTR>(window));
}

bool presentToWindow(HWND window, const void* pixels, int width, int height, int pitch)
{
    std::shared_ptr<const WindowPresenter> present;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_windows.find(reinterpret_cast<ULONG_PTR>(window));
        if (it == g_windows.end())
            return false;
        present = it->second.present;
    }
    // Outside the lock: the callback may call back into the seam.
    if (*present)
        (*present)(pixels, width, height, pitch);
    // The result is true even when the callback is empty (registered as nullptr), because the
    // window exists though nothing is shown.
    return true;
}

} // namespace quillon::win32
