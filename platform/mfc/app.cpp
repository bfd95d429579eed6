/*
 * Runs the application object's life on top of Qt and backs its persisted settings with the
 * registry. The CWinApp constructor records itself in g_app, which AfxGetApp and the other global
 * lookups read. AfxWinMain answers --version and --help, creates the QApplication, and AfxWinStart
 * fills in the arguments and name before calling InitInstance. Run spins Qt's event loop, then
 * calls ExitInstance, which saves the recent-file list. Profile values live under
 * HKEY_CURRENT_USER\Software\<registry key>\<app name> and stay out of reach until SetRegistryKey
 * supplies a non-empty key.
 */
#include "platform/mfc/app.h"

#include "platform/mfc/frame.h"
#include "platform/mfc/qt_support.h"
#include "platform/mfc/view.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <cstdio>
#include <cstring>

namespace {

// Set by the latest CWinApp constructor and cleared by that object's destructor.
CWinApp* g_app = nullptr;
// True only while Run is inside QApplication::exec, so AfxPostQuitMessage does nothing before or
// after the loop.
bool g_loopRunning = false;

const char* const kRecentFileSection = "Recent File List";
// Takes a 1-based index: ReadList and WriteList use File1, File2 and so on.
const char* const kRecentFileEntry = "File%d";

// HKEY_CURRENT_USER\Software\<key>\<application>[\<section>], created on
// demand when writing; null when reading a key that does not exist.
HKEY openSectionKey(const std::string& registry_key, const std::string& app_name, LPCSTR section, bool create)
{
    // An empty registry key means SetRegistryKey has not been called with one: every read returns
    // its default and every write fails.
    if (registry_key.empty())
        return nullptr;
    std::string path = "Software\\" + registry_key + "\\" + app_name;
    if (section != nullptr && *section != '\0')
        path += std::string("\\") + section;
    HKEY key = nullptr;
    // RegCreateKeyA also opens a key that already exists; the caller closes the returned handle.
    LONG status = create ? RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key)
                         : RegOpenKeyA(HKEY_CURRENT_USER, path.c_str(), &key);
    return status == ERROR_SUCCESS ? key : nullptr;
}

void printUsage(std::FILE* out, const char* program)
{
    std::fprintf(out,
                 "Usage: %s [file]\n"
                 "  file            open the file as a document (none: a new document)\n"
                 "  -p file         print the file and exit\n"
                 "  -pt file printer  print the file on the named printer and exit\n"
                 "  --version       print the product name and version and exit\n"
                 "  --help          print this text and exit\n",
                 program);
}

} // namespace

// [SECTION] Command line

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL)
{
    std::string param = pszParam != nullptr ? pszParam : "";
    // Flags arrive without their dashes. "pt" also marks that a later plain parameter names the
    // printer.
    if (bFlag) {
        if (param == "p") {
            m_nShellCommand = FilePrint;
        } else if (param == "pt") {
            m_nShellCommand = FilePrintTo;
            m_bExpectPrinter = true;
        } else if (param == "nosplash") {
            m_bShowSplash = FALSE;
        } else if (param == "Unregister" || param == "unregister" || param == "unregserver") {
            m_nShellCommand = AppUnregister;
        } else if (m_nShellCommand != FileBadOption) {
            m_nShellCommand = FileBadOption;
            m_strBadOption = "-" + param;
        }
        return;
    }
    // The first plain parameter is the file: it turns FileNew into FileOpen but keeps FilePrint or
    // FilePrintTo. A second one becomes the printer name only after "pt"; any others are dropped.
    if (m_strFileName.empty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_bExpectPrinter && m_strPrinterName.empty()) {
        m_strPrinterName = param;
    }
}

// [SECTION] Recent-file list

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize)
    : m_nStart(nStart)
    , m_strSectionName(lpszSection)
    , m_strEntryFormat(lpszEntryFormat)
    , m_nSize(nSize)
    , m_arrNames(static_cast<size_t>(nSize))
{}

// Filled slots only, most recent first.
std::vector<std::string> CRecentFileList::GetNames() const
{
    std::vector<std::string> names;
    for (const std::string& name : m_arrNames)
        if (!name.empty())
            names.push_back(name);
    return names;
}

