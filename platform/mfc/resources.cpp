/*
 * Holds the one installed resource table and looks up its entries by id. Only a pointer is stored,
 * so the caller's table must stay alive. Every lookup loads the pointer once and returns null,
 * nullopt or an empty result when no table is installed. Searches are linear and return the first
 * item with the id, so with duplicate ids the earlier item wins. The file also splits
 * '\n'-separated fields and finds named version strings.
 */
#include "platform/mfc/resources.h"

#include <atomic>

// The classic 16-colour display palette, in its usual index order.
const DWORD kAfxPalette16[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

namespace {

// The pointer is atomic, so installing and looking up do not race on it.
std::atomic<const AfxResourceTable*> g_table{nullptr};

template <typename T>
const T* findById(const std::vector<T>& items, UINT id)
{
    for (const T& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

} // namespace

void AfxSetResourceTable(const AfxResourceTable* table) { g_table.store(table); }

const AfxResourceTable* AfxGetResourceTable() { return g_table.load(); }

// Defines one lookup per resource kind, each searching its own vector of the table.
#define AFX_FIND_RESOURCE(function, type, field)                        \
    const type* function(UINT id)                                       \
    {                                                                   \
        const AfxResourceTable* table = g_table.load();                 \
        return table != nullptr ? findById(table->field, id) : nullptr; \
    }

AFX_FIND_RESOURCE(AfxFindMenu, AfxMenuResource, menus)
AFX_FIND_RESOURCE(AfxFindAccelerators, AfxAcceleratorResource, accelerators)
AFX_FIND_RESOURCE(AfxFindToolBar, AfxToolBarResource, toolbars)
AFX_FIND_RESOURCE(AfxFindBitmap, AfxBitmapResource, bitmaps)
AFX_FIND_RESOURCE(AfxFindIcon, AfxIconResource, icons)
AFX_FIND_RESOURCE(AfxFindDialog, AfxDialogResource, dialogs)

#undef AFX_FIND_RESOURCE

const AfxVersionResource* AfxFindVersion()
{
    const AfxResourceTable* table = g_table.load();
    // Null when there is no table or the table has no version record.
    return table != nullptr && table->version ? &*table->version : nullptr;
}

std::optional<std::string> AfxLoadString(UINT id)
{
    const AfxResourceTable* table = g_table.load();
    if (table == nullptr)
        return std::nullopt;
    for (const AfxStringResource& s : table->strings)
        if (s.id == id)
            return std::string(s.text);
    return std::nullopt;
}

std::string AfxExtractSubString(const std::string& full, int n)
{
    size_t begin = 0;
    // Skips n newlines. For "Open\nOpen file" with n = 1, begin becomes 5 and the result is "Open
    // file". With n = 2 the search fails and the result is empty. Any n of 0 or below gives field
    // 0.
    for (int i = 0; i < n; ++i) {
        size_t next = full.find('\n', begin);
        if (next == std::string::npos)
            return {};
        begin = next + 1;
    }
    size_t end = full.find('\n', begin);
    // The last field has no trailing newline, so npos takes the rest of the string.
    return full.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string AfxVersionString(const AfxVersionResource& version, const char* name)
{
    // Keys are compared by content and the first match is returned.
    for (const auto& [key, value] : version.strings)
        if (std::string_view(key) == name)
            return value;
    return {};
}
