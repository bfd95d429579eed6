// The scene every view renders: a square whose first corner follows the
// mouse, two turning diamonds wearing "Blocks.jpg" and a wireframe ring, drawn
// through a Direct3D 9 device of its own. No window code lives here: the
// caller hands in its window handle and client size, and decides what to
// show when the set-up reports a problem.
#pragma once

#include <d3d9.h>
#include <d3dx.h>

#include <string>

// The scene's vertex: position, ARGB colour, texture coordinates; 24 bytes
// with no gaps, as every draw's stride says.
struct SceneVertex {
    float x;
    float y;
    float z;
    DWORD diffuse;
    float u;
    float v;
};
static_assert(sizeof(SceneVertex) == 24);

// Shared by every scene. The viewport is the latest set-up's client area;
// the mouse position is in client pixels of whichever view saw it last; the
// cursor square's first corner follows that position.
extern D3DVIEWPORT9 g_viewport;
extern float g_mouseX;
extern float g_mouseY;
extern SceneVertex g_cursorQuad[4];

// What the set-up tells its caller; showing it is the caller's business.
enum class SceneSetUp {
    // Ran to its end. Without a device every frame is undrawn.
    Done,
    // Ran to its end, but "Blocks.jpg" was opened and gave no texture (not
    // an image the library reads, or empty): the diamonds are untextured.
    PictureNotRead,
    // "Blocks.jpg" could not be opened. The set-up stopped after making the
    // device: no stacks, no texture, the viewport left as it was, and every
    // frame is just the clear colour.
    PictureNotOpened,
};

class QuillonScene {
public:
    QuillonScene();
    ~QuillonScene();
    QuillonScene(const QuillonScene&) = delete;
    QuillonScene& operator=(const QuillonScene&) = delete;

    // The one-time set-up; call it once. picture_directory becomes the
    // process's current directory and "Blocks.jpg" is read from there. With
    // a window the device presents into it and takes its back-buffer size
    // from it; with none (headless) the back buffer is width x height. The
    // viewport is width x height either way.
    SceneSetUp InitScene(HWND window, UINT width, UINT height, const std::string& picture_directory);

    // One frame: draws, presents and steps the angle. Does nothing before
    // the set-up or without a device.
    void RenderFrame();

    // Lets go of every Direct3D object the set-up made; the destructor does
    // it too.
    void ReleaseScene();

    // Null until the set-up gives them their values; the angle starts at 0.
    IDirect3D9* m_pD3D;
    IDirect3DDevice9* m_pDevice;
    ID3DXMatrixStack* m_pViewStack;
    ID3DXMatrixStack* m_pProjStack;
    IDirect3DTexture9* m_pTexture;
    float m_fAngle;
    // Why the set-up left m_pDevice or m_pTexture null (S_OK while they are
    // not), for the caller's messages.
    HRESULT m_hrDevice;
    HRESULT m_hrTexture;
};

// The running executable's directory, where the program keeps "Blocks.jpg".
std::string ExecutableDirectory();
