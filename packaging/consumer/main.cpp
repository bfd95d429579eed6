// Uses the library through its one public header and checks one answer of
// each part it reaches (math, the runtime, loading and mip filtering), so a
// link that only half works fails here.
#include <d3dx.h>

#include <cstdio>

namespace {

bool fail(const char* what)
{
    std::printf("consumer: %s\n", what);
    return false;
}

bool math()
{
    ID3DXMatrixStack* stack = nullptr;
    if (FAILED(D3DXCreateMatrixStack(0, &stack)))
        return fail("no matrix stack");
    stack->Translate(1, 2, 3);
    stack->Scale(2, 2, 2);
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 moved;
    D3DXVec3TransformCoord(&moved, &origin, stack->GetTop());
    stack->Release();
    // Within single-precision rounding: processor-specific sets may divide
    // by w through a refined estimate of its reciprocal.
    const D3DXVECTOR3 error = moved - D3DXVECTOR3(2, 4, 6);
    return D3DXVec3LengthSq(&error) <= 1e-10f || fail("wrong transform");
}

// A 5 x 3 request becomes an 8 x 4 texture of four levels; red loaded into
// level 0 is still red after box filtering down to the last level.
bool texture(IDirect3DDevice9* device)
{
    UINT width = 5, height = 3, levels = 0;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    if (FAILED(D3DXCheckTextureRequirements(device, &width, &height, &levels, 0, &format, D3DPOOL_MANAGED)) ||
        width != 8 || height != 4 || levels != 4)
        return fail("wrong texture requirements");
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr)))
        return fail("no texture");
    const DWORD red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    const RECT rect = {0, 0, 2, 2};
    IDirect3DSurface9* top = nullptr;
    texture->GetSurfaceLevel(0, &top);
    bool ok = SUCCEEDED(D3DXLoadSurfaceFromMemory(top, nullptr, nullptr, red, D3DFMT_A8R8G8B8, 8, nullptr, &rect,
                                                  D3DX_FILTER_POINT, 0)) &&
              SUCCEEDED(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX));
    top->Release();
    D3DLOCKED_RECT locked{};
    if (ok && SUCCEEDED(texture->LockRect(levels - 1, &locked, nullptr, D3DLOCK_READONLY))) {
        ok = *static_cast<const DWORD*>(locked.pBits) == 0xFFFF0000;
        texture->UnlockRect(levels - 1);
    }
    texture->Release();
    return ok || fail("the last level is not red");
}

bool resultCodes() { return (FAILED(D3DERR_INVALIDCALL) && SUCCEEDED(S_OK)) || fail("wrong result codes"); }

bool runtime()
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr)
        return fail("no Direct3D object");
    // No window: the back buffer's size is given.
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 8;
    parameters.BackBufferHeight = 8;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    bool ok = SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device));
    ok = ok ? texture(device) : fail("no device");
    if (device != nullptr)
        device->Release();
    d3d->Release();
    return ok;
}

} // namespace

int main()
{
    const bool ok = resultCodes() && math() && runtime();
    if (ok)
        std::puts("consumer: ok");
    return ok ? 0 : 1;
}