void CRecentFileList::Add(LPCSTR lpszPathName)
{
    if (lpszPathName == nullptr || *lpszPathName == '\0' || m_nSize == 0)
        return;
    std::string path = lpszPathName;
    // rotate(begin, it, it + 1) moves the matching or oldest slot to the front and shifts the
    // slots before it back by one. Example: [A, B, C, D] plus C gives [C, A, B, D]; plus E rotates
    // D to the front and overwrites it, giving [E, A, B, C].
    auto it = std::find(m_arrNames.begin(), m_arrNames.end(), path);
    if (it == m_arrNames.end())
        it = m_arrNames.end() - 1; // the oldest falls off
    std::rotate(m_arrNames.begin(), it, it + 1);
    m_arrNames.front() = path;
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    // Erasing shifts later names up; the appended empty slot keeps the vector at m_nSize entries.
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    m_arrNames.emplace_back();
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    // A missing value reads as an empty slot. Needs the application object, since the profile is
    // read through it.
    for (int i = 0; i < m_nSize; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, m_strEntryFormat.c_str(), i + 1);
        m_arrNames[static_cast<size_t>(i)] = app->GetProfileString(m_strSectionName.c_str(), entry, "");
    }
}

void CRecentFileList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    for (int i = 0; i < m_nSize; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, m_strEntryFormat.c_str(), i + 1);
        const std::string& name = m_arrNames[static_cast<size_t>(i)];
        // An empty slot removes its value.
        app->WriteProfileString(m_strSectionName.c_str(), entry, name.empty() ? nullptr : name.c_str());
    }
}

// [SECTION] CWinApp

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    // m_pszAppName points into m_strAppName; a null name leaves both for AfxWinStart to fill.
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName.c_str();
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    // The application owns its templates; AfxWinStop deletes and clears them earlier, so this loop
    // then finds none.
    for (CDocTemplate* tmpl : m_templates)
        delete tmpl;
    // Clears g_app only while it still points here, so destroying an older object leaves a newer
    // one registered.
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

LPCSTR AfxGetAppName() { return g_app != nullptr ? g_app->m_pszAppName : nullptr; }

