/*
 * Builds frame windows on Qt widgets. LoadFrame gives a CFrameWnd its title, icon, menu bar and
 * accelerators from the resources of one id. Commands go to the active view, then the frame, then
 * the application. UpdateCommandUI sets the enabled and checked state of each QAction carrying a
 * command id, after each command and before a menu opens. CMDIFrameWnd is a QMainWindow around a
 * QMdiArea, and each CMDIChildWnd is a QMdiSubWindow in that area; when the active child changes,
 * the main frame switches to that child's menu and retitles. Frames delete themselves in
 * PostNcDestroy, and closing the main frame saves and closes every document and posts quit.
 */
#include "platform/mfc/frame.h"

#include "platform/mfc/app.h"
#include "platform/mfc/control_bars.h"
#include "platform/mfc/qt_support.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/view.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

namespace {

// Marks the recent-file actions, which are rebuilt each time their menu opens.
const char* const kRecentProperty = "afxRecent";
// Marks the ID_FILE_MRU_FILE1 item, before which the recent files are inserted.
const char* const kRecentPlaceholderProperty = "afxRecentPlaceholder";

// The first field of a command's string is its prompt, used as the status tip.
std::string commandPrompt(UINT nID) { return AfxExtractSubString(AfxLoadString(nID).value_or(""), 0); }

// Maps letters, digits, F1 to F24, Backspace, Insert and Delete: 'C' gives Qt::Key_A + 2, which is
// Qt::Key_C, and VK_F1 + 4 gives Qt::Key_F5. Any other key gives 0, and LoadAccelerators skips
// that entry.
int qtKeyFromVirtualKey(WORD key)
{
    if (key >= 'A' && key <= 'Z')
        return Qt::Key_A + (key - 'A');
    if (key >= '0' && key <= '9')
        return Qt::Key_0 + (key - '0');
    if (key >= VK_F1 && key < VK_F1 + 24)
        return Qt::Key_F1 + (key - VK_F1);
    switch (key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}

// Null when the widget is not a QMainWindow, as with an MDI child's sub-window; the menu, docking
// and toolbar calls then do nothing.
QMainWindow* mainWindowOf(QWidget* widget) { return qobject_cast<QMainWindow*>(widget); }

// Puts the recent files in place of the menu's placeholder item, "&1 name"
// and so on, or shows the placeholder greyed when the list is empty.
void refreshRecentFiles(QMenu* menu, HWND hwnd)
{
    // The last marked action serves as the anchor; a menu without one is left untouched.
    QAction* placeholder = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->property(kRecentPlaceholderProperty).toBool())
            placeholder = action;
    }
    if (placeholder == nullptr)
        return;
    // The old entries are removed and deleted first, or every opening would add another copy.
    for (QAction* action : menu->actions()) {
        if (action->property(kRecentProperty).toBool()) {
            menu->removeAction(action);
            delete action;
        }
    }
    CWinApp* app = AfxGetApp();
    std::vector<std::string> names;
    if (app != nullptr && app->m_pRecentFileList)
        names = app->m_pRecentFileList->GetNames();
    // The placeholder is only hidden, never removed, so it stays as the anchor for the next
    // refresh.
    placeholder->setVisible(names.empty());
    for (size_t i = 0; i < names.size(); ++i) {
        // The third name gets ID_FILE_MRU_FILE1 + 2 and the text "&3 name", where & makes 3 its
        // mnemonic.
        UINT nID = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
        QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(names[i]));
        auto* action = new QAction(text, menu);
        action->setProperty(kRecentProperty, true);
        action->setStatusTip(QString::fromStdString(commandPrompt(nID)));
        AfxConnectCommand(action, hwnd, nID);
        menu->insertAction(placeholder, action);
    }
}

} // namespace

