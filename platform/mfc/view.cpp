/*
 * A window that shows one document: its widget is an opaque child that becomes the content of an
 * MDI subwindow when its parent is one, it joins the document from the create context on WM_CREATE
 * and leaves it on destruction. Each paint stretches the last presented frame over the widget and
 * then lets OnDraw paint over it with the same painter. Commands not handled by the view go on to
 * its document. Printing and preview both fill a CPrintInfo, prepare it through OnPreparePrinting,
 * then run PrintPages, which calls OnPrepareDC and OnPrint for each page.
 */
#include "platform/mfc/view.h"

#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::CView() { m_bPaintThroughMessages = true; }

// Leaves the document it joined in OnCreate, if it has one.
CView::~CView()
{
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

QWidget* CView::CreateWidget(const CREATESTRUCT&, QWidget* pParentWidget)
{
    auto* widget = new QWidget(pParentWidget);
    // Pointer moves arrive with no button held, as the platform sends them.
    widget->setMouseTracking(true);
    // The widget promises to paint every pixel itself, so the toolkit does not clear it before a
    // paint.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setMinimumSize(1, 1);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(pParentWidget))
        sub->setWidget(widget);
    return widget;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // Null when Create was given no context; the view then has no document.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

// Views delete themselves once destroyed, so a view must be heap-allocated and not touched after
// DestroyWindow or a failed Create.
void CView::PostNcDestroy() { delete this; }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // FALSE when neither the view nor a document handles the command.
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(); }

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPresent(const void* pixels, int width, int height, int pitch)
{
    // Empty frames are ignored: the previous frame stays and the count does not change.
    if (width <= 0 || height <= 0)
        return;
    // The pixels live only during the call: keep a copy for the next paint.
    QImage frame(static_cast<const uchar*>(pixels), width, height, pitch, QImage::Format_RGB32);
    m_pFrame = std::make_unique<QImage>(frame.copy());
    ++m_nPresentCount;
    Invalidate();
}

const QImage& CView::GetPresentedFrame() const
{
    // Returned before any frame arrives, so the reference stays valid.
    static const QImage empty;
    return m_pFrame ? *m_pFrame : empty;
}

void CView::OnPaint()
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    QPainter painter(widget);
    if (m_pFrame)
        painter.drawImage(widget->rect(), *m_pFrame);
    CDC dc(&painter);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// With the default maximum of 0xFFFF, page 1 keeps printing and page 2 sets m_bContinuePrinting to
// FALSE, which ends the PrintPages loop.
void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    // A job that does not know its length prints one page.
    if (pInfo != nullptr && pDC != nullptr && pDC->IsPrinting() && pInfo->GetMaxPage() == 0xFFFF)
        pInfo->m_bContinuePrinting = pInfo->m_nCurPage == 1;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* app = AfxGetApp();
    // Without an application or a printer, nothing is printed.
    pInfo->m_pPrinter = app != nullptr ? app->GetPrinter() : nullptr;
    if (pInfo->m_pPrinter == nullptr)
        return FALSE;
    if (pInfo->m_bDirect || pInfo->m_bPreview)
        return TRUE;
    QPrintDialog dialog(pInfo->m_pPrinter, GetWidget() != nullptr ? GetWidget()->window() : nullptr);
    // With the defaults the dialog offers pages 1 to 65535.
    dialog.setMinMax(static_cast<int>(pInfo->GetMinPage()), static_cast<int>(pInfo->GetMaxPage()));
    if (dialog.exec() != QDialog::Accepted)
        return FALSE;
    // Only an explicit page range changes the from and to pages; any other choice keeps the
    // defaults.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        pInfo->m_nFromPage = static_cast<UINT>(dialog.fromPage());
        pInfo->m_nToPage = static_cast<UINT>(dialog.toPage());
    }
    return TRUE;
}

void CView::PrintPages(QPrinter* pPrinter, CPrintInfo* pInfo)
{
    QPainter painter;
    // When the printer cannot start, no printing callback runs.
    if (!painter.begin(pPrinter)) {
        AfxMessageBox("Failed to start printing.", MB_ICONEXCLAMATION);
        return;
    }
    CDC dc(&painter);
    dc.m_bPrinting = TRUE;
    OnBeginPrinting(&dc, pInfo);
    // For example, to page 0xFFFF with a maximum of 3 gives pages 1 to 3.
    UINT last = std::min(pInfo->GetToPage(), pInfo->GetMaxPage());
    for (pInfo->m_nCurPage = pInfo->GetFromPage(); pInfo->m_nCurPage <= last; ++pInfo->m_nCurPage) {
        OnPrepareDC(&dc, pInfo);
        if (!pInfo->m_bContinuePrinting)
            break;
        // A new page is started between pages, never before the first.
        if (pInfo->m_nCurPage != pInfo->GetFromPage())
            pPrinter->newPage();
        OnPrint(&dc, pInfo);
    }
    OnEndPrinting(&dc, pInfo);
    painter.end();
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    const MSG* msg = GetCurrentMessage();
    // Direct printing is chosen only when the current message is a WM_COMMAND whose low word is
    // ID_FILE_PRINT_DIRECT.
    info.m_bDirect = msg != nullptr && msg->message == WM_COMMAND && (msg->wParam & 0xFFFF) == ID_FILE_PRINT_DIRECT;
    if (!OnPreparePrinting(&info))
        return;
    PrintPages(info.m_pPrinter, &info);
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    QPrintPreviewDialog preview(info.m_pPrinter, GetWidget() != nullptr ? GetWidget()->window() : nullptr);
    // The preview may ask for pages several times; each run works on a copy, so m_nCurPage and
    // m_bContinuePrinting start from the prepared values every time.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &info](QPrinter* printer) {
        CPrintInfo job = info;
        job.m_pPrinter = printer;
        PrintPages(printer, &job);
    });
    preview.exec();
}
