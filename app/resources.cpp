// The application's resources: menus, accelerators, toolbar, pictures,
// the About box, the string table and the version record, registered with
// the framework before the application starts.
#include "platform/mfc/resources.h"

#include "app/pictures.h"
#include "app/resource.h"
#include "platform/mfc/command_ids.h"

// The project's version, as the build declares it: "1, 0, 0, 1" in the
// record's strings, "1.0" in the About box.
#define QUILLON_TEXT_OF(x) #x
// Stringizing happens in a second macro so that its argument is expanded first: if the build
// defines QUILLON_VERSION_MAJOR as 1, QUILLON_TEXT(QUILLON_VERSION_MAJOR) gives "1", while
// QUILLON_TEXT_OF alone would give the macro's own name as text.
#define QUILLON_TEXT(x) QUILLON_TEXT_OF(x)
// The stringized numbers and the ", " pieces are adjacent literals that the compiler joins into
// one, so the list can initialise the record's FileVersion and ProductVersion entries; the numeric
// fields of the version record use the same four macros, so text and numbers stay in step.
#define QUILLON_VERSION_LIST                                                                             \
    QUILLON_TEXT(QUILLON_VERSION_MAJOR)                                                                  \
    ", " QUILLON_TEXT(QUILLON_VERSION_MINOR) ", " QUILLON_TEXT(QUILLON_VERSION_PATCH) ", " QUILLON_TEXT( \
        QUILLON_VERSION_TWEAK)
// Only major and minor, joined by "." and appended at compile time to the About box's "Quillon
// Version " label; patch and tweak appear only in the version record.
#define QUILLON_VERSION_SHORT QUILLON_TEXT(QUILLON_VERSION_MAJOR) "." QUILLON_TEXT(QUILLON_VERSION_MINOR)

