// The window-handle seam between the framework layer and the software
// Direct3D device.
//
// The framework registers each window it creates with its client size and a
// present callback, and keeps the size current. The device learns a window's
// size through GetClientRect and shows a frame through presentToWindow, so it
// needs no knowledge of the toolkit. Code without a window passes a null HWND.
#pragma once

#include <win32/types.h>

#include <functional>

BOOL IsWindow(HWND hWnd);
// The client area: left and top 0, right and bottom the registered size.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);

namespace quillon::win32 {

// Receives a frame: rows of 32-bit pixels, bytes blue, green, red, unused,
// top row first, pitch bytes from one row to the next. Called on the thread
// that presents; the pixels are valid only during the call.
using WindowPresenter = std::function<void(const void* pixels, int width, int height, int pitch)>;

HWND registerWindow(int client_width, int client_height, WindowPresenter present);
void setWindowClientSize(HWND window, int client_width, int client_height);
void unregisterWindow(HWND window);

// False when the window is not (or no longer) registered.
bool presentToWindow(HWND window, const void* pixels, int width, int height, int pitch);

} // namespace quillon::win32
