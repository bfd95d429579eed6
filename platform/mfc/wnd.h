// Windows of the framework: CWnd over a Qt widget.
//
// Every CWnd owns one widget and forwards the widget's events to its own
// message map as window messages: timers as WM_TIMER, pointer moves as
// WM_MOUSEMOVE in client coordinates, resizes as WM_SIZE, paints as WM_PAINT
// and close requests as WM_CLOSE. Each window also has an HWND from the
// window seam of platform/win32, registered with its client size, which is
// what m_hWnd and GetSafeHwnd give.
#pragma once

#include "platform/mfc/command_ids.h"
#include "platform/mfc/message_map.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QWidget;
class QPainter;
class QImage;
class CFrameWnd;
class CDocument;
class CView;
class CDocTemplate;
class AfxWindowBridge;

// [SECTION] Small records

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int initX, int initY) : POINT{initX, initY} {}
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    UINT hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// What the document template hands to the frames and views it creates.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// A device context: a painter on a window, a printer page or nothing.
class CDC : public CObject {
public:
    explicit CDC(QPainter* painter = nullptr) : m_pPainter(painter) {}
    BOOL IsPrinting() const { return m_bPrinting; }

    QPainter* m_pPainter;
    BOOL m_bPrinting = FALSE;
};

// The current message as a window procedure saw it.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// [SECTION] CWnd

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Makes the widget, registers the handle and sends WM_CREATE. A handler
    // that returns -1 abandons the window: it gets no WM_DESTROY, only its
    // final clean-up (PostNcDestroy), and Create returns FALSE.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        UINT nID, CCreateContext* pContext = nullptr);
    // Sends WM_DESTROY to this window and then, children first, destroys
    // its children; ends its timers, releases the handle and runs
    // PostNcDestroy last.
    virtual BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    static const MSG* GetCurrentMessage();

    // Window timers: ticks arrive as WM_TIMER through the event loop,
    // nested modal loops included. Setting an id again restarts it.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD));
    BOOL KillTimer(UINT_PTR nIDEvent);

    void GetClientRect(LPRECT lpRect) const;
    // The window's outer rectangle, in its parent's client coordinates
    // (the screen's for a top-level window).
    void GetWindowRect(LPRECT lpRect) const;
    // Moves and sizes the window; the same coordinates as GetWindowRect.
    BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    BOOL IsWindowVisible() const;
    void SetWindowText(LPCSTR lpszString);
    std::string GetWindowText() const;
    UINT GetDlgCtrlID() const { return m_nID; }
    CWnd* GetParent() const { return m_pParentWnd; }
    CFrameWnd* GetParentFrame() const;
    const std::vector<CWnd*>& GetChildren() const { return m_children; }

    // The caption defaults to the application's title.
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The widget this window lives in; null before Create and after
    // DestroyWindow.
    QWidget* GetWidget() const { return m_pWidget; }
    static CWnd* FromWidget(const QWidget* widget);
    static CWnd* FromHandle(HWND hWnd);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();
    virtual void PostNcDestroy();

    // Makes the widget for this window; the default is a plain child widget.
    virtual QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget);
    // The presenter the handle is registered with; windows that show
    // presented frames (views) override it.
    virtual void OnPresent(const void* pixels, int width, int height, int pitch);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    friend class AfxWindowBridge;
    void DetachWidget();
    void PostTimerTick(int qtTimerId);
    void DeliverTimerTick(UINT_PTR nIDEvent);

    QWidget* m_pWidget = nullptr;
    AfxWindowBridge* m_pBridge = nullptr;
    CWnd* m_pParentWnd = nullptr;
    std::vector<CWnd*> m_children;
    std::map<UINT_PTR, int> m_timers;   // nIDEvent -> toolkit timer id
    std::set<UINT_PTR> m_pendingTimers; // ticks posted, not yet delivered
    UINT m_nID = 0;
    bool m_bDestroying = false;

protected:
    // Paint events reach the message map as WM_PAINT instead of the
    // widget's own painting; views set it.
    bool m_bPaintThroughMessages = false;
};

// The application object's title, the default caption of message boxes.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK);

// Observes every message a window procedure receives, after it ran; for
// tests and diagnostics. Returns the hook it replaces.
using AfxMessageHook = std::function<void(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam)>;
AfxMessageHook AfxSetMessageHook(AfxMessageHook hook);
