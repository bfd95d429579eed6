// The framework's standard command, string, window and style numbers. The
// application's resources use these ids for the commands the framework
// carries out itself.
#pragma once

#include <win32/types.h>

// [SECTION] Commands

inline constexpr UINT ID_FILE_NEW = 0xE100;           // 57600
// Each file command takes the next value up from ID_FILE_NEW, so the seven that follow run without
// gaps up to ID_FILE_PRINT_PREVIEW at 0xE109.
inline constexpr UINT ID_FILE_OPEN = 0xE101;          // 57601
inline constexpr UINT ID_FILE_CLOSE = 0xE102;         // 57602
inline constexpr UINT ID_FILE_SAVE = 0xE103;          // 57603
inline constexpr UINT ID_FILE_SAVE_AS = 0xE104;       // 57604
inline constexpr UINT ID_FILE_PAGE_SETUP = 0xE105;    // 57605
inline constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;   // 57606
inline constexpr UINT ID_FILE_PRINT = 0xE107;         // 57607
inline constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;  // 57608
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109; // 57609
// The recent-file commands use sixteen consecutive values, 0xE110 through 0xE11F, so a single
// range check on these two ends covers every recent-file entry.
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;     // 57616
inline constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;    // 57631

// The edit commands skip 0xE126 and 0xE127, so ID_EDIT_REPEAT does not follow ID_EDIT_PASTE by
// one.
inline constexpr UINT ID_EDIT_CLEAR = 0xE120;      // 57632
inline constexpr UINT ID_EDIT_CLEAR_ALL = 0xE121;  // 57633
inline constexpr UINT ID_EDIT_COPY = 0xE122;       // 57634
inline constexpr UINT ID_EDIT_CUT = 0xE123;        // 57635
inline constexpr UINT ID_EDIT_FIND = 0xE124;       // 57636
inline constexpr UINT ID_EDIT_PASTE = 0xE125;      // 57637
inline constexpr UINT ID_EDIT_REPEAT = 0xE128;     // 57640
inline constexpr UINT ID_EDIT_REPLACE = 0xE129;    // 57641
inline constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A; // 57642
inline constexpr UINT ID_EDIT_UNDO = 0xE12B;       // 57643
inline constexpr UINT ID_EDIT_REDO = 0xE12C;       // 57644

// The window commands run consecutively from 0xE130 to 0xE135.
inline constexpr UINT ID_WINDOW_NEW = 0xE130;       // 57648
inline constexpr UINT ID_WINDOW_ARRANGE = 0xE131;   // 57649
inline constexpr UINT ID_WINDOW_CASCADE = 0xE132;   // 57650
inline constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133; // 57651
inline constexpr UINT ID_WINDOW_TILE_VERT = 0xE134; // 57652
inline constexpr UINT ID_WINDOW_SPLIT = 0xE135;     // 57653

// The values for About and Exit are the two consecutive numbers after the window block.
inline constexpr UINT ID_APP_ABOUT = 0xE140; // 57664
inline constexpr UINT ID_APP_EXIT = 0xE141;  // 57665

inline constexpr UINT ID_NEXT_PANE = 0xE150; // 57680
inline constexpr UINT ID_PREV_PANE = 0xE151; // 57681

// These equal AFX_IDW_TOOLBAR and AFX_IDW_STATUS_BAR (0xE800 and 0xE801), so each show-bar command
// has the same number as the bar window it controls.
inline constexpr UINT ID_VIEW_TOOLBAR = 0xE800;    // 59392
inline constexpr UINT ID_VIEW_STATUS_BAR = 0xE801; // 59393

// CStatusBar::SetIndicators loads each indicator pane's text from the string table at that id and
// fails if the string is missing. CStatusBar::UpdateIndicators enables or disables only the CAPS,
// NUM and SCRL panes, so EXT, OVR and REC keep whatever state they are given.
inline constexpr UINT ID_INDICATOR_EXT = 0xE700;  // 59136
inline constexpr UINT ID_INDICATOR_CAPS = 0xE701; // 59137
inline constexpr UINT ID_INDICATOR_NUM = 0xE702;  // 59138
inline constexpr UINT ID_INDICATOR_SCRL = 0xE703; // 59139
inline constexpr UINT ID_INDICATOR_OVR = 0xE704;  // 59140
inline constexpr UINT ID_INDICATOR_REC = 0xE705;  // 59141

