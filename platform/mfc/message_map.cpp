/*
 * Dispatches messages and commands through the message maps. FindMessageEntry walks the chain of
 * tables from the most derived class to the root, following each map's pfnGetBaseMap. OnCmdMsg
 * uses that search to run a command handler or a state handler, or only to report that one exists.
 * CCmdUI holds the state that a state handler sets. DoUpdate asks for a state handler first and,
 * if there is none, asks only whether a command handler exists.
 */
#include "platform/mfc/message_map.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

bool isCommandKind(UINT nMessage) { return nMessage == WM_COMMAND || nMessage == kAfxUpdateCommandUI; }

} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root table has only the terminator and no base map, so the chain walk ends here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nID) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        // Every table ends with an entry whose pfn is null.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            // A WM_COMMAND lookup also matches ON_COMMAND_EX_RANGE entries. A state lookup matches
            // only kAfxUpdateCommandUI entries.
            bool same_kind = e->nMessage == nMessage || (nMessage == WM_COMMAND && e->nMessage == kAfxCommandEx);
            if (!same_kind)
                continue;
            // A window message matches on its kind alone. A command must fall inside the entry's
            // range: an entry for 100..105 matches 103 but not 106. The first match wins, so a
            // derived class's entry hides its base's.
            if (!isCommandKind(nMessage) || (nID >= e->nID && nID <= e->nLastID))
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nCode == CN_UPDATE_COMMAND_UI) {
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(kAfxUpdateCommandUI, nID);
        if (e == nullptr)
            return FALSE;
        if (pHandlerInfo != nullptr)
            return TRUE;
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // The flag is cleared before the call so that only this handler's ContinueRouting counts,
        // and cleared again afterwards so it cannot carry over to the next target.
        ui->m_bContinueRouting = false;
        e->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra));
        bool handled = !ui->m_bContinueRouting;
        ui->m_bContinueRouting = false;
        return handled ? TRUE : FALSE;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, nID);
    if (e == nullptr)
        return FALSE;
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    LRESULT result = e->pfn(this, nID, 0);
    // A plain entry always counts as handled. An EX entry that returns 0 declines, and the route
    // goes on.
    return e->nMessage == kAfxCommandEx ? (result != 0 ? TRUE : FALSE) : TRUE;
}

void CCmdUI::Enable(BOOL bOn) { m_bEnabled = bOn != FALSE; }

void CCmdUI::SetCheck(int nCheck) { m_nCheck = nCheck; }

void CCmdUI::SetText(LPCSTR lpszText)
{
    m_bTextSet = true;
    m_strText = lpszText != nullptr ? lpszText : "";
}

bool CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    m_bEnabled = true;
    if (pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr))
        return true;
    AFX_CMDHANDLERINFO info;
    // Passing info makes OnCmdMsg only report whether a handler exists; the command is not run.
    bool handled = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info) != FALSE;
    if (bDisableIfNoHandler && !handled)
        m_bEnabled = false;
    return handled;
}
