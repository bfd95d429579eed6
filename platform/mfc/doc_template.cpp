/*
 * Creates a document type's document, frame and view together and keeps the list of its open
 * documents. CreateNewDocument and CreateNewFrame build objects from run-time classes. The frame
 * also gets a CCreateContext naming the document, the view class and this template.
 * CMultiDocTemplate::OpenDocumentFile chains these steps: it either initialises an untitled
 * document or loads a file, then finishes with InitialUpdateFrame. AddDocument and RemoveDocument
 * keep m_docList and each document's back pointer in step.
 */
#include "platform/mfc/doc_template.h"

#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/view.h"

#include <QFileInfo>

// [SECTION] CDocTemplate

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    // A missing string resource leaves this empty, and then every GetDocString field is empty.
    m_strDocStrings = AfxLoadString(nIDResource).value_or("");
}

CDocTemplate::~CDocTemplate()
{
    // Documents outliving their template (a test's shutdown) forget it.
    for (CDocument* doc : m_docList)
        doc->m_pDocTemplate = nullptr;
}

BOOL CDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const
{
    // Picks the field at position index from the whole document string; an empty field counts as
    // absent and returns FALSE.
    rString = AfxExtractSubString(m_strDocStrings, static_cast<int>(index));
    return !rString.empty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    m_docList.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // The back pointer is cleared only when it points here, so removing a document this template
    // does not own leaves its real owner's link intact.
    m_docList.remove(pDoc);
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    // A null class or a failed CreateObject gives null; an object of another type is deleted.
    CObject* object = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(object);
    if (doc == nullptr) {
        delete object;
        TRACE("Warning: dynamic create of document type failed\n");
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    // The frame's OnCreate receives this context and creates the view of m_pViewClass for pDoc
    // from it.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;

    CObject* object = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        TRACE("Warning: dynamic create of frame failed\n");
        return nullptr;
    }
    // A frame that fails to load has deleted itself.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        TRACE("Warning: could not create a frame\n");
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Always takes the front, so it relies on each OnCloseDocument removing its document from the
    // list, as the document's destructor does.
    while (!m_docList.empty())
        m_docList.front()->OnCloseDocument();
}

BOOL CDocTemplate::SaveAllModified()
{
    // Stops at the first document whose user cancels; the documents after it are not asked.
    for (CDocument* doc : m_docList)
        if (!doc->SaveModified())
            return FALSE;
    return TRUE;
}

// [SECTION] CMultiDocTemplate

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                                     const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    std::string name;
    if (!GetDocString(name, docName))
        name = "Untitled";
    // Numbers one past the count, and the count grows only after OnNewDocument succeeds, so a
    // failure uses no number: after two untitled documents, the next is the name plus "3".
    pDocument->SetTitle((name + std::to_string(m_nUntitledCount + 1)).c_str());
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (doc == nullptr) {
        AfxMessageBox("Failed to create empty document.", MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The document must outlive a failed frame, which would otherwise
    // close it with its last view.
    BOOL auto_delete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    // Restored at once, so from here on the document closes with its last view.
    doc->m_bAutoDelete = auto_delete;
    if (frame == nullptr) {
        AfxMessageBox("Failed to create empty document.", MB_ICONEXCLAMATION);
        // Deleted directly because no frame holds it; its destructor takes it off this template's
        // list.
        delete doc;
        return nullptr;
    }

    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            TRACE("CDocument::OnNewDocument returned FALSE\n");
            frame->DestroyWindow(); // takes the document with its last view
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            TRACE("CDocument::OnOpenDocument returned FALSE\n");
            frame->DestroyWindow();
            return nullptr;
        }
        // Also retitles the document from the file name and adds the path to the recent-file list.
        doc->SetPathName(lpszPathName);
    }
    // Runs each view's OnInitialUpdate, sets the titles and, with bMakeVisible, shows the frame.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
