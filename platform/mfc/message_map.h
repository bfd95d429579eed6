// Messages, command targets and message maps.
//
// A message map is a static table of entries per class, chained to the base
// class's table. Each entry holds a small function that unpacks the message
// and calls the handler on the class that declared the map; the lambdas the
// macros write live inside that class's member function, so they may call its
// protected handlers. Lookup walks the chain from the most derived class.
#pragma once

#include "platform/mfc/afx.h"

// [SECTION] Message numbers

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;

// Key flags of mouse messages.
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

constexpr LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>((static_cast<DWORD>(high & 0xFFFF) << 16) | static_cast<DWORD>(low & 0xFFFF));
}
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(lp & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>((lp >> 16) & 0xFFFF); }

// [SECTION] Command targets

class CCmdTarget;
class CCmdUI;

// Command codes of OnCmdMsg: run the command, or ask for its state.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;
// The entry kinds of ON_UPDATE_COMMAND_UI and of the command handlers that
// may decline (ON_COMMAND_EX_RANGE); no real message has these numbers.
inline constexpr UINT kAfxUpdateCommandUI = 0xFFFF'0001;
inline constexpr UINT kAfxCommandEx = 0xFFFF'0002;

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nID;     // first command id; 0 for window messages
    UINT nLastID; // last command id of a range
    LRESULT (*pfn)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled in by OnCmdMsg when the caller only asks whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Runs the handler of command nID (nCode CN_COMMAND) or its state
    // handler (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI). With pHandlerInfo,
    // only reports whether this target would handle the command.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry for the message (and command id, for commands) in the
    // map chain, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nID) const;
};

// The state a command's interface elements should show: menu items, toolbar
// buttons, status-bar panes. DoUpdate asks the command route and records
// the answer; the element applies it.
class CCmdUI {
public:
    UINT m_nID = 0;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetText(LPCSTR lpszText);
    // Called by a state handler that does not own the command: the route
    // goes on to the next target.
    void ContinueRouting() { m_bContinueRouting = true; }

    // Returns true when some target answered. Without a state handler, a
    // command is enabled exactly when some target handles it.
    bool DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    bool m_bEnabled = true;
    int m_nCheck = -1; // -1: never set, the element is not checkable
    bool m_bTextSet = false;
    std::string m_strText;
    bool m_bContinueRouting = false;
};

// [SECTION] Message map macros

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                                    \
    {                                                                                        \
        0, 0, 0, nullptr                                                                     \
    }                                                                                        \
    }                                                                                        \
    ;                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
    return &messageMap;                                                                      \
    }

#define AFX_MSG_ENTRY(message, body) \
    {message, 0, 0,                  \
     [](CCmdTarget * target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT body},

#define ON_WM_CREATE()       \
    AFX_MSG_ENTRY(WM_CREATE, \
                  { return static_cast<ThisClass*>(target)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); })
#define ON_WM_DESTROY()                               \
    AFX_MSG_ENTRY(WM_DESTROY, {                       \
        static_cast<ThisClass*>(target)->OnDestroy(); \
        return 0;                                     \
    })
#define ON_WM_CLOSE()                               \
    AFX_MSG_ENTRY(WM_CLOSE, {                       \
        static_cast<ThisClass*>(target)->OnClose(); \
        return 0;                                   \
    })
#define ON_WM_PAINT()                               \
    AFX_MSG_ENTRY(WM_PAINT, {                       \
        static_cast<ThisClass*>(target)->OnPaint(); \
        return 0;                                   \
    })
#define ON_WM_TIMER()                                                            \
    AFX_MSG_ENTRY(WM_TIMER, {                                                    \
        static_cast<ThisClass*>(target)->OnTimer(static_cast<UINT_PTR>(wParam)); \
        return 0;                                                                \
    })
#define ON_WM_SIZE()                                                                             \
    AFX_MSG_ENTRY(WM_SIZE, {                                                                     \
        static_cast<ThisClass*>(target)->OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), \
                                                GET_Y_LPARAM(lParam));                           \
        return 0;                                                                                \
    })
#define ON_WM_MOUSEMOVE()                                                                                 \
    AFX_MSG_ENTRY(WM_MOUSEMOVE, {                                                                         \
        static_cast<ThisClass*>(target)->OnMouseMove(static_cast<UINT>(wParam),                           \
                                                     CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); \
        return 0;                                                                                         \
    })

#define ON_COMMAND(id, memberFxn)                                            \
    {WM_COMMAND, id, id, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->memberFxn();                       \
         return 0;                                                           \
     }},
// The handler takes the command id.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                         \
    {WM_COMMAND, id, idLast, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->memberFxn(static_cast<UINT>(wParam));         \
         return 0;                                                                      \
     }},
// The handler takes the command id and returns FALSE to pass the command on
// along the route.
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                         \
    {kAfxCommandEx, id, idLast, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT { \
         return static_cast<ThisClass*>(target)->memberFxn(static_cast<UINT>(wParam));     \
     }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                  \
    {kAfxUpdateCommandUI, id, id, [](CCmdTarget* target, WPARAM, LPARAM lParam) -> LRESULT { \
         static_cast<ThisClass*>(target)->memberFxn(reinterpret_cast<CCmdUI*>(lParam));      \
         return 0;                                                                           \
     }},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                        \
    {kAfxUpdateCommandUI, id, idLast, [](CCmdTarget* target, WPARAM, LPARAM lParam) -> LRESULT { \
         static_cast<ThisClass*>(target)->memberFxn(reinterpret_cast<CCmdUI*>(lParam));          \
         return 0;                                                                               \
     }},

// Marks message handlers in class declarations, as the framework's code does.
#define afx_msg
