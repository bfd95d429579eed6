#include "app/QuillonDoc.h"

IMPLEMENT_DYNCREATE(CQuillonDoc, CDocument)

// clang-format off
BEGIN_MESSAGE_MAP(CQuillonDoc, CDocument)
END_MESSAGE_MAP()
// clang-format on

CQuillonDoc::CQuillonDoc() = default;

CQuillonDoc::~CQuillonDoc() = default;

BOOL CQuillonDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    return TRUE;
}

void CQuillonDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Nothing to store: a saved document is an empty file.
    } else {
        // Nothing to load: any readable file opens as an empty document.
    }
}

void CQuillonDoc::AssertValid() const { CDocument::AssertValid(); }

void CQuillonDoc::Dump(CDumpContext& dc) const { CDocument::Dump(dc); }