void AfxPostQuitMessage(int nExitCode)
{
    if (g_loopRunning)
        QCoreApplication::exit(nExitCode);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run()
{
    g_loopRunning = true;
    int code = QApplication::exec();
    g_loopRunning = false;
    int exit_code = ExitInstance();
    // A non-zero loop code takes precedence over ExitInstance's result.
    return code != 0 ? code : exit_code;
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWinApp::OnIdle()
{
    // Refreshes command UI only when the main window is a frame.
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        frame->UpdateCommandUI();
}

// Takes ownership: ~CWinApp or AfxWinStop deletes each template.
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) { m_templates.push_back(pTemplate); }

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (m_templates.empty() || lpszFileName == nullptr)
        return nullptr;
    // A document already open under this name is brought forward instead.
    std::string path = QFileInfo(QString::fromUtf8(lpszFileName)).absoluteFilePath().toStdString();
    for (CDocTemplate* tmpl : m_templates) {
        for (CDocument* doc : tmpl->GetDocuments()) {
            if (doc->GetPathName() != path)
                continue;
            // Brings forward the frame of the document's first view, if any; the document is
            // returned either way.
            if (!doc->GetViews().empty())
                if (CFrameWnd* frame = doc->GetViews().front()->GetParentFrame())
                    frame->ActivateFrame();
            return doc;
        }
    }
    // New files always open through the first template.
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    // There is no list when LoadStdProfileSettings got 0 or was never called.
    if (!m_pRecentFileList)
        return;
    m_pRecentFileList->Add(lpszPathName);
    // Written at once so that the list survives an abrupt end too.
    m_pRecentFileList->WriteList();
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* tmpl : m_templates)
        tmpl->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::SaveAllModified()
{
    for (CDocTemplate* tmpl : m_templates)
        if (!tmpl->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey != nullptr ? lpszRegistryKey : "";
    m_pszRegistryKey = m_strRegistryKey.c_str();
    m_pszProfileName = m_pszAppName;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    HKEY key = openSectionKey(m_strRegistryKey, m_strAppName, lpszSection, false);
    if (key == nullptr)
        return static_cast<UINT>(nDefault);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // Only a REG_DWORD counts; a missing key, a missing value or another type gives nDefault, cast
    // to UINT.
    LONG status = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    HKEY key = openSectionKey(m_strRegistryKey, m_strAppName, lpszSection, true);
    if (key == nullptr)
        return FALSE;
    // The int is stored modulo 2^32, so -1 is written as 0xFFFFFFFF and read back as that UINT.
    DWORD value = static_cast<DWORD>(nValue);
    LONG status = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    std::string fallback = lpszDefault != nullptr ? lpszDefault : "";
    HKEY key = openSectionKey(m_strRegistryKey, m_strAppName, lpszSection, false);
    if (key == nullptr)
        return fallback;
    DWORD type = 0;
    DWORD size = 0;
    std::string value;
    // The first query learns type and size without a buffer; the second reads into a buffer of
    // exactly that size.
    LONG status = RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS && type == REG_SZ && size > 0) {
        std::vector<char> buffer(size);
        status = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
        if (status == ERROR_SUCCESS)
            value.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    RegCloseKey(key);
    // A REG_SZ of size zero yields an empty string, not the default; any other type yields the
    // default.
    return status == ERROR_SUCCESS && type == REG_SZ ? value : fallback;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    HKEY key = openSectionKey(m_strRegistryKey, m_strAppName, lpszSection, true);
    if (key == nullptr)
        return FALSE;
    LONG status;
    // A null value deletes the entry, and an entry already absent counts as success, so WriteList
    // can clear empty slots every time.
    if (lpszValue == nullptr) {
        status = RegDeleteValueA(key, lpszEntry);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    } else {
        status = RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                static_cast<DWORD>(std::strlen(lpszValue) + 1));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // 0 drops the list, which makes AddToRecentFileList and the recent-file commands do nothing.
    if (nMaxMRU == 0) {
        m_pRecentFileList.reset();
        return;
    }
    // Capped at 16, the size of the ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16 command range.
    m_pRecentFileList = std::make_unique<CRecentFileList>(0, kRecentFileSection, kRecentFileEntry,
                                                          static_cast<int>(std::min<UINT>(nMaxMRU, 16)));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

QPrinter* CWinApp::GetPrinter()
{
    // Created on first use and kept, so page setup and a printer name carry over to later prints.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    return m_pPrinter.get();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    // argv[0] is skipped; last tells ParseParam whether this is the final argument.
    for (size_t i = 1; i < m_arguments.size(); ++i) {
        const std::string& arg = m_arguments[i];
        bool last = i + 1 == m_arguments.size();
        // A lone "-" counts as a plain parameter.
        if (arg.size() > 1 && arg[0] == '-') {
            // "-p" and "--p" alike.
            size_t skip = arg.size() > 2 && arg[1] == '-' ? 2 : 1;
            // Only the argument that first makes the command bad rewrites m_strBadOption, with its
            // dashes kept.
            const bool bad_before = rCmdInfo.m_nShellCommand == CCommandLineInfo::FileBadOption;
            rCmdInfo.ParseParam(arg.c_str() + skip, TRUE, last);
            // The flag reaches ParseParam without its dashes: name the bad
            // option as the user typed it.
            if (!bad_before && rCmdInfo.m_nShellCommand == CCommandLineInfo::FileBadOption)
                rCmdInfo.m_strBadOption = arg;
        } else {
            rCmdInfo.ParseParam(arg.c_str(), FALSE, last);
        }
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // ID_FILE_NEW is offered to the command map first, and OnFileNew runs only when nothing
        // handled it. Success requires a main window afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen: return OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        if (OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) == nullptr)
            return FALSE;
        if (!rCmdInfo.m_strPrinterName.empty())
            GetPrinter()->setPrinterName(QString::fromStdString(rCmdInfo.m_strPrinterName));
        if (m_pMainWnd != nullptr)
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        // FALSE even after printing, so the caller ends the program.
        return FALSE; // printed: the program ends
    }
    case CCommandLineInfo::AppUnregister:
        // The program never registers its document type, so there is
        // nothing to take back.
        return FALSE;
    case CCommandLineInfo::FileBadOption: {
        // Messages name the program by argv[0]'s file name, or "quillon" when there are no
        // arguments.
        std::string program = m_arguments.empty()
                                  ? "quillon"
                                  : QFileInfo(QString::fromStdString(m_arguments[0])).fileName().toStdString();
        std::fprintf(stderr, "%s: unknown option \"%s\"\n", program.c_str(), rCmdInfo.m_strBadOption.c_str());
        printUsage(stderr, program.c_str());
        return FALSE;
    }
    // Other commands need nothing here and let start-up continue.
    default: return TRUE;
    }
}

void CWinApp::OnFileNew()
{
    if (m_templates.empty()) {
        TRACE("Error: no document templates registered with CWinApp\n");
        return;
    }
    // A null name asks the first template for a new, empty document.
    m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    std::string name;
    // A cancelled dialog opens nothing.
    if (!AfxPromptFileName(name, true, "Open"))
        return;
    OpenDocumentFile(name.c_str());
}

void CWinApp::OnFilePrintSetup()
{
    QWidget* parent = m_pMainWnd != nullptr ? m_pMainWnd->GetWidget() : nullptr;
    // Edits the shared printer from GetPrinter, so the settings reach later prints.
    QPageSetupDialog dialog(GetPrinter(), parent);
    dialog.exec();
}

void CWinApp::OnAppExit()
{
    // Exit goes through the main window's WM_CLOSE handling; with no main window nothing happens.
    if (m_pMainWnd != nullptr)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return;
    // ID_FILE_MRU_FILE1 is slot 0; IDs past the list's size are ignored.
    int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetSize())
        return;
    std::string name = (*m_pRecentFileList)[index];
    if (name.empty())
        return;
    // A file that fails to open is dropped from the list, and the list is saved at once.
    if (OpenDocumentFile(name.c_str()) == nullptr) {
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList();
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    // Enabled only when the most recent slot holds a name; an existing list always has at least
    // one slot.
    pCmdUI->Enable(m_pRecentFileList && !(*m_pRecentFileList)[0].empty());
}

// [SECTION] File dialogs

bool AfxPromptFileName(std::string& rFileName, bool bOpenFileDialog, const std::string& strTitle)
{
    CWnd* main = AfxGetMainWnd();
    QFileDialog dialog(main != nullptr ? main->GetWidget() : nullptr, QString::fromStdString(strTitle));
    // The toolkit's own dialog: the same on every desktop and under test.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening accepts only an existing file; saving accepts any name.
    dialog.setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!rFileName.empty())
        dialog.selectFile(QString::fromStdString(rFileName));
    // Cancel or an empty selection returns false and leaves rFileName as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    rFileName = dialog.selectedFiles().front().toStdString();
    return true;
}

