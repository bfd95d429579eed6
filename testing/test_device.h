// A software Direct3D 9 device for tests of the texture code: no window, a
// small back buffer, hardware vertex processing.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/com_ref.h"

#include <gtest/gtest.h>

inline ComRef<IDirect3DDevice9> makeTestDevice(UINT width = 8, UINT height = 8)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    EXPECT_TRUE(d3d);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    ComRef<IDirect3DDevice9> device;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
    return device;
}
