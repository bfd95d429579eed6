/*
 * Gives the MDI child frame runtime creation and an empty message map. Each override here only
 * passes on to CMDIChildWnd.
 */
#include "app/ChildFrm.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
END_MESSAGE_MAP()
// clang-format on

CChildFrame::CChildFrame() = default;

CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    return TRUE;
}

void CChildFrame::AssertValid() const { CMDIChildWnd::AssertValid(); }

void CChildFrame::Dump(CDumpContext& dc) const { CMDIChildWnd::Dump(dc); }
