// Control bars: the toolbar (a QToolBar) and the status bar (a QStatusBar
// with a message pane and indicator panes).
#pragma once

#include "platform/mfc/wnd.h"

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    // The sides the bar may be docked on (CBRS_ALIGN_*); 0 keeps it fixed.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetBarStyle() const { return m_dwStyle; }
    DWORD m_dwDockStyle = 0;

protected:
    BOOL CreateBar(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID);
    void PostNcDestroy() override {}
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    DWORD m_dwStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                  UINT nID = AFX_IDW_TOOLBAR);
    // Buttons from a toolbar resource and the bitmap of the same id. The
    // commands' prompts become fly-by status texts and their second halves
    // tool tips.
    BOOL LoadToolBar(UINT nIDResource);
    // Command ids in order, ID_SEPARATOR for separators.
    std::vector<UINT> GetButtonIds() const;
    QAction* GetButtonAction(int nIndex) const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget) override;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // Pane 0 is the message pane when its id is ID_SEPARATOR; the other
    // panes show their id's string while their state is on.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_indicators.size()); }
    UINT GetItemID(int nIndex) const { return m_indicators[static_cast<size_t>(nIndex)]; }
    // The message pane shows a fly-by prompt while there is one, else its
    // idle text.
    std::string GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText);
    bool IsPaneEnabled(int nIndex) const;
    // Refreshes the lock-key indicators.
    void UpdateIndicators();

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget) override;

private:
    std::vector<UINT> m_indicators;
    std::vector<QLabel*> m_panes;
};
