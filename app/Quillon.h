// The application object.
#pragma once

#include "app/resource.h"
#include "platform/mfc/afxwin.h"

class CQuillonApp : public CWinApp {
public:
    CQuillonApp();

    BOOL InitInstance() override;

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

extern CQuillonApp theApp;
