// The registry's file format: a human-editable text in the familiar .reg
// style, parsed into keys and values and written back.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Direct3D]
//   "DisableMMX"=dword:00000001
//   "Title"="text with \"quotes\" and \\ back-slashes"
//   "Blob"=hex:01,02,ff
//   "Other"=hex(7):61,00,00
//   @="the key's default value"
//
// Lines starting with ';' are comments. A hex list may continue on the next
// line after a trailing '\'. Key paths and value names compare without
// regard to ASCII case; the spelling first seen is kept.
#pragma once

#include "platform/win32/ascii.h"
#include "platform/win32/registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::win32 {

struct RegistryValue {
    std::string name; // empty: the key's default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct RegistryKey {
    std::string path; // root name first: "HKEY_LOCAL_MACHINE\Software\Direct3D"
    std::vector<RegistryValue> values;
};

struct RegistryDocument {
    std::vector<RegistryKey> keys;

    // Case-insensitive look-ups; null when absent.
    RegistryKey* findKey(std::string_view path);
    const RegistryKey* findKey(std::string_view path) const;
    // True when the key is named itself or is an ancestor of a named key.
    bool keyExists(std::string_view path) const;
    RegistryKey& addKey(std::string_view path);
};

RegistryValue* findValue(RegistryKey& key, std::string_view name);
const RegistryValue* findValue(const RegistryKey& key, std::string_view name);

// The path with its root checked, doubled and trailing separators removed.
// Empty when the root is not HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
std::string normalizeKeyPath(std::string_view path);

// Called once per skipped line with its 1-based number and the reason.
using RegistryParseReport = std::function<void(int line, std::string_view reason)>;

// Never fails: malformed lines are reported and skipped, and the rest is kept.
RegistryDocument parseRegistryText(std::string_view text, const RegistryParseReport& report);

std::string formatRegistryText(const RegistryDocument& document);

} // namespace quillon::win32
