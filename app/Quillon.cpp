#include "app/Quillon.h"

#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/QuillonDoc.h"
#include "app/QuillonView.h"

BEGIN_MESSAGE_MAP(CQuillonApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

// No name: the title comes from the string table.
CQuillonApp::CQuillonApp() = default;

CQuillonApp theApp;

BOOL CQuillonApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();

    SetRegistryKey("Local AppWizard-Generated Applications");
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

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

void CQuillonApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
