// The view inside each child window: it owns a Direct3D device of its own
// and renders the animated scene on a 50 ms window timer.
#pragma once

#include "app/QuillonDoc.h"

#include "platform/d3d9/d3d9.h"
#include "platform/mfc/afxwin.h"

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

// Shared by every view. The viewport is the latest set-up's client area;
// the mouse position is in client pixels of whichever view saw it last; the
// cursor square's first corner follows that position.
extern D3DVIEWPORT9 g_viewport;
extern float g_mouseX;
extern float g_mouseY;
extern SceneVertex g_cursorQuad[4];

class CQuillonView : public CView {
protected:
    CQuillonView();
    DECLARE_DYNCREATE(CQuillonView)

public:
    CQuillonDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

public:
    ~CQuillonView() override;
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

    // Null until the scene is set up on the first tick; the set-up gives the
    // other four their values and nothing reads them before.
    IDirect3D9* m_pD3D;
    IDirect3DDevice9* m_pDevice;
    ID3DXMatrixStack* m_pViewStack;
    ID3DXMatrixStack* m_pProjStack;
    IDirect3DTexture9* m_pTexture;
    float m_fAngle;

    // Sizes the child frame (and the main frame, to hold it) so that this
    // view's client area is width x height; done before the first tick, it
    // is the size of the device's back buffer. FALSE when it does not fit.
    BOOL SetClientSize(int width, int height);

    // Renders frames in a row, as that many ticks would, then writes the
    // last one to path as a PNG. False with a message in error on failure.
    bool Snapshot(int frames, const std::string& path, std::string& error);

protected:
    // One frame of the scene, run on every tick.
    void RenderFrame();
    // The view's one-time Direct3D set-up, run by its first frame.
    void InitScene();
    // Lets go of every Direct3D object the set-up made.
    void ReleaseScene();

    // Set when the set-up starts: it runs once, even when it stops early,
    // and a tick arriving inside its message box does not start it again.
    bool m_bSetUpStarted;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
