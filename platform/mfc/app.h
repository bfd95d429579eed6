// The application object, the command line, the recent-file list and the
// program's entry.
#pragma once

#include "platform/mfc/doc_template.h"

#include <memory>
#include <string>
#include <vector>

class QPrinter;
class CWinApp;

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing, AppUnregister, FileBadOption };

    // Takes one argument at a time, without its leading '-' when bFlag.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);
    virtual ~CCommandLineInfo() = default;

    BOOL m_bShowSplash = TRUE;
    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strBadOption;

private:
    bool m_bExpectPrinter = false;
};

// The most recently used files, newest first, kept in the registry under
// the application's settings key as "File1" ... "FileN".
class CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize);

    int GetSize() const { return m_nSize; }
    // Empty entries are unused slots.
    const std::string& operator[](int nIndex) const { return m_arrNames[static_cast<size_t>(nIndex)]; }
    std::vector<std::string> GetNames() const;
    // Moves the path to the top, dropping the oldest entry when full.
    void Add(LPCSTR lpszPathName);
    void Remove(int nIndex);
    void ReadList();
    void WriteList() const;

    UINT m_nStart;
    std::string m_strSectionName;
    std::string m_strEntryFormat;

private:
    int m_nSize;
    std::vector<std::string> m_arrNames;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The title comes from string AFX_IDS_APP_TITLE when no name is given.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // Owned by the application; "Quillon" from the string table when the
    // constructor was given no name.
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<CDocTemplate*>& GetDocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified();

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Settings under HKEY_CURRENT_USER\Software\<registry key>\<application>.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    std::string GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    // The printer the print commands use; Print Setup changes it.
    QPrinter* GetPrinter();

    // Runs the message loop's idle work now: command states and indicators.
    void OnIdle();

    // The program's arguments, set by AfxWinMain (or a test) before
    // InitInstance.
    std::vector<std::string> m_arguments;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    void Enable3dControls() {}
    void Enable3dControlsStatic() {}
    // Reads the recent-file list of nMaxMRU entries (0: none).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();

    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();
    afx_msg void OnAppExit();
    afx_msg void OnOpenRecentFile(UINT nID);
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinStart(int argc, char** argv);
    friend void AfxWinStop();
    std::string m_strAppName;
    std::string m_strRegistryKey;
    std::vector<CDocTemplate*> m_templates;
    std::unique_ptr<QPrinter> m_pPrinter;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
// Ends the message loop once the current message is done; nothing when no
// loop runs (a test driving the application itself).
void AfxPostQuitMessage(int nExitCode);
inline void AfxEnableControlContainer() {}

// Shows a file dialog: bOpenFileDialog chooses Open or Save As. Returns
// false when the user cancels.
bool AfxPromptFileName(std::string& rFileName, bool bOpenFileDialog, const std::string& strTitle);

// The program's entry: makes the toolkit application, answers --version and
// --help, runs InitInstance and then the message loop. Returns the exit code.
int AfxWinMain(int argc, char** argv);

// Start and stop without the message loop, for tests that drive the
// application object themselves. AfxWinStart returns InitInstance's result;
// a QApplication must exist. AfxWinStop closes every window, runs
// ExitInstance and forgets the templates, so that a later start begins anew.
int AfxWinStart(int argc, char** argv);
void AfxWinStop();
