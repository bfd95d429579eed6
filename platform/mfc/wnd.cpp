/*
 * Ties each framework window to a widget and turns its events into window messages. Create calls
 * PreCreateWindow and CreateWidget, tags the widget with its owner, installs the bridge event
 * filter, registers a handle with the win32 seam and records it in a handle map, then sends
 * WM_CREATE. SendMessage records the current message, runs WindowProc, which tries the message map
 * and then DefWindowProc, and afterwards calls the message hook. Timers map ids to toolkit timers
 * and deliver their ticks through posted events. DestroyWindow and DetachWidget undo Create in a
 * fixed order.
 */
#include "platform/mfc/wnd.h"

#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/window_bridge.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>

namespace {

// The widget keeps its owning CWnd under this property as an integer, which FromWidget reads back.
const char* const kOwnerProperty = "afxWnd";

// Filled in Create and erased in DetachWidget, so FromHandle gives null for a released handle.
std::map<HWND, CWnd*>& handleMap()
{
    static std::map<HWND, CWnd*> map;
    return map;
}

// The MSG of the innermost SendMessage in progress, or null; each send restores the outer one when
// it returns.
const MSG* g_currentMessage = nullptr;
AfxMessageHook g_messageHook;

// For example, the left button held with Shift gives MK_LBUTTON | MK_SHIFT; Alt and other
// modifiers are not reported.
UINT mouseKeyFlags(const QMouseEvent* event)
{
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->buttons() & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

} // namespace

// [SECTION] Event bridge

QEvent::Type AfxTimerTickEvent::eventType()
{
    // Registered once, on the first call; every tick shares this type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool AfxWindowBridge::eventFilter(QObject* watched, QEvent* event)
{
    CWnd* owner = owner_;
    // Events pass through untouched once the owner is forgotten, and for any object other than the
    // owner's widget.
    if (owner == nullptr || watched != owner->m_pWidget)
        return false;
    // Checked before the switch because the registered type is not a constant.
    if (event->type() == AfxTimerTickEvent::eventType()) {
        owner->DeliverTimerTick(static_cast<AfxTimerTickEvent*>(event)->id);
        return true;
    }
    switch (event->type()) {
    case QEvent::Timer: {
        // Only toolkit timers started through SetTimer become ticks; any other timer stays with
        // the widget.
        int id = static_cast<QTimerEvent*>(event)->timerId();
        for (const auto& [nIDEvent, qtId] : owner->m_timers) {
            if (qtId == id) {
                owner->PostTimerTick(id);
                return true;
            }
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QPoint p = mouse->position().toPoint();
        // The widget still receives the move, because the event is not consumed.
        owner->SendMessage(WM_MOUSEMOVE, mouseKeyFlags(mouse), MAKELPARAM(p.x(), p.y()));
        return false;
    }
    case QEvent::Resize: {
        QSize size = static_cast<QResizeEvent*>(event)->size();
        // The handle's registered size is updated before WM_SIZE is sent.
        quillon::win32::setWindowClientSize(owner->m_hWnd, size.width(), size.height());
        owner->SendMessage(WM_SIZE, 0, MAKELPARAM(size.width(), size.height()));
        return false;
    }
    case QEvent::Paint:
        // Returning true keeps the widget's own painting from running.
        if (!owner->m_bPaintThroughMessages)
            return false;
        owner->SendMessage(WM_PAINT);
        return true;
    case QEvent::Close:
        // The frame decides (documents may need saving); it destroys the
        // window itself when it agrees.
        event->ignore();
        owner->SendMessage(WM_CLOSE);
        return true;
    default: return false;
    }
}

// [SECTION] CWnd

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// clang-format off
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()
// clang-format on

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // The children forget this parent so that their own DetachWidget does not touch a deleted
    // object.
    for (CWnd* child : m_children)
        child->m_pParentWnd = nullptr;
    m_children.clear();
    // Releases the handle and the widget if DestroyWindow never ran.
    if (m_pWidget != nullptr || m_hWnd != nullptr)
        DetachWidget();
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    // Null for a widget that was never tagged, or whose tag DetachWidget cleared.
    return reinterpret_cast<CWnd*>(widget->property(kOwnerProperty).value<quintptr>());
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    auto it = handleMap().find(hWnd);
    return it != handleMap().end() ? it->second : nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

QWidget* CWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParentWidget) { return new QWidget(pParentWidget); }

void CWnd::OnPresent(const void*, int, int, int) {}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    CREATESTRUCT cs{};
    cs.lpCreateParams = pContext;
    // The control id travels in hMenu.
    cs.hMenu = nID;
    cs.hwndParent = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    // PostNcDestroy runs on every failure path, so a self-deleting window no longer exists when
    // Create returns FALSE.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }

    QWidget* parent_widget = pParentWnd != nullptr ? pParentWnd->m_pWidget : nullptr;
    m_pWidget = CreateWidget(cs, parent_widget);
    if (m_pWidget == nullptr) {
        PostNcDestroy();
        return FALSE;
    }
    m_pWidget->setProperty(kOwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    if (cs.lpszName != nullptr)
        m_pWidget->setWindowTitle(QString::fromUtf8(cs.lpszName));
    // Without a positive width and height, the widget keeps its own geometry.
    if (cs.cx > 0 && cs.cy > 0)
        m_pWidget->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    m_pParentWnd = pParentWnd;
    if (pParentWnd != nullptr)
        pParentWnd->m_children.push_back(this);
    m_nID = nID;
    m_pBridge = new AfxWindowBridge(this);
    m_pWidget->installEventFilter(m_pBridge);
    // The presenter calls the virtual OnPresent, so views receive the frames drawn to their
    // handle.
    m_hWnd = quillon::win32::registerWindow(
        m_pWidget->width(), m_pWidget->height(),
        [this](const void* pixels, int width, int height, int pitch) { OnPresent(pixels, width, height, pitch); });
    handleMap()[m_hWnd] = this;

    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // Abandoned: what the handler made goes, and the window gets only
        // its final clean-up, never the destroy handler of a window that
        // never existed.
        m_bDestroying = true;
        // A copy, because each child's DetachWidget removes it from m_children; the last child
        // created goes first.
        std::vector<CWnd*> children = m_children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            (*it)->DestroyWindow();
        DetachWidget();
        PostNcDestroy();
        return FALSE;
    }
    // Only child windows are shown here; a top-level window stays hidden until it is shown.
    if ((dwStyle & WS_VISIBLE) != 0 && (dwStyle & WS_CHILD) != 0)
        m_pWidget->show();
    return TRUE;
}

// Order: timers stop while the widget exists, the handle is released, the window leaves its
// parent, the bridge lets go, and then the widget is hidden and deleted later. Each step checks
// its pointer, so a second call only clears the timer containers.
void CWnd::DetachWidget()
{
    if (m_pWidget != nullptr) {
        for (const auto& [nIDEvent, qtId] : m_timers)
            m_pWidget->killTimer(qtId);
    }
    m_timers.clear();
    m_pendingTimers.clear();
    if (m_hWnd != nullptr) {
        quillon::win32::unregisterWindow(m_hWnd);
        handleMap().erase(m_hWnd);
        m_hWnd = nullptr;
    }
    if (m_pParentWnd != nullptr) {
        auto& siblings = m_pParentWnd->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    if (m_pBridge != nullptr) {
        if (m_pWidget != nullptr)
            m_pWidget->removeEventFilter(m_pBridge);
        // The bridge may be in the middle of its own event filter.
        m_pBridge->forgetOwner();
        m_pBridge->deleteLater();
        m_pBridge = nullptr;
    }
    if (m_pWidget != nullptr) {
        QWidget* widget = m_pWidget;
        m_pWidget = nullptr;
        // Clears the tag so that FromWidget gives null while the widget waits for deletion.
        widget->setProperty(kOwnerProperty, QVariant());
        if (auto* sub = qobject_cast<QMdiSubWindow*>(widget); sub != nullptr && sub->mdiArea() != nullptr)
            sub->mdiArea()->removeSubWindow(sub);
        widget->hide();
        // Deferred, because this can run inside one of the widget's own events.
        widget->deleteLater();
    }
}

BOOL CWnd::DestroyWindow()
{
    // FALSE for a window never created or already being destroyed, which stops a WM_CLOSE sent
    // during WM_DESTROY from destroying it twice.
    if (m_pWidget == nullptr || m_bDestroying)
        return FALSE;
    m_bDestroying = true;
    // The parent gets WM_DESTROY before its children, while every widget still exists.
    SendMessage(WM_DESTROY);
    std::vector<CWnd*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->DestroyWindow();
    DetachWidget();
    PostNcDestroy(); // may delete this
    return TRUE;
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{m_hWnd, message, wParam, lParam};
    const MSG* outer = g_currentMessage;
    g_currentMessage = &msg;
    // The hook must see the window before its handler can delete it.
    HWND hwnd = m_hWnd;
    LRESULT result = WindowProc(message, wParam, lParam);
    g_currentMessage = outer;
    if (g_messageHook) {
        // The hook gets null when the handler destroyed the window, because its handle was erased.
        CWnd* still_there = hwnd != nullptr ? FromHandle(hwnd) : nullptr;
        g_messageHook(still_there, message, wParam, lParam);
    }
    return result;
}

const MSG* CWnd::GetCurrentMessage() { return g_currentMessage; }

AfxMessageHook AfxSetMessageHook(AfxMessageHook hook)
{
    // Returns the previous hook so a caller can put it back.
    AfxMessageHook previous = std::move(g_messageHook);
    g_messageHook = std::move(hook);
    return previous;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // For example, a WM_CLOSE that is not in the map reaches DefWindowProc and destroys the
    // window.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands skip the message map: the low word of wParam is the command id, and the result is
    // always 0.
    if (message == WM_COMMAND) {
        *pResult = 0;
        return OnCommand(wParam, lParam);
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0);
    if (entry == nullptr)
        return FALSE;
    *pResult = entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), CN_COMMAND, nullptr, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow();
    return 0;
}

LRESULT CWnd::Default()
{
    // Outside any SendMessage there is no current message, and the result is 0.
    const MSG* msg = g_currentMessage;
    return msg != nullptr ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
}

// The base handlers run default processing, so OnClose in the base class destroys the window.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*)(HWND, UINT, UINT_PTR, DWORD))
{
    if (m_pWidget == nullptr)
        return 0;
    // Setting an existing id again restarts that timer with the new period.
    KillTimer(nIDEvent);
    // Precise: the period is the animation's frame rate.
    int qtId = m_pWidget->startTimer(static_cast<int>(std::max<UINT>(nElapse, 1)), Qt::PreciseTimer);
    if (qtId == 0)
        return 0;
    m_timers[nIDEvent] = qtId;
    return nIDEvent != 0 ? nIDEvent : 1;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    if (m_pWidget != nullptr)
        m_pWidget->killTimer(it->second);
    m_timers.erase(it);
    return TRUE;
}

// Maps the toolkit id back to nIDEvent. For example, while a 16 ms timer's handler sits in a
// message box, the first tick is posted and the later ones are dropped until that tick is
// delivered.
void CWnd::PostTimerTick(int qtTimerId)
{
    for (const auto& [nIDEvent, qtId] : m_timers) {
        if (qtId != qtTimerId)
            continue;
        // At most one tick of a timer waits in the queue, as the platform
        // folds late ticks into one.
        if (m_pendingTimers.insert(nIDEvent).second)
            QCoreApplication::postEvent(m_pWidget, new AfxTimerTickEvent(nIDEvent));
        return;
    }
}

void CWnd::DeliverTimerTick(UINT_PTR nIDEvent)
{
    // Cleared before sending, so a tick that comes during the handler can be queued again.
    m_pendingTimers.erase(nIDEvent);
    // A tick posted before KillTimer is dropped.
    if (m_timers.count(nIDEvent) != 0)
        SendMessage(WM_TIMER, nIDEvent, 0);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (m_pWidget == nullptr) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    *lpRect = RECT{0, 0, m_pWidget->width(), m_pWidget->height()};
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (m_pWidget == nullptr) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // Right and bottom are left plus width and top plus height, so the width comes back unchanged.
    const QRect frame = m_pWidget->frameGeometry();
    *lpRect = RECT{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

BOOL CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    // Negative sizes are refused and leave the widget as it was.
    if (m_pWidget == nullptr || nWidth < 0 || nHeight < 0)
        return FALSE;
    m_pWidget->setGeometry(x, y, nWidth, nHeight);
    if (bRepaint)
        m_pWidget->update();
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (m_pWidget == nullptr)
        return FALSE;
    // Returns the visibility before the call.
    BOOL was_visible = m_pWidget->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE: m_pWidget->hide(); break;
    case SW_SHOWMAXIMIZED: m_pWidget->showMaximized(); break;
    case SW_SHOWMINIMIZED: m_pWidget->showMinimized(); break;
    case SW_RESTORE: m_pWidget->showNormal(); break;
    default: m_pWidget->show(); break;
    }
    return was_visible;
}

void CWnd::UpdateWindow()
{
    if (m_pWidget != nullptr)
        m_pWidget->update();
}

void CWnd::Invalidate(BOOL)
{
    // The erase flag is ignored; both calls only schedule a repaint.
    if (m_pWidget != nullptr)
        m_pWidget->update();
}

BOOL CWnd::IsWindowVisible() const { return m_pWidget != nullptr && m_pWidget->isVisible() ? TRUE : FALSE; }

void CWnd::SetWindowText(LPCSTR lpszString)
{
    if (m_pWidget != nullptr)
        m_pWidget->setWindowTitle(QString::fromUtf8(lpszString != nullptr ? lpszString : ""));
}

std::string CWnd::GetWindowText() const
{
    return m_pWidget != nullptr ? m_pWidget->windowTitle().toStdString() : std::string();
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts at the parent, not at this window, and returns the nearest CFrameWnd.
    for (CWnd* w = m_pParentWnd; w != nullptr; w = w->m_pParentWnd)
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(w);
    return nullptr;
}

// [SECTION] Message boxes

namespace {

int runMessageBox(QWidget* parent, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The icon comes from bits 0xF0 and the buttons from bits 0x0F; unknown values give no icon
    // and a single OK button.
    switch (nType & 0xF0) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (nType & 0x0F) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
    }
    // Falls back to the application's name, then to an empty caption.
    LPCSTR caption = lpszCaption != nullptr ? lpszCaption : AfxGetAppName();
    QMessageBox box(icon, QString::fromUtf8(caption != nullptr ? caption : ""),
                    QString::fromUtf8(lpszText != nullptr ? lpszText : ""), buttons, parent);
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Any other result, closing the box included, counts as IDCANCEL.
    default: return IDCANCEL;
    }
}

} // namespace

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    QWidget* parent = m_pWidget != nullptr ? m_pWidget->window() : nullptr;
    return runMessageBox(parent, lpszText, lpszCaption, nType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType)
{
    // Without a main window the box has no parent.
    CWnd* main = AfxGetMainWnd();
    QWidget* parent = main != nullptr ? main->GetWidget() : nullptr;
    return runMessageBox(parent, lpszText, nullptr, nType);
}
