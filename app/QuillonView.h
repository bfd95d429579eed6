// The view inside each child window: it owns a scene with a Direct3D device
// of its own, renders it on a 50 ms window timer and passes the mouse on.
#pragma once

#include "app/QuillonDoc.h"
#include "app/scene.h"
#include "platform/mfc/afxwin.h"

#include <string>

class CQuillonView : public CView {
protected:
    CQuillonView();
    DECLARE_DYNCREATE(CQuillonView)

public:
    CQuillonDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

public:
    ~CQuillonView() override;
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

    // The view's own scene, set up by its first tick.
    QuillonScene m_scene;

    // Sizes the child frame (and the main frame, to hold it) so that this
    // view's client area is width x height; done before the first tick, it
    // is the size of the device's back buffer. FALSE when it does not fit.
    BOOL SetClientSize(int width, int height);

    // Renders frames in a row, as that many ticks would, then writes the
    // last one to path as a PNG. Nothing is shown on screen: what the
    // set-up reports comes back in words instead. False with a message in
    // error on failure (a missing picture is one); an unreadable picture
    // leaves a message in warning and the frames are drawn untextured.
    bool Snapshot(int frames, const std::string& path, std::string& error, std::string& warning);

protected:
    // One tick's frame. The first starts the scene's set-up and shows what
    // it reports.
    void NextFrame();
    // The scene's set-up, run once; what it reports.
    SceneSetUp SetUpScene();

    // Set when the set-up starts: it runs once, even when it stops early,
    // and a tick arriving inside its message box does not start it again.
    bool m_bSetUpStarted;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
