// Where the framework finds an application's resources: menus, accelerator
// tables, toolbars, bitmaps, icons, dialog templates, strings and the
// version record, all as C++ tables.
//
// The application fills one AfxResourceTable and hands it over once, before
// its InitInstance runs, with an AfxResourceRegistration object at namespace
// scope. Lookups return null when an id is missing; the caller decides
// whether that is a failure.
#pragma once

#include <win32/types.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

// [SECTION] Menus

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

struct AfxMenuItem {
    const char* text; // null for a separator
    UINT id;
    UINT flags;
};

struct AfxMenuPopup {
    const char* text;
    std::vector<AfxMenuItem> items;
};

struct AfxMenuResource {
    UINT id;
    std::vector<AfxMenuPopup> popups;
};

// [SECTION] Accelerators

struct AfxAccelerator {
    BYTE fVirt; // FVIRTKEY with FSHIFT, FCONTROL, FALT
    WORD key;   // a virtual key: 'A' to 'Z', '0' to '9', or VK_*
    WORD cmd;
};

struct AfxAcceleratorResource {
    UINT id;
    std::vector<AfxAccelerator> entries;
};

// [SECTION] Toolbars, bitmaps and icons

struct AfxToolBarResource {
    UINT id;
    int buttonWidth;
    int buttonHeight;
    std::vector<UINT> items; // ID_SEPARATOR (0) for a separator
};

// A 16-colour picture: one palette index per nibble, high nibble first, rows
// top first, each row padded to whole bytes.
struct AfxBitmap4 {
    int width;
    int height;
    std::vector<BYTE> bits;

    int rowBytes() const { return (width + 1) / 2; }
    int pixel(int x, int y) const
    {
        BYTE b = bits[static_cast<size_t>(y) * static_cast<size_t>(rowBytes()) + static_cast<size_t>(x / 2)];
        return (x % 2 == 0) ? (b >> 4) : (b & 0x0F);
    }
};

struct AfxBitmapResource {
    UINT id;
    AfxBitmap4 image;
};

// An icon image with its transparency mask: mask[y * width + x] nonzero
// where the picture is see-through.
struct AfxIconImage {
    AfxBitmap4 image;
    std::vector<BYTE> mask;
};

struct AfxIconResource {
    UINT id;
    std::vector<AfxIconImage> images;
};

// The 16-colour palette the pictures index, as 0xRRGGBB.
extern const DWORD kAfxPalette16[16];

// [SECTION] Dialogs

enum class AfxControlKind { Static, Icon, PushButton };

struct AfxDialogControl {
    AfxControlKind kind;
    UINT id;
    int x, y, cx, cy; // dialog units
    DWORD style;
    const char* text; // the icon's resource id for Icon, as text ("128")
};

struct AfxDialogResource {
    UINT id;
    const char* caption;
    DWORD style;
    const char* fontName;
    int fontPoints;
    int cx, cy; // dialog units
    std::vector<AfxDialogControl> controls;
};

// [SECTION] Strings and the version record

struct AfxStringResource {
    UINT id;
    const char* text;
};

struct AfxVersionResource {
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD fileFlags;
    DWORD fileOs;
    DWORD fileType;
    WORD language;
    WORD codePage;
    std::vector<std::pair<const char*, const char*>> strings; // name, value
};

struct AfxResourceTable {
    std::vector<AfxMenuResource> menus;
    std::vector<AfxAcceleratorResource> accelerators;
    std::vector<AfxToolBarResource> toolbars;
    std::vector<AfxBitmapResource> bitmaps;
    std::vector<AfxIconResource> icons;
    std::vector<AfxDialogResource> dialogs;
    std::vector<AfxStringResource> strings;
    std::optional<AfxVersionResource> version;
};

// Installs the application's table; a later call replaces it.
void AfxSetResourceTable(const AfxResourceTable* table);
const AfxResourceTable* AfxGetResourceTable();

struct AfxResourceRegistration {
    explicit AfxResourceRegistration(const AfxResourceTable& table) { AfxSetResourceTable(&table); }
};

const AfxMenuResource* AfxFindMenu(UINT id);
const AfxAcceleratorResource* AfxFindAccelerators(UINT id);
const AfxToolBarResource* AfxFindToolBar(UINT id);
const AfxBitmapResource* AfxFindBitmap(UINT id);
const AfxIconResource* AfxFindIcon(UINT id);
const AfxDialogResource* AfxFindDialog(UINT id);
const AfxVersionResource* AfxFindVersion();

// The string, or nullopt when the table has none with this id.
std::optional<std::string> AfxLoadString(UINT id);
// Field n (0-based) of a string whose fields are separated by '\n': the
// prompt and tool tip of a command, or the fields of a document string.
// Empty when the string or the field is missing.
std::string AfxExtractSubString(const std::string& full, int n);
std::string AfxVersionString(const AfxVersionResource& version, const char* name);