// [SECTION] CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_COMMAND_EX_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // The resource id is kept in m_nIDHelp; the MDI main frame uses it as its own menu when no
    // child shares one.
    m_nIDHelp = nIDResource;
    // The first field of the resource string is the frame's base title, which document titles are
    // appended to.
    m_strTitle = AfxExtractSubString(AfxLoadString(nIDResource).value_or(""), 0);
    std::string title = m_strTitle;
    // On failure the window has cleaned up after itself, frame included.
    if (!Create(nullptr, title.c_str(), dwDefaultStyle, RECT{0, 0, 0, 0}, pParentWnd, 0, pContext))
        return FALSE;
    GetWidget()->setWindowIcon(AfxLoadIcon(nIDResource));
    SetMenuResource(nIDResource);
    LoadAccelerators(nIDResource);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The CCreateContext given to Create arrives here; it is null when none was given.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // With no view class in the context, creation succeeds without a view.
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    if (object == nullptr)
        return nullptr;
    auto* view = dynamic_cast<CWnd*>(object);
    if (view == nullptr) {
        delete object;
        return nullptr;
    }
    // A view that fails to create has deleted itself.
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, RECT{0, 0, 0, 0}, this, nID, pContext)) {
        TRACE("Warning: could not create view for frame\n");
        return nullptr;
    }
    // The first view created becomes the active view; later views do not replace it.
    if (m_pViewActive == nullptr && view->IsKindOf(RUNTIME_CLASS(CView)))
        m_pViewActive = static_cast<CView*>(view);
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew)
{
    // Setting the same view again does nothing; otherwise the old view is deactivated before the
    // new one is activated, and each is told about both.
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    m_pViewActive = pViewNew;
    if (old != nullptr)
        old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr; }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The first handler wins: the active view, then this frame's own map, then the application.
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = static_cast<UINT>(wParam & 0xFFFF);
    // A command whose state handler disables it does not run, whichever
    // way it arrives (menu, button or accelerator).
    CCmdUI state;
    // The command's state comes from the same update handlers that grey its menu items.
    state.m_nID = nID;
    state.DoUpdate(this, FALSE);
    if (!state.m_bEnabled)
        return TRUE;
    BOOL handled = CWnd::OnCommand(wParam, lParam); // may destroy this frame
    // The refresh goes through the main frame because this frame may no longer exist.
    if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        main->UpdateCommandUI();
    return handled;
}

void CFrameWnd::UpdateCommandUI()
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    // Each id's state is computed once, even when a menu item and a toolbar button share it.
    std::map<UINT, CCmdUI> states;
    for (QAction* action : widget->findChildren<QAction*>()) {
        QVariant id = action->property(kAfxCommandProperty);
        if (!id.isValid())
            continue;
        UINT nID = id.toUInt();
        auto [it, fresh] = states.try_emplace(nID);
        if (fresh) {
            it->second.m_nID = nID;
            it->second.DoUpdate(this, TRUE);
        }
        const CCmdUI& state = it->second;
        action->setEnabled(state.m_bEnabled);
        // A negative m_nCheck means no handler set a check, and the action keeps its checkable
        // state; SetCheck(1) checks the action and SetCheck(0) clears it.
        if (state.m_nCheck >= 0) {
            action->setCheckable(true);
            action->setChecked(state.m_nCheck == 1);
        }
    }
    // Status bars refresh their lock-key indicators in the same pass.
    for (CControlBar* bar : m_controlBars) {
        if (auto* status = dynamic_cast<CStatusBar*>(bar))
            status->UpdateIndicators();
    }
}

void CFrameWnd::SetMenuResource(UINT nIDMenu)
{
    QMainWindow* window = mainWindowOf(GetWidget());
    if (window == nullptr)
        return;
    // Remembered so that OnUpdateFrameMenu rebuilds only when the menu id changes.
    m_nIDMenuShown = nIDMenu;
    QMenuBar* bar = window->menuBar();
    // The old menus are cleared first, so a missing menu resource leaves an empty bar.
    bar->clear();
    const AfxMenuResource* menu = AfxFindMenu(nIDMenu);
    if (menu == nullptr)
        return;
    // The handle is captured rather than this, so a lambda that runs after the frame is gone finds
    // nothing through FromHandle.
    HWND hwnd = m_hWnd;
    for (const AfxMenuPopup& popup : menu->popups) {
        QMenu* qmenu = bar->addMenu(QString::fromUtf8(popup.text));
        for (const AfxMenuItem& item : popup.items) {
            // A separator flag or a null text both give a separator.
            if ((item.flags & MF_SEPARATOR) != 0 || item.text == nullptr) {
                qmenu->addSeparator();
                continue;
            }
            QAction* action = qmenu->addAction(QString::fromUtf8(item.text));
            action->setStatusTip(QString::fromStdString(commandPrompt(item.id)));
            AfxConnectCommand(action, hwnd, item.id);
            if (item.id == ID_FILE_MRU_FILE1)
                action->setProperty(kRecentPlaceholderProperty, true);
        }
        // Before each popup opens, the recent files are rebuilt and the command states refreshed,
        // so the items show the current state.
        QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [qmenu, hwnd] {
            refreshRecentFiles(qmenu, hwnd);
            if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd)))
                frame->UpdateCommandUI();
        });
    }
    UpdateCommandUI();
}

