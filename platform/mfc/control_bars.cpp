/*
 * Maps the framework's control bars onto Qt widgets kept in the frame window. CreateBar records
 * the style and dock site, creates the window, and only on success adds the bar to the frame's
 * m_controlBars list; OnDestroy takes it out again. A toolbar becomes a QToolBar placed by its
 * alignment bits, and LoadToolBar then fills it from a toolbar resource and a picture strip,
 * connecting each button to its parent window's command. A status bar becomes the frame's
 * QStatusBar, and SetIndicators builds one label per id. LoadToolBar and SetIndicators need the
 * widget that creation makes, so they fail if called earlier.
 */
#include "platform/mfc/control_bars.h"

#include "platform/mfc/frame.h"
#include "platform/mfc/qt_support.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

namespace {

// The button face colour of toolbar pictures, which shows the bar through.
constexpr int kButtonFaceIndex = 7;

// Each alignment bit adds its area. For example, CBRS_ALIGN_TOP|CBRS_ALIGN_LEFT allows the top and
// left areas, and 0 allows none.
Qt::ToolBarAreas toolBarAreas(DWORD dwDockStyle)
{
    Qt::ToolBarAreas areas = Qt::NoToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    return areas;
}

} // namespace

// [SECTION] CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CControlBar::CreateBar(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // CreateEx and Create pass the parent through dynamic_cast, so a parent that is not a
    // CFrameWnd also arrives here as null and fails.
    if (pParentWnd == nullptr)
        return FALSE;
    // These fields are stored before Create and stay set even if creation fails. The frame list is
    // joined only after Create succeeds.
    m_dwStyle = dwStyle;
    m_pDockSite = pParentWnd;
    if (!Create(nullptr, nullptr, dwStyle, RECT{0, 0, 0, 0}, pParentWnd, nID))
        return FALSE;
    pParentWnd->m_controlBars.push_back(this);
    return TRUE;
}

void CControlBar::OnDestroy()
{
    // Clearing the dock site makes a second destroy skip the list. The erase-remove takes out
    // every copy of this bar.
    if (m_pDockSite != nullptr) {
        auto& bars = m_pDockSite->m_controlBars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
        m_pDockSite = nullptr;
    }
    CWnd::OnDestroy();
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
    // Only a toolbar widget takes areas and movability; for other bars the style is just stored. A
    // style of 0 locks the toolbar in place.
    if (auto* toolbar = qobject_cast<QToolBar*>(GetWidget())) {
        toolbar->setAllowedAreas(toolBarAreas(dwDockStyle));
        toolbar->setMovable(dwDockStyle != 0);
        toolbar->setFloatable(dwDockStyle != 0);
    }
}

// [SECTION] CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID)
{
    // The control-style and rectangle arguments are ignored.
    return CreateBar(dynamic_cast<CFrameWnd*>(pParentWnd), dwStyle, nID);
}

QWidget* CToolBar::CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget)
{
    auto* toolbar = new QToolBar(pParentWidget);
    toolbar->setObjectName(QStringLiteral("toolbar%1").arg(cs.hMenu));
    // Until docking is enabled the bar stays where the frame puts it.
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    if (auto* window = qobject_cast<QMainWindow*>(pParentWidget)) {
        // Bottom is tested first, then left, then right, and top is the default. So CBRS_ALIGN_ANY
        // places the bar at the bottom. If the parent is not a QMainWindow, the toolbar stays a
        // plain child widget.
        DWORD align = static_cast<DWORD>(cs.style) & CBRS_ALIGN_ANY;
        Qt::ToolBarArea area = Qt::TopToolBarArea;
        if (align & CBRS_ALIGN_BOTTOM)
            area = Qt::BottomToolBarArea;
        else if (align & CBRS_ALIGN_LEFT)
            area = Qt::LeftToolBarArea;
        else if (align & CBRS_ALIGN_RIGHT)
            area = Qt::RightToolBarArea;
        window->addToolBar(area, toolbar);
    }
    return toolbar;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    auto* toolbar = qobject_cast<QToolBar*>(GetWidget());
    const AfxToolBarResource* res = AfxFindToolBar(nIDResource);
    const AfxBitmapResource* bitmap = AfxFindBitmap(nIDResource);
    CWnd* owner = GetParent();
    if (toolbar == nullptr || res == nullptr || bitmap == nullptr || owner == nullptr)
        return FALSE;
    QImage strip = AfxImageFromBitmap(bitmap->image, nullptr, kButtonFaceIndex);
    // Only nonzero ids take a picture. For example, with items {A,0,B,C} and 16-pixel buttons, the
    // strip must be at least 48 pixels wide.
    int buttons =
        static_cast<int>(std::count_if(res->items.begin(), res->items.end(), [](UINT id) { return id != 0; }));
    if (strip.width() < buttons * res->buttonWidth || strip.height() < res->buttonHeight)
        return FALSE;
    // Clearing first means that loading again replaces the earlier buttons instead of adding to
    // them.
    toolbar->clear();
    toolbar->setIconSize(QSize(res->buttonWidth, res->buttonHeight));
    int image = 0;
    for (UINT nID : res->items) {
        if (nID == ID_SEPARATOR) {
            toolbar->addSeparator();
            continue;
        }
        QImage picture = strip.copy(image * res->buttonWidth, 0, res->buttonWidth, res->buttonHeight);
        // The picture index advances only for buttons. So in {A,0,B}, B takes the picture at x=16
        // for 16-pixel buttons.
        ++image;
        // Part 1 of the command's string gives the button text and tooltip, and part 0 gives the
        // fly-by prompt. A missing string leaves both empty.
        std::string full = AfxLoadString(nID).value_or("");
        QString tip = QString::fromStdString(AfxExtractSubString(full, 1));
        QAction* action = toolbar->addAction(QIcon(QPixmap::fromImage(picture)), tip);
        if (m_dwStyle & CBRS_TOOLTIPS)
            action->setToolTip(tip);
        if (m_dwStyle & CBRS_FLYBY)
            action->setStatusTip(QString::fromStdString(AfxExtractSubString(full, 0)));
        AfxConnectCommand(action, owner->GetSafeHwnd(), nID);
    }
    return TRUE;
}

