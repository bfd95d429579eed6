/*
 * Sets up a Direct3D 9 device, loads Blocks.jpg from a given directory as a texture, and draws one
 * animated frame per RenderFrame call. InitScene must run first: it creates the device, texture
 * and two D3DX matrix stacks (identity view, 2-by-2 orthographic projection) and fills the shared
 * g_viewport. RenderFrame pushes both stacks, multiplies in perspective, offset, spin and shift
 * matrices, and draws a mouse-following square, two diamonds and a wireframe ring. It then pops
 * back and advances m_fAngle, and the destructor hands every COM pointer to ReleaseScene.
 */
#include "app/scene.h"

#include "platform/win32/com_ref.h"
#include "platform/win32/windows.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Zero-sized until InitScene sets the full width and height with depth 0 to 1; RenderFrame uses it
// to map between screen and scene for the cursor.
D3DVIEWPORT9 g_viewport = {0, 0, 0, 0, 0.0f, 0.0f};
// Mouse position in viewport pixels, read each frame as the screen point that the cursor square's
// first corner is moved under.
float g_mouseX = 0.0f;
float g_mouseY = 0.0f;
// Corners of a 0.2-wide square in triangle-strip order (triangles 0-1-2 and 1-2-3); only corner
// 0's x and y are overwritten, so the square stretches toward the mouse.
SceneVertex g_cursorQuad[4] = {
    {-0.1f, -0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    {0.1f, -0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    {-0.1f, 0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    {0.1f, 0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
};

namespace {

// The large and the small diamond share colours and texture coordinates.
void fillDiamond(SceneVertex (&diamond)[4], float scale)
{
    // Scale 1 puts the points at x = ±1.1 and y = ±1; scale 0.1 puts them at ±0.11 and ±0.1.
    const float x = scale * 1.1f;
    const float y = scale;
    // Strip order left, top, bottom, right gives two triangles covering the diamond, and the
    // texture coordinates put the image's four corners on its four points.
    diamond[0] = {-x, 0.0f, 0.0f, 0xFFF00FFF, 0.0f, 1.0f};
    diamond[1] = {0.0f, y, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f};
    diamond[2] = {0.0f, -y, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f};
    diamond[3] = {x, 0.0f, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f};
}

// Must match SceneVertex's layout as the initialisers use it: position, one colour, one pair of
// texture coordinates.
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kStride = sizeof(SceneVertex);
constexpr int kRingVertices = 196;

} // namespace

std::string ExecutableDirectory()
{
    // The buffer starts zeroed and the call may write only 259 characters, so index 259 stays a
    // terminator; a failed call returns an empty string.
    char path[260] = {};
    GetModuleFileNameA(nullptr, path, 259);
    // Cuts at the last '/'; a path without one is returned whole.
    for (int i = static_cast<int>(std::strlen(path)) - 1; i >= 0; --i) {
        if (path[i] == '/') {
            path[i] = '\0';
            break;
        }
    }
    return path;
}

// Null pointers let ReleaseScene, and so the destructor, run before or without InitScene.
QuillonScene::QuillonScene()
    : m_pD3D(nullptr)
    , m_pDevice(nullptr)
    , m_pViewStack(nullptr)
    , m_pProjStack(nullptr)
    , m_pTexture(nullptr)
    , m_fAngle(0.0f)
    , m_hrDevice(S_OK)
    , m_hrTexture(S_OK)
{}

QuillonScene::~QuillonScene() { ReleaseScene(); }

// Texture and stacks go before the device, and the device before the Direct3D object that created
// it.
void QuillonScene::ReleaseScene()
{
    quillon::releaseAndClear(m_pTexture);
    quillon::releaseAndClear(m_pProjStack);
    quillon::releaseAndClear(m_pViewStack);
    quillon::releaseAndClear(m_pDevice);
    quillon::releaseAndClear(m_pD3D);
}

SceneSetUp QuillonScene::InitScene(HWND window, UINT width, UINT height, const std::string& picture_directory)
{
    // Changes the whole process's current directory, so the relative name "Blocks.jpg" is looked
    // up in picture_directory.
    SetCurrentDirectoryA(picture_directory.c_str());

    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    m_hrDevice = E_FAIL;
    if (m_pD3D != nullptr) {
        D3DPRESENT_PARAMETERS pp{};
        // 0 asks the device to take the window's client size; a device with
        // no window has to be told.
        pp.BackBufferWidth = window != nullptr ? 0 : width;
        pp.BackBufferHeight = window != nullptr ? 0 : height;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        // This automatic 16-bit depth buffer is what RenderFrame's D3DCLEAR_ZBUFFER clear acts on.
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.Flags = D3DPRESENTFLAG_DEVICECLIP;
        pp.FullScreen_RefreshRateInHz = 0;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        // The result stays in m_hrDevice; while m_pDevice is null, RenderFrame draws nothing.
        m_hrDevice = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_pDevice);
    }

    std::FILE* file = std::fopen("Blocks.jpg", "rb");
    // Returns before the viewport and stacks are set, even if a device was created.
    if (file == nullptr)
        return SceneSetUp::PictureNotOpened;
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // An unreadable, empty or oversized file leaves the texture null: the
    // diamonds are drawn untextured. No bytes at all are no image either.
    m_hrTexture = D3DXERR_INVALIDDATA;
    // The upper bound keeps the length within D3DX's UINT size parameter.
    if (length > 0 && static_cast<unsigned long>(length) <= UINT_MAX) {
        void* bytes = std::malloc(static_cast<std::size_t>(length));
        m_hrTexture = bytes != nullptr ? E_FAIL : E_OUTOFMEMORY;
        if (bytes != nullptr) {
            // Reading the file as one element makes fread return 1 only when every byte arrived.
            if (std::fread(bytes, static_cast<std::size_t>(length), 1, file) == 1 && m_pDevice != nullptr)
                m_hrTexture =
                    D3DXCreateTextureFromFileInMemory(m_pDevice, bytes, static_cast<UINT>(length), &m_pTexture);
            std::free(bytes);
        }
    }
    std::fclose(file);
    // PictureNotRead is reported only when a device exists; without one the result is Done.
    const SceneSetUp result =
        m_pDevice != nullptr && m_pTexture == nullptr ? SceneSetUp::PictureNotRead : SceneSetUp::Done;

    g_viewport = {0, 0, width, height, 0.0f, 1.0f};
    D3DXCreateMatrixStack(0, &m_pViewStack);
    D3DXCreateMatrixStack(0, &m_pProjStack);
    D3DXMATRIX projection;
    // Maps x and y from -1 to 1 onto the whole viewport, z from -1 to 1.
    D3DXMatrixOrthoRH(&projection, 2.0f, 2.0f, -1.0f, 1.0f);
    if (m_pViewStack != nullptr)
        m_pViewStack->LoadIdentity();
    if (m_pProjStack != nullptr)
        m_pProjStack->LoadMatrix(&projection);
    if (m_pDevice != nullptr) {
        m_pDevice->SetViewport(&g_viewport);
        if (m_pViewStack != nullptr)
            m_pDevice->SetTransform(D3DTS_VIEW, m_pViewStack->GetTop());
        if (m_pProjStack != nullptr)
            m_pDevice->SetTransform(D3DTS_PROJECTION, m_pProjStack->GetTop());
        // Culling is off so the diamond stays visible from behind as it spins.
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    m_fAngle = 0.0f;
    return result;
}

void QuillonScene::RenderFrame()
{
    if (m_pDevice == nullptr)
        return;
    IDirect3DDevice9* device = m_pDevice;
    device->SetFVF(kSceneFvf);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
    // A set-up that stopped early (no image file) has no stacks: the frame
    // is just the clear colour.
    if (m_pViewStack == nullptr || m_pProjStack == nullptr) {
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return;
    }

    // Solid fill must be restored because the previous frame's ring left wireframe set.
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);

    // Push copies each top, so the Pops at the end undo this frame's multiplications and every
    // frame starts from InitScene's matrices.
    m_pViewStack->Push();
    m_pProjStack->Push();

    D3DXMATRIX perspective, lift, offset, spin, shift, world;
    // Width 0.002 at near distance 0.001 gives a 90-degree field of view: half-width over near is
    // 1.
    D3DXMatrixPerspectiveRH(&perspective, 0.002f, 0.002f, 0.001f, 10.0f);
    D3DXMatrixTranslation(&lift, 0.0f, 0.0f, -1.0f);
    D3DXMatrixTranslation(&offset, -0.2f, -0.2f, -0.2f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixRotationAxis(&spin, &up, m_fAngle);
    D3DXMatrixTranslation(&shift, -0.5f, -0.5f, -0.5f);
    D3DXMatrixIdentity(&world);

    // MultMatrixLocal multiplies in front, so the top becomes lift × perspective × ortho: a vertex
    // moves 1 back along z before projection.
    m_pProjStack->MultMatrixLocal(&perspective);
    m_pProjStack->MultMatrixLocal(&lift);
    device->SetTransform(D3DTS_PROJECTION, m_pProjStack->GetTop());

    SceneVertex diamond[4];
    fillDiamond(diamond, 1.0f);
    m_pViewStack->MultMatrixLocal(&offset);

    // The cursor square's first corner goes under the mouse: project it,
    // take the mouse position at its depth, and bring that back.
    const D3DXVECTOR3 corner(g_cursorQuad[0].x, g_cursorQuad[0].y, g_cursorQuad[0].z);
    D3DXVECTOR3 projected;
    D3DXVec3Project(&projected, &corner, &g_viewport, m_pProjStack->GetTop(), m_pViewStack->GetTop(), &world);
    const D3DXVECTOR3 screen(g_mouseX, g_mouseY, projected.z);
    D3DXVECTOR3 moved;
    D3DXVec3Unproject(&moved, &screen, &g_viewport, m_pProjStack->GetTop(), m_pViewStack->GetTop(), &world);
    // Only x and y are copied, so z stays 0; the corner moves before the draw, so this frame
    // already shows it under the mouse.
    g_cursorQuad[0].x = moved.x;
    g_cursorQuad[0].y = moved.y;

    device->SetTransform(D3DTS_VIEW, m_pViewStack->GetTop());
    device->BeginScene();
    // No texture call precedes this draw: the first frame is untextured, and later frames still
    // have m_pTexture bound from the previous one.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, g_cursorQuad, kStride);
    device->EndScene();

    // Spin applies to vertices before the offset, so the diamond turns about the y axis and is
    // then moved.
    m_pViewStack->MultMatrixLocal(&spin);
    device->SetTransform(D3DTS_VIEW, m_pViewStack->GetTop());
    device->SetTexture(0, m_pTexture);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, diamond, kStride);
    device->EndScene();

    fillDiamond(diamond, 0.1f);
    // Shift comes before spin, so the small diamond, placed at -0.5 on each axis, circles the y
    // axis as the angle grows.
    m_pViewStack->MultMatrixLocal(&shift);
    device->SetTransform(D3DTS_VIEW, m_pViewStack->GetTop());
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, diamond, kStride);
    device->EndScene();

    // The ring: 98 pairs of points on two circles, 3.1415 standing in for
    // pi, so it stops short of closing. Its texture coordinates are all 0.
    std::vector<SceneVertex> ring(kRingVertices);
    for (int i = 0; i < kRingVertices / 2; ++i) {
        // Angles step by about 0.064 radians; even indices lie on radius 0.5 and odd ones on 0.7,
        // so the strip forms a band.
        const double theta = static_cast<double>(4 * i) * 3.1415 / 196.0;
        const double c = std::cos(theta), s = std::sin(theta);
        ring[2 * i] = {static_cast<float>(0.5 * c), static_cast<float>(0.5 * s), 0.0f, 0xFFFFFFFF, 0.0f, 0.0f};
        ring[2 * i + 1] = {static_cast<float>(0.7 * c), static_cast<float>(0.7 * s), 0.0f, 0xFFFFFFFF, 0.0f, 0.0f};
    }
    device->SetFVF(kSceneFvf);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->BeginScene();
    // Uses the small diamond's view, so the ring circles with it.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, kRingVertices - 2, ring.data(), kStride);
    device->EndScene();

    // Popping restores InitScene's matrices, which are set on the device again.
    m_pViewStack->Pop();
    m_pProjStack->Pop();
    device->SetTransform(D3DTS_VIEW, m_pViewStack->GetTop());
    device->SetTransform(D3DTS_PROJECTION, m_pProjStack->GetTop());

    device->Present(nullptr, nullptr, nullptr, nullptr);
    // At 0.01 radians per frame, one turn takes about 628 frames.
    m_fAngle += 0.01f;
}
