/*
 * Converts between the registry's .reg-style text and a RegistryDocument holding keys and their
 * values. parseRegistryText splits the text into lines, joins continued hex lists, and hands each
 * line to the key, name and data parsers, reporting and skipping any line they reject.
 * formatRegistryText writes the document back with the matching encoders, so a formatted document
 * parses to the same keys, values, types and bytes. Path and name look-ups ignore ASCII case and
 * return the first match, so addKey and the parser's merging keep the spelling seen first.
 * normalizeKeyPath tidies key paths and rejects any root but the two hives.
 */
#include "platform/win32/registry_text.h"

#include <cstdio>
#include <optional>

using namespace quillon;

namespace quillon::win32 {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};
// After every 24 bytes the formatter breaks a hex list onto a new line.
constexpr size_t kHexBytesPerLine = 24;

// Only trailing '\r' is removed, so CRLF lines parse the same as LF lines.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Returns -1 for any character that is not a hex digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = toLowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Parses 1 to max_digits hex digits making up the whole of s.
std::optional<DWORD> parseHexNumber(std::string_view s, size_t max_digits)
{
    // The digit limit also bounds the value: eight digits fit a DWORD, so "ffffffff" gives
    // 0xFFFFFFFF and nine digits are refused.
    if (s.empty() || s.size() > max_digits)
        return std::nullopt;
    DWORD value = 0;
    for (char c : s) {
        int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<DWORD>(digit);
    }
    return value;
}

// Reads a quoted string starting at s[0] == '"'; on success *rest is what
// follows the closing quote.
std::optional<std::string> parseQuoted(std::string_view s, std::string_view* rest)
{
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            *rest = s.substr(i + 1);
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= s.size())
                return std::nullopt;
            char next = s[++i];
            if (next != '\\' && next != '"')
                return std::nullopt;
            c = next;
        }
        out.push_back(c);
    }
    // The text ended before the closing quote.
    return std::nullopt;
}

// An empty list yields no bytes. Each item between commas is trimmed and must have one or two hex
// digits, so "01, 2" gives {1, 2} while "01," fails on its empty last item.
std::optional<std::vector<BYTE>> parseHexList(std::string_view s)
{
    std::vector<BYTE> bytes;
    s = trim(s);
    if (s.empty())
        return bytes;
    while (true) {
        size_t comma = s.find(',');
        std::optional<DWORD> byte = parseHexNumber(trim(s.substr(0, comma)), 2);
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<BYTE>(*byte));
        if (comma == std::string_view::npos)
            return bytes;
        s.remove_prefix(comma + 1);
    }
}

// The data after '=' of a value line.
std::optional<RegistryValue> parseValueData(std::string_view data)
{
    RegistryValue value;
    if (!data.empty() && data.front() == '"') {
        std::string_view rest;
        std::optional<std::string> text = parseQuoted(data, &rest);
        // Text after the closing quote is refused, and so is a zero byte, since a string's data
        // ends at its one terminating zero.
        if (!text || !trim(rest).empty() || text->find('\0') != std::string::npos)
            return std::nullopt;
        value.type = REG_SZ;
        value.data.assign(text->begin(), text->end());
        // The terminating zero is stored, so "abc" becomes 61 62 63 00.
        value.data.push_back(0);
        return value;
    }
    constexpr std::string_view kDword = "dword:";
    if (data.substr(0, kDword.size()) == kDword) {
        std::optional<DWORD> number = parseHexNumber(data.substr(kDword.size()), 8);
        if (!number)
            return std::nullopt;
        value.type = REG_DWORD;
        // Stored little-endian: dword:00000102 becomes 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<BYTE>(*number >> shift));
        return value;
    }
    constexpr std::string_view kHex = "hex";
    if (data.substr(0, kHex.size()) != kHex)
        return std::nullopt;
    data.remove_prefix(kHex.size());
    value.type = REG_BINARY;
    if (!data.empty() && data.front() == '(') {
        size_t close = data.find(')');
        if (close == std::string_view::npos)
            return std::nullopt;
        // The type is in hex, so hex(7) gives type 7; with no parentheses the type stays
        // REG_BINARY.
        std::optional<DWORD> type = parseHexNumber(data.substr(1, close - 1), 8);
        if (!type)
            return std::nullopt;
        value.type = *type;
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != ':')
        return std::nullopt;
    std::optional<std::vector<BYTE>> bytes = parseHexList(data.substr(1));
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// The exact inverse of parseQuoted: only quotes and back-slashes get a back-slash.
void appendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A REG_SZ is written as a quoted string only when that reads back to the
// same bytes: one terminating zero, none inside, no line breaks.
bool writesAsString(const RegistryValue& value)
{
    // A line break is ruled out because the parser splits lines at '\n' and trims a trailing '\r'.
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < value.data.size(); ++i) {
        BYTE b = value.data[i];
        if (b == 0 || b == '\n' || b == '\r')
            return false;
    }
    return true;
}