std::vector<UINT> CToolBar::GetButtonIds() const
{
    std::vector<UINT> ids;
    if (auto* toolbar = qobject_cast<QToolBar*>(GetWidget()))
        for (QAction* action : toolbar->actions())
            ids.push_back(action->isSeparator() ? ID_SEPARATOR : action->property(kAfxCommandProperty).toUInt());
    return ids;
}

QAction* CToolBar::GetButtonAction(int nIndex) const
{
    auto* toolbar = qobject_cast<QToolBar*>(GetWidget());
    // The index counts separators too, because they are actions in the toolbar.
    if (toolbar == nullptr || nIndex < 0 || nIndex >= toolbar->actions().size())
        return nullptr;
    return toolbar->actions().at(nIndex);
}

// [SECTION] CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateBar(dynamic_cast<CFrameWnd*>(pParentWnd), dwStyle, nID);
}

QWidget* CStatusBar::CreateWidget(const CREATESTRUCT&, QWidget* pParentWidget)
{
    auto* bar = new QStatusBar(pParentWidget);
    // The frame shows fly-by prompts in its status bar.
    if (auto* window = qobject_cast<QMainWindow*>(pParentWidget))
        window->setStatusBar(bar);
    return bar;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    if (bar == nullptr || lpIDArray == nullptr || nIDCount < 0)
        return FALSE;
    // The old panes are deleted so that a repeated call rebuilds the bar from scratch.
    for (QLabel* pane : m_panes) {
        bar->removeWidget(pane);
        delete pane;
    }
    m_panes.clear();
    m_indicators.assign(lpIDArray, lpIDArray + nIDCount);
    for (int i = 0; i < nIDCount; ++i) {
        UINT nID = lpIDArray[i];
        auto* pane = new QLabel(bar);
        if (nID == ID_SEPARATOR) {
            // The message pane: the idle text until a prompt replaces it.
            pane->setText(QString::fromStdString(AfxLoadString(AFX_IDS_IDLEMESSAGE).value_or("")));
            // The message pane stretches to fill the free width, while the indicator panes are
            // pinned at the right as permanent widgets.
            bar->addWidget(pane, 1);
        } else {
            std::optional<std::string> text = AfxLoadString(nID);
            if (!text) {
                TRACE("Warning: no string for indicator %u\n", nID);
                delete pane;
                return FALSE;
            }
            pane->setText(QString::fromStdString(*text));
            pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pane->setAlignment(Qt::AlignCenter);
            bar->addPermanentWidget(pane);
        }
        m_panes.push_back(pane);
    }
    UpdateIndicators();
    return TRUE;
}

std::string CStatusBar::GetPaneText(int nIndex) const
{
    // An out-of-range index gives an empty string.
    if (nIndex < 0 || nIndex >= GetCount())
        return {};
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    // When pane 0 is the message pane, a temporary message showing in the bar, such as a fly-by
    // prompt, is returned instead of the label's text.
    if (nIndex == 0 && m_indicators[0] == ID_SEPARATOR && bar != nullptr && !bar->currentMessage().isEmpty())
        return bar->currentMessage().toStdString();
    return m_panes[static_cast<size_t>(nIndex)]->text().toStdString();
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // A null text empties the pane.
    m_panes[static_cast<size_t>(nIndex)]->setText(QString::fromUtf8(lpszNewText != nullptr ? lpszNewText : ""));
    return TRUE;
}

bool CStatusBar::IsPaneEnabled(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() && m_panes[static_cast<size_t>(nIndex)]->isEnabled();
}

void CStatusBar::UpdateIndicators()
{
    for (size_t i = 0; i < m_indicators.size(); ++i) {
        UINT nID = m_indicators[i];
        // Only the lock-key panes follow the keyboard; the other panes keep their enabled state.
        if (nID == ID_INDICATOR_CAPS || nID == ID_INDICATOR_NUM || nID == ID_INDICATOR_SCRL)
            m_panes[i]->setEnabled(AfxIsLockKeyOn(nID));
    }
}