void CFrameWnd::LoadAccelerators(UINT nIDResource)
{
    const AfxAcceleratorResource* table = AfxFindAccelerators(nIDResource);
    QWidget* widget = GetWidget();
    if (table == nullptr || widget == nullptr)
        return;
    HWND hwnd = m_hWnd;
    for (const AfxAccelerator& entry : table->entries) {
        int key = qtKeyFromVirtualKey(entry.key);
        if (key == 0)
            continue;
        // For example, a Ctrl+Shift+S entry becomes Qt::Key_S | ControlModifier | ShiftModifier.
        int modifiers = 0;
        if (entry.fVirt & FCONTROL)
            modifiers |= Qt::ControlModifier;
        if (entry.fVirt & FSHIFT)
            modifiers |= Qt::ShiftModifier;
        if (entry.fVirt & FALT)
            modifiers |= Qt::AltModifier;
        auto* shortcut = new QShortcut(QKeySequence(key | modifiers), widget);
        // Fires only while this frame's window is the active window.
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setProperty(kAfxCommandProperty, entry.cmd);
        UINT nID = entry.cmd;
        // Goes through the frame's WM_COMMAND, so OnCommand's check for disabled commands applies
        // to accelerators too.
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [hwnd, nID] {
            if (CWnd* wnd = CWnd::FromHandle(hwnd))
                wnd->SendMessage(WM_COMMAND, nID, 0);
        });
    }
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
    if (QMainWindow* window = mainWindowOf(GetWidget()))
        window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT)
{
    QMainWindow* window = mainWindowOf(GetWidget());
    auto* toolbar = pBar != nullptr ? qobject_cast<QToolBar*>(pBar->GetWidget()) : nullptr;
    if (window == nullptr || toolbar == nullptr)
        return;
    // An explicit dock bar id wins; otherwise the bar's own alignment decides. Top is tested
    // first, so a bar allowing any side docks at the top, and one with no side bit does as well.
    DWORD side = nDockBarID != 0 ? nDockBarID : (pBar->GetBarStyle() & CBRS_ALIGN_ANY);
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    if (side & CBRS_ALIGN_TOP)
        area = Qt::TopToolBarArea;
    else if (side & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomToolBarArea;
    else if (side & CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (side & CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    window->addToolBar(area, toolbar);
    // A bar that was hidden before docking is shown.
    toolbar->setVisible(true);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (pBar != nullptr && pBar->GetWidget() != nullptr)
        pBar->GetWidget()->setVisible(bShow != FALSE);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    // The command id is looked up as a bar's control id, so the View command for a bar must equal
    // that bar's id.
    for (CControlBar* bar : m_controlBars)
        if (bar->GetDlgCtrlID() == nID)
            return bar;
    return nullptr;
}

// A frame without the bar (a child frame) passes the command on to the
// frame that has it.
BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    // FALSE lets the routing go on to the next command target.
    if (bar == nullptr)
        return FALSE;
    // A hidden bar is shown and a visible one hidden.
    ShowControlBar(bar, bar->GetWidget()->isHidden() ? TRUE : FALSE, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (bar == nullptr) {
        // Leaves the decision to the frame that owns the bar.
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->GetWidget()->isHidden() ? 0 : 1);
}

// -1 means a plain show.
void CFrameWnd::ActivateFrame(int nCmdShow) { ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow); }

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // Every child view gets OnInitialUpdate, and the first becomes active if none is yet.
    for (CWnd* child : GetChildren()) {
        if (auto* view = dynamic_cast<CView*>(child)) {
            if (m_pViewActive == nullptr)
                m_pViewActive = view;
            view->OnInitialUpdate();
        }
    }
    // The window numbers are set before the titles are built from them.
    if (pDoc != nullptr)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    // Gives "Base - Doc"; an empty document title leaves the base title alone.
    if (bAddToTitle && doc != nullptr && !doc->GetTitle().empty())
        SetWindowText((m_strTitle + " - " + doc->GetTitle()).c_str());
    else
        SetWindowText(m_strTitle.c_str());
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    // Closing the main frame asks about every modified document first; cancelling any one keeps
    // everything open.
    if (app != nullptr && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        // The documents close before the main frame is destroyed.
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && !doc->CanCloseFrame(this))
        return;
    // The last frame showing an auto-delete document closes that document, and the document
    // destroys the frame.
    if (doc != nullptr && doc->m_bAutoDelete) {
        bool other_frame = false;
        for (CView* view : doc->GetViews())
            if (view->GetParentFrame() != this)
                other_frame = true;
        if (!other_frame) {
            doc->OnCloseDocument(); // destroys this frame too
            return;
        }
    }
    // Reached when no document needs closing, or when other frames still show it; only this frame
    // goes.
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    // Destroying the main frame clears the application's pointer to it and posts quit.
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    // No member may be used after this.
    delete this;
}

// [SECTION] CMDIFrameWnd

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
ON_COMMAND_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

QWidget* CMDIFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParentWidget)
{
    auto* window = new QMainWindow(pParentWidget);
    // Set here, before OnCreateClient checks it.
    m_pMdiArea = new QMdiArea(window);
    window->setCentralWidget(m_pMdiArea);
    window->resize(800, 600);
    // The frame is looked up through the widget on every activation, then its menu is swapped and
    // the command states refreshed.
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, m_pMdiArea, [window](QMdiSubWindow*) {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromWidget(window))) {
            frame->OnUpdateFrameMenu();
            frame->UpdateCommandUI();
        }
    });
    // The platform's keys for the next and previous document window.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6), window);
    QObject::connect(next, &QShortcut::activated, m_pMdiArea, &QMdiArea::activateNextSubWindow);
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), window);
    QObject::connect(previous, &QShortcut::activated, m_pMdiArea, &QMdiArea::activatePreviousSubWindow);
    return window;
}