void appendValueData(std::string& out, const RegistryValue& value)
{
    char buffer[16];
    if (writesAsString(value)) {
        // The size drops the terminating zero, which the parser adds back.
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
        return;
    }
    // Only data of exactly four bytes uses the dword: form; any other size falls through to
    // hex(4).
    if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD number =
            value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<DWORD>(value.data[3]) << 24;
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        out += buffer;
        return;
    }
    if (value.type == REG_BINARY) {
        out += "hex:";
    } else {
        // Other types give their number in lowercase hex, so REG_MULTI_SZ, type 7, becomes
        // "hex(7):".
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        out += buffer;
    }
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
            // Each 24th byte starts a new line after the comma with a back-slash, a newline and
            // two spaces; 100 bytes take five lines.
            if (i % kHexBytesPerLine == 0)
                out += "\\\n  ";
        }
        std::snprintf(buffer, sizeof buffer, "%02x", value.data[i]);
        out += buffer;
    }
}

} // namespace

// Splits on back-slashes and drops empty parts, then replaces the root with its usual spelling:
// "hkey_local_machine\\\\Software\\" becomes "HKEY_LOCAL_MACHINE\\Software".
std::string normalizeKeyPath(std::string_view path)
{
    std::string out;
    size_t start = 0;
    // The "<=" lets the text after the last separator, or the whole path when there is none, be
    // processed; the loop ends once start passes the end.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty()) {
            if (!out.empty())
                out.push_back('\\');
            out += part;
        }
        start = end + 1;
    }
    size_t root_end = out.find('\\');
    std::string_view root = std::string_view(out).substr(0, root_end);
    for (std::string_view known : kRoots)
        if (equalsIgnoreCase(root, known))
            return std::string(known) + out.substr(root.size());
    // An empty path, or one whose first part is not a known root, gives an empty string.
    return {};
}

RegistryKey* RegistryDocument::findKey(std::string_view path)
{
    for (RegistryKey& key : keys)
        if (equalsIgnoreCase(key.path, path))
            return &key;
    return nullptr;
}

const RegistryKey* RegistryDocument::findKey(std::string_view path) const
{
    // Reuses the non-const search, which changes nothing.
    return const_cast<RegistryDocument*>(this)->findKey(path);
}

bool RegistryDocument::keyExists(std::string_view path) const
{
    for (const RegistryKey& key : keys) {
        std::string_view name = key.path;
        if (name.size() < path.size())
            continue;
        // Needs a back-slash right after the prefix, so "...\\Soft" does not match "...\\Software"
        // while "...\\SOFTWARE" does.
        if (equalsIgnoreCase(name.substr(0, path.size()), path) &&
            (name.size() == path.size() || name[path.size()] == '\\'))
            return true;
    }
    return false;
}

