/*
 * Creates the application object and registers one document template, which pairs the empty
 * document, the child frame and the rendering view. It then loads the main frame and lets the
 * command line open the first document. When g_snapshot is active, the active view is sized and
 * rendered, its PNG is written, and m_bSnapshotTaken is set. Run then closes down instead of
 * entering the message loop. The About box is a plain dialog shown modally.
 */
#include "app/Quillon.h"

#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/QuillonDoc.h"
#include "app/QuillonView.h"
#include "app/snapshot.h"

#include <cstdio>
#include <string>

// clang-format off
BEGIN_MESSAGE_MAP(CQuillonApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()
// clang-format on

// No name: the title comes from the string table.
CQuillonApp::CQuillonApp() = default;

CQuillonApp theApp;

BOOL CQuillonApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();

    SetRegistryKey("Local AppWizard-Generated Applications");
    // Keeps four recent files, stored under the registry key set on the line above.
    LoadStdProfileSettings(4);

    auto* pDocTemplate = new CMultiDocTemplate(IDR_QUILLOTYPE, RUNTIME_CLASS(CQuillonDoc), RUNTIME_CLASS(CChildFrame),
                                               RUNTIME_CLASS(CQuillonView));
    AddDocTemplate(pDocTemplate);

    // A frame that fails to load has destroyed itself.
    auto* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME))
        return FALSE;
    m_pMainWnd = pMainFrame;

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    pMainFrame->ShowWindow(m_nCmdShow);
    pMainFrame->UpdateWindow();
    // A failed snapshot returns FALSE, so the start fails. A taken one returns TRUE, and Run then
    // skips the message loop.
    if (g_snapshot.active)
        return TakeSnapshot();
    return TRUE;
}

int CQuillonApp::Run()
{
    if (!m_bSnapshotTaken)
        return CWinApp::Run();
    // The picture is written: close down without entering the message loop.
    if (m_pMainWnd != nullptr)
        m_pMainWnd->DestroyWindow();
    return ExitInstance();
}

BOOL CQuillonApp::TakeSnapshot()
{
    // MDIGetActive gives null when no child frame is open, which falls through to the no-view
    // error.
    CMDIChildWnd* child = static_cast<CMDIFrameWnd*>(m_pMainWnd)->MDIGetActive();
    auto* view = child != nullptr ? dynamic_cast<CQuillonView*>(child->GetActiveView()) : nullptr;
    if (view == nullptr) {
        std::fprintf(stderr, "quillon: no view to take a snapshot of\n");
        return FALSE;
    }
    // The size is set before the view's first tick, so it becomes the back buffer's size when the
    // scene is set up.
    if (!view->SetClientSize(g_snapshot.width, g_snapshot.height)) {
        std::fprintf(stderr, "quillon: the view could not be given %d x %d pixels\n", g_snapshot.width,
                     g_snapshot.height);
        return FALSE;
    }
    std::string error, warning;
    const bool taken = view->Snapshot(g_snapshot.frames, g_snapshot.path, error, warning);
    if (!warning.empty())
        std::fprintf(stderr, "quillon: %s\n", warning.c_str());
    if (!taken) {
        std::fprintf(stderr, "quillon: %s\n", error.c_str());
        return FALSE;
    }
    m_bSnapshotTaken = true;
    return TRUE;
}

// [SECTION] The About box

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    enum { IDD = IDD_ABOUTBOX };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};

CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

// clang-format off
BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
// clang-format on

void CQuillonApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