// Succeeds only if CreateWidget built the area; the context is ignored and no view is created
// here.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) { return m_pMdiArea != nullptr; }

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> frames;
    if (m_pMdiArea == nullptr)
        return frames;
    // Creation order; sub-windows that do not belong to a CMDIChildWnd are skipped.
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)))
            frames.push_back(child);
    return frames;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    CMDIChildWnd* active = nullptr;
    if (m_pMdiArea != nullptr) {
        active = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(m_pMdiArea->currentSubWindow()));
        if (active == nullptr) {
            // No window is active while the application is in the
            // background; the top of the stacking order stands in.
            auto stack = m_pMdiArea->subWindowList(QMdiArea::StackingOrder);
            for (auto it = stack.rbegin(); it != stack.rend() && active == nullptr; ++it)
                active = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(*it));
        }
    }
    // FALSE when there is no child window.
    if (pbMaximized != nullptr)
        *pbMaximized = active != nullptr && active->GetWidget()->isMaximized() ? TRUE : FALSE;
    return active;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    if (m_pMdiArea == nullptr || pWndActivate == nullptr)
        return;
    // Only a window whose widget is a sub-window can be activated.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(pWndActivate->GetWidget()))
        m_pMdiArea->setActiveSubWindow(sub);
}

void CMDIFrameWnd::MDINext()
{
    if (m_pMdiArea != nullptr)
        m_pMdiArea->activateNextSubWindow();
}

void CMDIFrameWnd::MDIPrev()
{
    if (m_pMdiArea != nullptr)
        m_pMdiArea->activatePreviousSubWindow();
}

void CMDIFrameWnd::MDICascade()
{
    if (m_pMdiArea != nullptr)
        m_pMdiArea->cascadeSubWindows();
}

void CMDIFrameWnd::MDITile()
{
    if (m_pMdiArea != nullptr)
        m_pMdiArea->tileSubWindows();
}

void CMDIFrameWnd::MDIIconArrange()
{
    if (m_pMdiArea == nullptr)
        return;
    // Minimised windows in a row along the bottom edge, left to right.
    int x = 0;
    // The first row sits on the bottom edge of the viewport.
    int bottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        QSize size = sub->size();
        // With a viewport 500 wide and minimised windows 160 by 30, they go at x 0, 160 and 320;
        // the fourth would end at 640, so it starts a new row 30 higher at x 0. The first window
        // of a row is placed even when it is wider than the viewport.
        if (x > 0 && x + size.width() > m_pMdiArea->viewport()->width()) {
            x = 0;
            bottom -= size.height();
        }
        sub->move(x, bottom - size.height());
        x += size.width();
    }
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    // With no child window, the main frame itself.
    return child != nullptr ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    return child != nullptr ? child->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child gets commands first, then this frame's own map, then the application.
    if (CMDIChildWnd* child = MDIGetActive(); child != nullptr && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    // Unlike CFrameWnd, an empty document title still gives "Base - ".
    if (bAddToTitle && doc != nullptr)
        SetWindowText((m_strTitle + " - " + doc->GetTitle()).c_str());
    else
        SetWindowText(m_strTitle.c_str());
}