// Zero marks a gap. In a toolbar resource it becomes a separator that uses no picture from the
// strip, and in an indicator array it becomes the stretching message pane.
inline constexpr UINT ID_SEPARATOR = 0;

// Window-menu commands of the system menu; their prompts are in the string
// table at the same numbers.
inline constexpr UINT AFX_IDS_SCSIZE = 0xEF00;        // 61184
// These values sit in the 0xEF00 block, apart from the command blocks above, and the preview close
// value lies higher at 0xF005.
inline constexpr UINT AFX_IDS_SCNEXTWINDOW = 0xEF04;  // 61188
inline constexpr UINT AFX_IDS_SCPREVWINDOW = 0xEF05;  // 61189
inline constexpr UINT AFX_IDS_PREVIEW_CLOSE = 0xF005; // 61445

// [SECTION] Strings

inline constexpr UINT AFX_IDS_APP_TITLE = 0xE000;   // 57344
// The status bar's message pane shows this string until a prompt replaces it.
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001; // 57345

// [SECTION] Control ids

inline constexpr UINT IDOK = 1;
// These are the dialog results, compared against what a message box or dialog returns.
inline constexpr UINT IDCANCEL = 2;
inline constexpr UINT IDYES = 6;
inline constexpr UINT IDNO = 7;
// Casting -1 gives the largest value a UINT holds, so this id sits far from the small control ids.
inline constexpr UINT IDC_STATIC = static_cast<UINT>(-1);

// The first pane id sits above the control-bar window ids, which start at 0xE800.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// [SECTION] Window styles

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The window styles are single bits OR-ed into a style word. The exception is WS_OVERLAPPED, which
// is zero and adds nothing to a style word.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// These two reuse the bits of WS_GROUP and WS_TABSTOP, so a test of the style word alone cannot
// tell the box flag from the grouping flag.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// WS_OVERLAPPED is zero, so this works out to
// 0x00C00000|0x00080000|0x00040000|0x00020000|0x00010000 = 0x00CF0000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// The frame puts the active document's name into its title.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// The default view style is 0x40000000|0x10000000|0x00800000 = 0x50800000.
inline constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

// Dialog and control styles.
inline constexpr DWORD DS_MODALFRAME = 0x80;
// SS_LEFT and BS_PUSHBUTTON are zero, so they are what a style means when none of the other bits
// is set, and testing for them with & can never succeed.
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;

// Control bar styles.
inline constexpr DWORD TBSTYLE_FLAT = 0x0800;
// Each alignment takes one bit of the 0xF000 nibble, and CBRS_ALIGN_ANY is all four together. The
// toolbar code maps each bit to a Qt dock area.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
// CBRS_BORDER_BOTTOM has the same value as TBSTYLE_FLAT (0x0800).
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
// LoadToolBar reads these two from the bar's style. TOOLTIPS sets each button's tooltip, and FLYBY
// sets its status-bar prompt.
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
// These combine an alignment with the border on the opposite side: CBRS_TOP = 0x2000|0x0800 =
// 0x2800, and CBRS_BOTTOM = 0x8000|0x0200 = 0x8200.
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// [SECTION] Show states and message boxes

inline constexpr int SW_HIDE = 0;
// CWinApp::m_nCmdShow starts as SW_SHOWNORMAL.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

// The low values choose the buttons and 0x10 to 0x40 choose the icon, so the two can be OR-ed
// together. For example, MB_YESNO|MB_ICONQUESTION = 0x24.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
// These are alternative names that share the values above.
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;

// [SECTION] Accelerator flags

inline constexpr BYTE FVIRTKEY = 0x01;
// The accelerator flags are OR-ed together. For example, a Ctrl+key accelerator on a virtual key
// is FVIRTKEY|FCONTROL = 0x09.
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// The function keys are consecutive codes, so VK_F6 is VK_F1 + 5.
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F6 = 0x75;
