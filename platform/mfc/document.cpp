/*
 * Holds documents and their file input and output. CFile wraps a C stdio stream, and CArchive
 * hands the file and a direction to the document's Serialize. CDocument keeps a title, a path, a
 * modified flag and its list of views; AddView and RemoveView keep each view's back pointer. With
 * auto-delete on, losing the last view closes and deletes the document. Opening, saving and
 * closing go through OnOpenDocument, OnSaveDocument (write to a temporary file, then rename it)
 * and OnCloseDocument, which destroys the frames before freeing the contents. SaveModified and
 * DoSave ask the user and choose a file name.
 */
#include "platform/mfc/document.h"

#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/view.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

// [SECTION] CFile

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags)
{
    // Any stream already held is closed before opening another.
    Close();
    // Write with create makes or truncates the file ("wb"); write without create updates an
    // existing file ("r+b") and fails if there is none; any other flags read.
    const char* mode = (nOpenFlags & modeWrite) != 0 ? ((nOpenFlags & modeCreate) != 0 ? "wb" : "r+b") : "rb";
    m_pStream = std::fopen(lpszFileName, mode);
    if (m_pStream == nullptr)
        return FALSE;
    m_strFileName = lpszFileName;
    return TRUE;
}

void CFile::Close()
{
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    // Returns the bytes actually read, fewer at end of file, and 0 with no open stream.
    return m_pStream != nullptr ? static_cast<UINT>(std::fread(lpBuf, 1, nCount, m_pStream)) : 0;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    // Succeeds only when every byte was written.
    return m_pStream != nullptr && std::fwrite(lpBuf, 1, nCount, m_pStream) == nCount ? TRUE : FALSE;
}

// [SECTION] CDocument

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views must be gone first; a template still listing us forgets us.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    // A null title becomes empty, and the frames are retitled at once.
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    QFileInfo info(QString::fromUtf8(lpszPathName));
    // The absolute path is stored, and the title becomes its last component.
    m_strPathName = info.absoluteFilePath().toStdString();
    SetTitle(info.fileName().toStdString().c_str());
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName.c_str());
}

void CDocument::AddView(CView* pView)
{
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    m_viewList.remove(pView);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // Losing the last view closes the document only with auto-delete on; otherwise it stays alive
    // with no views.
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender)
{
    // The sender is skipped because it made the change; the others get hint 0 and no object.
    for (CView* view : m_viewList)
        if (view != pSender)
            view->OnUpdate(pSender, 0, nullptr);
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CFrameWnd*> frames;
    // Several views in one frame count as one frame.
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    int n = 1;
    for (CFrameWnd* frame : frames) {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
            child->m_nWindow = frames.size() > 1 ? n++ : 0;
        frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeRead)) {
        std::string text = "Cannot open the document \"" + std::string(lpszPathName) + "\".";
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The contents are cleared only after the file has opened, so a missing file leaves the
    // document as it was.
    DeleteContents();
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = this;
    Serialize(ar);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    // Written beside the target and renamed over it on success, so a failed
    // save leaves the old file as it was.
    QString path = QString::fromUtf8(lpszPathName);
    // The temporary file is the target path with ".saving" appended.
    std::string temp = (path + QStringLiteral(".saving")).toStdString();
    bool ok = false;
    {
        CFile file;
        if (file.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite)) {
            CArchive ar(&file, CArchive::store);
            ar.m_pDocument = this;
            Serialize(ar);
            // The stream is closed, which flushes it, before the rename.
            file.Close();
            // A failed rename counts as a failed save.
            ok = std::rename(temp.c_str(), lpszPathName) == 0;
        }
    }
    if (!ok) {
        // If the temporary was never created, this remove simply fails.
        std::remove(temp.c_str());
        std::string text = "Cannot save the document \"" + std::string(lpszPathName) + "\".";
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

void CDocument::OnCloseDocument()
{
    // Destroying the frames destroys the views, and the last view would
    // close the document again.
    BOOL auto_delete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        // A frame with a live widget is destroyed whole, views included; a view with no such frame
        // is destroyed on its own.
        if (frame != nullptr && frame->GetWidget() != nullptr)
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        // A view that did not go away on its own is let go here.
        if (!m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = auto_delete;
    // The contents are cleared even when auto-delete is off and the document stays alive.
    DeleteContents();
    // Nothing may touch the members after this; the destructor takes the document off its
    // template's list.
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    // Returns TRUE without asking as soon as one view is in another frame.
    for (CView* view : m_viewList)
        if (view->GetParentFrame() != pFrame)
            return TRUE; // another frame keeps the document open
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // The prompt names the full path when there is one, else the title.
    std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    std::string text = "Save changes to " + name + "?";
    switch (AfxMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    // IDNO, or any other answer, lets the close go on without saving.
    default: return TRUE;
    }
}

// An untitled document passes null, so DoSave asks for a name.
BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.empty() ? nullptr : m_strPathName.c_str()); }

BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace)
{
    std::string path = lpszPathName != nullptr ? lpszPathName : "";
    if (path.empty()) {
        // The prompt starts from the current path or title; cancelling it ends the save with
        // FALSE.
        path = m_strPathName.empty() ? m_strTitle : m_strPathName;
        if (!AfxPromptFileName(path, false, "Save As"))
            return FALSE;
    }
    if (!OnSaveDocument(path.c_str()))
        return FALSE;
    // With bReplace FALSE a copy is written, and the path, title and recent-file list stay as they
    // were.
    if (bReplace)
        SetPathName(path.c_str());
    return TRUE;
}

void CDocument::OnFileClose()
{
    // Cancelling the prompt keeps the document open.
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }
