// A software Direct3D 9 device with no window and a small back buffer, for
// tests, benchmarks and fuzz targets of the texture code.
#pragma once

#include <d3d9.h>

#include "platform/win32/com_ref.h"

namespace quillon {

// Empty when the runtime refuses.
inline ComRef<IDirect3DDevice9> makeHeadlessDevice(UINT width = 8, UINT height = 8)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    if (!d3d)
        return {};
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    ComRef<IDirect3DDevice9> device;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put());
    return device;
}

} // namespace quillon
