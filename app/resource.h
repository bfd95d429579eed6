// The application's resource ids. The framework's standard commands and
// strings (ID_FILE_NEW, AFX_IDS_APP_TITLE, ...) come from its own header.
#pragma once

#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDR_QUILLOTYPE 129
