// Views: the window inside a child frame that shows a document, with the
// printing commands.
#pragma once

#include "platform/mfc/document.h"

#include <memory>

class QPrinter;

// What one print job knows about itself.
struct CPrintInfo {
    BOOL m_bDirect = FALSE;  // print without the Print dialog
    BOOL m_bPreview = FALSE; // printing into the preview
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    QPrinter* m_pPrinter = nullptr;

    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The range the user chose; the whole document by default.
    UINT GetFromPage() const { return m_nFromPage; }
    UINT GetToPage() const { return m_nToPage; }

    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF; // not known: one page is printed
    UINT m_nFromPage = 1;
    UINT m_nToPage = 0xFFFF;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // The view first, then its document.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The latest frame presented to this view's handle, scaled to the client
    // area on every paint.
    const QImage& GetPresentedFrame() const;
    int GetPresentCount() const { return m_nPresentCount; }

protected:
    friend class CDocument;
    friend class CFrameWnd;

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    // Shows the Print dialog, unless the job prints directly; FALSE when
    // the user cancels.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParentWidget) override;
    void OnPresent(const void* pixels, int width, int height, int pitch) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintPreview();
    DECLARE_MESSAGE_MAP()

    CDocument* m_pDocument = nullptr;

private:
    // Runs one job on the printer: begin, pages, end.
    void PrintPages(QPrinter* pPrinter, CPrintInfo* pInfo);

    std::unique_ptr<QImage> m_pFrame;
    int m_nPresentCount = 0;
};