// [SECTION] Entry

int AfxWinStart(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fprintf(stderr, "No application object\n");
        return FALSE;
    }
    // Kept as strings for ParseCommandLine, which skips the first.
    app->m_arguments.assign(argv, argv + argc);
    if (app->m_strAppName.empty()) {
        // The name comes from the AFX_IDS_APP_TITLE string, else from the executable's base name.
        std::optional<std::string> title = AfxLoadString(AFX_IDS_APP_TITLE);
        app->m_strAppName =
            title ? *title : QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "app")).baseName().toStdString();
    }
    // Re-pointed because m_strAppName may have just changed.
    app->m_pszAppName = app->m_strAppName.c_str();
    AfxWatchLockKeys();
    BOOL ok = app->InitInstance();
    // A failed InitInstance destroys any main window it had created.
    if (!ok && app->m_pMainWnd != nullptr)
        app->m_pMainWnd->DestroyWindow();
    return ok;
}

void AfxWinStop()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    // Documents close and the main window goes first; ExitInstance then saves the recent-file list
    // while it still exists, and only afterwards are the templates, list and printer freed.
    app->CloseAllDocuments(TRUE);
    if (app->m_pMainWnd != nullptr)
        app->m_pMainWnd->DestroyWindow();
    app->ExitInstance();
    for (CDocTemplate* tmpl : app->m_templates)
        delete tmpl;
    app->m_templates.clear();
    app->m_pRecentFileList.reset();
    app->m_pPrinter.reset();
    // Objects queued with deleteLater are deleted now, while Qt still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int AfxWinMain(int argc, char** argv)
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--version") {
            const AfxVersionResource* version = AfxFindVersion();
            // Without a version resource the program exits with 1.
            if (version == nullptr)
                return 1;
            std::printf("%s %u.%u.%u.%u\n", AfxVersionString(*version, "ProductName").c_str(),
                        version->productVersion[0], version->productVersion[1], version->productVersion[2],
                        version->productVersion[3]);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout, QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit().constData());
            return 0;
        }
    }
    QApplication qt_app(argc, argv);
    // The program ends when its main frame is destroyed, not when its last
    // window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (!AfxWinStart(argc, argv)) {
        // A failed start still runs ExitInstance, which saves the recent-file list.
        if (app != nullptr)
            app->ExitInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return 1;
    }
    int code = app->Run();
    // Deferred deletions run before qt_app is destroyed on return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
