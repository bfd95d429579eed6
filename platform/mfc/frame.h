// Frame windows: the frame with its control bars, the MDI main frame (a
// QMainWindow around a QMdiArea) and the MDI child frame (a QMdiSubWindow).
#pragma once

#include "platform/mfc/wnd.h"

class CControlBar;
class CMDIChildWnd;
class QMdiArea;
class QMenuBar;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();

    // Creates the window from a resource id: its title from the string
    // table, its menu, accelerators and icon. FALSE when the window or its
    // creation handler fails.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }

    // Docking: the sides the frame accepts bars on, and a bar's place.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID) const;

    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    // Brings every menu item, toolbar button and status pane of this frame
    // up to date with the command route. Runs before a menu opens, after
    // every command and whenever the active window changes.
    void UpdateCommandUI();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    std::string m_strTitle;
    UINT m_nIDHelp = 0; // the resource id the frame was loaded from

protected:
    friend class CControlBar;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // Builds the menu bar from a menu resource; 0 leaves it empty.
    void SetMenuResource(UINT nIDMenu);
    void LoadAccelerators(UINT nIDResource);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_controlBars;
    UINT m_nIDMenuShown = 0;
    DWORD m_dwDockStyle = 0;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDINext();
    void MDIPrev();
    void MDICascade();
    void MDITile();
    void MDIIconArrange();
    // The child frames, oldest first.
    std::vector<CMDIChildWnd*> GetChildFrames() const;

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Shows the active child's document menu, or the frame's own menu when
    // no child is open; also retitles the frame.
    void OnUpdateFrameMenu();
    // The resource id of the menu on show.
    UINT GetMenuResourceShown() const { return m_nIDMenuShown; }

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    afx_msg void OnWindowNew();
    afx_msg void OnMDIWindowCmd(UINT nID);
    afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    QMdiArea* m_pMdiArea = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    // Creates the child inside the main frame's MDI area; the parent must
    // be that frame.
    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // The menu shown while this child is active (the document type's).
    UINT m_nIDMenuShared = 0;
    // This frame's number among its document's frames, 0 when it is the
    // only one.
    int m_nWindow = 0;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget) override;
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()
};
