// The application object.
#pragma once

#include "app/resource.h"
#include "platform/mfc/afxwin.h"

class CQuillonApp : public CWinApp {
public:
    CQuillonApp();

    BOOL InitInstance() override;
    int Run() override;

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    // The snapshot option: sizes the first view, renders, writes the PNG.
    BOOL TakeSnapshot();

    bool m_bSnapshotTaken = false;
};

extern CQuillonApp theApp;