// A path already present in any case returns the existing key with its first spelling. Appending
// can move every key, so references from earlier calls may no longer be valid.
RegistryKey& RegistryDocument::addKey(std::string_view path)
{
    if (RegistryKey* key = findKey(path))
        return *key;
    keys.push_back(RegistryKey{std::string(path), {}});
    return keys.back();
}

// An empty name matches only the default value.
RegistryValue* findValue(RegistryKey& key, std::string_view name)
{
    for (RegistryValue& value : key.values)
        if (equalsIgnoreCase(value.name, name))
            return &value;
    return nullptr;
}

const RegistryValue* findValue(const RegistryKey& key, std::string_view name)
{
    return findValue(const_cast<RegistryKey&>(key), name);
}

RegistryDocument parseRegistryText(std::string_view text, const RegistryParseReport& report)
{
    RegistryDocument document;
    RegistryKey* current = nullptr;
    bool in_skipped_section = false;
    int line_number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string logical(trim(text.substr(pos, end - pos)));
        pos = end + 1;
        // Keeps the number of a logical line's first physical line for reports, while line_number
        // still counts every joined line.
        int first_line = ++line_number;
        // A hex list continues after a trailing back-slash.
        while (!logical.empty() && logical.back() == '\\' && logical.find("=hex") != std::string::npos &&
               pos < text.size()) {
            end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            logical.pop_back();
            logical += trim(text.substr(pos, end - pos));
            pos = end + 1;
            ++line_number;
        }
        std::string_view line = logical;
        if (line.empty() || line.front() == ';' ||
            (first_line == 1 && (line == kHeader || line == "Windows Registry Editor Version 5.00")))
            continue;

        if (line.front() == '[') {
            std::string path;
            // "[]" and the "[-...]" deletion form are refused along with unknown roots.
            if (line.back() == ']' && line.size() > 2 && line[1] != '-')
                path = normalizeKeyPath(line.substr(1, line.size() - 2));
            if (path.empty()) {
                report(first_line, "not a key of HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER; its values are skipped");
                current = nullptr;
                // Values under a refused key are skipped without one message each.
                in_skipped_section = true;
                continue;
            }
            current = &document.addKey(path);
            in_skipped_section = false;
            continue;
        }

        if (current == nullptr) {
            if (!in_skipped_section)
                report(first_line, "value outside any key");
            continue;
        }

        std::string name;
        std::string_view rest;
        if (line.front() == '@') {
            // "@" names the default value, so the name stays empty.
            rest = line.substr(1);
        } else {
            std::optional<std::string> quoted = parseQuoted(line, &rest);
            // An empty quoted name is refused, since the empty name is kept for the default value.
            if (!quoted || quoted->empty()) {
                report(first_line, "malformed value name");
                continue;
            }
            name = std::move(*quoted);
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != '=') {
            report(first_line, "missing '=' after the value name");
            continue;
        }
        std::optional<RegistryValue> value = parseValueData(trim(rest.substr(1)));
        if (!value) {
            report(first_line, "malformed value data");
            continue;
        }
        value->name = std::move(name);
        // A repeated name in any case keeps its first spelling and place, and takes the last type
        // and data.
        if (RegistryValue* existing = findValue(*current, value->name)) {
            existing->type = value->type;
            existing->data = std::move(value->data);
        } else {
            current->values.push_back(std::move(*value));
        }
    }
    return document;
}

std::string formatRegistryText(const RegistryDocument& document)
{
    // The header, then each key after a blank line with its values in stored order; a key with no
    // values is still written, so it survives a reload.
    std::string out(kHeader);
    out.push_back('\n');
    for (const RegistryKey& key : document.keys) {
        out += "\n[";
        out += key.path;
        out += "]\n";
        for (const RegistryValue& value : key.values) {
            if (value.name.empty())
                out.push_back('@');
            else
                appendQuoted(out, value.name);
            out.push_back('=');
            appendValueData(out, value);
            out.push_back('\n');
        }
    }
    return out;
}

} // namespace quillon::win32