void CMDIFrameWnd::OnUpdateFrameMenu()
{
    CMDIChildWnd* child = MDIGetActive();
    // The active child's shared menu when it has one, else the main frame's own resource.
    UINT menu = child != nullptr && child->m_nIDMenuShared != 0 ? child->m_nIDMenuShared : m_nIDHelp;
    if (menu != m_nIDMenuShown)
        SetMenuResource(menu);
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    // The new window shows the active child's document; with no child or no template nothing
    // happens.
    CDocument* doc = active != nullptr ? active->GetActiveDocument() : nullptr;
    if (doc == nullptr || doc->GetDocTemplate() == nullptr)
        return;
    CDocTemplate* tmpl = doc->GetDocTemplate();
    // The active child is passed as the current frame in the creation context.
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, active);
    if (frame == nullptr) {
        TRACE("Warning: failed to create new frame\n");
        return;
    }
    tmpl->InitialUpdateFrame(frame, doc);
}

void CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    // Both tile commands lead to the same tiling.
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT: MDITile(); break;
    default: break;
    }
}

// Enabled while there is any child window, active or at the top of the stacking order.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// [SECTION] CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // A child frame needs an MDI main frame as its parent, or LoadFrame fails.
    CWnd* parent = pParentWnd != nullptr ? pParentWnd : AfxGetMainWnd();
    if (dynamic_cast<CMDIFrameWnd*>(parent) == nullptr)
        return FALSE;
    m_nIDHelp = nIDResource;
    // OnUpdateFrameMenu shows this shared menu on the main frame while this child is active.
    m_nIDMenuShared = nIDResource;
    m_strTitle = AfxExtractSubString(AfxLoadString(nIDResource).value_or(""), 0);
    std::string title = m_strTitle;
    // Created hidden; ActivateFrame shows and activates it.
    if (!Create(nullptr, title.c_str(), dwDefaultStyle & ~WS_VISIBLE, RECT{0, 0, 0, 0}, parent, 0, pContext))
        return FALSE;
    // A child loads no menu or accelerators of its own; the main frame shows its menu.
    GetWidget()->setWindowIcon(AfxLoadIcon(nIDResource));
    return TRUE;
}

QWidget* CMDIChildWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParentWidget)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(CWnd::FromWidget(pParentWidget));
    if (main == nullptr || main->GetMdiArea() == nullptr)
        return nullptr;
    auto* sub = new QMdiSubWindow;
    // addSubWindow takes the new sub-window into the area.
    main->GetMdiArea()->addSubWindow(sub);
    QSize area = main->GetMdiArea()->size();
    // Three fifths of the area, at least 240 by 180: an area of 1000 by 500 gives 600 by 300, and
    // one of 300 by 200 gives 240 by 180.
    sub->resize(std::max(area.width() * 3 / 5, 240), std::max(area.height() * 3 / 5, 180));
    return sub;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return dynamic_cast<CMDIFrameWnd*>(GetParent()); }

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* main = GetMDIFrame())
        main->MDIActivate(this);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    if (nCmdShow == SW_SHOWMAXIMIZED)
        widget->showMaximized();
    else if (!widget->isVisible())
        widget->show();
    // The main frame's menu and command states are brought in line with this child at once.
    MDIActivate();
    if (CMDIFrameWnd* main = GetMDIFrame()) {
        main->OnUpdateFrameMenu();
        main->UpdateCommandUI();
    }
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc != nullptr) {
        std::string title = doc->GetTitle();
        // UpdateFrameCounts sets m_nWindow: "Doc:2" with several frames, the plain title with one.
        if (m_nWindow > 0)
            title += ":" + std::to_string(m_nWindow);
        SetWindowText(title.c_str());
    } else {
        SetWindowText(m_strTitle.c_str());
    }
    // The main frame's title follows the child's document.
    if (CMDIFrameWnd* main = GetMDIFrame())
        main->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::PostNcDestroy()
{
    // The main frame is fetched before the delete, after which this object is gone.
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    delete this;
    // The menu and title follow the windows that remain.
    if (main != nullptr && main->GetWidget() != nullptr) {
        main->OnUpdateFrameMenu();
        main->UpdateCommandUI();
    }
}
