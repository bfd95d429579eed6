#include "app/QuillonView.h"

D3DVIEWPORT9 g_viewport = {0, 0, 0, 0, 0.0f, 0.0f};
float g_mouseX = 0.0f;
float g_mouseY = 0.0f;
SceneVertex g_cursorQuad[4] = {
    {-0.1f, -0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    {0.1f, -0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    {-0.1f, 0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    {0.1f, 0.1f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
};

IMPLEMENT_DYNCREATE(CQuillonView, CView)

BEGIN_MESSAGE_MAP(CQuillonView, CView)
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CQuillonView::CQuillonView() : m_pD3D(nullptr), m_pDevice(nullptr) {}

CQuillonView::~CQuillonView() = default;

BOOL CQuillonView::PreCreateWindow(CREATESTRUCT& cs) { return CView::PreCreateWindow(cs); }

// The picture reaches the window only when the device presents a frame.
void CQuillonView::OnDraw(CDC*) {}

BOOL CQuillonView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CQuillonView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CQuillonView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CQuillonView::AssertValid() const { CView::AssertValid(); }

void CQuillonView::Dump(CDumpContext& dc) const { CView::Dump(dc); }

CQuillonDoc* CQuillonView::GetDocument() const
{
    ASSERT(m_pDocument == nullptr || m_pDocument->IsKindOf(RUNTIME_CLASS(CQuillonDoc)));
    return static_cast<CQuillonDoc*>(m_pDocument);
}

int CQuillonView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // 1 ms resolution for the view's lifetime, so that the 50 ms period holds.
    timeBeginPeriod(1);
    // Timer 0, 50 ms, no callback: ticks arrive as WM_TIMER.
    SetTimer(0, 50, nullptr);
    return 0;
}

void CQuillonView::OnDestroy()
{
    CView::OnDestroy();
    // The timer ends with the window.
    timeEndPeriod(1);
}

void CQuillonView::OnMouseMove(UINT nFlags, CPoint point)
{
    g_mouseX = static_cast<float>(point.x);
    g_mouseY = static_cast<float>(point.y);
    CView::OnMouseMove(nFlags, point);
}

void CQuillonView::OnTimer(UINT_PTR nIDEvent)
{
    // The id is not tested: every tick renders a frame.
    RenderFrame();
    CView::OnTimer(nIDEvent);
}

void CQuillonView::RenderFrame()
{
    // Deliberately empty for now: the device set-up and the scene's frame
    // come with the renderer. Until then a tick draws nothing.
}
