#include "app/QuillonView.h"

#include <d3dx/result_text.h>

#include "app/frame_capture.h"

namespace {

// "NAME: meaning", for a message about a call that did not succeed.
std::string describe(HRESULT result)
{
    const QuillonResultText text = QuillonDescribeResult(result);
    return std::string(text.name) + ": " + text.meaning;
}

} // namespace

IMPLEMENT_DYNCREATE(CQuillonView, CView)

// clang-format off
BEGIN_MESSAGE_MAP(CQuillonView, CView)
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()
// clang-format on

CQuillonView::CQuillonView() : m_bSetUpStarted(false) {}

// The scene goes with the view.
CQuillonView::~CQuillonView() {}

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
    // The device presents into this window: it goes first.
    m_scene.ReleaseScene();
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
    NextFrame();
    CView::OnTimer(nIDEvent);
}

SceneSetUp CQuillonView::SetUpScene()
{
    m_bSetUpStarted = true;
    RECT client{};
    GetClientRect(&client);
    // The picture lies beside the executable, wherever the program was
    // started from.
    return m_scene.InitScene(GetSafeHwnd(), static_cast<UINT>(client.right), static_cast<UINT>(client.bottom),
                             ExecutableDirectory());
}

void CQuillonView::NextFrame()
{
    if (!m_bSetUpStarted && SetUpScene() == SceneSetUp::PictureNotOpened)
        MessageBox("Cannot open \"Blocks.jpg\".", nullptr, MB_OK);
    m_scene.RenderFrame();
}

BOOL CQuillonView::SetClientSize(int width, int height)
{
    CFrameWnd* child = GetParentFrame();
    if (child == nullptr)
        return FALSE;
    if (CWnd* main = AfxGetMainWnd())
        main->MoveWindow(0, 0, width + 400, height + 400);
    // The child frame grows or shrinks by what the client area lacks or has
    // too much.
    RECT client{}, outer{};
    GetClientRect(&client);
    child->GetWindowRect(&outer);
    child->MoveWindow(0, 0, (outer.right - outer.left) + width - client.right,
                      (outer.bottom - outer.top) + height - client.bottom);
    GetClientRect(&client);
    return client.right == width && client.bottom == height;
}

bool CQuillonView::Snapshot(int frames, const std::string& path, std::string& error, std::string& warning)
{
    if (!m_bSetUpStarted) {
        // No message box: nobody may be there to close it.
        const SceneSetUp result = SetUpScene();
        if (result == SceneSetUp::PictureNotOpened) {
            error = "Cannot open \"Blocks.jpg\". It belongs beside the program, in " + ExecutableDirectory() + ".";
            return false;
        }
        if (result == SceneSetUp::PictureNotRead)
            warning = "\"Blocks.jpg\" in " + ExecutableDirectory() + " gives no texture (" +
                      describe(m_scene.m_hrTexture) + "); the diamonds are drawn untextured.";
    }
    if (m_scene.m_pDevice == nullptr) {
        error = "no Direct3D device (" + describe(m_scene.m_hrDevice) + ")";
        return false;
    }
    for (int i = 0; i < frames; ++i)
        m_scene.RenderFrame();
    CapturedFrame frame;
    if (!CaptureBackBuffer(m_scene.m_pDevice, frame)) {
        error = "the view has no frame to read back";
        return false;
    }
    if (!WritePng(frame, path, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
