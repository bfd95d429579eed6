// Uses the library through its one public header, as the README's example
// does, and checks one answer of each part it reaches (math and its helpers,
// result names, a device without a window, loading a file and mip
// filtering), so a link that only half works fails here.
#include <d3dx.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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

bool resultCodes()
{
    const QuillonResultText text = QuillonDescribeResult(D3DERR_INVALIDCALL);
    return (FAILED(D3DERR_INVALIDCALL) && SUCCEEDED(S_OK) && std::strcmp(text.name, "D3DERR_INVALIDCALL") == 0) ||
           fail("wrong result codes");
}

// The inline helpers and colour macros every program of these types uses.
bool helpers()
{
    const D3DXVECTOR3 eye(0, 3, -4), at(0, 0, 0);
    D3DXVECTOR3 view;
    const D3DXCOLOR sky(0, 0.5f, 1, 1), ground(1, 0.5f, 0, 1);
    D3DXCOLOR horizon;
    D3DXColorLerp(&horizon, &sky, &ground, 0.5f);
    D3DXQUATERNION q;
    return (D3DXVec3Length(D3DXVec3Subtract(&view, &at, &eye)) == 5.0f && D3DCOLOR_XRGB(32, 64, 128) == 0xFF204080 &&
            horizon == D3DXCOLOR(0.5f, 0.5f, 0.5f, 1) && D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&q))) ||
           fail("wrong helper results");
}

// The file's bytes become a texture the device takes: the 24 x 12 picture
// grows to 32 x 16 on a power-of-two device, and keeps its size where the
// caller asks for the file's.
bool picture(IDirect3DDevice9* device, const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.empty())
        return fail("cannot read the picture");
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture);
    if (FAILED(hr))
        return fail(QuillonDescribeResult(hr).name);
    D3DSURFACE_DESC top{};
    texture->GetLevelDesc(0, &top);
    const DWORD levels = texture->GetLevelCount();
    texture->Release();
    if (info.Width != 24 || info.Height != 12 || top.Width != 32 || top.Height != 16 || levels != 6)
        return fail("the picture made a texture of the wrong size");
    hr = D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_FROM_FILE,
                                             D3DX_FROM_FILE, D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, D3DPOOL_SCRATCH,
                                             D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    if (FAILED(hr))
        return fail(QuillonDescribeResult(hr).name);
    texture->GetLevelDesc(0, &top);
    texture->Release();
    return (top.Width == 24 && top.Height == 12 && top.Format == info.Format) || fail("the file's size was not kept");
}

bool runtime(const char* picture_path)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr)
        return fail("no Direct3D object");
    // No window: null handles, the back buffer's size given.
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 256;
    parameters.BackBufferHeight = 256;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device);
    bool ok = SUCCEEDED(hr) ? texture(device) && picture(device, picture_path) : fail(QuillonDescribeResult(hr).name);
    if (device != nullptr)
        device->Release();
    d3d->Release();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: consumer PICTURE.jpg");
        return 2;
    }
    const bool ok = resultCodes() && helpers() && math() && runtime(argv[1]);
    if (ok)
        std::puts("consumer: ok");
    return ok ? 0 : 1;
}
