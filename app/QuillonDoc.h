// The document type. It holds no data: every view draws a scene of its own.
#pragma once

#include "platform/mfc/afxwin.h"

class CQuillonDoc : public CDocument {
protected:
    CQuillonDoc();
    DECLARE_DYNCREATE(CQuillonDoc)

public:
    ~CQuillonDoc() override;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

protected:
    DECLARE_MESSAGE_MAP()
};