namespace {

// Zero is the id of every separator menu item and marks the gaps between button groups in the
// toolbar list below.
constexpr UINT kSeparator = 0;

// Flags default to MF_STRING; the greyed "Recent File" entries pass MF_GRAYED instead, which still
// gives a text item because MF_STRING is zero. The text after a tab is only displayed, and the key
// binding itself lives in the accelerator table.
AfxMenuItem item(const char* text, UINT id, UINT flags = MF_STRING) { return AfxMenuItem{text, id, flags}; }
// A separator has no text, so its text pointer is null rather than an empty string.
AfxMenuItem separator() { return AfxMenuItem{nullptr, kSeparator, MF_SEPARATOR}; }

// Fills one table section by section and returns it by value; it runs once, when kResources is
// initialised, so each Draw call below runs once per program.
AfxResourceTable makeResources()
{
    // Menus, accelerators, toolbars, bitmaps, icons and dialogs are appended to vectors keyed by
    // resource id, while strings and version are assigned whole. By MFC's convention, the text
    // before a command string's newline is the status-bar prompt and the text after it is the
    // tooltip.
    AfxResourceTable r;

    // [SECTION] Menus
    r.menus.push_back(AfxMenuResource{
        IDR_MAINFRAME,
        {
            {"&File",
             {item("&New\tCtrl+N", ID_FILE_NEW), item("&Open...\tCtrl+O", ID_FILE_OPEN), separator(),
              item("P&rint Setup...", ID_FILE_PRINT_SETUP), separator(),
              item("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED), separator(), item("E&xit", ID_APP_EXIT)}},
            {"&View", {item("&Toolbar", ID_VIEW_TOOLBAR), item("&Status Bar", ID_VIEW_STATUS_BAR)}},
            {"&Help", {item("&About Quillon...", ID_APP_ABOUT)}},
        }});
    // The second menu bar adds the document commands Close, Save, Print, Edit and Window. Within
    // one menu each & letter must differ, so Print keeps P while Print Setup takes r and Print
    // Preview takes v. This id is shared with the document icon and the document string.
    r.menus.push_back(AfxMenuResource{
        IDR_QUILLOTYPE,
        {
            {"&File",
             {item("&New\tCtrl+N", ID_FILE_NEW), item("&Open...\tCtrl+O", ID_FILE_OPEN), item("&Close", ID_FILE_CLOSE),
              item("&Save\tCtrl+S", ID_FILE_SAVE), item("Save &As...", ID_FILE_SAVE_AS), separator(),
              item("&Print...\tCtrl+P", ID_FILE_PRINT), item("Print Pre&view", ID_FILE_PRINT_PREVIEW),
              item("P&rint Setup...", ID_FILE_PRINT_SETUP), separator(),
              item("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED), separator(), item("E&xit", ID_APP_EXIT)}},
            {"&Edit",
             {item("&Undo\tCtrl+Z", ID_EDIT_UNDO), separator(), item("Cu&t\tCtrl+X", ID_EDIT_CUT),
              item("&Copy\tCtrl+C", ID_EDIT_COPY), item("&Paste\tCtrl+V", ID_EDIT_PASTE)}},
            {"&View", {item("&Toolbar", ID_VIEW_TOOLBAR), item("&Status Bar", ID_VIEW_STATUS_BAR)}},
            {"&Window",
             {item("&New Window", ID_WINDOW_NEW), item("&Cascade", ID_WINDOW_CASCADE),
              item("&Tile", ID_WINDOW_TILE_HORZ), item("&Arrange Icons", ID_WINDOW_ARRANGE)}},
            {"&Help", {item("&About Quillon...", ID_APP_ABOUT)}},
        }});

    // [SECTION] Accelerators
    constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
    // Only IDR_MAINFRAME gets an accelerator table. FVIRTKEY makes the second field a virtual-key
    // code, so 'N' means the N key, here with Ctrl. Alt+Backspace, Shift+Del, Ctrl+Ins and
    // Shift+Ins repeat undo, cut, copy and paste, and F6 and Shift+F6 switch panes with no menu
    // entry.
    r.accelerators.push_back(AfxAcceleratorResource{IDR_MAINFRAME,
                                                    {
                                                        {kCtrl, 'N', ID_FILE_NEW},
                                                        {kCtrl, 'O', ID_FILE_OPEN},
                                                        {kCtrl, 'S', ID_FILE_SAVE},
                                                        {kCtrl, 'P', ID_FILE_PRINT},
                                                        {kCtrl, 'Z', ID_EDIT_UNDO},
                                                        {kCtrl, 'X', ID_EDIT_CUT},
                                                        {kCtrl, 'C', ID_EDIT_COPY},
                                                        {kCtrl, 'V', ID_EDIT_PASTE},
                                                        {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
                                                        {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
                                                        {kCtrl, VK_INSERT, ID_EDIT_COPY},
                                                        {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
                                                        {FVIRTKEY, VK_F6, ID_NEXT_PANE},
                                                        {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
                                                    }});

    // [SECTION] Toolbar, bitmap and icons
    r.toolbars.push_back(
        AfxToolBarResource{IDR_MAINFRAME,
                           16,
                           15,
                           {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, kSeparator, ID_EDIT_CUT, ID_EDIT_COPY,
                            ID_EDIT_PASTE, kSeparator, ID_FILE_PRINT, kSeparator, ID_APP_ABOUT}});
    // The drawn strip is stored under IDR_MAINFRAME, the toolbar's own id; that toolbar list has
    // eight buttons with three zero gaps between them.
    r.bitmaps.push_back(AfxBitmapResource{IDR_MAINFRAME, DrawToolBarStrip()});
    // Each icon holds two images, drawn at the sizes passed, 32 and 16. The About box's icon
    // control names its picture by the text "128", the value of IDR_MAINFRAME in app/resource.h,
    // so renumbering that id means editing that text too.
    r.icons.push_back(AfxIconResource{IDR_MAINFRAME, {DrawApplicationIcon(32), DrawApplicationIcon(16)}});
    // The document icon shares IDR_QUILLOTYPE with the second menu and with a string whose
    // newline-separated fields, in MFC's document-string order, leave the window title, filter
    // name and filter extension empty and name the registry type Quillon.Document.
    r.icons.push_back(AfxIconResource{IDR_QUILLOTYPE, {DrawDocumentIcon(32), DrawDocumentIcon(16)}});

    // [SECTION] The About box
    r.dialogs.push_back(AfxDialogResource{
        IDD_ABOUTBOX,
        "About Quillon",
        DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        "MS Sans Serif",
        8,
        235,
        55,
        {
            {AfxControlKind::Icon, IDC_STATIC, 11, 17, 20, 20, SS_ICON, "128"},
            {AfxControlKind::Static, IDC_STATIC, 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX | WS_GROUP,
             "Quillon Version " QUILLON_VERSION_SHORT},
            {AfxControlKind::Static, IDC_STATIC, 40, 25, 119, 8, SS_LEFT | WS_GROUP, "Copyright (C) 2026"},
            {AfxControlKind::PushButton, IDOK, 178, 7, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "OK"},
        }});

    // [SECTION] String table
    r.strings = {
        {IDR_MAINFRAME, "Quillon"},
        {IDR_QUILLOTYPE, "\nQuilox\nQuilox\n\n\nQuillon.Document\nQuilox Document"},
        {AFX_IDS_APP_TITLE, "Quillon"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_CLOSE, "Close the active document\nClose"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_FILE_PAGE_SETUP, "Change the printing options\nPage Setup"},
        {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
        {ID_FILE_PRINT, "Print the active document\nPrint"},
        {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
        {ID_FILE_MRU_FILE1 + 0, "Open this document"},
        {ID_FILE_MRU_FILE1 + 1, "Open this document"},
        {ID_FILE_MRU_FILE1 + 2, "Open this document"},
        {ID_FILE_MRU_FILE1 + 3, "Open this document"},
        {ID_FILE_MRU_FILE1 + 4, "Open this document"},
        {ID_FILE_MRU_FILE1 + 5, "Open this document"},
        {ID_FILE_MRU_FILE1 + 6, "Open this document"},
        {ID_FILE_MRU_FILE1 + 7, "Open this document"},
        {ID_FILE_MRU_FILE1 + 8, "Open this document"},
        {ID_FILE_MRU_FILE1 + 9, "Open this document"},
        {ID_FILE_MRU_FILE1 + 10, "Open this document"},
        {ID_FILE_MRU_FILE1 + 11, "Open this document"},
        {ID_FILE_MRU_FILE1 + 12, "Open this document"},
        {ID_FILE_MRU_FILE1 + 13, "Open this document"},
        {ID_FILE_MRU_FILE1 + 14, "Open this document"},
        {ID_FILE_MRU_FILE16, "Open this document"},
        {ID_EDIT_CLEAR, "Erase the selection\nErase"},
        {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_FIND, "Find the specified text\nFind"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
        {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
        {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
        {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
        {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
        {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
        {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {AFX_IDS_PREVIEW_CLOSE, "Close print preview mode\nCancel Preview"},
        {ID_INDICATOR_EXT, "EXT"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        {ID_INDICATOR_OVR, "OVR"},
        {ID_INDICATOR_REC, "REC"},
        {AFX_IDS_SCSIZE + 0, "Change the window size"},
        {AFX_IDS_SCSIZE + 1, "Change the window position"},
        {AFX_IDS_SCSIZE + 2, "Reduce the window to an icon"},
        {AFX_IDS_SCSIZE + 3, "Enlarge the window to full size"},
        {AFX_IDS_SCNEXTWINDOW, "Switch to the next document window"},
        {AFX_IDS_SCPREVWINDOW, "Switch to the previous document window"},
        {AFX_IDS_SCSIZE + 6, "Close the active window and prompts to save the documents"},
        {AFX_IDS_SCSIZE + 18, "Restore the window to normal size"},
        {AFX_IDS_SCSIZE + 19, "Activate Task List"},
        {AFX_IDS_SCSIZE + 31, "Activate this window"},
    };

    // [SECTION] Version record
    r.version =
        AfxVersionResource{{QUILLON_VERSION_MAJOR, QUILLON_VERSION_MINOR, QUILLON_VERSION_PATCH, QUILLON_VERSION_TWEAK},
                           {QUILLON_VERSION_MAJOR, QUILLON_VERSION_MINOR, QUILLON_VERSION_PATCH, QUILLON_VERSION_TWEAK},
                           0x1,    // debug build
                           0x4,    // 32-bit Windows
                           0x1,    // application
                           0x0409, // U.S. English
                           0x04B0, // Unicode
                           {
                               {"CompanyName", ""},
                               {"FileDescription", "Quillon MFC Application"},
                               {"FileVersion", QUILLON_VERSION_LIST},
                               {"InternalName", "Quillon"},
                               {"LegalCopyright", "Copyright (C) 2026"},
                               {"LegalTrademarks", ""},
                               {"OriginalFilename", "Quillon.EXE"},
                               {"ProductName", "Quillon Application"},
                               {"ProductVersion", QUILLON_VERSION_LIST},
                           }};
    // The table is returned by value into kResources.
    return r;
}

// Namespace-scope objects in one file are initialised in declaration order, so the table is
// complete before kRegistration's constructor receives it; swapping these two lines would hand it
// an unconstructed table.
const AfxResourceTable kResources = makeResources();
// kResources has static storage, so it stays alive for as long as this object may use it.
const AfxResourceRegistration kRegistration(kResources);

} // namespace
